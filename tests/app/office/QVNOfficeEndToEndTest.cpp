// An office (mode 4) through the real QVN, offscreen and scripted (VENTRIX_QVN_SCRIPT): two vessels are
// added, a ship's transfer archive comes in automatically at the selection, the office switches vessels,
// renames the current one and deletes the other. Each start is a session of the user's; between them the
// test looks at the files, as the next session would find them.

#include "app/QVNW_ScriptedRun.h"
#include "platform/db/TableFile.h"
#include "platform/zip/Zip.h"
#include "tests/app/QVNProcessEnv.h"
#include "tests/app/office/OfficeTestTables.h"
#include "tests/support/QtPrinters.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace qvnw {
namespace {

// Every path the test uses lies under the base fixture's root: office holds ShipList.DB and the
// vessel folders, usb is the folder the transfer archives are read from, and made is where the
// transfer's tables are written before they are zipped.
class QVNOfficeEndToEnd : public ventrix::test::QVNProcessEnv {
protected:
    // The base SetUp runs first because root comes from it. The folders must exist before the
    // engine config is written into the office folder.
    void SetUp() override {
        QVNProcessEnv::SetUp();
        // A fatal failure here ends SetUp, and googletest then skips the test body. So a run never
        // starts against half-made folders.
        for (const char* sub : {"office", "usb", "made"})
            ASSERT_TRUE(QDir().mkpath(root.filePath(sub)));
        writeOfficeEngineConfig(officeDir());
        writeProgramMode(4);
    }
    // The trailing slash lets file names be appended directly, and it is part of what the alias
    // check compares. For example, vessel("Anna") is officeDir() + "QVNData - Anna/".
    QString officeDir() const { return root.filePath("office") + u'/'; }
    QString usbDir() const { return root.filePath("usb") + u'/'; }
    QString vessel(const QString& name) const { return officeDir() + "QVNData - " + name + u'/'; }

    // Reads aliases.<alias>.PATH from the engine config as JSON. A missing file, alias or key
    // yields an empty string after the EXPECT on open has failed, so the caller's comparison fails
    // instead of crashing.
    QString aliasPath(const QString& alias) {
        QFile file(engineConfigPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll())
            .object()["aliases"]
            .toObject()[alias]
            .toObject()["PATH"]
            .toString();
    }

    // Runs QVN with the script; its exit code, stderr in err.
    int runQvn(const QByteArray& script, QString& err) {
        // Truncate makes each session read only its own script, never the tail of a longer earlier
        // one.
        const QString path = root.filePath("script.json");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(script);
        file.close();
        // SeparateChannels keeps stdout out of err, so the message streamed on a failed run holds
        // only stderr. The script path reaches QVN through the kScriptVariable environment entry,
        // and the wait gives up after 60000 ms.
        auto process = start(QProcess::SeparateChannels, {{kScriptVariable, path}});
        const ventrix::test::QvnRun run = ventrix::test::waitForQvnEnd(*process, 60000);
        err = run.err;
        return run.exitCode;
    }

    // Anna's transfer of data set 7 (two cylinders), as her export names it.
    QString annasTransfer() {
        // Both tables are written into made and zipped from there, so the archive's entries are
        // bare file names.
        const QString made = root.filePath("made");
        using office::test::fieldOf;
        using platform::db::FieldKind;
        // The key field is shared by both tables. In MeasDataIncremental the key is MeasureKey
        // plus CylinderNo, which lets data set 7 hold one row per cylinder, 1 and 2.
        const platform::db::FieldDef key = fieldOf("MeasureKey", FieldKind::Long);
        office::test::writeTable(
            made, "MeanDataIncremental.DB",
            {key, fieldOf("EngineNo", FieldKind::Short), fieldOf("MeasureDate", FieldKind::Date)},
            {"MeasureKey"}, {{7, 1, QDateTime(QDate(2024, 3, 7), QTime(0, 0))}});
        office::test::writeTable(made, "MeasDataIncremental.DB",
                                 {key, fieldOf("CylinderNo", FieldKind::Short)}, {"MeasureKey", "CylinderNo"},
                                 {{7, 1}, {7, 2}});
        platform::zip::ZipArchive zip;
        zip.BasePath = made;
        zip.ZipFilename = usbDir() + "QVN_Data_Anna_7_3_2024.ZIP";
        zip.AddFilesToProcess("MeanDataIncremental.DB");
        zip.AddFilesToProcess("MeasDataIncremental.DB");
        // EXPECT rather than ASSERT, because googletest's fatal assertions can only be used in
        // functions that return void.
        EXPECT_EQ(zip.Zip(), platform::zip::kResultSuccess);
        return zip.ZipFilename;
    }

