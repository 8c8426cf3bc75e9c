/*
 * A dialog that owns a TRt6000SensorTest, forwards every button, list, check box, slider and tab
 * change to it, and redraws itself from the test's state in refresh. The test reports changes
 * through its onChange callback, which the constructor points at refresh, so each user action
 * comes back as one full redraw of buttons, analog grids, speed page and charts. The refreshing_
 * flag stops a redraw from starting inside another and stops widget signals raised by the redraw
 * itself from reaching the test again. RunSensorTest opens the window modally once its tables are
 * ready.
 */
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTestWindow.h"

#include "platform/rtl/NumberText.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_DataModule.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SetManuallyRPM.h"
#include "ui_QVNDLog_RT6000_SensorTestWindow.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace rt6000 {

namespace {

using Test = TRt6000SensorTest;

// Grows the table when row is past its end (row 7 on a five-row table gives eight rows) and
// creates the item on first use. The default colour is invalid, so a call without a colour leaves
// the text colour as it was.
void setCell(QTableWidget* table, int row, int column, const QString& text, const QColor& colour = {}) {
    if (row >= table->rowCount())
        table->setRowCount(row + 1);
    QTableWidgetItem* item = table->item(row, column);
    if (!item)
        table->setItem(row, column, item = new QTableWidgetItem);
    item->setText(text);
    if (colour.isValid())
        item->setForeground(colour);
}

void setHeadings(QTableWidget* table, const QStringList& headings) {
    table->setColumnCount(int(headings.size()));
    table->setHorizontalHeaderLabels(headings);
}

// Eight row heads, one per row that fillAnalogGrid writes; analogCell receives the row as 1 to 8.
const QStringList kRowHeads{"1", "2", "3", "4", "5", "Mean", "Std.dev", "Physical"};

// Column 0 holds the row head and columns 1 to 6 hold channels 0 to 5, so channels must hold at
// least six entries.
void fillAnalogGrid(QTableWidget* grid, const SensorChannels& channels) {
    for (int row = 0; row < 8; ++row) {
        setCell(grid, row, 0, kRowHeads[row]);
        for (int c = 0; c < 6; ++c)
            setCell(grid, row, c + 1, analogCell(channels[size_t(c)], row + 1));
    }
}

// The test's chart, keeping the ranges the user zoomed to.
void showChart(platform::chart::ChartWidget* widget, const platform::chart::Chart& chart) {
    // An unzoomed chart is replaced whole; a zoomed one takes the new data but gets back the
    // bottom and left axes the user zoomed to.
    if (!widget->isZoomed()) {
        widget->setChart(chart);
        return;
    }
    // shown refers to the widget's own chart and is edited in place, so chartChanged must follow
    // to repaint it.
    platform::chart::Chart& shown = widget->chart();
    const platform::chart::Axis bottom = shown.bottom(), left = shown.left();
    shown = chart;
    shown.bottom() = bottom;
    shown.left() = left;
    widget->chartChanged();
}

} // namespace

// The callbacks are set before the first refresh so the opening redraw already sees a wired test;
// cylinderChartZoomed lets the test ask the cylinder chart's zoom state.
TFRM_DataloggerSensorTest::TFRM_DataloggerSensorTest(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_DataloggerSensorTest>()) {
    ui->setupUi(this);
    setUpGrids();
    connectButtons();
    connectPages();
    ui->Panel1->installEventFilter(this);
    test_.cylinderChartZoomed = [this] { return ui->Chart_Cyl->isZoomed(); };
    test_.askManualRpm = askForManualRpm;
    test_.onChange = [this] { refresh(); };
    refresh();
}

// Clears the callbacks that capture this, so nothing the test does while its own member is torn
// down calls back into this half-destroyed window.
TFRM_DataloggerSensorTest::~TFRM_DataloggerSensorTest() {
    test_.onChange = nullptr;
    test_.cylinderChartZoomed = nullptr;
}

void TFRM_DataloggerSensorTest::setUpGrids() {
    for (QTableWidget* grid : {ui->StringGrid_Analog, ui->StringGrid_EngineAnalog}) {
        grid->verticalHeader()->hide();
        grid->setColumnWidth(0, kRowHeadWidth);
    }
    setHeadings(ui->StringGrid_Analog, {"", "(C0) Cyl", "(C1) Fuel", "(C2) Cyl. temp.", "(C3) 24V test",
                                        "(C5) 5V test", "(C6) -5V test"});
    setHeadings(ui->Table_StepSim_Main, {"(1) Cylinder pressure", "(2) Fuel pressure"});
    // Row 4, Comment, is filled per channel by refreshAnalog.
    ui->Table_StepSim_Main->setRowCount(5);
    ui->Table_StepSim_Main->setVerticalHeaderLabels({"", "High level", "Low level", "Outside", "Comment"});
    ui->Table_StepSim_Main->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (QTableWidget* t : {ui->Table_StepSim_Cyl, ui->Table_StepSim_Fuel}) {
        setHeadings(t, {"Count", "Mean (num)"});
        t->verticalHeader()->hide();
        t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    }
    // Grids as compact as their text: every row of the analog grids in sight.
    for (QTableWidget* t : findChildren<QTableWidget*>())
        t->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Eight columns, the same eight that refreshSpeed writes for each speed row.
    setHeadings(ui->StringGrid1,
                {"Pos", "Expected", "Actual", "Deviation", "Mean", "Mean dev.", "Times high", "Times low"});
    ui->StringGrid1->verticalHeader()->hide();
    ui->StringGrid1->setColumnWidth(0, 30);
}

