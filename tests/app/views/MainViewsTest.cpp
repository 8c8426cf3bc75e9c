// The views of an open data set in the main window, offscreen: every view from its action, the numeric
// grid's cells, the balance chosen in the tool window, the RPM angles, the empty view without data, and the
// tool window's docking kept for the next start.

#include "app/main/QVNW_Main.h"
#include "app/views/NumericGridView.h"
#include "app/views/QVNW_ToolBox.h"
#include "app/views/RefDataList.h"
#include "common/Corvel_DM.h"
#include "platform/chart/ChartWidget.h"
#include "platform/os/Folders.h"
#include "platform/os/Registry.h"
#include "tests/app/views/MainViewsEnv.h"
#include "tests/platform/sheet/XlsxReadBack.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

using qvnw::MainAction;
using qvnw::MainView;
using qvnw::TFRM_QVNMain;
using qvnw::TFRM_ToolBox;
using ventrix::test::ScriptedResponder;

using qvnw::apptest::MainViewsTest;

// Opens every view in turn on set 5 and checks the view number each one leaves: 1 numeric, 2
// balance, 3 diagnostics, 7 comments, 11 RPM angles.
TEST_F(MainViewsTest, EveryViewFromItsAction) {
    ScriptedResponder responder;
    TFRM_QVNMain& w = createWindow(responder);
    openSet(5);

    run(MainAction::ViewNumeric);
    EXPECT_EQ(w.CurrentView(), 1);
    EXPECT_EQ(w.viewTitle(), "Measured values");
    EXPECT_EQ(w.helpContext(), 202);
    EXPECT_EQ(w.viewPanel()->objectName(), "PAN_Numeric");
    EXPECT_TRUE(w.action(MainAction::ViewNumeric)->isChecked());
    EXPECT_EQ(toolBox_->activePage(), qvnw::ToolPage::Numeric);
    EXPECT_EQ(toolBox_->helpContext(), 21); // the page's own
    EXPECT_TRUE(toolBox_->isVisible());
    // Approval is off on this vessel: no "Data Verified:" group.
    EXPECT_FALSE(toolBox_->control<QWidget>("Group_Comments_Approved")->isVisibleTo(toolBox_));
    EXPECT_FALSE(toolBox_->control<QWidget>("LBL_ISOCorrected")->isVisibleTo(toolBox_));
    // The grid shows the stored results: power in kW without decimals, pressure in bar with one.
    qvnw::NumericGridView* grid = w.numericGrid();
    // Rows 0 and 1 hold the headings and units, rows 2 to 7 hold cylinders 1 to 6, and row 8 holds
    // the mean; so row 4 is cylinder 3.
    ASSERT_EQ(grid->rowCount(), 9);
    EXPECT_EQ(grid->item(0, 1)->text(), "Power");
    EXPECT_EQ(grid->item(1, 3)->text(), "(bar)");
    EXPECT_EQ(grid->item(4, 0)->text(), "3");
    // Cylinder 3's Pind of 500 + 3 is shown without decimals.
    EXPECT_EQ(grid->item(4, 1)->text(), "503");
    EXPECT_EQ(grid->item(4, 3)->text(), "15.8");
    EXPECT_EQ(grid->item(8, 0)->text(), "Mean");
    EXPECT_EQ(grid->item(8, 1)->text(), "3021");
    // MeanRPM 101.25 is shown with one decimal, as 101.3.
    EXPECT_EQ(grid->item(8, 2)->text(), "101.3");
    EXPECT_TRUE(grid->item(4, 1)->textAlignment() & Qt::AlignRight);
    EXPECT_TRUE(grid->item(0, 1)->textAlignment() & Qt::AlignHCenter);

    run(MainAction::ViewBalance);
    EXPECT_EQ(w.CurrentView(), 2);
    EXPECT_EQ(w.viewTitle(), "Engine Balance - Relative Mean Indicated Pressure");
    EXPECT_EQ(toolBox_->activePage(), qvnw::ToolPage::Balance);
    const platform::chart::Series* bars = w.balanceChart()->chart().findSeriesContaining("BarsOK");
    ASSERT_EQ(bars->points.size(), 6u);
    // Bar index 2 is cylinder 3: its Pmi of 15.8 minus the mean of 15.0 gives 0.8, which is past
    // the limit of 0.5 and so the bar is red.
    EXPECT_NEAR(bars->points[2].y, 0.8, 1e-9);
    EXPECT_EQ(bars->points[2].colour, qvnw::kBarRed);
    // The tool window's choice redraws the balance and keeps the view.
    toolBox_->control<QRadioButton>("RB_Balance_PmaxAbs")->click();
    EXPECT_EQ(w.CurrentView(), 2);
    EXPECT_EQ(w.viewTitle(), "Engine Balance - Max Cylinder Pressure");
    // After the switch to absolute maximum pressure, bar 5 is cylinder 6's PCylMax of 140 + 6.
    EXPECT_EQ(bars->points[5].y, 146.0);

    run(MainAction::ViewDiagnostics);
    EXPECT_EQ(w.CurrentView(), 3);
    EXPECT_EQ(w.viewPanel(), w.analysisEditor());
    EXPECT_TRUE(w.analysisEditor()->isReadOnly());
    EXPECT_EQ(toolBox_->activePage(), qvnw::ToolPage::Analysis);
    // The diagnostics text takes the panel's place, so the balance chart must be hidden.
    EXPECT_FALSE(w.balanceChart()->isVisible());
    // Cylinder 3's Pmi lies 0.8 bar above the mean, beyond the type's 0.5.
    const QString diagnosis = w.analysisEditor()->toPlainText();
    EXPECT_TRUE(
        diagnosis.startsWith("Cylinder 1\n   No comments\n\nCylinder 2\n   No comments\n\nCylinder 3\n"
                             "   Mean indicated pressure is high compared to mean\n"
                             "   Value: 0.8 bar  Limit: 0.5 bar\n\nCylinder 4\n"))
        << diagnosis.toStdString();
    // The diagnosis is also written back to the set's mean row, as rich text.
    const QString stored = sql(ventrix::schema::kMeanDataTable, "SELECT Analysis FROM \"MeanData\"").value(0);
    EXPECT_TRUE(stored.startsWith("{\\rtf")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("Mean indicated pressure is high compared to mean")) << stored.toStdString();

    run(MainAction::ViewComments);
    EXPECT_EQ(w.CurrentView(), 7);
    EXPECT_EQ(w.viewPanel(), w.commentEditor());
    EXPECT_EQ(w.helpContext(), 207);
    EXPECT_TRUE(w.action(MainAction::ViewComments)->isChecked());
    EXPECT_FALSE(w.action(MainAction::ViewDiagnostics)->isChecked());

    // Three measured angles against four pulses per revolution give the expected 4 and actual 3
    // shown below.
    platform::db::editAndPost(dm().TBL_Mean, [&] {
        dm().TBL_Mean.FieldByName("MeanRPMAngles").setAsString("90.0\r\n91.5\r\n88.5\r\n");
    });
    platform::db::editAndPost(dm().TBL_Engines,
                              [&] { dm().TBL_Engines.FieldByName("RpmPulsesPerRev").setAsInteger(4); });
    // The item exists only in the pro modes with a second-generation datalogger.
    w.trigger(MainAction::ViewRPMAngles);
    EXPECT_EQ(w.CurrentView(), 11);
    EXPECT_EQ(w.viewTitle(), "Engine RPM angles");
    EXPECT_EQ(w.viewPanel(), w.rpmChart());
    EXPECT_EQ(toolBox_->activePage(), qvnw::ToolPage::RPMAngles);
    EXPECT_EQ(toolBox_->control<QLineEdit>("EDIT_RPMAngles_Expected")->text(), "4");
    EXPECT_EQ(toolBox_->control<QLineEdit>("EDIT_RPMAngles_Actual")->text(), "3");
    EXPECT_EQ(toolBox_->control<QLineEdit>("EDIT_RPMAngles_RPM")->text(), "101.3");
    const platform::chart::Series* pulses = w.rpmChart()->chart().findSeriesContaining("OK");
    // Four intervals of 90 degrees; the fourth was not measured.
    ASSERT_EQ(pulses->points.size(), 4u);
    // Each interval should be 360 / 4 = 90 degrees; 91.5 lies 1.5 off and is drawn red, while the
    // missing fourth interval reads as 0 - 90 = -90.
    EXPECT_FLOAT_EQ(pulses->points[1].y, 1.5);
    EXPECT_EQ(pulses->points[1].colour, qvnw::kBarRed);
    EXPECT_FLOAT_EQ(pulses->points[3].y, -90.0);
    EXPECT_TRUE(errorMessages().isEmpty());
}

