/*
 * Presents a TRt40Status as the run's status window. The constructor builds the engine and
 * cylinder labels, one light and caption per Light value, Abort, the Detailed check box, the log
 * memo and a status bar, and connects Abort and the check box. refresh copies every value from the
 * status into the widgets; the widgets hold no state of their own. Escape does nothing, and a
 * close from the window manager is turned into abort. abort calls onAbort and counts it in
 * handlersRunning_, so handlerRunning can report that the question is still open.
 */
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_StatusWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace rt40 {

// Image 0 becomes Good, and any other number becomes Failed: 1 and 2 both show as failed.
void TRt40Status::setImage(Light light, int image) {
    setLight(light, image == 0 ? LightState::Good : LightState::Failed);
}

namespace {

// Indexed by the Light values in enum order, so the two must stay in step.
const char* const kLightLabels[kLightCount] = {
    "Datalogger communication",           "RPM and Scavenging air",
    "Cylinder pressure sensor connected", "Cylinder pressure amplifier stable",
    "Fuel pressure sensor connected",     "Measuring data",
};

// Unlit falls out of the switch to the hollow circle, as does any value outside the enum.
QString lightText(LightState s) {
    switch (s) {
    case LightState::Good:
        return QStringLiteral("\u25cf OK");
    case LightState::Failed:
        return QStringLiteral("\u25cf failed");
    case LightState::Lit:
        return QStringLiteral("\u25cf");
    case LightState::Unlit:
        break;
    }
    return QStringLiteral("\u25cb");
}

} // namespace

TFRM_Datalogger::TFRM_Datalogger(TRt40Status& status, QWidget* parent) : QDialog(parent), status_(status) {
    setWindowTitle(QString::fromLatin1(kStatusWindowCaption));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setMinimumWidth(400);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Engine:")), 0, 0);
    grid->addWidget(LBL_EngineName = new QLabel, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Cylinder:")), 1, 0);
    grid->addWidget(LBL_CylDisplayID = new QLabel, 1, 1);
    for (int i = 0; i < kLightCount; ++i) {
        LEDs[size_t(i)] = new QLabel;
        auto* label = new QLabel(QString::fromLatin1(kLightLabels[i]));
        // Kept so that refresh can grey out the fuel caption when fuel is not enabled.
        if (i == int(Light::FuelConnected))
            LBL_FuelConnected = label;
        // Rows begin at 2, under the engine and cylinder rows: the light with index 4 goes on grid
        // row 6.
        grid->addWidget(LEDs[size_t(i)], 2 + i, 0);
        grid->addWidget(label, 2 + i, 1);
    }
    layout->addLayout(grid);
    BTN_Abort = new QPushButton(QStringLiteral("&Abort"));
    CHK_Detailed = new QCheckBox(QStringLiteral("&Detailed view"));
    layout->addWidget(BTN_Abort);
    layout->addWidget(CHK_Detailed);
    layout->addWidget(MEMO_DataloggerStatus = new QPlainTextEdit);
    MEMO_DataloggerStatus->setReadOnly(true);
    layout->addWidget(StatusBar1 = new QStatusBar);
    connect(BTN_Abort, &QPushButton::clicked, this, [this] { abort(); });
    connect(CHK_Detailed, &QCheckBox::toggled, this, [this](bool on) { status_.setDetailed(on); });
    // Fills the widgets once, so the window shows the current state before the first change
    // arrives.
    refresh();
}

void TFRM_Datalogger::refresh() {
    LBL_EngineName->setText(status_.engineName());
    LBL_CylDisplayID->setText(status_.cylDisplayID());
    LBL_FuelConnected->setEnabled(status_.fuelEnabled());
    for (int i = 0; i < kLightCount; ++i)
        LEDs[size_t(i)]->setText(lightText(status_.light(Light(i))));
    StatusBar1->showMessage(status_.statusText());
    MEMO_DataloggerStatus->setPlainText(status_.log().join(u'\n'));
    // The memo and the size grip appear only in the detailed view.
    MEMO_DataloggerStatus->setVisible(status_.detailed());
    StatusBar1->setSizeGripEnabled(status_.detailed());
    // Raises or lowers only when the wanted state changes. shownInFront_ starts true, which
    // matches a newly shown stay-on-top window.
    if (status_.inFront() != shownInFront_) {
        shownInFront_ = status_.inFront();
        if (shownInFront_)
            raise();
        else
            lower();
    }
}

void TFRM_Datalogger::reject() {
    // Escape is no way to end a run; Abort is.
}

void TFRM_Datalogger::closeEvent(QCloseEvent* event) {
    // The window manager's close counts as Abort: the run decides, after the user answered.
    event->ignore();
    abort();
}

void TFRM_Datalogger::abort() {
    if (!onAbort)
        return;
    ++handlersRunning_;
    // The catch keeps the counter balanced when onAbort throws, then rethrows.
    try {
        onAbort();
    } catch (...) {
        --handlersRunning_;
        throw;
    }
    --handlersRunning_;
}

} // namespace rt40