// Handlers only pass input to test_; what changes shows through onChange. The combo boxes use
// textActivated and the check boxes clicked, which fire for user input only, so refresh can set
// them without echo. The slider's valueChanged also fires on setValue, hence its refreshing_
// check.
void TFRM_DataloggerSensorTest::connectButtons() {
    connect(ui->Combo_Engines, &QComboBox::textActivated, this,
            [this](const QString& n) { test_.selectEngine(n); });
    connect(ui->Combo_EngineDatalogger, &QComboBox::textActivated, this,
            [this](const QString& box) { test_.selectEngineBox(box); });
    connect(ui->BTN_Start, &QPushButton::clicked, this, [this] { test_.Start(); });
    connect(ui->BTN_Pause, &QPushButton::clicked, this, [this] { test_.Pause(); });
    connect(ui->BTN_Stop, &QPushButton::clicked, this, [this] { test_.Stop(); });
    connect(ui->BTN_Print, &QPushButton::clicked, this, [this] { test_.Print(); });
    connect(ui->BTN_Export_PDF, &QPushButton::clicked, this, [this] { test_.exportPdf(); });
    connect(ui->BTN_Done, &QPushButton::clicked, this, [this] { close(); });
    // Help opens only when a handler is installed; otherwise the button does nothing.
    connect(ui->BTN_Help, &QPushButton::clicked, this, [] {
        if (platform::ui::HelpHandler help = platform::ui::helpHandler())
            help(kSensorTestHelpContext);
    });
    connect(ui->BTN_TestShaftPower, &QPushButton::clicked, this, [this] { test_.TestShaftPower(); });
    connect(ui->Check_StepSim, &QCheckBox::clicked, this, [this](bool on) { test_.SimulatorClicked(on); });
    connect(ui->CheckBox_Disable_Engine_Datalogger, &QCheckBox::clicked, this,
            [this](bool on) { test_.setEngineBoxBypass(on); });
    connect(ui->CheckBox_MeasureFuel, &QCheckBox::clicked, this,
            [this](bool on) { test_.setMeasureFuel(on); });
    connect(ui->OvcSliderRPM, &QSlider::valueChanged, this, [this](int v) {
        if (!refreshing_)
            test_.moveSlider(v);
    });
    connect(ui->SpeedButton_OSC_SetPotmeter, &QPushButton::clicked, this, [this] { test_.setPotmeter(); });
    connect(ui->Txt_PointsPerCh, &QLineEdit::textEdited, this,
            [this](const QString& text) { test_.setOscilloscopePoints(text); });
    // Undoing a zoom lets the next showChart replace the whole chart, axes included.
    connect(ui->SpeedButton_Osc_Zoom, &QPushButton::clicked, this, [this] { ui->Chart_Osc->undoZoom(); });
    connect(ui->SpeedButton3, &QPushButton::clicked, this, [this] { ui->Chart_Cyl->undoZoom(); });
}

// Tab index i maps to pages[i]; index -1 (no tab) and any index past the six pages are ignored.
void TFRM_DataloggerSensorTest::connectPages() {
    ui->Combo_Engines->addItems(test_.engineNames());
    static const Test::Page pages[] = {Test::EngineDatalogger, Test::PortableDatalogger, Test::RpmSensor,
                                       Test::RpmPulses,        Test::CylFuelSensors,     Test::Communication};
    connect(ui->PageControl_SensorTest, &QTabWidget::currentChanged, this, [this](int index) {
        if (!refreshing_ && index >= 0 && index < 6)
            test_.showPage(pages[index]);
    });
    // Runs after the connection, so a change to the first tab reaches the test as
    // EngineDatalogger.
    ui->PageControl_SensorTest->setCurrentIndex(0);
}

// A change reported while a redraw is running is dropped, not nested, because the flag is still
// set.
void TFRM_DataloggerSensorTest::refresh() {
    if (refreshing_)
        return;
    refreshing_ = true;
    refreshButtons();
    refreshAnalog();
    refreshSpeed();
    refreshSignals();
    refreshing_ = false;
}

