#pragma once
// What a datalogger plug-in's measurement status window shows, apart from how it draws it: the engine and
// cylinder, the fuel light's label, the status line, the log of the run's lines (at most 101: before a line
// is added to a log that holds more than 100, the first goes), front or behind, the detailed view, and the
// lights. The run drives it, tests read it; each plug-in names its own lights.

#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <functional>

namespace ventrix::dataloggerkit {

inline constexpr int kStatusLogLimit = 100;

class StatusLog {
public:
    // A new run: an empty log, the engine's name, two blanks for the cylinder, the fuel light's label only
    // for a run with fuel, the detailed view off, the window in front.
    void start(const QString& engineName, bool fuel);
    // Datalogger_ShowStatus: a non-empty caption becomes the status line, a non-empty line goes to the log.
    void ShowStatus(const QString& Caption, const QString& Line);
    void setCylDisplayID(const QString& id);
    void setInFront(bool front);
    void setDetailed(bool detailed);

    const QString& engineName() const { return engineName_; }
    const QString& cylDisplayID() const { return cylDisplayID_; }
    bool fuelEnabled() const { return fuel_; }
    const QString& statusText() const { return statusText_; }
    const QStringList& log() const { return log_; }
    bool inFront() const { return inFront_; }
    bool detailed() const { return detailed_; }

    // Told after every change.
    std::function<void()> onChange;

protected:
    void changed() const {
        if (onChange)
            onChange();
    }
    bool inFront_ = true;

private:
    QString engineName_, cylDisplayID_, statusText_;
    QStringList log_;
    bool fuel_ = false, detailed_ = false;
};

// The lights of a plug-in's window: Light numbers them, LightState says what one shows (with Unlit, the
// first, and Lit among its values).
template <typename Light, typename LightState, std::size_t Count> class StatusLights : public StatusLog {
public:
    void start(const QString& engineName, bool fuel) {
        lights_.fill(LightState::Unlit);
        StatusLog::start(engineName, fuel);
    }
    LightState light(Light l) const { return lights_[std::size_t(l)]; }
    void setLit(Light l, bool lit) { setLight(l, lit ? LightState::Lit : LightState::Unlit); }

protected:
    void setLight(Light l, LightState state) {
        lights_[std::size_t(l)] = state;
        changed();
    }

private:
    std::array<LightState, Count> lights_{};
};

// Hides a run's status window and deletes it at once, so none of the plug-in's code is left for the event
// loop or the application's end, which may come after the library was unloaded. Only while one of its
// handlers runs (a question open inside it) does it go when events run next.
template <typename Window> void disposeStatusWindow(Window* window) {
    if (!window)
        return;
    window->hide();
    if (window->handlerRunning())
        window->deleteLater();
    else
        delete window;
}

} // namespace ventrix::dataloggerkit
