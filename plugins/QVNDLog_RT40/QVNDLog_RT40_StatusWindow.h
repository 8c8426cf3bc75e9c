#pragma once
// The measurement status window TFRM_Datalogger of the first-generation datalogger. TRt40Status holds what
// it shows (the kit's status log with this datalogger's lights); the run drives it, tests read it, and the
// thin window only presents it and passes Abort on.

#include "plugins/dataloggerkit/DataloggerStatus.h"

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

namespace rt40 {

inline constexpr char kStatusWindowCaption[] = "QVN40 Datalogger";

enum class Light { DataloggerComm, RPMScavAir, CylConnected, CylStabilized, FuelConnected, Measuring };
inline constexpr int kLightCount = 6;
// The first two show image 0 (good) or 1 (failed); the others are lit or not.
enum class LightState { Unlit, Good, Failed, Lit };

class TRt40Status : public ventrix::dataloggerkit::StatusLights<Light, LightState, kLightCount> {
public:
    void setImage(Light light, int image);
};

class TFRM_Datalogger : public QDialog {
public:
    explicit TFRM_Datalogger(TRt40Status& status, QWidget* parent = nullptr);
    void refresh();

    // The Abort button, and a close by the window manager while a run is active: both ask the user.
    std::function<void()> onAbort;
    // True while onAbort runs (its question may be open): the window must not be deleted under it.
    bool handlerRunning() const { return handlersRunning_ > 0; }

    QLabel* LBL_EngineName = nullptr;
    QLabel* LBL_CylDisplayID = nullptr;
    QLabel* LBL_FuelConnected = nullptr;
    std::array<QLabel*, kLightCount> LEDs{};
    QPushButton* BTN_Abort = nullptr;
    QCheckBox* CHK_Detailed = nullptr;
    QPlainTextEdit* MEMO_DataloggerStatus = nullptr;
    QStatusBar* StatusBar1 = nullptr;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void abort();

    TRt40Status& status_;
    bool shownInFront_ = true;
    int handlersRunning_ = 0;
};

} // namespace rt40
