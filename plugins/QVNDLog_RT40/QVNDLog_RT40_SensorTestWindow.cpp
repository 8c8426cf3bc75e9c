#include "plugins/QVNDLog_RT40/QVNDLog_RT40_SensorTestWindow.h"

#include "platform/rtl/NumberText.h"
#include "platform/ui/Dialogs.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_DataModule.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace rt40 {

namespace {

QString fixed(double v, const char* pattern = "0.0") {
    return platform::rtl::FormatFloat(QString::fromLatin1(pattern), v);
}

} // namespace

TFRM_DataloggerSensorTest::TFRM_DataloggerSensorTest(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FRM_DataloggerSensorTest"));
    setWindowTitle(QStringLiteral("Sensor test - (undefined engine)"));
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget;
    auto* logging = new QWidget;
    auto* grid = new QGridLayout(logging);
    grid->addWidget(LST_Engines = new QListWidget, 0, 0, 4, 1);
    grid->addWidget(BTN_TestShaftPower = new QPushButton(QStringLiteral("Test Shaft Power")), 4, 0);
    grid->addWidget(LBL_Status = new QLabel, 0, 1);
    grid->addWidget(LBL_Rpm = new QLabel, 1, 1);
    grid->addWidget(LBL_LogNum = new QLabel, 2, 1);
    auto* delays = new QHBoxLayout;
    for (const auto& [text, ms] :
         {std::pair{"Short", 250}, std::pair{"Normal", 500}, std::pair{"Long", 750}}) {
        auto* b = new QRadioButton(QString::fromLatin1(text));
        b->setChecked(ms == 500);
        connect(b, &QRadioButton::toggled, this, [this, ms = ms](bool on) {
            if (on)
                test_.setDelay(ms);
        });
        delays->addWidget(b);
    }
    grid->addLayout(delays, 3, 1);
    tabs->addTab(logging, QStringLiteral("Logging"));
    auto* analog = new QWidget;
    auto* analogLayout = new QVBoxLayout(analog);
    analogLayout->addWidget(Table_Analog = new QTableWidget(8, 4));
    Table_Analog->setHorizontalHeaderLabels({"(1) Cyl", "(2) Fuel", "(3) Scav 1", "(4) Scav 2"});
    Table_Analog->setVerticalHeaderLabels({"1", "2", "3", "4", "5", "Mean", "Std.dev", "Physical"});
    analogLayout->addWidget(CHECK_StepSim =
                                new QCheckBox(QStringLiteral("&Oscillating simulator connected")));
    analogLayout->addWidget(LBL_AmplifierDelay =
                                new QLabel(QStringLiteral("Time delay to stabilize amplifier")));
    analogLayout->addWidget(PRB_AmplifierDelay = new QProgressBar);
    PRB_AmplifierDelay->setRange(0, TRt40SensorTest::kAmplifierDelaySteps);
    tabs->addTab(analog, QStringLiteral("Analog Sensors"));
    tabs->addTab(Table_RPM = new QTableWidget(31, 7), QStringLiteral("Rpm Sensor"));
    Table_RPM->setHorizontalHeaderLabels(
        {"Expected", "Actual", "Deviation", "Mean", "Mean dev.", "Times High", "Times Low"});
    tabs->addTab(MEMO_DataloggerCom = new QPlainTextEdit, QStringLiteral("Communication"));
    layout->addWidget(tabs);
    auto* buttons = new QHBoxLayout;
    for (QPushButton** b : {&BTN_Start, &BTN_Pause, &BTN_Stop, &BTN_Print, &BTN_Done})
        buttons->addWidget(*b = new QPushButton);
    BTN_Start->setText(QStringLiteral("&Start  "));
    BTN_Pause->setText(QStringLiteral("&Pause"));
    BTN_Stop->setText(QStringLiteral("S&top   "));
    BTN_Print->setText(QStringLiteral("P&rint"));
    BTN_Done->setText(QStringLiteral("&Done"));
    layout->addLayout(buttons);
    LST_Engines->addItems(test_.engineNames());
    connect(LST_Engines, &QListWidget::currentTextChanged, this,
            [this](const QString& name) { test_.selectEngine(name); });
    connect(BTN_Start, &QPushButton::clicked, this, [this] { test_.Start(); });
    connect(BTN_Pause, &QPushButton::clicked, this, [this] { test_.Pause(); });
    connect(BTN_Stop, &QPushButton::clicked, this, [this] { test_.Stop(); });
    connect(BTN_Done, &QPushButton::clicked, this, [this] { close(); });
    connect(BTN_TestShaftPower, &QPushButton::clicked, this, [this] { test_.TestShaftPower(); });
    connect(CHECK_StepSim, &QCheckBox::clicked, this, [this](bool on) { test_.SimulatorClicked(on); });
    test_.onChange = [this] { refresh(); };
    refresh();
}

