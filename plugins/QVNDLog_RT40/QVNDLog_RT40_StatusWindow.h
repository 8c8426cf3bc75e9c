#pragma once
// The measurement status window TFRM_Datalogger of the first-generation datalogger. TRt40Status holds what
// it shows (lights, engine, cylinder, status line, a log of at most 101 lines, front or behind, detailed
// view); the run drives it, tests read it, and the thin window only presents it and passes Abort on.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

namespace rt40 {

inline constexpr char kStatusWindowCaption[] = "QVN40 Datalogger";
inline constexpr int kStatusLogLimit = 100;

enum class Light { DataloggerComm, RPMScavAir, CylConnected, CylStabilized, FuelConnected, Measuring };
inline constexpr int kLightCount = 6;
// The first two show image 0 (good) or 1 (failed); the others are lit or not.
enum class LightState { Unlit, Good, Failed, Lit };

class TRt40Status {
public:
    void start(const QString& engineName, bool fuel);
    // Datalogger_ShowStatus: a non-empty caption becomes the status line, a non-empty line goes to the log
    // (its first line goes first when it holds more than 100).
    void ShowStatus(const QString& Caption, const QString& Line);
    void setImage(Light light, int image);
    void setLit(Light light, bool lit);
    void setCylDisplayID(const QString& id);
    void setInFront(bool front);
    void setDetailed(bool detailed);

    LightState light(Light light) const { return lights_[size_t(light)]; }
    const QString& engineName() const { return engineName_; }
    const QString& cylDisplayID() const { return cylDisplayID_; }
    bool fuelEnabled() const { return fuel_; }
    const QString& statusText() const { return statusText_; }
    const QStringList& log() const { return log_; }
    bool inFront() const { return inFront_; }
    bool detailed() const { return detailed_; }

    std::function<void()> onChange;

private:
    void changed() const {
        if (onChange)
            onChange();
    }
    std::array<LightState, kLightCount> lights_{};
    QString engineName_, cylDisplayID_, statusText_;
    QStringList log_;
    bool fuel_ = false, inFront_ = true, detailed_ = false;
};

class TFRM_Datalogger : public QDialog {
public:
    explicit TFRM_Datalogger(TRt40Status& status, QWidget* parent = nullptr);
    void refresh();

    // The Abort button, and a close by the window manager while a run is active: both ask the user.
    std::function<void()> onAbort;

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
    TRt40Status& status_;
    bool shownInFront_ = true;
};

} // namespace rt40
