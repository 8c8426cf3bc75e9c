// Verify and rebuild through the library's exports, and the repair inside table activation.

#include "base/schema/TableNames.h"
#include "common/CorvelErrorFallback.h"
#include "common/CorvelInterface.h"
#include "common/CorvelTableUtility.h"
#include "common/Corvel_DM.h"
#include "platform/os/VersionBlock.h"
#include "tests/common/CorvelTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QCoreApplication>
#include <QFile>

namespace corvel::test {
namespace {

// Exercises the library's exported VerifyTable and RebuildTable, and the repair that table
// activation runs when a table file will not open, all against a data folder whose tables
// CorvelCreateDM has just created. Each test damages a file, either by overwriting it with '#'
// bytes or by stamping 0xff bytes over part of it, and then verifies, rebuilds or activates the
// data module again. Results are judged by the pauses the environment records, the rows that reach
// ErrLog.DB or the fallback log, and the dialogs a ScriptedResponder was told to expect.
// RecordingView keeps the status texts DoVerify shows, so verifyMessage can return the first one.
// A last test reads the version block of libCorvel.so.
struct RecordingView : ventrix::tableutility::TableUtilityView {
    void ClearDisplay() override {}
    void ShowTableInfo(const QString&, const ventrix::tableutility::TableProps*) override {}
    void setProgress(ventrix::tableutility::Phase, int) override {}
    // Only messages are kept; the verify tests compare nothing but the text shown.
    void setMessage(const QString& text) override { messages << text; }
    QStringList messages;
};

class TableRepairTest : public CorvelEnv {
protected:
    // Every test starts from a folder where all tables were created by a data module that is freed
    // again, so activation happens only when the test asks for it.
    void SetUp() override {
        CorvelEnv::SetUp();
        ASSERT_TRUE(CorvelCreateDM(dmAllTables));
        CorvelFreeDM();
        // Cleared so that each test compares only the pauses its own calls request.
        pauses_.clear();
    }

    // Truncates the table file and fills it with 8192 '#' bytes, so it holds no readable table at
    // all.
    void makeGarbage(const QString& table) {
        QFile file(tablePath(table));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(8192, '#'));
    }

    // The exports take the path as a ShortString by pointer; hidden defaults to true so no window
    // is shown during the test.
    static bool verify(const QString& path, bool hidden = true) {
        const ShortString name = toShortString(path);
        return VerifyTable(&name, hidden);
    }
    static bool rebuild(const QString& path, bool hidden = true) {
        const ShortString name = toShortString(path);
        return RebuildTable(&name, hidden);
    }
    // A fresh TBDEUtil and view per call; a std::exception from DoVerify is swallowed so the test
    // still sees whatever was shown before it was thrown.
    QString verifyMessage(const QString& table) const {
        ventrix::tableutility::TBDEUtil util;
        RecordingView view;
        try {
            DoVerify(util, tablePath(table), view);
        } catch (const std::exception&) {
        }
        // value(0) gives a null QString when DoVerify showed no message.
        return view.messages.value(0);
    }

    // Every row logged so far, in ErrLog.DB or waiting in the fallback log: "routine|message".
    QStringList logged() const {
        // Fallback rows come first, then ErrLog.DB rows in insertion order; ErrLog.DB is queried
        // only if it exists, since a damaged error log may not have been created.
        QStringList out;
        for (const ErrLogRow& row : readFallbackRows())
            out << row.functionName + u'|' + row.message;
        if (tableExists(ventrix::schema::kErrLogTable))
            out << sql(ventrix::schema::kErrLogTable,
                       "SELECT FunctionName || '|' || MessageStr FROM ErrLog ORDER BY rowid");
        return out;
    }
};

TEST_F(TableRepairTest, VerifyingASoundTableFindsNoErrorsAndDoesNotPause) {
    EXPECT_TRUE(verify(tablePath("MeanData.DB")));
    EXPECT_TRUE(verify(tablePath("MeanData.DB"), false));
    EXPECT_EQ(verifyMessage("MeanData.DB"), "Verification Successful. Table has no errors.");
    // A sound table needs no rebuild, so no pause is requested.
    EXPECT_TRUE(pauses_.durations().empty());
}

TEST_F(TableRepairTest, VerifyingGarbageReportsItCannotBeRebuiltWithoutCrashing) {
    makeGarbage("VarConfig.DB");
    // Verifying does not fail on a file with no table in it; the outcome is only in the message.
    EXPECT_TRUE(verify(tablePath("VarConfig.DB")));
    EXPECT_EQ(verifyMessage("VarConfig.DB"), "Verification Successful. Table cannot be rebuilt.");
}

TEST_F(TableRepairTest, RebuildingThroughTheExportPausesOnceAndKeepsTheRows) {
    sql("UnitsConfig.DB",
        "INSERT INTO UnitsConfig (UnitName, Displayed) VALUES ('bar', 'bar'), ('psi', 'psi')");
    EXPECT_TRUE(rebuild(tablePath("UnitsConfig.DB")));
    // The export requests a single 5000 ms pause, and both inserted rows survive the rebuild.
    EXPECT_EQ(pauses_.durations(), std::vector<qint64>{5000});
    EXPECT_EQ(rowCount("UnitsConfig.DB"), 2);
}

TEST_F(TableRepairTest, RebuildingGarbageFailsAndIsLogged) {
    makeGarbage("B-Boxes.DB");
    EXPECT_FALSE(rebuild(tablePath("B-Boxes.DB")));
    // A failed rebuild requests the same single pause as a successful one.
    EXPECT_EQ(pauses_.durations(), std::vector<qint64>{5000});
    const QStringList rows = logged();
    ASSERT_EQ(rows.size(), 1) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows[0].startsWith("DoRebuild|Rebuild of B-Boxes.DB was not successful"))
        << rows[0].toStdString();
}

