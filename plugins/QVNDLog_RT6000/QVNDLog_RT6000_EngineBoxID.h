#pragma once
// The engine-box identification (TFRM_EngineBoxID): the set-up learns an engine datalogger box's serial
// number from the box itself, when the user presses the box's TEST button. EngineBoxIdentification is the
// dialog's logic (driven by the tests without the window); the dialog only shows it.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Protocol.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace Ui {
class TFRM_EngineBoxID;
}
namespace platform::time {
class Timer;
}

namespace rt6000 {

inline constexpr char kEngineBoxIDCaption[] = "Engine box identification";
inline constexpr qint64 kEngineBoxIDDelayMs = 2000;
// The set-up's help topic, where the identification is described.
inline constexpr int kEngineBoxIDHelpContext = 23;

class EngineBoxIdentification {
public:
    // The link and the communication box the caller positioned; both must outlive this object.
    EngineBoxIdentification(QVNW_RT6000_Communication& comm, ABoxSettings aBox);

    // Timer1Timer: opens the link without logging and waits, without time-out, for the box whose TEST button
    // is pressed. A stale abort of an earlier run is cleared first, so only a cancel of this dialog ends the
    // wait. Success: the serial number is kept and OK may be pressed; otherwise "An error has occured".
    void run();
    // Cancel, or the dialog closed any other way: while no serial number has come, the wait ends.
    void cancel();

    bool waiting() const { return waiting_; }
    bool received() const { return !receivedSN_.isEmpty(); }
    const QString& receivedSN() const { return receivedSN_; }

    // Told when the wait starts, when it ends and when a serial number came.
    std::function<void()> onChange;

private:
    void changed() const;

    QVNW_RT6000_Communication& comm_;
    ABoxSettings aBox_;
    bool waiting_ = false;
    QString receivedSN_;
};

class TFRM_EngineBoxID : public QDialog {
public:
    explicit TFRM_EngineBoxID(EngineBoxIdentification& identification, QWidget* parent = nullptr);
    ~TFRM_EngineBoxID() override;

    void refresh();

    QLabel* LBL_ReceivedSN() const;
    QLabel* LBL_FinalExplanation() const;
    QPushButton* BTN_OK() const;
    QPushButton* BTN_Cancel() const;
    QPushButton* BTN_Help() const;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TFRM_EngineBoxID> ui;
    EngineBoxIdentification& identification_;
    std::unique_ptr<platform::time::Timer> Timer1;
};

// Shows the dialog modally on the link of the data module and the A-Boxes.DB row the caller positioned;
// the serial number when the user confirmed it with OK, else empty.
QString IdentifyEngineBox();

} // namespace rt6000