// Exports the numeric grid and reads the workbook back, checking one cell for every grid cell and
// then a folder that does not exist and a cancelled prompt.
TEST_F(MainViewsTest, NumericGridExportedToASpreadsheet) {
    ScriptedResponder responder;
    TFRM_QVNMain& w = createWindow(responder);
    openSet(5);
    run(MainAction::ViewNumeric);
    const QString path = root_.filePath("grid.xlsx");
    QString offered;
    // The save prompt is answered with the path, and the file filter it offers is kept for the
    // check below.
    responder.expect(platform::ui::PromptKind::SaveFile, "", [&](const platform::ui::Prompt& p) {
        offered = p.filter;
        return platform::ui::Answer{platform::ui::mrOk, path};
    });
    toolBox_->control<QPushButton>("BitBtn_Export_Numeric")->click();
    EXPECT_TRUE(offered.contains("Excel (.xlsx)") && offered.contains("*.xlsx")) << offered.toStdString();

    using ventrix::test::SheetCell;
    const QMap<QString, SheetCell> cells = ventrix::test::readSheet(path);
    const qvnw::NumericGridView* grid = w.numericGrid();
    EXPECT_EQ(cells.size(), grid->rowCount() * grid->columnCount());
    // A heading, a unit and the mean label are written as text; cylinder numbers and values are
    // written as numbers with the grid's own rounding.
    EXPECT_EQ(cells.value("A1"), (SheetCell{SheetCell::Text, "Cyl.", 49}));
    EXPECT_EQ(cells.value("D2"), (SheetCell{SheetCell::Text, "(bar)", 49}));
    EXPECT_EQ(cells.value("A5"), (SheetCell{SheetCell::Number, "3", 1}));
    EXPECT_EQ(cells.value("B5"), (SheetCell{SheetCell::Number, "503", 1}));
    EXPECT_EQ(cells.value("D5"), (SheetCell{SheetCell::Number, "15.8", 0}));
    EXPECT_EQ(cells.value("A9"), (SheetCell{SheetCell::Text, "Mean", 49}));
    EXPECT_EQ(cells.value("C9"), (SheetCell{SheetCell::Number, "101.3", 0}));

    // A folder that is not there: the message names the file, and nothing is written.
    const QString lost = root_.filePath("gone/grid.xlsx");
    // A path in a missing folder makes the export fail; the message shows the file in native
    // separators.
    responder.expectFile(platform::ui::PromptKind::SaveFile, "", lost);
    responder.expectMessage(QDir::toNativeSeparators(lost));
    toolBox_->control<QPushButton>("BitBtn_Export_Numeric")->click();
    EXPECT_FALSE(QFileInfo::exists(lost));
    // Cancelled: nothing.
    responder.expectFile(platform::ui::PromptKind::SaveFile, "", "");
    toolBox_->control<QPushButton>("BitBtn_Export_Numeric")->click();
    responder.verifyAllUsed();
}

