/*
 * A modal dialog that shows a TRt40SensorTest member and passes its buttons, engine list, delay
 * choice and simulator check on to it. The test calls onChange after it changes, and refresh then
 * re-reads everything from it: window title, button and group states, status, the last-logging
 * labels, the three tables and the communication log. The callback is cleared on close and on
 * destruction, so the test never calls back into a window that is going away. RunSensorTest checks
 * readiness first and then runs the window modally on the stack.
 */
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_SensorTestWindow.h"

#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_DataModule.h"
#include "ui_QVNDLog_RT40_SensorTestWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace rt40 {

namespace {

// The pattern defaults to "0.0", one decimal; the rpm table passes "0.00".
QString fixed(double v, const char* pattern = "0.0") {
    return platform::rtl::FormatFloat(QString::fromLatin1(pattern), v);
}

// Creates the item when the cell has none; setItem gives the table ownership of it. Later calls
// only replace the text, so colours set on the item are kept.
void setCell(QTableWidget* table, int row, int column, const QString& text) {
    QTableWidgetItem* item = table->item(row, column);
    if (!item)
        table->setItem(row, column, item = new QTableWidgetItem);
    item->setText(text);
}

} // namespace

TFRM_DataloggerSensorTest::TFRM_DataloggerSensorTest(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_DataloggerSensorTest>()) {
    ui->setupUi(this);
    // Switching radio buttons emits toggled for both buttons, so only the one turning on sets the
    // delay: 250, 500 or 750 ms.
    for (const auto& [button, ms] :
         {std::pair{ui->RB_Short, 250}, std::pair{ui->RB_Normal, 500}, std::pair{ui->RB_Long, 750}})
        connect(button, &QRadioButton::toggled, this, [this, ms = ms](bool on) {
            if (on)
                test_.setDelay(ms);
        });
    // Mean, standard deviation and physical value are computed, not read: the button face marks them.
    for (int row = 5; row < 8; ++row)
        for (int c = 0; c < 4; ++c) {
            // The empty cells are created first so that item(row, c) on the next line is never
            // null.
            setCell(ui->Table_Analog, row, c, {});
            ui->Table_Analog->item(row, c)->setBackground(palette().button());
        }
    // Rows 0 to 2 hold the same three range captions for both simulator channels; refreshTables
    // writes the comments into row 3.
    const char* ranges[] = {"120 - 255", "0 - 100", "others"};
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 2; ++c)
            setCell(ui->Table_StepSim, row, c, QString::fromLatin1(ranges[row]));
    // Row 3 holds multi-line comments, so its height follows its contents.
    ui->Table_StepSim->verticalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    // The list is filled once from the test, and selections are passed on by engine name.
    ui->LST_Engines->addItems(test_.engineNames());
    connect(ui->LST_Engines, &QListWidget::currentTextChanged, this,
            [this](const QString& name) { test_.selectEngine(name); });
    connect(ui->BTN_Start, &QPushButton::clicked, this, [this] { test_.Start(); });
    connect(ui->BTN_Pause, &QPushButton::clicked, this, [this] { test_.Pause(); });
    connect(ui->BTN_Stop, &QPushButton::clicked, this, [this] { test_.Stop(); });
    connect(ui->BTN_Print, &QPushButton::clicked, this, [this] { test_.Print(); });
    connect(ui->BTN_Done, &QPushButton::clicked, this, [this] { close(); });
    // Help opens only when a help handler is registered.
    connect(ui->BTN_Help, &QPushButton::clicked, this, [] {
        if (platform::ui::HelpHandler help = platform::ui::helpHandler())
            help(kSensorTestHelpButtonContext);
    });
    connect(ui->BTN_TestShaftPower, &QPushButton::clicked, this, [this] { test_.TestShaftPower(); });
    connect(ui->CHECK_StepSim, &QCheckBox::clicked, this, [this](bool on) { test_.SimulatorClicked(on); });
    // Set before the first refresh, so every later change in the test redraws the window.
    test_.onChange = [this] { refresh(); };
    refresh();
}

TFRM_DataloggerSensorTest::~TFRM_DataloggerSensorTest() {
    // test_ is destroyed after this body runs; clearing the callback keeps anything it does then
    // from reaching refresh.
    test_.onChange = nullptr;
}

// Gives callers outside the dialog access to the print button.
QPushButton* TFRM_DataloggerSensorTest::BTN_Print() const {
    return ui->BTN_Print;
}

