#pragma once
// The status window of a measurement run (TFRM_Datalogger): its lights, the engine and cylinder, the status
// line and the log of what the plug-in and the main program report. TDataloggerStatus holds all of it and
// is what the run and the tests drive; TFRM_Datalogger only presents it and passes its buttons on.

#include "plugins/dataloggerkit/DataloggerStatus.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

namespace Ui {
class TFRM_Datalogger;
}

namespace rt6000 {

inline constexpr char kStatusWindowCaption[] = "QVN6000 Datalogger";
inline constexpr int kStatusWindowHelpContext = 19;

enum class Light {
    EngineInterfaceComm,
    DataloggerComm,
    RPM,
    ScavAir,
    CylStabilized,
    CylConnected,
    FuelConnected,
    Measuring,
};
inline constexpr int kLightCount = 8;

// What a light shows: the first five take an image (green, red, yellow), the last three are lit or not.
enum class LightState { Unlit, Green, Red, Yellow, Lit };

// The images of SetLED.
inline constexpr int kImageGreen = 0;
inline constexpr int kImageRed = 1;
inline constexpr int kImageYellow = 2;

class TDataloggerStatus : public ventrix::dataloggerkit::StatusLights<Light, LightState, kLightCount> {
public:
    // Datalogger_ShowStatus: "Calculating" sends the window behind the main window, any other caption
    // brings it to the front; then as the kit's status log.
    void ShowStatus(const QString& Caption, const QString& Message);

    // SetLED: image 0 green, 1 red, 2 yellow, for the first five lights.
    void SetLED(Light light, int image);
};

// The window. It shows the model it is given (which must outlive it) and hands Abort and Print log to
// the callbacks; the detailed-view check box sets the model's flag.
class TFRM_Datalogger : public QDialog {
public:
    explicit TFRM_Datalogger(TDataloggerStatus& status, QWidget* parent = nullptr);
    ~TFRM_Datalogger() override;

    // Shows what the model holds now (the model's onChange calls it).
    void refresh();

    std::function<void()> onAbort;
    std::function<void()> onPrintLog;
    // True while Abort or Print log runs (their questions let events run): the window must outlive them.
    bool handlerRunning() const { return handlersRunning_ > 0; }

    QLabel* LBL_EngineName() const;
    QLabel* LBL_CylDisplayID() const;
    QLabel* LBL_FuelConnected() const;
    QLabel* LED(Light light) const { return LEDs_[size_t(light)]; }
    QPushButton* BTN_Abort() const;
    QPushButton* BTN_Help() const;
    QPushButton* BTN_PrintLog() const;
    QCheckBox* CHK_Detailed() const;
    QPlainTextEdit* MEMO_DataloggerStatus() const;
    QStatusBar* StatusBar1() const;

    static constexpr int kMinimumWidth = 400;

protected:
    // Closing the window is not how a run ends; Abort is.
    void reject() override {}

private:
    void applyDetailed();
    void applyZOrder();
    void runHandler(const std::function<void()>& handler);

    std::unique_ptr<Ui::TFRM_Datalogger> ui;
    std::array<QLabel*, kLightCount> LEDs_{};
    TDataloggerStatus& status_;
    bool shownDetailed_ = false;
    bool shownInFront_ = true;
    int handlersRunning_ = 0;
};

} // namespace rt6000
