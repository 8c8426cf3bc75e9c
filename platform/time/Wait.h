#pragma once
// Pauses and waits. pause and waitUntil let events run while they wait (buttons, timers, other windows);
// sleep blocks. All of them follow the time scale and are reported to the PauseObservers of their thread.

#include <QtGlobal>
#include <functional>
#include <qnamespace.h>
#include <vector>

namespace platform::time {

// Waits ms (scaled) while events run. A negative interval counts as 0 (events run once).
void pause(qint64 ms);
// Blocks ms (scaled) without running events, for waits the system makes with its window frozen.
void sleep(qint64 ms);
// Polls the condition every pollMs (scaled) while events run; true as soon as it holds, false when
// timeoutMs (scaled) passed without it. The condition is checked once more at the end of the time-out. The
// time-out has the floor of real time every time-out has (Clock.h).
bool waitUntil(const std::function<bool()>& condition, qint64 timeoutMs, qint64 pollMs = 10);
// A pause of ms (scaled, without that floor) that the condition can end early: for a wait whose whole
// length is the point (a settling time the user may abort), not a time-out. True when the condition held.
bool pauseUntil(const std::function<bool()>& condition, qint64 ms, qint64 pollMs = 10);

enum class WaitKind { Pause, Sleep, WaitUntil };

struct WaitRequest {
    WaitKind kind;
    qint64 ms; // as requested, unscaled; the time-out for WaitUntil
    bool operator==(const WaitRequest&) const = default;
};

// For tests: records every pause, sleep and wait of the thread it was made on (nestable: all installed
// observers see them). With Skip, pauses and sleeps return at once (events still run once, tickMs moves on
// by the requested time) and a waitUntil checks its condition once, as if its time-out had passed.
class PauseObserver {
public:
    enum class Mode { Record, Skip };
    explicit PauseObserver(Mode mode = Mode::Record);
    ~PauseObserver();
    PauseObserver(const PauseObserver&) = delete;
    PauseObserver& operator=(const PauseObserver&) = delete;

    void setMode(Mode mode);
    Mode mode() const;
    std::vector<WaitRequest> requests() const;
    // The requested durations of one kind, in order.
    std::vector<qint64> durations(WaitKind kind = WaitKind::Pause) const;
    void clear();

private:
    friend class ObserverRegistry;

    Mode mode_;
    Qt::HANDLE thread_;
    std::vector<WaitRequest> requests_; // guarded by the registry's lock
};

} // namespace platform::time