TEST_F(MainViewsTest, ReferenceSelectedFromTheToolWindow) {
    ScriptedResponder responder;
    TFRM_QVNMain& w = createWindow(responder);
    // Two reference sets whose MeanPind differ from set 5's 3021 by 21 and 29; the hint must name
    // the one with 21.
    addSet(6, {{"MeanPind", 3000.0}, {"Reference", true}}, {{1, {}}});
    addSet(7, {{"MeanPind", 3050.0}, {"Reference", true}}, {{1, {}}});
    openSet(5);
    w.refreshReferenceData();
    auto* hint = toolBox_->control<QCheckBox>("CheckBox_RefReferenceData");
    // 3000 is nearer to 3021 than 3050.
    EXPECT_TRUE(hint->toolTip().startsWith("Reference curve (ME Port - 01 Mar 2026"))
        << hint->toolTip().toStdString();
    int selected = 0;
    QObject::connect(&w, &TFRM_QVNMain::referenceSelected, [&] { ++selected; });
    responder.expectModal("FRM_RefDataSelection", [](QDialog& d) {
        auto* grid = d.findChild<QTableView*>("DBGrid_Refdatasets");
        EXPECT_EQ(grid->model()->rowCount(), 2);
        // Row 1 is set 7; the dialog closes itself through its OK button, so the handler answers
        // mrNone.
        grid->selectRow(1);
        d.findChild<QPushButton*>("BTN_OK")->click();
        return platform::ui::mrNone;
    });
    toolBox_->control<QPushButton>("BTN_RefSelect")->click();
    // The signal fires once for each accepted selection.
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(qvnw::selectedReference(dm())->measureKey, 7);
    // Picking a row and then cancelling leaves both the signal count and the chosen reference as
    // they were.
    responder.expectModal("FRM_RefDataSelection", [](QDialog& d) {
        d.findChild<QTableView*>("DBGrid_Refdatasets")->selectRow(0);
        d.findChild<QPushButton*>("BTN_Cancel")->click();
        return platform::ui::mrNone;
    });
    toolBox_->control<QPushButton>("BTN_RefSelect")->click();
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(qvnw::selectedReference(dm())->measureKey, 7);
}

