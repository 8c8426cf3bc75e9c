// Rows reported while ErrLog.DB is not open: the fallback log, and their move into ErrLog.DB.

#include "base/schema/TableNames.h"
#include "common/CorvelErrorFallback.h"
#include "common/Corvel_DM.h"
#include "tests/common/CorvelTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QFile>

namespace corvel::test {
namespace {

using ventrix::test::ScriptedResponder;

// Adds nothing to CorvelEnv. Tests that want the data module create it themselves with
// CorvelCreateDM, so until then every report lands in the fallback log.
class ErrorFallbackTest : public CorvelEnv {};

TEST_F(ErrorFallbackTest, WithoutAModuleTheRowGoesToTheFallbackLogAndStillBeeps) {
    ScriptedResponder responder;
    // With no module, the row goes to the fallback log. Its one variable pair is written as
    // "Mode," and "3,", each name and value followed by a comma, the same layout ErrLog.DB uses.
    writeError("QVN", "Start", "Too early", errBeep, {"Mode"}, {"3"});
    EXPECT_EQ(responder.beeps(), 1);
    EXPECT_EQ(fallbackLogPath(), privateDir() + "CorvelErrLog.txt");
    ASSERT_TRUE(QFile::exists(fallbackLogPath()));
    const QList<ErrLogRow> rows = readFallbackRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].unitName, "QVN");
    EXPECT_EQ(rows[0].functionName, "Start");
    EXPECT_EQ(rows[0].message, "Too early");
    EXPECT_EQ(rows[0].varNames, "Mode,");
    EXPECT_EQ(rows[0].varValues, "3,");
    // errBeep is kept as criticality 0 in the fallback row, while the beep itself is still given.
    EXPECT_EQ(rows[0].criticality, 0);
    // The date has the 20-character "DD-Mon-YYYY HH:MM:SS" form that ErrorLogTest checks for
    // ErrLog.DB.
    EXPECT_EQ(rows[0].date.size(), 20);
}

TEST_F(ErrorFallbackTest, InModeZeroTheSimpleBoxIsStillShown) {
    // dmModuleOnly creates the module without opening ErrLog.DB. The simple box still appears, and
    // the row goes to the fallback log.
    ASSERT_TRUE(CorvelCreateDM(dmModuleOnly));
    ScriptedResponder responder;
    responder.expectModal("TFrm_SimpleError", [](QDialog&) { return platform::ui::mrOk; });
    writeError("U", "F", "office", errSimpleBox);
    EXPECT_EQ(readFallbackRows().size(), 1);
    // Reporting must not create the ErrLog table as a side effect when the module was built
    // without it.
    EXPECT_FALSE(tableExists(ventrix::schema::kErrLogTable));
}

TEST_F(ErrorFallbackTest, WaitingRowsMoveIntoErrLogWhenItOpens) {
    writeError("U", "F", "first", errLogOnly);
    writeError("U", "F", "second", errLogOnly);
    // Opening ErrLog.DB moves the two waiting rows in before anything else, so they come before
    // the third row in rowid order.
    ASSERT_TRUE(CorvelCreateDM(dmErrorLogAndUnits));
    writeError("U", "F", "third", errLogOnly);
    EXPECT_EQ(sql(ventrix::schema::kErrLogTable, "SELECT MessageStr FROM ErrLog ORDER BY rowid"),
              (QStringList{"first", "second", "third"}));
    // After the move the fallback file is deleted, not just emptied.
    EXPECT_FALSE(QFile::exists(fallbackLogPath()));
    EXPECT_TRUE(readFallbackRows().isEmpty());
}

TEST_F(ErrorFallbackTest, UnreadableLinesAreSkippedAndTheRestMoved) {
    writeError("U", "F", "kept", errLogOnly);
    {
        QFile file(fallbackLogPath());
        ASSERT_TRUE(file.open(QIODevice::Append));
        // A line that does not parse as a row, placed between two good rows.
        file.write("not a row\n");
    }
    writeError("U", "F", "also kept", errLogOnly);
    // The reader skips the bad line as well, so only the two good rows count.
    EXPECT_EQ(readFallbackRows().size(), 2);
    ASSERT_TRUE(CorvelCreateDM(dmErrorLogAndUnits));
    EXPECT_EQ(sql(ventrix::schema::kErrLogTable, "SELECT MessageStr FROM ErrLog ORDER BY rowid"),
              (QStringList{"kept", "also kept"}));
}

TEST_F(ErrorFallbackTest, AFullFallbackLogMakesRoomByKeepingTheOldFileAside) {
    writeError("U", "F", "old row", errLogOnly);
    {
        QFile file(fallbackLogPath());
        ASSERT_TRUE(file.open(QIODevice::Append));
        // After this append the file is past kFallbackLogMaxBytes, so the next write must make
        // room before it appends.
        file.write(QByteArray(kFallbackLogMaxBytes, '\n'));
    }
    writeError("U", "F", "new row", errLogOnly);
    const QList<ErrLogRow> rows = readFallbackRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].message, "new row");
    // The full file is renamed to CorvelErrLog.old.txt with "old row" still on its first line. The
    // live file starts again holding only the new row.
    QFile old(privateDir() + "CorvelErrLog.old.txt");
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_TRUE(old.readLine().contains("old row"));
}

TEST_F(ErrorFallbackTest, AFailingAppendFallsBackInsteadOfThrowing) {
    ASSERT_TRUE(CorvelCreateDM(dmErrorLogAndUnits));
    // A handler that refuses every post stands for a log that cannot be written.
    DM_Corvel()->Tab_ErrSystem.setBeforePost([](platform::db::Table&) { throw platform::db::EAbort(); });
    ScriptedResponder responder;
    // The refused post happens inside writeError. The beep is still given, ErrLog.DB stays empty,
    // and the row goes to the fallback log, with no exception reaching the test.
    writeError("U", "F", "refused", errBeep);
    EXPECT_EQ(responder.beeps(), 1);
    EXPECT_EQ(rowCount(ventrix::schema::kErrLogTable), 0);
    ASSERT_EQ(readFallbackRows().size(), 1);
    EXPECT_EQ(readFallbackRows()[0].message, "refused");
}

TEST_F(ErrorFallbackTest, WithoutAnAliasCreatingTheModuleFailsAndTheReasonIsKept) {
    platform::db::reloadEngineConfig();
    // The user engine configuration is removed and then reloaded, so the module has no alias for
    // its tables and CorvelCreateDM returns false.
    QFile::remove(platform::db::userEngineConfigPath());
    platform::db::reloadEngineConfig();
    EXPECT_FALSE(CorvelCreateDM(dmErrorLogAndUnits));
    const QList<ErrLogRow> rows = readFallbackRows();
    ASSERT_FALSE(rows.isEmpty());
    // CorvelCreateDM logs its own failure reason as the last fallback row, and that message
    // contains "QVN".
    EXPECT_EQ(rows.last().functionName, "CorvelCreateDM");
    EXPECT_TRUE(rows.last().message.contains("QVN")) << rows.last().message.toStdString();
}

} // namespace
} // namespace corvel::test
