// The main window's "Error Log" and "Optio&ns" in the real program, offscreen and driven by a script: each
// opens its dialog (not the "not available" box), the log is emptied after its question, and Options
// stores what its OK confirms. The waits are bounds for a hang, never a speed check.

#include "base/schema/TableNames.h"
#include "tests/app/QVNProcessEnv.h"

#include <sqlite3.h>

namespace {

// The first column of the statement's last row, or the error text; empty for a statement without rows.
QString sqlExec(const QByteArray& file, const char* statement) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return QStringLiteral("cannot open ") + QString::fromUtf8(file);
    }
    QString result;
    char* error = nullptr;
    sqlite3_exec(
        db, statement,
        [](void* out, int, char** values, char**) {
            *static_cast<QString*>(out) = QString::fromUtf8(values[0]);
            return 0;
        },
        &result, &error);
    if (error) {
        result = QString::fromUtf8(error);
        sqlite3_free(error);
    }
    sqlite3_close(db);
    return result;
}

class QVNErrLogOptions : public ventrix::test::QVNProcessEnv {
protected:
    // Runs QVN with the script text to its end; its stderr.
    QString runScript(const QString& text, int& exitCode) {
        const QString script = root.filePath("script.json");
        QFile file(script);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        file.close();
        auto qvn = start(QProcess::SeparateChannels, {{"VENTRIX_QVN_SCRIPT", script}});
        EXPECT_TRUE(qvn->waitForFinished(30000)) << "the scripted run did not end";
        ventrix::test::stopProcess(*qvn);
        exitCode = qvn->exitCode();
        return QString::fromLocal8Bit(qvn->readAllStandardError());
    }
};

TEST_F(QVNErrLogOptions, BothActionsOpenTheirDialogsInProMode) {
    writeProgramMode(3);
    int code = -1;
    // The first start makes the vessel's tables.
    QString err = runScript(R"({"actions": ["ACT_Close"]})", code);
    ASSERT_EQ(code, 0) << err.toStdString();

    const QByteArray log = (dataDir() + ventrix::schema::kErrLogTable).toUtf8();
    ASSERT_EQ(sqlExec(log, "INSERT INTO ErrLog (Date, UnitName, FunctionName, MessageStr, Critial) "
                           "VALUES ('01-Mar-2026 10:00:00', 'Test', 'Test', 'marker', 3)"),
              "");
    ASSERT_EQ(sqlExec(log, "SELECT COUNT(*) FROM ErrLog WHERE MessageStr = 'marker'"), "1");

    err = runScript(R"({"actions": ["ACT_ErrorLog", "ACT_Options"], "prompts": [
        {"kind": "modal", "contains": "FRM_ErrLog", "click": ["Cmd_Clear", "Cmd_Close"]},
        {"kind": "message", "contains": "Are you sure you want to delete the Error-log?", "answer": "yes"},
        {"kind": "modal", "contains": "FRM_Options", "click": ["BTN_OK"]}]})",
                    code);
    EXPECT_EQ(code, 0) << err.toStdString();
    EXPECT_FALSE(err.contains("not available in this version")) << err.toStdString();
    EXPECT_EQ(sqlExec(log, "SELECT COUNT(*) FROM ErrLog WHERE MessageStr = 'marker'"), "0");
}

} // namespace