// With no pulses per revolution the RPM view reports an error, takes no panel and draws no points,
// although the view number still changes.
TEST_F(MainViewsTest, RpmAnglesWithoutPulsesPerRevolutionDrawNothing) {
    ScriptedResponder responder;
    TFRM_QVNMain& w = createWindow(responder);
    openSet(5);
    platform::db::editAndPost(dm().TBL_Mean,
                              [&] { dm().TBL_Mean.FieldByName("MeanRPMAngles").setAsString("6.0\r\n6.0"); });
    expectErrorBox(responder, "RPM pulses per revolution is empty");
    w.trigger(MainAction::ViewRPMAngles);
    EXPECT_EQ(w.CurrentView(), 11);
    // This title has no space between "RPM" and "Angles", unlike the title of the view that
    // succeeds.
    EXPECT_EQ(w.viewTitle(), "Engine RPMAngles");
    EXPECT_EQ(w.viewPanel(), nullptr);
    EXPECT_TRUE(w.rpmChart()->chart().findSeriesContaining("OK")->points.empty());
}

TEST_F(MainViewsTest, RpmAnglesOfASetMeasuredWithout) {
    ScriptedResponder responder;
    TFRM_QVNMain& w = createWindow(responder);
    openSet(5);
    // Set 5 stores no RPM angles, so the view reports it in a box and also logs it.
    expectErrorBox(responder, "Measurement has probably been done without option");
    w.trigger(MainAction::ViewRPMAngles);
    EXPECT_EQ(w.viewPanel(), nullptr);
    ASSERT_EQ(errorMessages().size(), 1);
    EXPECT_TRUE(errorMessages().first().startsWith("No data to display."));
}