TEST_F(TableRepairTest, AGarbageTableIsRebuiltVisiblyThenReportedAndLeftClosed) {
    makeGarbage("UnitsConfig.DB");
    ventrix::test::ScriptedResponder responder;
    responder.expectMessage("The table UnitsConfig.DB could not be opened, even after it was rebuilt.");
    // Activation tries the rebuild itself: the error log opens, the units table does not, and one
    // 5000 ms pause is requested.
    ASSERT_TRUE(CorvelCreateDM(dmErrorLogAndUnits));
    EXPECT_TRUE(DM_Corvel()->Tab_ErrSystem.Active());
    EXPECT_FALSE(DM_Corvel()->Tab_Units.Active());
    EXPECT_EQ(pauses_.durations(), std::vector<qint64>{5000});
    const QStringList rows = sql(ventrix::schema::kErrLogTable,
                                 "SELECT UnitName || '|' || FunctionName || '|' || Critial FROM ErrLog");
    const QStringList messages =
        sql(ventrix::schema::kErrLogTable, "SELECT MessageStr FROM ErrLog ORDER BY rowid");
    // The rebuild's own row, then the two rows of the table that stays closed.
    ASSERT_EQ(messages.size(), 3) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].startsWith("Rebuild of UnitsConfig.DB was not successful"));
    // Both activation rows carry unit Corvel_DM, routine ActivateTable and a Critial value of 0.
    EXPECT_EQ(rows[1], "Corvel_DM|ActivateTable|0");
    EXPECT_EQ(messages[2], "Warning: \rCould not activate the UnitsConfig.DB database table.");
    EXPECT_EQ(rows[2], "Corvel_DM|ActivateTable|0");
    // One box says why and that the failed rebuild left the file as it was.
    ASSERT_EQ(responder.prompts().size(), 1u);
    const QString told = responder.prompts()[0].text;
    EXPECT_EQ(responder.prompts()[0].type, platform::ui::DialogType::Error);
    // The dialog quotes the second logged row as its reason.
    EXPECT_TRUE(told.contains("Reason: " + messages[1])) << told.toStdString();
    EXPECT_TRUE(told.contains("The rebuild was not successful: Cannot rebuild table \"UnitsConfig.DB\""))
        << told.toStdString();
    EXPECT_TRUE(told.contains("The file is as it was.")) << told.toStdString();
}

// With ErrLog.DB itself unusable, the activation warning cannot reach it and lands as the last row
// of the fallback log, while the units table still opens.
TEST_F(TableRepairTest, AGarbageErrorLogIsReportedToTheFallbackLog) {
    makeGarbage(ventrix::schema::kErrLogTable);
    ventrix::test::ScriptedResponder responder;
    responder.expectMessage("The table ErrLog.DB could not be opened, even after it was rebuilt.");
    ASSERT_TRUE(CorvelCreateDM(dmErrorLogAndUnits));
    EXPECT_FALSE(DM_Corvel()->Tab_ErrSystem.Active());
    EXPECT_TRUE(DM_Corvel()->Tab_Units.Active());
    const QList<ErrLogRow> rows = readFallbackRows();
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows.last().message, "Warning: \rCould not activate the ErrLog.DB database table.");
}

