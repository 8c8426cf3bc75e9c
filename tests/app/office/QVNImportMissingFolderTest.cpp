// An import from a folder that is gone, through the real QVN offscreen: the "insert disk" box answers OK at
// once where nobody sees it, so only a bounded count ends the asking; and SIGTERM ends the program while it
// asks. Bounded by wall clock: a loop that never ends fails the test instead of hanging it.

#include "app/QVNW_ScriptedRun.h"
#include "platform/db/TableFile.h"
#include "platform/zip/Zip.h"
#include "tests/app/QVNProcessEnv.h"

#include <QElapsedTimer>
#include <QThread>

namespace qvnw {
namespace {

class QVNImportMissingFolder : public ventrix::test::QVNProcessEnv {
protected:
    void SetUp() override {
        QVNProcessEnv::SetUp();
        ASSERT_TRUE(QDir().mkpath(officeDir()));
        writeOfficeEngineConfig(officeDir());
        writeProgramMode(4);
        // The vessel "Anna", added as a user does; her archives came from a stick that is gone.
        QString err;
        ASSERT_EQ(runQvn(R"({"actions": ["ACT_Close"], "prompts": [
            {"kind": "message", "contains": "No vessels have been defined"},
            {"kind": "modal", "contains": "FRM_OfficeConfigVessels", "click": ["BTN_Add"]},
            {"kind": "input", "contains": "New ship name", "value": "Anna"},
            {"kind": "message", "contains": "A new vessel has been added"},
            {"kind": "modal", "contains": "FRM_OfficeSelectShip", "select": "Anna", "click": ["BTN_OK"]}]})",
                         {}, err),
                  0)
            << err.toStdString();
        platform::db::Connection c = platform::db::Connection::open(officeDir() + "ShipList.DB");
        platform::db::Statement st = c.prepare(
            "UPDATE ShipList SET SourceDirectory = ?, SourceFile = 'QVN_Data.zip' WHERE ShipName = 'Anna'");
        st.bindAll({goneDir()});
        st.next();
    }
    QString officeDir() const { return root.filePath("office") + u'/'; }
    QString goneDir() const { return root.filePath("stick") + u'/'; }

    std::unique_ptr<QProcess> startQvn(const QByteArray& script, const EnvChanges& more) {
        const QString path = root.filePath("script.json");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(script);
        file.close();
        EnvChanges changes = more;
        changes[kScriptVariable] = path;
        return start(QProcess::SeparateChannels, changes);
    }
    int runQvn(const QByteArray& script, const EnvChanges& more, QString& err) {
        auto process = startQvn(script, more);
        const ventrix::test::QvnRun run = ventrix::test::waitForQvnEnd(*process, 60000);
        err = run.err;
        return run.exitCode;
    }

    // Anna selected at the start, then "Import data" and its Import button.
    static constexpr const char* kImport = R"({"actions": ["ACT_ImportData"], "prompts": [
        {"kind": "modal", "contains": "FRM_OfficeSelectShip", "select": "Anna", "click": ["BTN_OK"]},
        {"kind": "modal", "contains": "FRM_ImportData", "click": ["BTN_Import"]}]})";
};

TEST_F(QVNImportMissingFolder, TheDiskIsAskedForABoundedNumberOfTimes) {
    QString err;
    const int code = runQvn(kImport, {{"VENTRIX_TIME_SCALE", "0.02"}}, err);
    // The boxes after the script's last step were unexpected: answered as nobody's, and named.
    EXPECT_EQ(code, 3) << err.toStdString();
    EXPECT_EQ(err.count("Please insert the last disk of the spanned disk set into " + goneDir()),
              platform::zip::kMaxDiskRequests)
        << err.toStdString();
    EXPECT_TRUE(err.contains("The data could not be imported from \"" + goneDir() + "QVN_Data.zip"))
        << err.toStdString();
}

TEST_F(QVNImportMissingFolder, SigtermEndsTheProgramWhileTheDiskIsAskedFor) {
    auto qvn = startQvn(kImport, {});
    ASSERT_TRUE(waitForLock(*qvn, 30000));
    // At the time scale of use each ask waits three seconds for the disk to appear: the import asks for a
    // quarter of a minute, and the signal comes in its first seconds.
    QThread::msleep(2000);
    ASSERT_EQ(qvn->state(), QProcess::Running) << "the import ended before the signal";
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ventrix::test::sendSigterm(*qvn);
    const ventrix::test::QvnRun run = ventrix::test::waitForQvnEnd(*qvn, 10000);
    EXPECT_LT(sinceSignal.elapsed(), 10000);
    EXPECT_NE(run.exitCode, -1) << "ended by the signal itself, not by the program";
    // The signal came while the disk was asked for, and ended the asking before its count did.
    const qsizetype asked = run.err.count("Please insert the last disk");
    EXPECT_GE(asked, 1) << run.err.toStdString();
    EXPECT_LT(asked, platform::zip::kMaxDiskRequests) << run.err.toStdString();
}

} // namespace
} // namespace qvnw
