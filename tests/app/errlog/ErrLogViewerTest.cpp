// The error-log viewer on a fixture log: the rows as written with the newest current, emptying with the
// datalogger plug-in let go and loaded again, and the printed report of a log longer than a page.

#include "app/errlog/QVNW_ErrLog.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/report/ReportLayout.h"
#include "shared/datamodule/DataloggerBinding.h"
#include "tests/app/VesselTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>
#include <stdexcept>

namespace qvnw::apptest {
namespace {

class RecordingBinding : public DataloggerBinding {
public:
    void FreeDataloggerDLL(bool withMainDataModule) override {
        calls << QStringLiteral("free %1").arg(withMainDataModule);
    }
    void LoadDataloggerDLL(const QString& fileName, bool withMainDataModule) override {
        calls << QStringLiteral("load %1 %2").arg(fileName).arg(withMainDataModule);
        // The call is appended before the throw, so a failed load still shows in calls.
        if (loadFails)
            throw std::runtime_error("the library has no Datalogger_CreateDatamodule");
    }
    // These overrides do nothing; the tests check only the free and load calls.
    void CorvelFreeDatafilesDM() override {}
    void CorvelFreeDM() override {}
    bool CorvelCreateDM(uint8_t) override { return true; }
    QStringList calls;
    bool loadFails = false;
};

// Each test runs on a vessel named "Anna" whose data module does its datalogger free and load
// through the recording binding.
class ErrLogViewerTest : public VesselEnv {
protected:
    void SetUp() override {
        VesselEnv::SetUp();
        createShip("Anna");
        // binding is a member, so it outlives every viewer and model a test creates.
        dm().setDataloggerBinding(&binding);
    }
    // Frees whatever CorvelCreateDM made during the test before the base fixture tears down.
    void TearDown() override {
        CorvelFreeDM();
        VesselEnv::TearDown();
    }
    // Appends and posts one error-log row. FunctionName is always "Routine", and the criticality
    // goes to the field spelled "Critial", as the table names it.
    void addRow(const QString& date, const QString& unit, const QString& message, int critical,
                const QString& name = QString(), const QString& value = QString()) {
        platform::db::Table& log = dm().TBL_ErrLog;
        platform::db::appendAndPost(log, [&] {
            log.FieldByName("Date").setAsString(date);
            log.FieldByName("UnitName").setAsString(unit);
            log.FieldByName("FunctionName").setAsString("Routine");
            log.FieldByName("MessageStr").setAsString(message);
            log.FieldByName("VarName").setAsString(name);
            log.FieldByName("VarValue").setAsString(value);
            log.FieldByName("Critial").setAsInteger(critical);
        });
    }
    // Three rows, written oldest first. Only the second carries a variable name and value; the
    // third is the newest and should become the grid's current row.
    void addFixture() {
        addRow("01-Mar-2026 10:00:00", "QVNW_Measure", "first", 0);
        addRow("01-Mar-2026 10:05:00", "CorvelUnit", "second", 2, "ScavAirPress,", "1.5,");
        addRow("02-Mar-2026 08:00:00", "QVNW_Main", "newest", 3);
    }
    // Counts the rows of ErrLog.DB itself, apart from any view model, so the tests see what clear
    // left in the table.
    int rowsInFile() const { return rowCount("ErrLog.DB"); }

