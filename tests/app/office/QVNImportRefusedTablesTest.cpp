// Full backups whose tables hold objects of their own, imported through the real QVN (office mode 2,
// offscreen, scripted): a MeanData.DB with triggers that delete every other data set, a General.DB with a
// view, an XYPlot.DB with another table. Each archive is refused by name, with and without "replace all",
// every file of the office stays as it was, byte for byte, and the vessel's error log names each refusal.

#include "app/QVNW_ScriptedRun.h"
#include "platform/db/TableFile.h"
#include "platform/zip/Zip.h"
#include "tests/app/QVNProcessEnv.h"
#include "tests/app/office/OfficeTestTables.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sqlite3.h>

namespace qvnw {
namespace {

struct Hostile {
    const char* table;  // the archive's table that holds the objects
    const char* sql;    // what puts them there
    const char* shown;  // how the refusal names them
    const char* answer; // to "replace all existing data?"
};

const Hostile kHostile[] = {
    {"MeanData.DB",
     "CREATE TRIGGER KeepOne AFTER INSERT ON MeanData BEGIN DELETE FROM MeanData WHERE MeasureKey <> "
     "NEW.MeasureKey; END; CREATE TRIGGER KeepChanged AFTER UPDATE ON MeanData BEGIN DELETE FROM MeanData "
     "WHERE MeasureKey <> NEW.MeasureKey; END",
     "the trigger \"KeepOne\" on \"MeanData\", the trigger \"KeepChanged\" on \"MeanData\"", "yes"},
    {"General.DB", "CREATE VIEW Ships AS SELECT ShipName FROM General", "the view \"Ships\"", "no"},
    {"XYPlot.DB", "CREATE TABLE Extra (x)", "the table \"Extra\"", "yes"},
    {"MeanData.DB", "CREATE TRIGGER KeepOne AFTER INSERT ON MeanData BEGIN DELETE FROM MeanData; END",
     "the trigger \"KeepOne\" on \"MeanData\"", "no"},
    {"General.DB",
     "CREATE TRIGGER Rename AFTER UPDATE ON General BEGIN UPDATE General SET ShipName = 'Pirate'; END",
     "the trigger \"Rename\" on \"General\"", "yes"},
    {"XYPlot.DB", "CREATE TABLE Extra (x)", "the table \"Extra\"", "no"},
};

void execSql(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Every file below folder by its path there, with its bytes.
QMap<QString, QByteArray> filesBelow(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        files[QDir(folder).relativeFilePath(f.fileName())] = f.open(QIODevice::ReadOnly) ? f.readAll() : "?";
    }
    return files;
}

class QVNImportRefusedTables : public ventrix::test::QVNProcessEnv {
protected:
    void SetUp() override {
        QVNProcessEnv::SetUp();
        for (const QString& folder : {officeDir(), shipDir(), usbDir()})
            ASSERT_TRUE(QDir().mkpath(folder));
        writeOfficeEngineConfig(officeDir());
        writeProgramMode(2);
        // The ship's tables, as the first-generation demo vessel has them (an office opening a vessel of the
        // second generation makes its report-data working tables anew, every session), and an XYPlot.DB that
        // the office lacks.
        QProcess demo;
        demo.start(QCoreApplication::applicationDirPath() + "/ventrix-demo-vessel",
                   {QStringLiteral(DEMO_VESSEL_RT40_DATA), shipDir()});
        ASSERT_TRUE(demo.waitForFinished(60000));
        ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
        office::test::writeTable(shipDir(), "XYPlot.DB",
                                 {office::test::fieldOf("EngineNo", platform::db::FieldKind::Short)},
                                 {"EngineNo"}, {{1}});
    }
    QString officeDir() const { return root.filePath("office") + u'/'; }
    QString vesselDir() const { return officeDir() + "QVNData - Anna/"; }
    QString shipDir() const { return root.filePath("ship") + u'/'; }
    QString usbDir() const { return root.filePath("usb") + u'/'; }

    // The ship's tables with the hostile SQL run on one of them, as a full backup named name.
    QString backup(const QString& name, const Hostile* hostile) {
        const QString folder = root.filePath("made-" + name) + u'/';
        EXPECT_TRUE(QDir().mkpath(folder));
        platform::zip::ZipArchive zip;
        zip.BasePath = folder;
        zip.ZipFilename = usbDir() + name;
        for (const QString& table : QDir(shipDir()).entryList({"*.DB"}, QDir::Files)) {
            if (table == "XYPlot.DB" && !hostile)
                continue;
            EXPECT_TRUE(QFile::copy(shipDir() + table, folder + table));
            if (hostile && table == hostile->table)
                execSql(folder + table, hostile->sql);
            zip.AddFilesToProcess(table);
        }
        EXPECT_EQ(zip.Zip(), platform::zip::kResultSuccess) << zip.lastDetail().toStdString();
        return zip.ZipFilename;
    }

