#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_StatusWindow.h"

#include "platform/ui/Responder.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace rt6000 {

namespace {

constexpr LightInfo kLights[kLightCount] = {
    {"LED_EngineInterfaceComm", "Engine interface box communication"},
    {"LED_DataloggerComm", "Datalogger communication"},
    {"LED_RPM", "RPM detection"},
    {"LED_ScavAir", "Engine Datalogger (Scav. Air)"},
    {"LED_CylStabilized", "Cylinder pressure amplifier stable"},
    {"LED_CylConnected", "Cylinder pressure sensor connected"},
    {"LED_FuelConnected", "Fuel pressure sensor connected"},
    {"LED_Measuring", "Measuring data"},
};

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

QLabel* boldLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

const LightInfo& lightInfo(Light light) {
    return kLights[size_t(light)];
}

// ---- the model ----

void TDataloggerStatus::changed() const {
    if (onChange)
        onChange();
}

void TDataloggerStatus::start(const QString& engineName, bool fuel) {
    lights_.fill(LightState::Unlit);
    engineName_ = engineName;
    cylDisplayID_ = QStringLiteral("  ");
    fuel_ = fuel;
    statusText_.clear();
    log_.clear();
    inFront_ = true;
    detailed_ = false;
    changed();
}

void TDataloggerStatus::ShowStatus(const QString& Caption, const QString& Message) {
    inFront_ = Caption != QStringLiteral("Calculating");
    if (!Caption.isEmpty())
        statusText_ = Caption;
    if (!Message.isEmpty()) {
        if (log_.size() > kStatusLogLimit)
            log_.removeFirst();
        log_.append(Message);
    }
    changed();
}

void TDataloggerStatus::SetLED(Light light, int image) {
    static constexpr LightState images[] = {LightState::Green, LightState::Red, LightState::Yellow};
    lights_[size_t(light)] = image >= 0 && image < 3 ? images[image] : LightState::Unlit;
    changed();
}

void TDataloggerStatus::setLit(Light light, bool lit) {
    lights_[size_t(light)] = lit ? LightState::Lit : LightState::Unlit;
    changed();
}

void TDataloggerStatus::setCylDisplayID(const QString& id) {
    cylDisplayID_ = id;
    changed();
}

void TDataloggerStatus::setInFront(bool front) {
    inFront_ = front;
    changed();
}

void TDataloggerStatus::setDetailed(bool detailed) {
    detailed_ = detailed;
    changed();
}

// ---- the window ----

TFRM_Datalogger::TFRM_Datalogger(TDataloggerStatus& status, QWidget* parent)
    : QDialog(parent), status_(status) {
    setObjectName(QStringLiteral("FRM_Datalogger"));
    setWindowTitle(QString::fromLatin1(kStatusWindowCaption));
    // Only the maximise button in the title bar; above the other windows.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowStaysOnTopHint);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    setFont(font);

    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("Engine:"), this));
    LBL_EngineName = boldLabel(this, "LBL_EngineName");
    header->addWidget(LBL_EngineName, 1);
    header->addWidget(new QLabel(QStringLiteral("Cylinder:"), this));
    LBL_CylDisplayID = boldLabel(this, "LBL_CylDisplayID");
    header->addWidget(LBL_CylDisplayID);
    layout->addLayout(header);

    auto* lights = new QGridLayout;
    for (int i = 0; i < kLightCount; ++i) {
        auto* led = new QLabel(this);
        led->setObjectName(QLatin1String(kLights[i].objectName));
        LEDs[size_t(i)] = led;
        auto* text = new QLabel(QLatin1String(kLights[i].label), this);
        if (Light(i) == Light::FuelConnected) {
            text->setObjectName(QStringLiteral("LBL_FuelConnected"));
            LBL_FuelConnected = text;
        }
        lights->addWidget(led, i, 0);
        lights->addWidget(text, i, 1);
    }
    lights->setColumnStretch(1, 1);
    layout->addLayout(lights);

    auto* buttons = new QHBoxLayout;
    BTN_Abort = new QPushButton(QStringLiteral("&Abort"), this);
    BTN_Abort->setObjectName(QStringLiteral("BTN_Abort"));
    BTN_Help = new QPushButton(QStringLiteral("&Help"), this);
    BTN_Help->setObjectName(QStringLiteral("BTN_Help"));
    BTN_PrintLog = new QPushButton(QStringLiteral("&Print log"), this);
    BTN_PrintLog->setObjectName(QStringLiteral("BTN_PrintLog"));
    CHK_Detailed = new QCheckBox(QStringLiteral("&Detailed view"), this);
    CHK_Detailed->setObjectName(QStringLiteral("CHK_Detailed"));
    buttons->addWidget(BTN_Abort);
    buttons->addWidget(BTN_Help);
    buttons->addWidget(BTN_PrintLog);
    buttons->addStretch(1);
    buttons->addWidget(CHK_Detailed);
    layout->addLayout(buttons);

    MEMO_DataloggerStatus = new QPlainTextEdit(this);
    MEMO_DataloggerStatus->setObjectName(QStringLiteral("MEMO_DataloggerStatus"));
    MEMO_DataloggerStatus->setReadOnly(true);
    MEMO_DataloggerStatus->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MEMO_DataloggerStatus->setFixedHeight(200);
    layout->addWidget(MEMO_DataloggerStatus);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    layout->addWidget(StatusBar1);

    BTN_Abort->setDefault(true);
    BTN_Abort->setFocus();
    connect(BTN_Abort, &QPushButton::clicked, this, [this] { runHandler(onAbort); });
    connect(BTN_PrintLog, &QPushButton::clicked, this, [this] { runHandler(onPrintLog); });
    connect(BTN_Help, &QPushButton::clicked, this, [] {
        if (platform::ui::HelpHandler help = platform::ui::helpHandler())
            help(kStatusWindowHelpContext);
    });
    connect(CHK_Detailed, &QCheckBox::toggled, this, [this](bool on) { status_.setDetailed(on); });

    // The detailed view starts off: the log hidden, the border fixed.
    MEMO_DataloggerStatus->hide();
    BTN_PrintLog->hide();
    StatusBar1->setSizeGripEnabled(false);
    adjustSize();
    setFixedSize(qMax(width(), kMinimumWidth), sizeHint().height());
    refresh();
}