TEST_F(MainViewsTest, WithoutAnOpenSetTheViewsShowNothing) {
    ScriptedResponder responder;
    TFRM_QVNMain& w = createWindow(responder);
    EXPECT_FALSE(w.action(MainAction::ViewNumeric)->isEnabled());
    expectErrorBox(responder, "No data to display!");
    // The action is disabled with no set open, so the handler is called directly to show its error
    // path.
    w.ACT_ViewNumericExecute();
    EXPECT_EQ(w.CurrentView(), 0);
    EXPECT_EQ(w.viewPanel(), nullptr);
    EXPECT_FALSE(toolBox_->isVisible());
    // The log names the handler that failed.
    EXPECT_EQ(sql(ventrix::schema::kErrLogTable, "SELECT FunctionName FROM ErrLog"),
              QStringList{"ACT_ViewNumericExecute"});
}

// Docks the tool window right in one window's life and checks that a new window, built after the
// data module is freed, docks it right again.
TEST_F(MainViewsTest, ToolWindowDockedRightStaysRightOnTheNextStart) {
    {
        ScriptedResponder responder;
        TFRM_QVNMain& w = createWindow(responder);
        openSet(5);
        run(MainAction::ViewNumeric);
        // First start: no setting, docked left.
        EXPECT_EQ(w.dockWidgetArea(toolBox_), Qt::LeftDockWidgetArea);
        EXPECT_FALSE(toolBox_->isFloating());
        // The user drops it on the right.
        w.addDockWidget(Qt::RightDockWidgetArea, toolBox_);
        // Docking on the right is stored at once under ToolBoxDocked as 2.
        EXPECT_EQ(platform::os::Registry().readInteger("ToolBoxDocked"), 2);
        // Closing the set closes the tool window; nothing else may.
        toolBox_->close();
        EXPECT_TRUE(toolBox_->isVisible());
        w.ACT_CloseExecute();
        EXPECT_FALSE(toolBox_->isVisible());
        window_.reset();
    }
    // Frees the data module so the second window starts from it as afresh as the first, with only
    // the stored settings carried over.
    corvel::freeDataModule();
    ScriptedResponder responder;
    TFRM_QVNMain& w = createWindow(responder);
    openSet(5);
    run(MainAction::ViewBalance);
    EXPECT_EQ(w.dockWidgetArea(toolBox_), Qt::RightDockWidgetArea);
    EXPECT_TRUE(toolBox_->isVisible());
}

TEST_F(MainViewsTest, ApprovalAndIsoMarksFollowTheOpenSet) {
    // Turns dataset approval and ISO correction on, so the approval group and the ISO label must
    // show, unlike in the first test.
    setGeneralFlag("ActivateDatasetApproved", true);
    platform::db::editAndPost(
        dm().TBL_Engines, [&] { dm().TBL_Engines.FieldByName("ISOCorrectionActivated").setAsBoolean(true); });
    ScriptedResponder responder;
    createWindow(responder);
    openSet(5);
    run(MainAction::ViewNumeric);
    EXPECT_TRUE(toolBox_->control<QWidget>("Group_Comments_Approved")->isVisibleTo(toolBox_));
    EXPECT_TRUE(toolBox_->control<QWidget>("IMG_NotApproved")->isVisibleTo(toolBox_));
    EXPECT_FALSE(toolBox_->control<QWidget>("IMG_Approved")->isVisibleTo(toolBox_));
    EXPECT_TRUE(toolBox_->control<QWidget>("LBL_ISOCorrected")->isVisibleTo(toolBox_));
    // The ISO columns join the grid.
    EXPECT_EQ(window_->numericGrid()->columnCount(), 14);
    EXPECT_EQ(window_->numericGrid()->item(0, 11)->text(), "Pmax*");
}

