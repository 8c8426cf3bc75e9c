// The error log through the library's C entry points, as a caller that links Corvel writes it.

#include "base/schema/TableNames.h"
#include "common/CorvelError.h"
#include "common/CorvelErrorFallback.h"
#include "common/CorvelScreens.h"
#include "common/Corvel_DM.h"
#include "platform/time/Clock.h"
#include "tests/common/CorvelTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <thread>

namespace corvel::test {
namespace {

using ventrix::test::ScriptedResponder;

// Each test starts after CorvelCreateDM(dmErrorLogAndUnits), so ErrLog.DB is open and reports go
// there rather than to the fallback log.
class ErrorLogTest : public CorvelEnv {
protected:
    void SetUp() override {
        CorvelEnv::SetUp();
        // ASSERT stops the test at once if the module cannot be created, so no test runs without
        // an open log.
        ASSERT_TRUE(CorvelCreateDM(dmErrorLogAndUnits));
    }

    // Every row of ErrLog.DB in file order: the seven columns joined by "|".
    QStringList rows() const {
        // In SQL, NULL || text is NULL. COALESCE turns each missing column into empty text, so a
        // NULL shows as nothing between two bars instead of blanking the whole row.
        return sql(ventrix::schema::kErrLogTable,
                   QStringLiteral("SELECT COALESCE(\"Date\",'') || '|' || COALESCE(UnitName,'') || '|' "
                                  "|| COALESCE(FunctionName,'') || '|' || COALESCE(MessageStr,'') || "
                                  "'|' || COALESCE(VarName,'') || '|' || COALESCE(VarValue,'') || '|' "
                                  "|| COALESCE(Critial,'') FROM ErrLog ORDER BY rowid"));
    }

    // Fills the log with n rows whose messages are "row 1" ... "row n".
    void fillLog(int n) {
        // The module is freed first, so the inserts go straight to the table file through this
        // separate connection while the module holds nothing open.
        CorvelFreeDM();
        platform::db::Connection c = platform::db::Connection::open(tablePath(ventrix::schema::kErrLogTable));
        // All n inserts run in one transaction and become visible together on commit.
        platform::db::Transaction t(c);
        for (int i = 1; i <= n; ++i)
            c.execute(QStringLiteral("INSERT INTO ErrLog (MessageStr, Critial) VALUES (?, 3)"),
                      {QStringLiteral("row %1").arg(i)});
        t.commit();
        // The module is recreated, so the test goes on with the log open, as SetUp left it.
        ASSERT_TRUE(CorvelCreateDM(dmErrorLogAndUnits));
    }

    QStringList messages() const {
        return sql(ventrix::schema::kErrLogTable,
                   QStringLiteral("SELECT MessageStr FROM ErrLog ORDER BY rowid"));
    }
};

TEST_F(ErrorLogTest, RowHoldsDateUnitRoutineMessageAndCriticality) {
    platform::time::FixedClock clock(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 3)));
    // FixedClock pins the time that writeError stamps. With no variables both var columns stay
    // empty, and errLogOnly is stored as criticality 3.
    writeError("QVNW_Measure", "MeasureCylData", "Sensor not connected", errLogOnly);
    EXPECT_EQ(rows(),
              QStringList{"07-Mar-2026 09:05:03|QVNW_Measure|MeasureCylData|Sensor not connected|||3"});
}

TEST_F(ErrorLogTest, DateUsesEnglishMonthNamesAndAlwaysTwentyCharacters) {
    for (int month = 1; month <= 12; ++month) {
        // Every month must give exactly 20 characters: day 2, dash, month 3, dash, year 4, space,
        // time 8. This holds even at 23:59:59 on the first day.
        const QString date = errLogDate(QDateTime(QDate(2026, month, 1), QTime(23, 59, 59)));
        EXPECT_EQ(date.size(), 20) << date.toStdString();
    }
    // The clock is 24-hour, and midnight is written as 00:00:00.
    EXPECT_EQ(errLogDate(QDateTime(QDate(2026, 5, 31), QTime(0, 0, 0))), "31-May-2026 00:00:00");
    // Day, minutes and seconds below ten are zero-padded to two digits.
    EXPECT_EQ(errLogDate(QDateTime(QDate(2026, 9, 2), QTime(14, 7, 9))), "02-Sep-2026 14:07:09");
}

