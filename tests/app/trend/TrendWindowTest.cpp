// Trend and analysis in the main window and its tool window, offscreen: "Trend and Analysis" opens the
// selection and on OK the view of the picked sets (grid above chart, the tool window's trend page, the
// status bar); the page's lists, curve choices, "Print" and "Create" act on the view.

#include "app/reports/QVNW_Report_TandA.h"
#include "app/trend/TrendAnalysis.h"
#include "app/trend/TrendGridView.h"
#include "platform/chart/ChartWidget.h"
#include "platform/desktop/Printers.h"
#include "platform/report/PrintJob.h"
#include "tests/app/views/MainViewsEnv.h"
#include "tests/support/PdfText.h"

#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolButton>

namespace {

using qvnw::MainAction;
using qvnw::MainView;
using qvnw::apptest::MainViewsTest;
using ventrix::test::ScriptedResponder;

// Main window over three ticked sets of engine 1, with only Pmi and Pexp offered as performance
// variables; each test opens the trend through the scripted selection dialog and then works the
// tool window's trend page by control name.
class TrendWindowTest : public MainViewsTest {
protected:
    void SetUp() override {
        MainViewsTest::SetUp();
        dm().ActivateProTables(true);
        addBarUnit();
        // The page tests take numeric list item 0 as Pmi and item 1 as Pexp.
        for (const auto& [var, displayed, description] : {std::tuple{"Pmi", "Pmi", "Mean indicated pressure"},
                                                          std::tuple{"Pexp", "Pexp", "Expansion pressure"}}) {
            platform::db::Table& t = dm().TBL_PerformanceVariables;
            ASSERT_TRUE(t.Locate("VarName", var));
            platform::db::editAndPost(t, [&] {
                setAll(t, {{"DisplayedName", displayed}, {"Description", description}, {"Included", true}});
            });
        }
        // Three ticked sets of engine 1's six cylinders: cylinder i of set s has Pmi 10 s + i, Pexp 5 s + i.
        for (int s = 1; s <= 3; ++s) {
            QMap<int, Values> rows;
            for (int i = 1; i <= 6; ++i)
                rows[i] = {{"Pmi", 10.0 * s + i}, {"Pexp", 5.0 * s + i}};
            // Keys 21 to 23, dated 1 to 3 May 2026; the means are the cylinder averages, since
            // cylinders 1 to 6 add 3.5 on average. Only the time of day, 10:0s, shows, so set 2
            // reads "02/05/2026 10:02:00" in the pressure curve combos.
            addSet(20 + s,
                   {{"Cylinders", "1..6"},
                    {"MeasureDate", QDateTime(QDate(2026, 5, s), QTime(0, 0))},
                    {"MeasureTime", QDateTime(QDate(1899, 12, 30), QTime(10, s))},
                    {"MeanPindACC", 5000.0 + s},
                    {"MeanRPM", 100.0 + s},
                    {"MeanPmi", 10.0 * s + 3.5},
                    {"MeanPexp", 5.0 * s + 3.5},
                    {"IncludeAnalyze", true}},
                   rows);
        }
    }

