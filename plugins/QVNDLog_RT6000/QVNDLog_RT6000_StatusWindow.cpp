/*
 * Presents a measurement run's status: TDataloggerStatus is the model and TFRM_Datalogger the
 * dialog that shows it. Lights are painted as small circles whose colour and "state" property come
 * from the model's LightState. refresh copies everything from the model into the widgets, then
 * applies the detailed view and the stacking order, each only when it differs from what was last
 * applied. The buttons call the onAbort and onPrintLog callbacks through runHandler, which counts
 * the handlers in progress so the owner can tell when the window is still in use.
 */
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_StatusWindow.h"

#include "platform/ui/Responder.h"
#include "ui_QVNDLog_RT6000_StatusWindow.h"

#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

namespace rt6000 {

namespace {

// Green and Lit share a colour; Unlit gets dark grey.
QColor colourOf(LightState state) {
    switch (state) {
    case LightState::Green:
        return QColor(0, 200, 0);
    case LightState::Red:
        return QColor(220, 0, 0);
    case LightState::Yellow:
        return QColor(240, 220, 0);
    case LightState::Lit:
        return QColor(0, 200, 0);
    case LightState::Unlit:
        break;
    }
    return QColor(90, 90, 90);
}

// A transparent 14-pixel square holding a 12-pixel circle, inset by one pixel and outlined in
// black.
QPixmap lightImage(LightState state) {
    QPixmap image(14, 14);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colourOf(state));
    painter.setPen(Qt::black);
    painter.drawEllipse(1, 1, 12, 12);
    return image;
}

// The text that refresh stores in each light's "state" property.
const char* stateName(LightState state) {
    switch (state) {
    case LightState::Green:
        return "green";
    case LightState::Red:
        return "red";
    case LightState::Yellow:
        return "yellow";
    case LightState::Lit:
        return "lit";
    case LightState::Unlit:
        break;
    }
    return "unlit";
}

} // namespace

// ---- the model ----

void TDataloggerStatus::ShowStatus(const QString& Caption, const QString& Message) {
    // Only the exact caption "Calculating" sends the window back; the change shows at the next
    // refresh, through applyZOrder.
    inFront_ = Caption != QStringLiteral("Calculating");
    StatusLog::ShowStatus(Caption, Message);
}

void TDataloggerStatus::SetLED(Light light, int image) {
    static constexpr LightState images[] = {LightState::Green, LightState::Red, LightState::Yellow};
    // Images 0, 1 and 2 give green, red and yellow; any other number, such as -1 or 3, turns the
    // light off.
    setLight(light, image >= 0 && image < 3 ? images[image] : LightState::Unlit);
}

// ---- the window ----

TFRM_Datalogger::TFRM_Datalogger(TDataloggerStatus& status, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_Datalogger>()), status_(status) {
    ui->setupUi(this);
    // Only the maximise button in the title bar; above the other windows.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowStaysOnTopHint);
    // A pixel size, which a form file cannot hold.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    setFont(font);
    // The order must follow the Light enum, because refresh and LED index this array by a Light's
    // value.
    LEDs_ = {ui->LED_EngineInterfaceComm, ui->LED_DataloggerComm, ui->LED_RPM,           ui->LED_ScavAir,
             ui->LED_CylStabilized,       ui->LED_CylConnected,   ui->LED_FuelConnected, ui->LED_Measuring};

    ui->BTN_Abort->setFocus();
    // Both buttons go through runHandler, so handlerRunning is true while their callbacks run.
    connect(ui->BTN_Abort, &QPushButton::clicked, this, [this] { runHandler(onAbort); });
    connect(ui->BTN_PrintLog, &QPushButton::clicked, this, [this] { runHandler(onPrintLog); });
    connect(ui->BTN_Help, &QPushButton::clicked, this, [] {
        if (platform::ui::HelpHandler help = platform::ui::helpHandler())
            help(kStatusWindowHelpContext);
    });
    // Only the model's flag changes here; the view follows when refresh calls applyDetailed.
    connect(ui->CHK_Detailed, &QCheckBox::toggled, this, [this](bool on) { status_.setDetailed(on); });

    // The detailed view starts off: the log hidden, the border fixed.
    ui->MEMO_DataloggerStatus->hide();
    ui->BTN_PrintLog->hide();
    ui->StatusBar1->setSizeGripEnabled(false);
    adjustSize();
    // At least kMinimumWidth wide, and no taller than the compact layout needs.
    setFixedSize(qMax(width(), kMinimumWidth), sizeHint().height());
    refresh();
}