void TFRM_DataloggerSensorTest::refresh() {
    const TSensorTestData& d = test_.data();
    // The title shows the engine only once the test is running, paused or has logged. Before that,
    // the title set by the form is kept.
    if (test_.state() != TRt40SensorTest::Stopped || d.LogCount > 0)
        setWindowTitle(QStringLiteral("Sensor test - ") + test_.engineName());
    ui->BTN_Start->setEnabled(test_.startEnabled());
    ui->BTN_Pause->setEnabled(test_.pauseEnabled());
    ui->BTN_Stop->setEnabled(test_.stopEnabled());
    ui->BTN_Print->setEnabled(test_.printEnabled());
    ui->GRP_Engines->setEnabled(test_.engineListEnabled());
    ui->BTN_TestShaftPower->setEnabled(test_.shaftPowerEnabled());
    ui->CHECK_StepSim->setEnabled(test_.simulatorEnabled());
    ui->CHECK_StepSim->setChecked(test_.simulatorChecked());
    ui->LBL_AmplifierDelay->setVisible(test_.amplifierDelayVisible());
    ui->PRB_AmplifierDelay->setVisible(test_.amplifierDelayVisible());
    ui->PRB_AmplifierDelay->setValue(test_.amplifierProgress());
    ui->LBL_Status->setText(test_.statusText());
    // Shown under the same condition as the title, otherwise blank.
    ui->LBL_Engine->setText(test_.state() != TRt40SensorTest::Stopped || d.LogCount > 0 ? test_.engineName()
                                                                                        : QString());
    // All last-logging labels stay blank until the first logging; once filled, each value ends
    // with a space.
    const bool logged = d.LogCount > 0;
    const QString rpm = logged ? fixed(d.LastRpm) + u' ' : QString();
    const QString logNum = logged ? QString::number(d.LogCount) + u' ' : QString();
    ui->LBL_Date->setText(
        logged ? platform::rtl::FormatDateTime(QStringLiteral("dd mmm yyyy"), test_.lastTime) + u' '
               : QString());
    ui->LBL_Time->setText(logged ? platform::rtl::FormatDateTime(QStringLiteral("hh:nn:ss"), test_.lastTime) +
                                       u' '
                                 : QString());
    ui->LBL_Rpm->setText(rpm);
    ui->LBL_RpmFixed->setText(rpm);
    ui->LBL_LogNum->setText(logNum);
    ui->LBL_LogNumFixed->setText(logNum);
    refreshTables();
    // The whole communication log is replaced on every refresh.
    ui->MEMO_DataloggerCom->setPlainText(test_.communication().join(u'\n'));
}

// Fills the analog table's rows 0 to 4 with raw readings and rows 5 to 7 with mean, standard
// deviation and physical value. It fills the two simulator channels' comments, counts and means.
// Each of the 31 rpm rows gets its position, five angles with a degree sign, and the high and low
// counts.
void TFRM_DataloggerSensorTest::refreshTables() {
    const TSensorTestData& d = test_.data();
    for (int c = 0; c < 4; ++c) {
        const ChannelRecord& r = d.channels[std::size_t(c)];
        for (int k = 0; k < 5; ++k)
            setCell(ui->Table_Analog, k, c, fixed(r.readings[std::size_t(k)]));
        setCell(ui->Table_Analog, 5, c, fixed(r.Mean));
        setCell(ui->Table_Analog, 6, c, fixed(r.StdDev));
        setCell(ui->Table_Analog, 7, c, fixed(r.Physical));
    }
    for (int c = 0; c < 2; ++c) {
        const ChannelRecord& r = d.channels[std::size_t(c)];
        setCell(ui->Table_StepSim, 3, c, r.Comment);
        setCell(ui->Table_StepSimCount, 0, c, QString::number(r.HighCount));
        setCell(ui->Table_StepSimCount, 1, c, QString::number(r.LowCount));
        setCell(ui->Table_StepSimCount, 2, c, QString::number(r.OutsideCount));
        setCell(ui->Table_StepSimMean, 0, c, fixed(r.HighMean));
        setCell(ui->Table_StepSimMean, 1, c, fixed(r.LowMean));
    }
    for (int i = 0; i < 31; ++i) {
        const RpmRow& r = d.rpm[std::size_t(i)];
        const double angles[] = {r.Expected, r.Actual, r.Deviation, r.Mean, r.MeanDev};
        setCell(ui->Table_RPM, i, 0, QString::number(i + 1));
        for (int a = 0; a < 5; ++a)
            setCell(ui->Table_RPM, i, a + 1, fixed(angles[a], "0.00") + QStringLiteral("\u00b0"));
        setCell(ui->Table_RPM, i, 6, QString::number(r.TimesHigh));
        setCell(ui->Table_RPM, i, 7, QString::number(r.TimesLow));
        // Colours each cell red or in the normal text colour, depending on drawnInRed at the
        // current tolerance. item() must be non-null here, which the setCell calls above ensure
        // for columns 0 to 7.
        for (int col = 0; col < kRpmColumnCount; ++col)
            ui->Table_RPM->item(i, col)->setForeground(
                drawnInRed(r, RpmColumn(col), test_.tolerance()) ? QBrush(Qt::red) : palette().text());
    }
}

void TFRM_DataloggerSensorTest::keyPressEvent(QKeyEvent* event) {
    // F1 opens the window's help context; every other key gets the default dialog handling.
    if (!platform::ui::helpOnF1(*event, kSensorTestHelpContext))
        QDialog::keyPressEvent(event);
}

void TFRM_DataloggerSensorTest::closeEvent(QCloseEvent* event) {
    // Stop runs while onChange is still set, so the stopped state can still be drawn; only
    // afterwards is the callback detached.
    test_.Stop();
    test_.onChange = nullptr;
    QDialog::closeEvent(event);
}

// Nothing opens if the life check refuses, for example when the sensor test tables are not open.
// Otherwise execModal blocks until the window closes.
void RunSensorTest() {
    if (!life().windowReady("Datalogger_RunSensorTest", QStringLiteral("run its sensor test"),
                            sensorTestTablesOpen()))
        return;
    TFRM_DataloggerSensorTest window;
    platform::ui::execModal(window);
}

} // namespace rt40