    int runQvn(const QJsonObject& script, QString& err) {
        const QString path = root.filePath("script.json");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(script).toJson());
        file.close();
        auto process = start(QProcess::SeparateChannels, {{kScriptVariable, path}});
        const ventrix::test::QvnRun run = ventrix::test::waitForQvnEnd(*process, 120000);
        err = run.err;
        return run.exitCode;
    }
    static QJsonObject step(const QString& kind, const QString& contains) {
        return {{"kind", kind}, {"contains", contains}};
    }
    static QJsonObject selectAnna() {
        return {{"kind", "modal"},
                {"contains", "FRM_OfficeSelectShip"},
                {"select", "Anna"},
                {"click", QJsonArray{"BTN_OK"}}};
    }
    // "Import data" with the archive chosen through Browse, then Import, then the screen closed.
    static QJsonArray importSteps(const QString& archive) {
        return {QJsonObject{{"kind", "modal"},
                            {"contains", "FRM_ImportData"},
                            {"click", QJsonArray{"BTN_Browse", "BTN_Import", "BTN_Cancel"}}},
                QJsonObject{{"kind", "open"}, {"value", archive}}};
    }

    QStringList column(const QString& table, const QString& select) {
        return office::test::firstColumn(vesselDir() + table, select);
    }
};

TEST_F(QVNImportRefusedTables, EachTableWithObjectsOfItsOwnIsRefusedAndNothingChanges) {
    // The office adds Anna and takes in the ship's sound backup.
    QString err;
    QJsonArray prompts{step("message", "No vessels have been defined"),
                       QJsonObject{{"kind", "modal"},
                                   {"contains", "FRM_OfficeConfigVessels"},
                                   {"click", QJsonArray{"BTN_Add"}}},
                       QJsonObject{{"kind", "input"}, {"contains", "New ship name"}, {"value", "Anna"}},
                       step("message", "A new vessel has been added"), selectAnna()};
    for (const QJsonValue& v : importSteps(backup("QVN_Data.zip", nullptr)))
        prompts.append(v);
    prompts.append(step("message", "have been imported"));
    ASSERT_EQ(runQvn({{"actions", QJsonArray{"ACT_ImportData"}}, {"prompts", prompts}}, err), 0)
        << err.toStdString();
    ASSERT_FALSE(column("General.DB", "SELECT ShipName FROM General").value(0).isEmpty());
    const QStringList shipName = column("General.DB", "SELECT ShipName FROM General");
    const QStringList dataSets = column("MeanData.DB", "SELECT MeasureKey FROM MeanData ORDER BY 1");
    ASSERT_FALSE(QFileInfo::exists(vesselDir() + "XYPlot.DB"));
    // A session that only selects Anna: what the next one starts from.
    ASSERT_EQ(runQvn({{"actions", QJsonArray{"ACT_Close"}}, {"prompts", QJsonArray{selectAnna()}}}, err), 0)
        << err.toStdString();
    QMap<QString, QByteArray> before = filesBelow(officeDir());
    before.remove("QVNData - Anna/ErrLog.DB");
    const QStringList loggedBefore = column("ErrLog.DB", "SELECT MessageStr FROM ErrLog");

    // Six hostile backups in one session, each with its own answer to "replace all".
    QJsonArray actions;
    prompts = QJsonArray{selectAnna()};
    int n = 0;
    for (const Hostile& hostile : kHostile) {
        actions.append("ACT_ImportData");
        for (const QJsonValue& v : importSteps(backup(QStringLiteral("QVN_Data_%1.zip").arg(++n), &hostile)))
            prompts.append(v);
        prompts.append(QJsonObject{{"kind", "message"},
                                   {"contains", "Do you want to replace all existing data?"},
                                   {"answer", hostile.answer}});
        prompts.append(step(
            "message", QStringLiteral("The table \"%1\" in the archive holds %2.")
                           .arg(QString::fromLatin1(hostile.table), QString::fromLatin1(hostile.shown))));
    }
    ASSERT_EQ(runQvn({{"actions", actions}, {"prompts", prompts}}, err), 0) << err.toStdString();

    QMap<QString, QByteArray> after = filesBelow(officeDir());
    after.remove("QVNData - Anna/ErrLog.DB");
    EXPECT_EQ(after.keys(), before.keys());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString() << " changed";
    EXPECT_EQ(column("General.DB", "SELECT ShipName FROM General"), shipName);
    EXPECT_EQ(column("MeanData.DB", "SELECT MeasureKey FROM MeanData ORDER BY 1"), dataSets);
    // The vessel's log (the one its error-log viewer shows) names each refusal.
    const QStringList logged = column("ErrLog.DB", "SELECT MessageStr FROM ErrLog").mid(loggedBefore.size());
    for (const Hostile& hostile : kHostile) {
        const auto sentence = [](const Hostile& h) {
            return QStringLiteral("The table \"%1\" in the archive holds %2.")
                .arg(QString::fromLatin1(h.table), QString::fromLatin1(h.shown));
        };
        const auto same = std::count_if(std::begin(kHostile), std::end(kHostile),
                                        [&](const Hostile& h) { return sentence(h) == sentence(hostile); });
        EXPECT_EQ(logged.filter(sentence(hostile)).size(), same) << sentence(hostile).toStdString();
    }
}

} // namespace
} // namespace qvnw