void TFRM_Datalogger::runHandler(const std::function<void()>& handler) {
    if (!handler)
        return;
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
    LBL_EngineName->setText(status_.engineName());
    LBL_CylDisplayID->setText(status_.cylDisplayID());
    LBL_FuelConnected->setEnabled(status_.fuelEnabled());
    for (int i = 0; i < kLightCount; ++i) {
        const LightState state = status_.light(Light(i));
        LEDs[size_t(i)]->setPixmap(lightImage(state));
        LEDs[size_t(i)]->setProperty("state", QString::fromLatin1(stateName(state)));
    }
    StatusBar1->showMessage(status_.statusText());
    const QString text = status_.log().join(u'\n');
    if (MEMO_DataloggerStatus->toPlainText() != text) {
        MEMO_DataloggerStatus->setPlainText(text);
        MEMO_DataloggerStatus->moveCursor(QTextCursor::End);
    }
    if (CHK_Detailed->isChecked() != status_.detailed())
        CHK_Detailed->setChecked(status_.detailed());
    applyDetailed();
    applyZOrder();
    // A run keeps the event loop busy: what changed is painted now.
    if (isVisible())
        repaint();
}

void TFRM_Datalogger::applyDetailed() {
    const bool detailed = status_.detailed();
    if (detailed == shownDetailed_)
        return;
    shownDetailed_ = detailed;
    const int logHeight = MEMO_DataloggerStatus->height() + layout()->spacing();
    if (detailed) {
        const QSize grown(width(), height() + logHeight);
        MEMO_DataloggerStatus->show();
        setMinimumSize(kMinimumWidth, grown.height());
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(grown);
    } else {
        MEMO_DataloggerStatus->hide();
        setFixedSize(kMinimumWidth, height() - logHeight);
    }
    StatusBar1->setSizeGripEnabled(detailed);
    BTN_PrintLog->setVisible(detailed);
}

void TFRM_Datalogger::applyZOrder() {
    const bool front = status_.inFront();
    if (front == shownInFront_)
        return;
    shownInFront_ = front;
    const bool visible = isVisible();
    // Behind the main window it may not stay on top; in front it does again.
    setWindowFlag(Qt::WindowStaysOnTopHint, front);
    if (!visible)
        return;
    show();
    if (front)
        raise();
    else
        lower();
}

} // namespace rt6000