TEST_F(MainViewsTest, AnInvalidDockingValueIsLoggedAndDocksLeft) {
    // Seven is not a docking value; the error appears when the tool window is first shown, is
    // logged once, and the window falls back to the left.
    platform::os::Registry().writeInteger("ToolBoxDocked", 7);
    ScriptedResponder responder;
    TFRM_QVNMain& w = createWindow(responder);
    openSet(5);
    expectErrorBox(responder, "Invalid ToolBox option read from Registry. Value = 7");
    run(MainAction::ViewNumeric);
    EXPECT_EQ(w.dockWidgetArea(toolBox_), Qt::LeftDockWidgetArea);
    EXPECT_EQ(errorMessages(), QStringList{"Invalid ToolBox option read from Registry. Value = 7"});
}

// A grid wider than the screen scrolls inside the view: the window stays on the screen, every view after it
// fits, and the next start does not inherit a width past the screen.
TEST_F(MainViewsTest, AWideNumericGridScrollsInsideTheWindowOnTheScreen) {
    platform::db::Table& engines = dm().TBL_Engines;
    ASSERT_TRUE(engines.Locate("IDNumber", 1));
    platform::db::editAndPost(engines,
                              [&] { engines.FieldByName("ISOCorrectionActivated").setAsBoolean(true); });
    // Long value texts widen every column, whatever font the machine has for Arial.
    QMap<int, Values> cylinders;
    for (int c = 1; c <= 6; ++c) {
        Values v;
        for (const char* field :
             {"Pind", "RPM", "Pmi", "Pcomp", "PCylMax", "PCylPos", "Pexp", "PmaxPcomp", "IgnPoint",
              "ScavPress", "FuelMax", "FuelPos", "PCylMaxCorr", "PcompCorr", "ScavPressCorr"})
            v[field] = 123456789.5 + c;
        cylinders[c] = v;
    }
    addSet(8, {{"MeanPind", 3021.0}, {"MeanRPM", 101.25}, {"WithFuel", true}}, cylinders);
    ScriptedResponder responder;
    TFRM_QVNMain& w = createWindow(responder);
    const QRect screen = w.screen()->availableGeometry();
    openSet(8);
    run(MainAction::ViewNumeric);
    // Lets the layout settle before widths and scroll ranges are measured.
    QCoreApplication::processEvents();
    qvnw::NumericGridView* grid = w.numericGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->columnCount(), 16) << "fuel and ISO columns";
    int content = 0;
    for (int c = 0; c < grid->columnCount(); ++c)
        content += grid->columnWidth(c);
    // The scroll checks below would prove nothing if the grid already fitted on the screen.
    ASSERT_GT(content, screen.width()) << "the fixture must be wider than the screen";

    EXPECT_LE(w.minimumSizeHint().width(), screen.width());
    EXPECT_LE(w.width(), screen.width());
    EXPECT_LE(w.height(), screen.height());
    EXPECT_GT(grid->horizontalScrollBar()->maximum(), 0) << "the grid scrolls";
    // With the scroll bar at its end, the last column's right edge must fall inside the viewport.
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    const QRect last = grid->visualRect(grid->model()->index(0, grid->columnCount() - 1));
    EXPECT_LE(last.right(), grid->viewport()->width()) << "its last column can be scrolled into sight";

    // The views after it keep the window's width.
    run(MainAction::ViewComments);
    // After the wide grid, a narrower view must not keep a window wider than the screen.
    QCoreApplication::processEvents();
    EXPECT_LE(w.width(), screen.width());

    // The window is destroyed before the registry is read, because the checks below expect its
    // size to be stored by then.
    window_.reset();
    const platform::os::Registry registry;
    // The stored size must fit the screen, so the next start cannot open wider or taller than it.
    EXPECT_LE(registry.readInteger("Width"), screen.width());
    EXPECT_LE(registry.readInteger("Height"), screen.height());
}

} // namespace