    // "Trend and Analysis" with engine 1's ticked sets chosen in the selection.
    void openTrend(ScriptedResponder& responder) {
        // The script answers the modal selection: activated is emitted by hand because Qt sends it
        // only for user choices, not for changes made from code; then the specific-sets button is
        // clicked and OK is returned.
        responder.expectModal("FRM_ViewTrendAndAnalyzes", [](QDialog& dialog) {
            auto* engines = dialog.findChild<QComboBox*>("ComboBox_SelectEngines");
            emit engines->activated(engines->findText("ME Port"));
            dialog.findChild<QRadioButton*>("RadioButton_ViewSpesific")->click();
            return platform::ui::mrOk;
        });
        // The expectation has to be queued before trigger, because the dialog runs modally inside
        // it.
        window_->trigger(MainAction::TrendAndAnalysis);
    }
    template <class T> T* page(const char* name) { return toolBox_->control<T>(name); }
    // Y values of the named series, one per set in point order; the series must exist, since
    // findSeries is dereferenced without a check.
    QList<double> yOf(const QString& name) {
        QList<double> ys;
        for (const auto& p : window_->trendChart()->chart().findSeries(name)->points)
            ys << p.y;
        return ys;
    }
    // Print and Create take their pages from this callback; the report tests install it before
    // openTrend.
    void installReport() {
        window_->setTrendReport(
            [this](const qvnw::TrendAnalysisModel& m) { return qvnw::TandAReportPages(dm(), m, "6.0.1"); });
    }
};

TEST_F(TrendWindowTest, TheActionOpensTheSelectionAndTheViewShowsTheSets) {
    ScriptedResponder responder;
    createWindow(responder);
    openTrend(responder);
    responder.verifyAllUsed();
    ASSERT_NE(window_->trendModel(), nullptr);
    EXPECT_EQ(window_->CurrentView(), int(MainView::TrendAndAnalysis));
    EXPECT_EQ(window_->viewTitle(), "Trend and Analyis");
    // All three sets are ticked and IncludeAnalyze, so all three are picked.
    EXPECT_EQ(window_->TandASelectedCount(), 3);
    EXPECT_TRUE(window_->action(MainAction::Close)->isEnabled());
    const QAbstractItemModel* grid = window_->trendGrid()->model();
    ASSERT_EQ(grid->rowCount(), 11);
    ASSERT_EQ(grid->columnCount(), 4);
    // Row 0 holds the dates and column c holds set c, so row 4 column 2 is cylinder 1 of set 2:
    // Pmi 10 × 2 + 1 = 21.
    EXPECT_EQ(grid->index(4, 2).data().toString(), "21.0");
    EXPECT_EQ(grid->index(0, 3).data().toString(), "03/05/2026");
    EXPECT_TRUE(window_->trendGrid()->isVisible());
    EXPECT_TRUE(window_->trendChart()->isVisible());
    // The Cyl_1 line traces Pmi of cylinder 1 over the sets: 11, 21, 31.
    EXPECT_EQ(yOf("Cyl_1"), (QList<double>{11, 21, 31}));
    EXPECT_EQ(window_->statusPanelText(0), "ME Port");
    EXPECT_EQ(window_->statusPanelText(1), "Mean indicated pressure");
    // The tool window's trend page.
    EXPECT_EQ(toolBox_->activePage(), qvnw::ToolPage::TrendAndAnalysis);
    EXPECT_EQ(toolBox_->helpContext(), 37);
    auto* variables = page<QListWidget>("CheckListBox_TandA_VarsNumeric");
    ASSERT_EQ(variables->count(), 2);
    // The view starts on the first offered variable, and only that one is checked.
    EXPECT_EQ(variables->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(variables->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(page<QLabel>("Lbl_Main_TandA_VariableName")->text(), "Pmi");
    EXPECT_TRUE(page<QRadioButton>("RB_TandA_True")->isChecked());
    // Seven chart lines: six cylinders plus the mean, which the Rel. case below drops to six.
    EXPECT_EQ(page<QListWidget>("CheckListBox_TandA_VarsChart")->count(), 7);
    EXPECT_FALSE(page<QGroupBox>("GroupBox_CylFuel")->isEnabled());
    // The fuel group and the cylinder chooser wait for the pressure curve modes.
    EXPECT_FALSE(page<QWidget>("Panel_TandA_CylSelect")->isVisibleTo(toolBox_));

    // Another view lets the sets go.
    openSet(5);
    // Switching to another view releases the trend model.
    run(MainAction::ViewNumeric);
    EXPECT_EQ(window_->trendModel(), nullptr);
}

TEST_F(TrendWindowTest, TheVariableListSwitchesGridChartAndStatus) {
    ScriptedResponder responder;
    createWindow(responder);
    openTrend(responder);
    auto* variables = page<QListWidget>("CheckListBox_TandA_VarsNumeric");
    // The list acts like radio buttons: checking Pexp unchecks Pmi and redraws grid, chart, status
    // and label.
    variables->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(variables->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(variables->item(1)->checkState(), Qt::Checked);
    // Set 1, cylinder 1 has Pexp 5 × 1 + 1 = 6.
    EXPECT_EQ(window_->trendGrid()->model()->index(4, 1).data().toString(), "6.0");
    EXPECT_EQ(yOf("Cyl_1"), (QList<double>{6, 11, 16}));
    EXPECT_EQ(window_->statusPanelText(1), "Expansion pressure");
    EXPECT_EQ(page<QLabel>("Lbl_Main_TandA_VariableName")->text(), "Pexp");
    // Unchecking the current one changes nothing: it is checked again.
    variables->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(variables->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(window_->statusPanelText(1), "Expansion pressure");

    // Rel.: the mean line goes; the chart list hides single lines.
    page<QRadioButton>("RB_TandA_Rel")->click();
    EXPECT_EQ(window_->trendChart()->chart().findSeries("Mean"), nullptr);
    // Rel. plots each cylinder minus the mean: cylinder 1 has Pexp 5 s + 1 against a mean of 5 s +
    // 3.5, giving −2.5 in every set.
    EXPECT_EQ(yOf("Cyl_1"), (QList<double>{-2.5, -2.5, -2.5}));
    auto* chartList = page<QListWidget>("CheckListBox_TandA_VarsChart");
    ASSERT_EQ(chartList->count(), 6);
    // Unchecking a chart item only hides its series; the series stays in the chart.
    chartList->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(window_->trendChart()->chart().findSeries("Cyl_1")->visible);
    // All charts shows every series again and rechecks every item.
    page<QPushButton>("BTN_TandA_AllCharts")->click();
    EXPECT_TRUE(window_->trendChart()->chart().findSeries("Cyl_1")->visible);
    EXPECT_EQ(chartList->item(0)->checkState(), Qt::Checked);
}

TEST_F(TrendWindowTest, PressureCurvesShowTheCylinderChooserAndTheCombos) {
    ScriptedResponder responder;
    createWindow(responder);
    openTrend(responder);
    // Choosing pressure curves clears the True radio, shows the cylinder chooser and enables the
    // fuel group.
    page<QRadioButton>("RB_TandA_CylAngle")->click();
    EXPECT_FALSE(page<QRadioButton>("RB_TandA_True")->isChecked());
    EXPECT_TRUE(page<QWidget>("Panel_TandA_CylSelect")->isVisibleTo(toolBox_));
    EXPECT_TRUE(page<QGroupBox>("GroupBox_CylFuel")->isEnabled());
    EXPECT_EQ(page<QLabel>("Lbl_Toobox_TandA_CylNo")->text(), "1");
    EXPECT_EQ(page<QComboBox>("ComboBox_RecSelect2")->currentText(), "02/05/2026 10:02:00");
    // With three sets the fourth combo stays empty.
    EXPECT_EQ(page<QComboBox>("ComboBox_RecSelect4")->count(), 0);
    auto* chartList = page<QListWidget>("CheckListBox_TandA_VarsChart");
    // Here the chart list has one line per set, named "#cylinder_date".
    ASSERT_EQ(chartList->count(), 3);
    EXPECT_EQ(chartList->item(1)->text(), "#1_02/05/2026");
    // Up moves to cylinder 2 and renames the chart lines to match.
    page<QToolButton>("SpeedButton_Toobox_TandA_Up")->click();
    EXPECT_EQ(page<QLabel>("Lbl_Toobox_TandA_CylNo")->text(), "2");
    EXPECT_EQ(chartList->item(0)->text(), "#2_01/05/2026");
    EXPECT_EQ(window_->trendModel()->lastDrawingKind(), 1);
    page<QRadioButton>("RB_TandA_True")->click();
    EXPECT_FALSE(page<QGroupBox>("GroupBox_CylFuel")->isEnabled());
    EXPECT_EQ(window_->trendModel()->lastDrawingKind(), 6);
}

TEST_F(TrendWindowTest, CancelInTheSelectionLeavesTheWindowAsItWas) {
    ScriptedResponder responder;
    createWindow(responder);
    responder.expectModal("FRM_ViewTrendAndAnalyzes", [](QDialog&) { return platform::ui::mrCancel; });
    window_->trigger(MainAction::TrendAndAnalysis);
    // On Cancel no model is made and no view is chosen.
    EXPECT_EQ(window_->trendModel(), nullptr);
    EXPECT_EQ(window_->CurrentView(), int(MainView::None));
}

// "Print" on the trend page prints the report; "Create" writes it to the file the save dialog names.
TEST_F(TrendWindowTest, PrintAndCreateWriteTheReport) {
    ScriptedResponder responder;
    // One printer is listed, so Print has a printer to use; the capture must outlive the click so
    // its pages can be read afterwards.
    const platform::os::Printers::Override printers({"Office laser"});
    platform::report::PageCapture capture;
    createWindow(responder);
    installReport();
    openTrend(responder);
    toolBox_->control<QPushButton>("BTN_Print")->click();
    // At least two pages; the first names the current variable's description.
    ASSERT_GE(capture.pages().pages.size(), 2u);
    EXPECT_TRUE(capture.pages().pages.front().text().contains("Mean indicated pressure"));

    const QString file = root_.filePath("trend.pdf");
    // The responder answers the save prompt with this path, and Create writes the PDF there.
    responder.expectFile(platform::ui::PromptKind::SaveFile, "Save PDF document", file);
    page<QPushButton>("BTN_PDF")->click();
    responder.verifyAllUsed();
    const QStringList pdf = ventrix::test::pdfPageTexts(file);
    ASSERT_GE(pdf.size(), 2);
    // The first page lists the date of every picked set.
    for (const char* date : {"01/05/2026", "02/05/2026", "03/05/2026"})
        EXPECT_TRUE(pdf.first().contains(date)) << date;
    EXPECT_TRUE(pdf.last().contains("Pmi")) << pdf.last().toStdString();
    // The status line names the file written.
    EXPECT_EQ(window_->statusBar()->currentMessage(),
              QStringLiteral("PDF file written: %1").arg(QDir::toNativeSeparators(file)));

    // Cancelled: nothing, and nothing said.
    QFile::remove(file);
    // The message is cleared first, so the empty check below shows that the cancelled Create said
    // nothing, and not that the earlier message was gone.
    window_->statusBar()->clearMessage();
    responder.expectFile(platform::ui::PromptKind::SaveFile, "Save PDF document", QString());
    page<QPushButton>("BTN_PDF")->click();
    // The file was removed above, so its absence shows that nothing was written.
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(window_->statusBar()->currentMessage(), "");
}

// A file that cannot be written is said in a box; the status line names no file.
TEST_F(TrendWindowTest, CreateIntoAFolderThatIsNotThereSaysSoAndNamesNoFile) {
    ScriptedResponder responder;
    createWindow(responder);
    installReport();
    openTrend(responder);
    // The folder does not exist under root_, so writing fails.
    const QString file = root_.filePath("no such folder/trend.pdf");
    responder.expectFile(platform::ui::PromptKind::SaveFile, "Save PDF document", file);
    // A message box naming the file is expected; verifyAllUsed fails if it never appears.
    responder.expectMessage("trend.pdf");
    page<QPushButton>("BTN_PDF")->click();
    responder.verifyAllUsed();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(window_->statusBar()->currentMessage(), "");
}

} // namespace