void TFRM_DataloggerSensorTest::refresh() {
    const TSensorTestData& d = test_.data();
    if (test_.state() != TRt40SensorTest::Stopped || d.LogCount > 0)
        setWindowTitle(QStringLiteral("Sensor test - ") + test_.engineName());
    BTN_Start->setEnabled(test_.startEnabled());
    BTN_Pause->setEnabled(test_.pauseEnabled());
    BTN_Stop->setEnabled(test_.stopEnabled());
    BTN_Print->setEnabled(false); // the report is not in this version
    LST_Engines->setEnabled(test_.engineListEnabled());
    BTN_TestShaftPower->setEnabled(test_.shaftPowerEnabled());
    CHECK_StepSim->setEnabled(test_.simulatorEnabled());
    CHECK_StepSim->setChecked(test_.simulatorChecked());
    LBL_AmplifierDelay->setVisible(test_.amplifierDelayVisible());
    PRB_AmplifierDelay->setVisible(test_.amplifierDelayVisible());
    PRB_AmplifierDelay->setValue(test_.amplifierProgress());
    LBL_Status->setText(QStringLiteral("Status: ") + test_.statusText());
    LBL_Rpm->setText(QStringLiteral("Rpm: ") + fixed(d.LastRpm) + u' ');
    LBL_LogNum->setText(QStringLiteral("Log #: %1 ").arg(d.LogCount));
    for (int c = 0; c < 4; ++c) {
        const ChannelRecord& r = d.channels[std::size_t(c)];
        for (int k = 0; k < 5; ++k)
            Table_Analog->setItem(k, c, new QTableWidgetItem(fixed(r.readings[std::size_t(k)])));
        Table_Analog->setItem(5, c, new QTableWidgetItem(fixed(r.Mean)));
        Table_Analog->setItem(6, c, new QTableWidgetItem(fixed(r.StdDev)));
        Table_Analog->setItem(7, c, new QTableWidgetItem(fixed(r.Physical)));
    }
    for (int i = 0; i < 31; ++i) {
        const RpmRow& r = d.rpm[std::size_t(i)];
        const double values[] = {r.Expected, r.Actual, r.Deviation, r.Mean, r.MeanDev};
        for (int col = 0; col < 5; ++col)
            Table_RPM->setItem(i, col,
                               new QTableWidgetItem(fixed(values[col], "0.00") + QStringLiteral("\u00b0")));
        Table_RPM->setItem(i, 5, new QTableWidgetItem(QString::number(r.TimesHigh)));
        Table_RPM->setItem(i, 6, new QTableWidgetItem(QString::number(r.TimesLow)));
    }
    MEMO_DataloggerCom->setPlainText(test_.communication().join(u'\n'));
}

void TFRM_DataloggerSensorTest::closeEvent(QCloseEvent* event) {
    test_.Stop();
    test_.onChange = nullptr;
    QDialog::closeEvent(event);
}

void RunSensorTest() {
    if (!DM_Datalogger() || !mainDataModule()) {
        notAvailable("Datalogger_RunSensorTest");
        return;
    }
    TFRM_DataloggerSensorTest window;
    platform::ui::execModal(window);
}

} // namespace rt40
