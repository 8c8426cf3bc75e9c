#pragma once
// A periodic or single-shot timer whose interval follows the time scale. Lives in the thread that made it;
// its callback runs from that thread's events. It may be stopped or destroyed from inside its callback.

#include <QtGlobal>
#include <functional>
#include <memory>

class QObject;
class QTimer;

namespace platform::time {

class Timer {
public:
    explicit Timer(std::function<void()> onTimer = {});
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void setCallback(std::function<void()> onTimer);
    // Unscaled milliseconds (default 1000). Changing it while enabled restarts the count.
    void setInterval(qint64 ms);
    qint64 interval() const;
    void setSingleShot(bool singleShot);
    bool isSingleShot() const;

    // Starts (or restarts) the count; with an interval of 0 the timer stays enabled but does not fire until
    // it gets a positive interval.
    void start();
    void start(qint64 ms); // setInterval(ms) and start
    void stop();
    // Counting now.
    bool isActive() const;
    // The enabled flag of the system's timers: true starts (restarting the count), false stops. A single-shot
    // timer is disabled again when it fires.
    void setEnabled(bool enabled);
    bool isEnabled() const;

    // Calls callback once after ms (scaled), unless context was destroyed before.
    static void singleShot(qint64 ms, QObject* context, std::function<void()> callback);

private:
    void run();
    void fire();

    std::unique_ptr<QTimer> timer_;
    std::function<void()> onTimer_;
    qint64 interval_ = 1000;
    bool enabled_ = false;
    bool* destroyedDuringFire_ = nullptr;
};

} // namespace platform::time