void TFRM_DataloggerSensorTest::refreshButtons() {
    ui->BTN_Start->setEnabled(test_.startEnabled());
    ui->BTN_Pause->setEnabled(test_.pauseEnabled());
    ui->BTN_Stop->setEnabled(test_.stopEnabled());
    ui->BTN_Print->setEnabled(test_.printEnabled());
    ui->BTN_Export_PDF->setEnabled(test_.pdfEnabled());
    ui->BTN_TestShaftPower->setToolTip(
        test_.shaftPowerDriver() ? QString() : QStringLiteral("No shaft power input driver"));
    ui->LBL_SelectEngine->setEnabled(test_.engineListEnabled());
    ui->Combo_Engines->setEnabled(test_.engineListEnabled());
    // Set only on a difference, so an unchanged name does not rewrite the combo box.
    if (ui->Combo_Engines->currentText() != test_.engineName())
        ui->Combo_Engines->setCurrentText(test_.engineName());
    // Only the first five pages follow pagesEnabled; the sixth, Communication, stays usable.
    for (int p = 0; p < 5; ++p)
        ui->PageControl_SensorTest->widget(p)->setEnabled(test_.pagesEnabled());
    ui->CheckBox_Disable_Engine_Datalogger->setEnabled(test_.bypassEnabled());
    ui->CheckBox_Disable_Engine_Datalogger->setChecked(test_.bypassTicked());
    ui->CheckBox_MeasureFuel->setEnabled(test_.measureFuelEnabled());
    ui->StatusBar1->showMessage(test_.statusText());
    ui->Edit_Date->setText(test_.dateText());
    ui->Edit_Time->setText(test_.timeText());
    ui->Edit_LogNo->setText(test_.logText());
    ui->LBL_ProgVer->setText(test_.programVersion());
    // The memo is rewritten only when its text differs, then scrolled to the end so the newest
    // line is in view.
    const QString plain = test_.communication().join(u'\n');
    if (ui->MEMO_DataloggerCom->toPlainText() != plain) {
        ui->MEMO_DataloggerCom->setPlainText(plain);
        ui->MEMO_DataloggerCom->moveCursor(QTextCursor::End);
    }
}

void TFRM_DataloggerSensorTest::refreshAnalog() {
    // The engine page: its box list, the grid once a box is chosen.
    const bool engine = !test_.engineName().isEmpty();
    ui->LBL_SelectAnEngine->setVisible(!engine);
    ui->GroupBox_EngineAnalog->setVisible(engine);
    // Refilled only when the number of boxes changes.
    if (ui->Combo_EngineDatalogger->count() != test_.engineBoxes().size()) {
        ui->Combo_EngineDatalogger->clear();
        ui->Combo_EngineDatalogger->addItems(test_.engineBoxes());
    }
    ui->Combo_EngineDatalogger->setCurrentText(test_.engineBox());
    ui->LBL_SelectADatalogger->setVisible(!test_.engineBoxGridShown());
    ui->StringGrid_EngineAnalog->setVisible(test_.engineBoxGridShown());
    // An empty heading over the row-head column, then one per engine-box column.
    QStringList headings{QString()};
    for (const GridColumn& c : test_.engineBoxColumns())
        headings << c.heading;
    setHeadings(ui->StringGrid_EngineAnalog, headings);
    ui->StringGrid_EngineAnalog->setColumnWidth(0, kRowHeadWidth);
    // 6 pixels a character, as the grid was laid out; wider where this machine's font needs it.
    for (int n = 0; n < 6; ++n) {
        const GridColumn& c = test_.engineBoxColumns()[size_t(n)];
        ui->StringGrid_EngineAnalog->setColumnWidth(
            n + 1, std::max({c.width, fontMetrics().horizontalAdvance(c.heading) + 12, 40}));
    }
    fillAnalogGrid(ui->StringGrid_EngineAnalog, test_.engineBoxChannels());
    fillAnalogGrid(ui->StringGrid_Analog, test_.portableChannels());

    ui->Check_StepSim->setEnabled(test_.simulatorEnabled());
    ui->Check_StepSim->setChecked(test_.simulatorChecked());
    ui->ProgressBar_StepSimAmplifierStable->setVisible(test_.amplifierDelayVisible());
    ui->LBL_AmplifierDelay->setVisible(test_.amplifierDelayVisible());
    ui->ProgressBar_StepSimAmplifierStable->setValue(test_.amplifierProgress());
    // The first two portable channels, cylinder and fuel, feed the simulator tables: row 0 counts
    // highs, row 1 lows, row 2 outside readings (count only).
    for (int c = 0; c < 2; ++c) {
        const SensorChannel& ch = test_.portableChannels()[size_t(c)];
        setCell(ui->Table_StepSim_Main, 4, c, ch.Comment);
        ui->Table_StepSim_Main->resizeRowToContents(4);
        QTableWidget* counts = c == 0 ? ui->Table_StepSim_Cyl : ui->Table_StepSim_Fuel;
        setCell(counts, 0, 0, QString::number(ch.HighCount));
        setCell(counts, 0, 1, platform::rtl::FormatFloat(QStringLiteral("0.0"), ch.HighMean));
        setCell(counts, 1, 0, QString::number(ch.LowCount));
        setCell(counts, 1, 1, platform::rtl::FormatFloat(QStringLiteral("0.0"), ch.LowMean));
        setCell(counts, 2, 0, QString::number(ch.OutsideCount));
    }
}