// One case: its name, the names and values passed to writeError, and the VarName and VarValue
// texts expected in ErrLog.
struct VarCase {
    const char* name;
    QStringList names;
    QStringList values;
    QString varName;
    QString varValue;
};

class ErrorLogVarTest : public ErrorLogTest, public ::testing::WithParamInterface<VarCase> {};

// Each non-empty name is kept together with the value at the same index, and each is followed by a
// comma. An empty name drops its value.
TEST_P(ErrorLogVarTest, NonEmptyNamesAndTheirValuesEachFollowedByComma) {
    writeError("U", "F", "M", errLogOnly, GetParam().names, GetParam().values);
    const QStringList names = sql(ventrix::schema::kErrLogTable, "SELECT COALESCE(VarName,'') FROM ErrLog");
    const QStringList values = sql(ventrix::schema::kErrLogTable, "SELECT COALESCE(VarValue,'') FROM ErrLog");
    EXPECT_EQ(names, QStringList{GetParam().varName});
    EXPECT_EQ(values, QStringList{GetParam().varValue});
}

// FirstAndThird drops the middle pair because its name is empty. ValueWithoutNameDropped loses
// "lost". NameWithoutValue stores a bare comma for the missing value. NinthOnly shows that the
// ninth slot is still read when the first eight are empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorLogVarTest,
    ::testing::Values(
        VarCase{"AllEmpty", {}, {}, "", ""},
        VarCase{"FirstAndThird", {"Pmax", "", "Pcomp"}, {"151.2", "9", "120"}, "Pmax,Pcomp,", "151.2,120,"},
        VarCase{"ValueWithoutNameDropped", {"", "Speed"}, {"lost", "98"}, "Speed,", "98,"},
        VarCase{"NameWithoutValue", {"A"}, {}, "A,", ","},
        VarCase{"NinthOnly",
                {"", "", "", "", "", "", "", "", "T9"},
                {"", "", "", "", "", "", "", "", "9"},
                "T9,",
                "9,"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ErrorLogTest, TextsLongerThanTheirColumnsAreCut) {
    const QString unit25 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY");
    const QString routine30 = QString(30, u'r');
    // The unit is cut from 25 to 20 characters, the routine from 30 to 25, and the message from
    // 300 to 255.
    writeError(unit25, routine30, QString(300, u'm'), errLogOnly);
    EXPECT_EQ(sql(ventrix::schema::kErrLogTable, "SELECT UnitName FROM ErrLog"),
              QStringList{"ABCDEFGHIJKLMNOPQRST"});
    // Only the length is checked here, since all 30 characters are the same letter.
    EXPECT_EQ(sql(ventrix::schema::kErrLogTable, "SELECT FunctionName FROM ErrLog").value(0).size(), 25);
    // The message crossed as a short string: 255 characters at most.
    EXPECT_EQ(sql(ventrix::schema::kErrLogTable, "SELECT MessageStr FROM ErrLog").value(0).size(), 255);
}

TEST_F(ErrorLogTest, WithTenThousandRowsANewRowIsAddedWithoutDeleting) {
    // With exactly kErrLogMaxRows rows already stored, the write adds one row and deletes none, so
    // the count becomes 10001.
    fillLog(kErrLogMaxRows);
    writeError("U", "F", "newest", errLogOnly);
    const QStringList all = messages();
    ASSERT_EQ(all.size(), 10001);
    EXPECT_EQ(all.first(), "row 1");
    EXPECT_EQ(all.last(), "newest");
}

TEST_F(ErrorLogTest, WithTenThousandAndOneRowsTheOldestGoesFirst) {
    // With kErrLogMaxRows + 1 rows, each write deletes the oldest row and adds the new one. The
    // count stays at 10001 and the first row moves from "row 2" to "row 3". Deleting starts only
    // once the log holds more than kErrLogMaxRows rows.
    fillLog(kErrLogMaxRows + 1);
    writeError("U", "F", "newest", errLogOnly);
    const QStringList all = messages();
    ASSERT_EQ(all.size(), 10001);
    EXPECT_EQ(all.first(), "row 2");
    EXPECT_EQ(all.last(), "newest");
    writeError("U", "F", "newer still", errLogOnly);
    EXPECT_EQ(messages().size(), 10001);
    EXPECT_EQ(messages().first(), "row 3");
}

// ---- what the user gets besides the row ----

TEST_F(ErrorLogTest, CriticalityZeroBeepsAndShowsNothing) {
    ScriptedResponder responder;
    // errBeep gives one beep and no prompt, and the row is still logged.
    writeError("U", "F", "beep", errBeep);
    EXPECT_EQ(responder.beeps(), 1);
    EXPECT_TRUE(responder.prompts().empty());
    EXPECT_EQ(rowCount(ventrix::schema::kErrLogTable), 1);
}

TEST_F(ErrorLogTest, CriticalityOneShowsTheMessageInTheSimpleBox) {
    ScriptedResponder responder;
    QString shown, caption;
    bool onTop = false, resizable = false;
    // The callback reads the label, caption, stay-on-top flag and size grip, then closes the form
    // with its own OK button.
    responder.expectModal("TFrm_SimpleError", [&](QDialog& form) {
        shown = form.findChild<QLabel*>("Lbl_ErrMsg")->text();
        caption = form.windowTitle();
        onTop = form.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        resizable = form.isSizeGripEnabled();
        form.findChild<QDialogButtonBox*>("Cmd_OK")->button(QDialogButtonBox::Ok)->click();
        return platform::ui::mrNone; // the form's own result: its OK button closed it
    });
    writeError("U", "F", "Pressure sensor 3 failed", errSimpleBox);
    // A count of zero pending steps proves that the scripted modal was used, so the simple box was
    // actually shown.
    EXPECT_EQ(responder.pendingSteps(), 0);
    EXPECT_EQ(shown, "Pressure sensor 3 failed");
    EXPECT_EQ(caption, "QVN ERROR Handling");
    EXPECT_TRUE(onTop);
    EXPECT_TRUE(resizable);
    EXPECT_EQ(responder.beeps(), 0);
    EXPECT_EQ(rowCount(ventrix::schema::kErrLogTable), 1);
}

TEST_F(ErrorLogTest, CriticalityTwoShowsTheSensorErrorBox) {
    ScriptedResponder responder;
    QString shown, caption, offLine;
    bool offLineIsDefault = true;
    // Cancel leaves the variables alone. ErrorOffLineTest covers the off-line button.
    responder.expectModal("TFrm_Error", [&](QDialog& form) {
        shown = form.findChild<QLabel*>("Lbl_ErrMsg")->text();
        caption = form.windowTitle();
        offLine = form.findChild<QPushButton*>("Cmd_OffLine")->text();
        // Enter must not set variables off-line by chance.
        offLineIsDefault = form.findChild<QPushButton*>("Cmd_OffLine")->autoDefault();
        return platform::ui::mrCancel;
    });
    writeError("U", "F", "No signal", errSensorBox);
    // The sensor box puts a fixed lead-in and a blank line before the reported message.
    EXPECT_EQ(shown, "A sensor/system error occured. \n\nThe original error was : No signal");
    EXPECT_EQ(caption, "QVN ERROR Handling");
    EXPECT_EQ(offLine, "Variables &Off-Line");
    EXPECT_FALSE(offLineIsDefault);
    EXPECT_EQ(rowCount(ventrix::schema::kErrLogTable), 1);
}

TEST_F(ErrorLogTest, CriticalityThreeAndSevenOnlyLog) {
    ScriptedResponder responder;
    writeError("U", "F", "three", errLogOnly);
    // Criticality 7 has no named constant here and is handled like errLogOnly: a row is logged and
    // the user gets nothing else.
    writeError("U", "F", "seven", 7);
    EXPECT_EQ(responder.beeps(), 0);
    EXPECT_TRUE(responder.prompts().empty());
    EXPECT_EQ(sql(ventrix::schema::kErrLogTable, "SELECT Critial FROM ErrLog ORDER BY rowid"),
              (QStringList{"3", "7"}));
}

TEST_F(ErrorLogTest, OffTheUserInterfaceThreadNoBoxIsShown) {
    ScriptedResponder responder;
    // showErrorNotice runs on a second thread and is joined before the check. The responder sees
    // no prompt because no box is shown off the user-interface thread.
    std::thread worker([] { showErrorNotice(errSensorBox, "from a worker", {"Pmax"}); });
    worker.join();
    EXPECT_TRUE(responder.prompts().empty());
}

TEST_F(ErrorLogTest, HelpButtonOfTheSensorBoxShowsTheManualText) {
    ScriptedResponder responder;
    responder.expectMessage("This feature is not a part of this version. Please refer to the User Manual !");
    // The form is built directly, without any report, so only what its Help button shows is
    // checked.
    corvel::TFrm_Error form;
    form.Cmd_Help()->click();
    EXPECT_EQ(responder.pendingSteps(), 0);
}

// ---- clearing ----

TEST_F(ErrorLogTest, ClearErrVarArraysEmptiesBothArrays) {
    // errVars fills items 1 to 9, because the arrays are indexed from 1.
    TErrVarArray names = errVars({"a", "b", "c", "d", "e", "f", "g", "h", "i"});
    TErrVarArray values = errVars({"1", "2", "3", "4", "5", "6", "7", "8", "9"});
    ClearErrVarArrays(&names, &values);
    for (int i = 1; i <= 9; ++i) {
        EXPECT_EQ(names.item(i).length, 0) << i;
        EXPECT_EQ(values.item(i).length, 0) << i;
    }
    // A null pointer for either array is accepted, and that array is skipped.
    ClearErrVarArrays(nullptr, &values); // a missing array is skipped
}

TEST_F(ErrorLogTest, EmptyErrorLogTableOnAnEmptyLogNeitherClosesNorReopens) {
    int opens = 0, closesSeen = 0;
    platform::db::Table& log = DM_Corvel()->Tab_ErrSystem;
    // opens counts reopenings of the log. closesSeen counts opens that begin from a closed table.
    log.setAfterOpen([&](platform::db::Table&) { ++opens; });
    log.setBeforeOpen([&](platform::db::Table& t) { closesSeen += t.Active() ? 0 : 1; });
    // On an already empty log the call succeeds without closing or reopening the table.
    EXPECT_TRUE(EmptyErrorLogTable());
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(closesSeen, 0);
    EXPECT_TRUE(log.Active());
}

TEST_F(ErrorLogTest, EmptyErrorLogTableDeletesEveryRowAndKeepsTheLogOpen) {
    writeError("U", "F", "one", errLogOnly);
    writeError("U", "F", "two", errLogOnly);
    int opens = 0;
    DM_Corvel()->Tab_ErrSystem.setAfterOpen([&](platform::db::Table&) { ++opens; });
    EXPECT_TRUE(EmptyErrorLogTable());
    // With rows present the table is reopened exactly once, ends active and empty, and the next
    // write lands in it.
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(rowCount(ventrix::schema::kErrLogTable), 0);
    EXPECT_TRUE(DM_Corvel()->Tab_ErrSystem.Active());
    writeError("U", "F", "after", errLogOnly);
    EXPECT_EQ(messages(), QStringList{"after"});
}

TEST_F(ErrorLogTest, EmptyErrorLogTableWhileTheMainProgramShowsTheLog) {
    writeError("U", "F", "one", errLogOnly);
    // The error-log viewer keeps its own cursor on the file open while the log is emptied.
    platform::db::Session viewerSession;
    // A second table in its own session stands for the main program's viewer and stays open on
    // ErrLog.DB while the log is emptied.
    platform::db::Table viewer(&viewerSession);
    viewer.setDatabaseName(dataDir());
    viewer.setTableName(ventrix::schema::kErrLogTable);
    viewer.Open();
    ASSERT_EQ(viewer.RecordCount(), 1);
    EXPECT_TRUE(EmptyErrorLogTable());
    // After Refresh the viewer sees the emptied table, and later writes become visible to it too.
    viewer.Refresh();
    EXPECT_EQ(viewer.RecordCount(), 0);
    writeError("U", "F", "two", errLogOnly);
    viewer.Refresh();
    EXPECT_EQ(viewer.RecordCount(), 1);
}

TEST_F(ErrorLogTest, EmptyErrorLogTableWithoutTheLogFailsAndSaysSo) {
    // Without the module EmptyErrorLogTable returns false. It reports through the fallback log,
    // naming itself and saying the log is not open.
    CorvelFreeDM();
    EXPECT_FALSE(EmptyErrorLogTable());
    const QList<ErrLogRow> logged = readFallbackRows();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].functionName, "EmptyErrorLogTable");
    EXPECT_TRUE(logged[0].message.contains("not open")) << logged[0].message.toStdString();
}

} // namespace
} // namespace corvel::test