    RecordingBinding binding;
};

TEST_F(ErrLogViewerTest, RowsAsWrittenWithTheNewestCurrent) {
    addFixture();
    TFRM_ErrLog viewer(dm());
    EXPECT_EQ(viewer.windowTitle(), "Error Log");
    EXPECT_TRUE(viewer.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(viewer.findChild<QLabel*>("LBL_Count")->text(), "Error log contains 3 records.");
    auto* grid = viewer.findChild<QTableView*>("DBGrid_ErrLog");
    ASSERT_TRUE(grid);
    QAbstractItemModel* rows = grid->model();
    ASSERT_EQ(rows->rowCount(), 3);
    const QStringList headers{"Date",    "UnitName", "FunctionName", "MessageStr",
                              "VarName", "VarValue", "Critial"};
    const int widths[] = {109, 96, 156, 326, 217, 142, 29};
    ASSERT_EQ(rows->columnCount(), headers.size());
    // The column headers are the raw field names, in table order.
    for (int c = 0; c < headers.size(); ++c) {
        EXPECT_EQ(rows->headerData(c, Qt::Horizontal).toString(), headers[c]);
        EXPECT_EQ(grid->columnWidth(c), widths[c]) << c;
    }
    // Oldest first, as written; the criticality as the number stored.
    EXPECT_EQ(rows->index(0, 3).data().toString(), "first");
    EXPECT_EQ(rows->index(0, 6).data().toString(), "0");
    EXPECT_EQ(rows->index(1, 4).data().toString(), "ScavAirPress,");
    EXPECT_EQ(rows->index(1, 5).data().toString(), "1.5,");
    EXPECT_EQ(rows->index(1, 6).data().toString(), "2");
    EXPECT_EQ(rows->index(2, 0).data().toString(), "02-Mar-2026 08:00:00");
    EXPECT_EQ(rows->index(2, 6).data().toString(), "3");
    // The grid opens on the last row, the newest entry.
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(viewer.findChild<QPushButton*>("Cmd_Clear")->toolTip(), "Deletes all entries in Error Log");
    EXPECT_EQ(viewer.findChild<QPushButton*>("Cmd_Print")->toolTip(), "Print current Error Log");
}

// An empty log makes a report with no pages. printPreview then shows a message instead of a
// preview.
TEST_F(ErrLogViewerTest, EmptyLogShowsNoRecordsAndPrintsNothing) {
    ErrLogModel model(dm());
    EXPECT_EQ(model.countText(), "Error log contains 0 records.");
    EXPECT_TRUE(model.reportPages("now").pages.empty());
    ventrix::test::ScriptedResponder responder;
    responder.expectMessage("holds no records, so there is nothing to print");
    model.printPreview();
}

// Clear asks first. With No, nothing is freed and no row goes. With Yes, the plug-in is let go
// together with the main data module, the log is emptied, and the plug-in is loaded again.
TEST_F(ErrLogViewerTest, ClearAsksThenEmptiesWithThePluginLetGoAndLoadedAgain) {
    addFixture();
    // The module made in mode dmErrorLogAndUnits holds the log that clear empties.
    // ClearThatFailsSaysSoAndKeepsTheRows shows what happens without it.
    ASSERT_TRUE(CorvelCreateDM(corvel::dmErrorLogAndUnits));
    TFRM_ErrLog viewer(dm());
    auto* clear = viewer.findChild<QPushButton*>("Cmd_Clear");
    auto* count = viewer.findChild<QLabel*>("LBL_Count");
    {
        ventrix::test::ScriptedResponder responder;
        responder.expectMessage("Are you sure you want to delete the Error-log?", platform::ui::mrNo);
        clear->click();
    }
    // After No, the binding saw no call and all three rows remain.
    EXPECT_TRUE(binding.calls.isEmpty());
    EXPECT_EQ(rowsInFile(), 3);
    EXPECT_EQ(count->text(), "Error log contains 3 records.");
    {
        ventrix::test::ScriptedResponder responder;
        responder.expectMessage("Are you sure you want to delete the Error-log?", platform::ui::mrYes);
        clear->click();
    }
    // The vessel's datalogger (General.DB DataloggerType) comes back with its copy of the data module.
    const QString datalogger = dm().TBL_General.FieldByName("DataloggerType").AsString();
    ASSERT_FALSE(datalogger.isEmpty());
    // The "1" is withMainDataModule true, as arg formats it.
    EXPECT_EQ(binding.calls, (QStringList{"free 1", "load " + datalogger + " 1"}));
    EXPECT_EQ(rowsInFile(), 0);
    EXPECT_EQ(count->text(), "Error log contains 0 records.");
    EXPECT_EQ(viewer.findChild<QTableView*>("DBGrid_ErrLog")->model()->rowCount(), 0);
}

// An office loads no datalogger plug-in, so clearing its log neither lets one go nor loads one; in mode 2
// Corvel's module (made with 0) holds the vessel's log open all the same, so the log is emptied.
TEST_F(ErrLogViewerTest, ClearInTheOfficeEmptiesTheVesselsLogAndLoadsNoPlugin) {
    // Office is paired with mode dmModuleOnly and OfficePro with dmErrorLogAndUnits. In both,
    // clear must empty the log without touching the binding.
    const std::pair<ProgramMode, uint8_t> offices[] = {{ProgramMode::Office, corvel::dmModuleOnly},
                                                       {ProgramMode::OfficePro, corvel::dmErrorLogAndUnits}};
    for (const auto& [mode, corvelMode] : offices) {
        SCOPED_TRACE(int(mode));
        // The second pass starts from the log the first pass emptied, so it again holds exactly
        // the three fixture rows.
        addFixture();
        dm().ProgramMode = mode;
        ASSERT_TRUE(CorvelCreateDM(corvelMode));
        // Clearing calls first means each pass checks only its own binding calls.
        binding.calls.clear();
        ErrLogModel model(dm());
        ventrix::test::ScriptedResponder responder;
        responder.expectMessage("Are you sure you want to delete the Error-log?", platform::ui::mrYes);
        EXPECT_TRUE(model.clear());
        EXPECT_TRUE(binding.calls.isEmpty()) << qPrintable(binding.calls.join(", "));
        EXPECT_EQ(rowsInFile(), 0);
        EXPECT_EQ(model.countText(), "Error log contains 0 records.");
    }
}

// Without a module from CorvelCreateDM, clear returns false and says the log could not be emptied.
// The plug-in is still freed and loaded again: two calls.
TEST_F(ErrLogViewerTest, ClearThatFailsSaysSoAndKeepsTheRows) {
    addFixture();
    // No Corvel module: the library has no log to empty.
    ErrLogModel model(dm());
    ventrix::test::ScriptedResponder responder;
    responder.expectMessage("Are you sure you want to delete the Error-log?", platform::ui::mrYes);
    responder.expectMessage("The error log could not be emptied");
    EXPECT_FALSE(model.clear());
    EXPECT_EQ(binding.calls.size(), 2) << "the plug-in is loaded again also after a failure";
    // The checks are only "at least 3" rows, in both the table and the model.
    EXPECT_GE(rowsInFile(), 3);
    EXPECT_GE(int(model.rows().size()), 3);
}

// When the reload throws, the log is already empty and clear still returns true. The exception's
// text is shown in the message.
TEST_F(ErrLogViewerTest, PluginThatCannotBeLoadedAgainIsSaid) {
    addFixture();
    ASSERT_TRUE(CorvelCreateDM(corvel::dmErrorLogAndUnits));
    binding.loadFails = true;
    ErrLogModel model(dm());
    ventrix::test::ScriptedResponder responder;
    responder.expectMessage("Are you sure you want to delete the Error-log?", platform::ui::mrYes);
    responder.expectMessage("could not be loaded again: the library has no Datalogger_CreateDatamodule");
    EXPECT_TRUE(model.clear());
    EXPECT_EQ(rowsInFile(), 0);
}

// Ninety rows plus one long message run the report over more than one page.
TEST_F(ErrLogViewerTest, ReportOfALogLongerThanAPage) {
    const int count = 90;
    const QString longMessage = QStringLiteral("Could not read the channel because the box did not answer "
                                               "in time; the cable may be loose or the box switched off. "
                                               "Check the box and its cable, then measure again. End.");
    for (int i = 0; i < count; ++i)
        addRow("03-Mar-2026 09:00:00", "Unit", i == 40 ? longMessage : QStringLiteral("row %1").arg(i),
               i % 4);
    ErrLogModel model(dm());
    // The text passed in is printed in each page's "Report printed on" footer.
    const platform::report::PageModel pages = model.reportPages("03-Mar-2026 12:00");
    ASSERT_GE(pages.pages.size(), 2u);
    QStringList all;
    for (std::size_t p = 0; p < pages.pages.size(); ++p) {
        const platform::report::Page& page = pages.pages[p];
        EXPECT_EQ(page.orientation, QPageLayout::Landscape);
        const QStringList text = page.text();
        EXPECT_TRUE(text.contains("Ventrix Error Log")) << p;
        EXPECT_TRUE(text.contains("Vessel : Anna")) << p;
        // The column header row repeats on every page, not only the first.
        EXPECT_TRUE(text.contains("Error message")) << "the column header on every page";
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1").arg(p + 1))) << text.join('|').toStdString();
        EXPECT_TRUE(text.contains("Report printed on 03-Mar-2026 12:00")) << p;
        all << text;
    }
    for (const char* caption :
         {"Date", "Unit name", "Function name", "Error message", "Variable name", "Variable value", "Type"})
        EXPECT_TRUE(pages.pages[0].text().contains(caption)) << caption;
    // Every row once, in the order written; the long message whole, over several lines.
    int last = -1;
    for (int i = 0; i < count; ++i) {
        // Row 40 carries the long message instead of a "row N" text, so the order check skips it.
        if (i == 40)
            continue;
        // The positions found in the pages' texts, joined in page order, must rise strictly. That
        // shows every row is printed once and in the order written.
        const int at = all.indexOf(QStringLiteral("row %1").arg(i));
        ASSERT_GT(at, last) << i;
        last = at;
    }
    // The long message is split over several lines, so its start and end are looked for in the
    // joined text.
    const QString joined = all.join(' ');
    EXPECT_TRUE(joined.contains("Could not read the channel")) << joined.toStdString();
    EXPECT_TRUE(joined.contains("measure again. End.")) << joined.toStdString();
    // The record count is printed only at the end, on the last page.
    EXPECT_TRUE(pages.pages.back().text().contains("Number of records in error log : 90"));
    EXPECT_FALSE(pages.pages.front().text().contains("Number of records in error log : 90"));
}

// The grid is disabled while the preview is open modal, and it is enabled again once the preview
// closes.
TEST_F(ErrLogViewerTest, PrintPreviewShowsTheReportAndGivesTheGridBack) {
    addFixture();
    TFRM_ErrLog viewer(dm());
    auto* grid = viewer.findChild<QTableView*>("DBGrid_ErrLog");
    bool gridDisabledMeanwhile = false;
    ventrix::test::ScriptedResponder responder;
    // Answering Cancel closes the preview; the check on the grid runs while the preview is still
    // open.
    responder.expectModal("FRM_ReportPreview", [&](QDialog& preview) {
        gridDisabledMeanwhile = !grid->isEnabled();
        EXPECT_EQ(preview.windowTitle(), "QVN - Error Log");
        return platform::ui::mrCancel;
    });
    viewer.findChild<QPushButton*>("Cmd_Print")->click();
    EXPECT_TRUE(gridDisabledMeanwhile);
    EXPECT_TRUE(grid->isEnabled());
}

} // namespace
} // namespace qvnw::apptest