void TFRM_DataloggerSensorTest::refreshSpeed() {
    const SpeedTest& s = test_.speedTest();
    ui->LBL_Rpm->setText(test_.rpmText());
    // Blank until the speed test has a logging.
    ui->Edit_Expected->setText(s.loggings ? QString::number(s.expected) : QString());
    ui->Edit_Found->setText(s.loggings ? QString::number(s.found) : QString());
    ui->Edit_Found->setStyleSheet(s.found != s.expected ? QStringLiteral("color: red") : QString());
    // The LED has no colour before any logging, then red or lime by speedLightRed.
    ui->LED_RPMSensorStatus->setStyleSheet(s.loggings == 0         ? QString()
                                           : test_.speedLightRed() ? QStringLiteral("background: red")
                                                                   : QStringLiteral("background: lime"));
    const QList<QStringList>& rows = s.grid;
    ui->StringGrid1->setRowCount(int(rows.size()));
    // Missing cells come out empty through value(c). Each cell is set to red or to the palette's
    // text colour, so a cell that was red turns back once its flag clears.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 8; ++c)
            setCell(ui->StringGrid1, r, c, rows[r].value(c),
                    s.gridRed.value(r)[size_t(c)] ? QColor(Qt::red) : palette().text().color());
    showChart(ui->Chart_PulseDev, test_.pulseChart());
}

void TFRM_DataloggerSensorTest::refreshSignals() {
    ui->Lbl_MicrosPerScan->setText(test_.oscIntervalText());
    // Left alone while the user is typing in it, so a redraw does not overwrite the edit.
    if (!ui->Txt_PointsPerCh->hasFocus())
        ui->Txt_PointsPerCh->setText(test_.oscilloscopePointsText());
    ui->LBL_CurrentRPM->setText(test_.oscRpmText());
    ui->GroupBox_Potmeter->setEnabled(test_.potmeterEnabled());
    // Emits valueChanged, which the slider's handler ignores because refreshing_ is set.
    ui->OvcSliderRPM->setValue(test_.sliderValue());
    ui->Edit_RpmPotMeter->setText(QString::number(test_.storedPotmeter()));
    ui->SpeedButton_OSC_SetPotmeter->setEnabled(test_.setPotmeterEnabled());
    ui->Lbl_CylFuel_NoOfSamles->setText(test_.cylPointsText());
    ui->Lbl_CylFuel_SamplinRate->setText(test_.cylIntervalText());
    ui->Lbl_CylFuel_RPM->setText(test_.cylRpmText());
    showChart(ui->Chart_Osc, test_.oscilloscopeChart());
    showChart(ui->Chart_Cyl, test_.cylinderChart());
}

// Only a left-button release with no other button held and Ctrl as the sole modifier unlocks the
// bypass; the event is still passed on, not consumed.
bool TFRM_DataloggerSensorTest::eventFilter(QObject* watched, QEvent* event) {
    // Panel1MouseUp: the left button released with Ctrl alone.
    if (watched == ui->Panel1 && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && mouse->buttons() == Qt::NoButton &&
            mouse->modifiers() == Qt::ControlModifier)
            test_.unlockEngineBoxBypass();
    }
    return QDialog::eventFilter(watched, event);
}

void TFRM_DataloggerSensorTest::keyPressEvent(QKeyEvent* event) {
    // F1 opens help context 33; every other key goes to QDialog's own handling.
    if (!platform::ui::helpOnF1(*event, kSensorTestHelpContext))
        QDialog::keyPressEvent(event);
}

void TFRM_DataloggerSensorTest::closeEvent(QCloseEvent* event) {
    // Closing the window stops the test first.
    test_.Stop();
    QDialog::closeEvent(event);
}

void RunSensorTest() {
    // Returns without opening anything when windowReady refuses.
    if (!life().windowReady("Datalogger_RunSensorTest", QStringLiteral("run its sensor test"),
                            sensorTestTablesOpen()))
        return;
    // The window lives on the stack; execModal blocks until it is closed.
    TFRM_DataloggerSensorTest window;
    platform::ui::execModal(window);
}

} // namespace rt6000
