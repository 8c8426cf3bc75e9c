#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_EngineBoxID.h"

#include "platform/time/Timer.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_DataModule.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rt6000 {

// ---- the logic ----

EngineBoxIdentification::EngineBoxIdentification(QVNW_RT6000_Communication& comm, ABoxSettings aBox)
    : comm_(comm), aBox_(std::move(aBox)) {}

void EngineBoxIdentification::changed() const {
    if (onChange)
        onChange();
}

void EngineBoxIdentification::run() {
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
    if (comm_.isOpen())
        comm_.CloseCommunication();
}

void EngineBoxIdentification::cancel() {
    if (received())
        return;
    comm_.UserAbort = true;
    waiting_ = false;
    changed();
}

// ---- the dialog ----

TFRM_EngineBoxID::TFRM_EngineBoxID(EngineBoxIdentification& identification, QWidget* parent)
    : QDialog(parent), identification_(identification) {
    setObjectName(QStringLiteral("FRM_EngineBoxID"));
    setWindowTitle(QString::fromLatin1(kEngineBoxIDCaption));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);

    auto* layout = new QVBoxLayout(this);
    for (const char* line :
         {"To auto-setup the serial number, please follow these steps:",
          "  - Make sure that the serial line is connected to all B-boxes and to the computer",
          "  - Open the B-box you want to retrieve the serial number from and press the TEST button",
          "  - Come back to the PC and confirm that you want to use the new serial number"})
        layout->addWidget(new QLabel(QString::fromLatin1(line), this));

    auto* serial = new QHBoxLayout;
    serial->addWidget(new QLabel(QStringLiteral("Serial number:"), this));
    LBL_ReceivedSN = new QLabel(this);
    LBL_ReceivedSN->setObjectName(QStringLiteral("LBL_ReceivedSN"));
    QFont bold = LBL_ReceivedSN->font();
    bold.setBold(true);
    LBL_ReceivedSN->setFont(bold);
    LBL_ReceivedSN->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    LBL_ReceivedSN->setMinimumWidth(80);
    serial->addWidget(LBL_ReceivedSN);
    serial->addStretch(1);
    layout->addLayout(serial);

    LBL_FinalExplanation =
        new QLabel(QStringLiteral("Click OK to use this serial number for the selected engine "
                                  "box config, or click Cancel to use the existing setup."),
                   this);
    LBL_FinalExplanation->setObjectName(QStringLiteral("LBL_FinalExplanation"));
    LBL_FinalExplanation->setWordWrap(true);
    layout->addWidget(LBL_FinalExplanation);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BTN_OK = new QPushButton(QStringLiteral("OK"), this);
    BTN_OK->setObjectName(QStringLiteral("BTN_OK"));
    BTN_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    BTN_Cancel->setObjectName(QStringLiteral("BTN_Cancel"));
    BTN_Help = new QPushButton(QStringLiteral("&Help"), this);
    BTN_Help->setObjectName(QStringLiteral("BTN_Help"));
    buttons->addWidget(BTN_OK);
    buttons->addWidget(BTN_Cancel);
    buttons->addWidget(BTN_Help);
    layout->addLayout(buttons);

    connect(BTN_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BTN_Cancel, &QPushButton::clicked, this, &TFRM_EngineBoxID::reject);
    connect(BTN_Help, &QPushButton::clicked, this, [] {
        if (platform::ui::HelpHandler help = platform::ui::helpHandler())
            help(kEngineBoxIDHelpContext);
    });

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
    identification_.onChange = nullptr;
}

void TFRM_EngineBoxID::refresh() {
    LBL_ReceivedSN->setText(identification_.receivedSN());
    LBL_FinalExplanation->setVisible(identification_.received());
    BTN_OK->setEnabled(identification_.received());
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
