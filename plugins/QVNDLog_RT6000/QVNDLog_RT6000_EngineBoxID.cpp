/*
 * Lets the user learn an engine box's serial number from the box itself. EngineBoxIdentification
 * opens the data module's link on the caller's A-Boxes.DB settings, waits for the box and keeps
 * its serial number. TFRM_EngineBoxID only mirrors that state, through the onChange callback. The
 * dialog starts run from a single-shot timer once it is shown, and every way of closing it goes
 * through reject and so calls cancel. IdentifyEngineBox builds both on the stack, the
 * identification first so that it outlives the form, and gives the serial number only when the
 * dialog ends with OK.
 */
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_EngineBoxID.h"

#include "platform/time/Timer.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_DataModule.h"
#include "ui_QVNDLog_RT6000_EngineBoxID.h"

namespace rt6000 {

// ---- the logic ----

EngineBoxIdentification::EngineBoxIdentification(QVNW_RT6000_Communication& comm, ABoxSettings aBox)
    : comm_(comm), aBox_(std::move(aBox)) {}

void EngineBoxIdentification::changed() const {
    if (onChange)
        onChange();
}

void EngineBoxIdentification::run() {
    // Cleared so that an abort left over from an earlier run does not end this wait at once;
    // changed() then lets the dialog show the waiting state.
    comm_.UserAbort = false;
    waiting_ = true;
    changed();
    bool identified = false;
    if (comm_.OpenCommunication(aBox_, false, 0)) {
        QString serial;
        uint8_t value = 0;
        // The user may have cancelled while the port settled.
        identified = waiting_ && comm_.BBox_WaitForID(serial, value);
        if (identified)
            receivedSN_ = serial;
    }
    waiting_ = false;
    changed();
    if (!identified)
        platform::ui::ShowMessage(QStringLiteral("An error has occured"));
    // The link is closed whether or not a serial number came, so the port is not left open once
    // run returns.
    if (comm_.isOpen())
        comm_.CloseCommunication();
}

void EngineBoxIdentification::cancel() {
    // Once a serial number has come, closing the dialog leaves the link's abort flag and the
    // waiting state as they are.
    if (received())
        return;
    comm_.UserAbort = true;
    waiting_ = false;
    changed();
}

// ---- the dialog ----

TFRM_EngineBoxID::TFRM_EngineBoxID(EngineBoxIdentification& identification, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_EngineBoxID>()), identification_(identification) {
    ui->setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);

    connect(ui->BTN_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BTN_Cancel, &QPushButton::clicked, this, &TFRM_EngineBoxID::reject);
    connect(ui->BTN_Help, &QPushButton::clicked, this, [] {
        if (platform::ui::HelpHandler help = platform::ui::helpHandler())
            help(kEngineBoxIDHelpContext);
    });

    // run waits without time-out for the box, so it is started from this timer,
    // kEngineBoxIDDelayMs (2000 ms) after the dialog is shown, rather than from the constructor.
    Timer1 = std::make_unique<platform::time::Timer>([this] {
        Timer1->stop();
        identification_.run();
    });
    Timer1->setSingleShot(true);
    Timer1->setInterval(kEngineBoxIDDelayMs);
    identification_.onChange = [this] { refresh(); };
    refresh();
}

TFRM_EngineBoxID::~TFRM_EngineBoxID() {
    // In IdentifyEngineBox the identification outlives the form, so clearing the callback keeps it
    // from calling refresh on a destroyed dialog.
    identification_.onChange = nullptr;
}

QLabel* TFRM_EngineBoxID::LBL_ReceivedSN() const {
    return ui->LBL_ReceivedSN;
}
QLabel* TFRM_EngineBoxID::LBL_FinalExplanation() const {
    return ui->LBL_FinalExplanation;
}
QPushButton* TFRM_EngineBoxID::BTN_OK() const {
    return ui->BTN_OK;
}
QPushButton* TFRM_EngineBoxID::BTN_Cancel() const {
    return ui->BTN_Cancel;
}
QPushButton* TFRM_EngineBoxID::BTN_Help() const {
    return ui->BTN_Help;
}

void TFRM_EngineBoxID::refresh() {
    ui->LBL_ReceivedSN->setText(identification_.receivedSN());
    // OK and the final explanation appear only once a serial number is kept, so the user cannot
    // confirm before the box answered.
    ui->LBL_FinalExplanation->setVisible(identification_.received());
    ui->BTN_OK->setEnabled(identification_.received());
}

void TFRM_EngineBoxID::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Timer1->start();
}

void TFRM_EngineBoxID::reject() {
    // However the dialog is closed (Cancel, Escape, the title bar), a wait for the box ends with it.
    Timer1->stop();
    identification_.cancel();
    QDialog::reject();
}

QString IdentifyEngineBox() {
    TDM_Datalogger* dl = DM_Datalogger();
    if (!dl) {
        platform::ui::ShowMessage(
            QStringLiteral("The datalogger plug-in has no data module, so no engine box can "
                           "be identified. Create its data module first."));
        return {};
    }
    EngineBoxIdentification identification(dl->Comm, dl->currentABox());
    TFRM_EngineBoxID form(identification);
    if (platform::ui::execModal(form) != platform::ui::mrOk)
        return {};
    return identification.receivedSN();
}

} // namespace rt6000