    // A missing file turns into the single row "(no file)", so a failed comparison shows the
    // file's absence instead of an error from opening it.
    QStringList rows(const QString& path, const QString& select) {
        if (!QFileInfo::exists(path))
            return {QStringLiteral("(no file)")};
        return office::test::firstColumn(path, select);
    }
    // Gives one string per ship, such as "Anna | QVNData - Anna | 0", sorted on that whole string
    // and so by ship name first.
    QStringList shipList() {
        return rows(
            officeDir() + "ShipList.DB",
            "SELECT ShipName || ' | ' || ShipDirectory || ' | ' || Autoimport FROM ShipList ORDER BY 1");
    }
};

TEST_F(QVNOfficeEndToEnd, VesselsAreAddedFilledSwitchedRenamedAndDeleted) {
    QString err;
    // The first start finds no vessel: the list first, then the selection.
    ASSERT_EQ(runQvn(R"({"actions": ["ACT_Close"], "prompts": [
        {"kind": "message", "contains": "No vessels have been defined"},
        {"kind": "modal", "contains": "FRM_OfficeConfigVessels", "click": ["BTN_Add", "BTN_Add"]},
        {"kind": "input", "contains": "New ship name", "value": "Anna"},
        {"kind": "message", "contains": "A new vessel has been added"},
        {"kind": "input", "contains": "New ship name", "value": "Hanna"},
        {"kind": "message", "contains": "A new vessel has been added"},
        {"kind": "modal", "contains": "FRM_OfficeSelectShip", "select": "Hanna", "click": ["BTN_OK"]}]})",
                     err),
              0)
        << err.toStdString();
    // After the first session both ships are listed with Autoimport 0, and the QVN alias names
    // Hanna's folder, the one selected last.
    EXPECT_EQ(shipList(), QStringList({"Anna | QVNData - Anna | 0", "Hanna | QVNData - Hanna | 0"}));
    EXPECT_TRUE(QFileInfo(vessel("Anna")).isDir());
    EXPECT_EQ(aliasPath("QVN"), vessel("Hanna"));

    // Anna's grid row: import from the stick automatically. Hanna's archive lies beside it.
    {
        // The braces destroy the statement and then the connection before the next QVN session
        // opens the same ShipList.DB.
        platform::db::Connection c = platform::db::Connection::open(officeDir() + "ShipList.DB");
        platform::db::Statement st =
            c.prepare("UPDATE ShipList SET Autoimport = 1, SourceDirectory = ? WHERE ShipName = 'Anna'");
        // SourceDirectory gets the usb folder with its trailing slash, which is where both
        // archives are placed.
        st.bindAll({usbDir()});
        st.next();
    }
    const QString archive = annasTransfer();
    // Hanna's archive has the same contents under Hanna's name. Hanna keeps Autoimport 0, and the
    // expected message counts one zip file although two lie in the folder.
    ASSERT_TRUE(QFile::copy(archive, usbDir() + "QVN_Data_Hanna_7_3_2024.ZIP"));
    // The script holds three selection prompts for two actions and only one import message. The
    // last selection is Anna, which the alias check below confirms.
    ASSERT_EQ(runQvn(R"({"actions": ["ACT_OfficeSelectShip", "ACT_OfficeSelectShip"], "prompts": [
        {"kind": "modal", "contains": "FRM_OfficeSelectShip", "select": "Anna", "click": ["BTN_OK"]},
        {"kind": "message", "contains": "New data from 1 zip file(s) automatically imported"},
        {"kind": "modal", "contains": "FRM_OfficeSelectShip", "select": "Hanna", "click": ["BTN_OK"]},
        {"kind": "modal", "contains": "FRM_OfficeSelectShip", "select": "Anna", "click": ["BTN_OK"]}]})",
                     err),
              0)
        << err.toStdString();
    const QString annaMean = vessel("Anna") + "MeanData.DB";
    // Data set 7 arrives in Anna's MeanData.DB and MeasData.DB, named without "Incremental": one
    // mean row and the two cylinder rows.
    EXPECT_EQ(rows(annaMean, "SELECT MeasureKey FROM MeanData"), QStringList({"7"}));
    EXPECT_EQ(rows(vessel("Anna") + "MeasData.DB", "SELECT COUNT(*) FROM MeasData"), QStringList({"2"}));
    // No MeanData.DB in Hanna's folder shows that the archive named for Hanna was not imported
    // into her.
    EXPECT_FALSE(QFileInfo::exists(vessel("Hanna") + "MeanData.DB"));
    EXPECT_EQ(aliasPath("QVN"), vessel("Anna"));

    // Rows the vessel's error log holds from its sessions so far.
    const QString errLog = vessel("Anna") + "ErrLog.DB";
    ASSERT_TRUE(QFileInfo::exists(errLog));
    {
        platform::db::Connection c = platform::db::Connection::open(errLog);
        // Three known rows ("Test: kept 0" to "Test: kept 2") are added, so the check after the
        // rename can tell whether the log's contents moved with the vessel.
        for (int i = 0; i < 3; ++i) {
            platform::db::Statement st =
                c.prepare("INSERT INTO ErrLog (UnitName, MessageStr) VALUES ('Test', ?)");
            st.bindAll({QStringLiteral("kept %1").arg(i)});
            st.next();
        }
    }
    // Both snapshots are taken before the third session, so the comparisons after it measure what
    // renaming kept.
    const QStringList errRows = rows(errLog, "SELECT UnitName || ': ' || MessageStr FROM ErrLog");
    const QStringList meanRows = rows(annaMean, "SELECT MeasureKey || ' ' || EngineNo FROM MeanData");

    // Each ACT_ConfigureShips opens FRM_OfficeConfigVessels once: the first opening renames Anna,
    // the second deletes Hanna after the confirmation is answered yes.
    ASSERT_EQ(runQvn(R"({"actions": ["ACT_ConfigureShips", "ACT_ConfigureShips"], "prompts": [
        {"kind": "modal", "contains": "FRM_OfficeSelectShip", "select": "Anna", "click": ["BTN_OK"]},
        {"kind": "modal", "contains": "FRM_OfficeConfigVessels", "select": "Anna", "click": ["BTN_Rename"]},
        {"kind": "input", "contains": "New name for \"Anna\"", "value": "Anna Maria"},
        {"kind": "modal", "contains": "FRM_OfficeConfigVessels", "select": "Hanna", "click": ["BTN_Delete"]},
        {"kind": "message", "contains": "Do you really want to delete \"Hanna\"", "answer": "yes"}]})",
                     err),
              0)
        << err.toStdString();
    // The rename keeps Autoimport 1 and renames ShipDirectory along with ShipName.
    EXPECT_EQ(shipList(), QStringList({"Anna Maria | QVNData - Anna Maria | 1"}));
    // The old folder no longer exists, so the rename moved the folder rather than leaving a copy
    // behind.
    EXPECT_FALSE(QFileInfo::exists(vessel("Anna")));
    EXPECT_FALSE(QFileInfo::exists(vessel("Hanna")));
    // Anna was the current vessel, so the QVN alias has to follow the rename.
    EXPECT_EQ(aliasPath("QVN"), vessel("Anna Maria"));
    EXPECT_EQ(
        rows(vessel("Anna Maria") + "MeanData.DB", "SELECT MeasureKey || ' ' || EngineNo FROM MeanData"),
        meanRows);
    const QStringList after =
        rows(vessel("Anna Maria") + "ErrLog.DB", "SELECT UnitName || ': ' || MessageStr FROM ErrLog");
    // Only the leading rows are compared because the session may append its own log rows. For
    // example, with three snapshot rows, after.mid(0, 3) must equal them whatever comes after.
    EXPECT_EQ(after.mid(0, errRows.size()), errRows);
    // The archive already taken is not taken again.
    EXPECT_TRUE(QFileInfo::exists(archive));
}

} // namespace
} // namespace qvnw