TFRM_Datalogger::~TFRM_Datalogger() = default;

QLabel* TFRM_Datalogger::LBL_EngineName() const {
    return ui->LBL_EngineName;
}
QLabel* TFRM_Datalogger::LBL_CylDisplayID() const {
    return ui->LBL_CylDisplayID;
}
QLabel* TFRM_Datalogger::LBL_FuelConnected() const {
    return ui->LBL_FuelConnected;
}
QPushButton* TFRM_Datalogger::BTN_Abort() const {
    return ui->BTN_Abort;
}
QPushButton* TFRM_Datalogger::BTN_Help() const {
    return ui->BTN_Help;
}
QPushButton* TFRM_Datalogger::BTN_PrintLog() const {
    return ui->BTN_PrintLog;
}
QCheckBox* TFRM_Datalogger::CHK_Detailed() const {
    return ui->CHK_Detailed;
}
QPlainTextEdit* TFRM_Datalogger::MEMO_DataloggerStatus() const {
    return ui->MEMO_DataloggerStatus;
}
QStatusBar* TFRM_Datalogger::StatusBar1() const {
    return ui->StatusBar1;
}

void TFRM_Datalogger::runHandler(const std::function<void()>& handler) {
    if (!handler)
        return;
    // A counter rather than a flag, so a handler started while another waits in a dialog keeps it
    // above zero until both end; an exception lowers it before passing on.
    ++handlersRunning_;
    try {
        handler();
    } catch (...) {
        --handlersRunning_;
        throw;
    }
    --handlersRunning_;
}

void TFRM_Datalogger::refresh() {
    ui->LBL_EngineName->setText(status_.engineName());
    ui->LBL_CylDisplayID->setText(status_.cylDisplayID());
    ui->LBL_FuelConnected->setEnabled(status_.fuelEnabled());
    for (int i = 0; i < kLightCount; ++i) {
        const LightState state = status_.light(Light(i));
        LEDs_[size_t(i)]->setPixmap(lightImage(state));
        LEDs_[size_t(i)]->setProperty("state", QString::fromLatin1(stateName(state)));
    }
    ui->StatusBar1->showMessage(status_.statusText());
    const QString text = status_.log().join(u'\n');
    // The log is replaced only when its text has changed, then scrolled to its last line.
    if (ui->MEMO_DataloggerStatus->toPlainText() != text) {
        ui->MEMO_DataloggerStatus->setPlainText(text);
        ui->MEMO_DataloggerStatus->moveCursor(QTextCursor::End);
    }
    // Set only when it differs, which avoids a redundant toggled signal.
    if (ui->CHK_Detailed->isChecked() != status_.detailed())
        ui->CHK_Detailed->setChecked(status_.detailed());
    applyDetailed();
    applyZOrder();
    // A run keeps the event loop busy: what changed is painted now.
    if (isVisible())
        repaint();
}

void TFRM_Datalogger::applyDetailed() {
    const bool detailed = status_.detailed();
    // shownDetailed_ starts false, matching the log the constructor hid.
    if (detailed == shownDetailed_)
        return;
    shownDetailed_ = detailed;
    // The log's height plus the layout spacing is what the window gains or loses: a log 200 high
    // with spacing 6 changes the height by 206.
    const int logHeight = ui->MEMO_DataloggerStatus->height() + layout()->spacing();
    if (detailed) {
        const QSize grown(width(), height() + logHeight);
        ui->MEMO_DataloggerStatus->show();
        // When detailed, the window may grow but not shrink below the enlarged height.
        setMinimumSize(kMinimumWidth, grown.height());
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(grown);
    } else {
        ui->MEMO_DataloggerStatus->hide();
        // Compact again: a fixed size at the minimum width.
        setFixedSize(kMinimumWidth, height() - logHeight);
    }
    ui->StatusBar1->setSizeGripEnabled(detailed);
    ui->BTN_PrintLog->setVisible(detailed);
}

void TFRM_Datalogger::applyZOrder() {
    const bool front = status_.inFront();
    // shownInFront_ starts true, matching the stays-on-top flag the constructor sets.
    if (front == shownInFront_)
        return;
    shownInFront_ = front;
    const bool visible = isVisible();
    // Behind the main window it may not stay on top; in front it does again.
    setWindowFlag(Qt::WindowStaysOnTopHint, front);
    // Qt hides a visible widget when its window flags change, so it is shown again and then raised
    // or lowered.
    if (!visible)
        return;
    show();
    if (front)
        raise();
    else
        lower();
}

} // namespace rt6000