TEST_F(TableRepairTest, ADamagedTableIsRebuiltVisiblyAndOpened) {
    // A file whose table list is damaged cannot be opened; the rebuild takes the declared structure.
    {
        QFile file(tablePath("MeasData.DB"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The 3000 bytes of 0xff start at offset 100, so the start of the file is kept and the
        // table list is damaged.
        file.seek(100);
        file.write(QByteArray(3000, '\xff'));
    }
    // The rows it could not read are told in a box, not only in the log.
    ventrix::test::ScriptedResponder responder;
    responder.expectModal("TFrm_SimpleError", [](QDialog&) { return platform::ui::mrOk; });
    // The single modal TFrm_SimpleError is answered Ok; verifyAllUsed fails the test if it never
    // appeared.
    ASSERT_TRUE(CorvelCreateDM(dmAllTables));
    responder.verifyAllUsed();
    EXPECT_TRUE(DM_Corvel()->Tab_Meas.Active()) << logged().join('\n').toStdString();
    EXPECT_EQ(pauses_.durations(), std::vector<qint64>{5000});
    // CylinderNo comes from the declared structure the rebuild used, not from the damaged file.
    EXPECT_NE(DM_Corvel()->Tab_Meas.FindField("CylinderNo"), nullptr);
    // What the rebuild could not read is in the log (moved there from the fallback log once it opened).
    const QStringList rows = logged();
    ASSERT_EQ(rows.size(), 1) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows[0].startsWith("DoRebuild|Rebuild of MeasData.DB could not read"))
        << rows[0].toStdString();
    // Once ErrLog.DB opened, the fallback log holds nothing.
    EXPECT_TRUE(readFallbackRows().isEmpty());
}

TEST_F(TableRepairTest, ACallersOwnTableUtilityLogsIntoCorvelsErrorLogOnceInstalled) {
    // This program carries its own copy of the table utility, as the main program does; its rows reach
    // the library's error log through the sink the program installs at start-up.
    corvel::CorvelErrorSink errorLog;
    ventrix::tableutility::setErrorSink(&errorLog);
    ASSERT_TRUE(CorvelCreateDM(dmErrorLogAndUnits));
    makeGarbage("B-Boxes.DB");
    const bool rebuilt = ventrix::tableutility::RebuildTable(tablePath("B-Boxes.DB"), true);
    // Cleared before the assertions so the sink never outlives errorLog, which is a local
    // destroyed at the end of the test.
    ventrix::tableutility::setErrorSink(nullptr);
    EXPECT_FALSE(rebuilt);
    const QStringList rows =
        sql(ventrix::schema::kErrLogTable, "SELECT UnitName || '|' || MessageStr FROM ErrLog");
    ASSERT_EQ(rows.size(), 1);
    // Rows from the caller's copy carry unit TableUtility.
    EXPECT_TRUE(rows[0].startsWith("TableUtility|Rebuild of B-Boxes.DB was not successful"))
        << rows[0].toStdString();
}

TEST_F(TableRepairTest, ACallersOwnTableUtilityFindsNoLoggerOfItsOwnAccord) {
    // Without a sink installed the rows go to stderr: the copy never looks for the library's writer.
    ventrix::tableutility::setErrorSink(nullptr);
    ASSERT_TRUE(CorvelCreateDM(dmErrorLogAndUnits));
    makeGarbage("B-Boxes.DB");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(ventrix::tableutility::RebuildTable(tablePath("B-Boxes.DB"), true));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("TableUtility.DoRebuild: Rebuild of B-Boxes.DB was not successful"), std::string::npos)
        << err;
    // Nothing reached ErrLog.DB even though the data module had it open.
    EXPECT_TRUE(sql(ventrix::schema::kErrLogTable, "SELECT MessageStr FROM ErrLog").isEmpty());
}

TEST(CorvelLibraryTest, CarriesItsVersionBlock) {
    // The library is expected next to the test executable.
    const QString library = QCoreApplication::applicationDirPath() + "/libCorvel.so";
    ASSERT_TRUE(QFile::exists(library));
    const platform::os::VersionInfo info = platform::os::GetVersionInfo(library);
    EXPECT_EQ(info.InternalName, "Corvel");
    EXPECT_EQ(info.OriginalFilename, "libCorvel.so");
    EXPECT_EQ(info.FileDescription, "Ventrix common library");
}

} // namespace
} // namespace corvel::test
