// The real QVN, offscreen and scripted, ended by SIGKILL (as a crash or a power loss ends it) at spread
// points of a recalculation, a variable rename with the restructure that follows it, and an import. The
// kill seam (VENTRIX_TEST_KILL_AT_STEP) picks the points: the n-th durable step after the script's first
// action, so every point is hit on every run. After each kill every data set is as it was or as the whole
// operation leaves it, never between, every table passes verification, and the next start is clean.

#include "app/QVNW_ScriptedRun.h"
#include "base/schema/SchemaRegistry.h"
#include "platform/db/TableRepair.h"
#include "platform/os/TestKillPoint.h"
#include "platform/zip/Zip.h"
#include "tests/app/MeasureTestEnv.h"
#include "tests/app/QVNProcessEnv.h"

#include <QDirIterator>
#include <functional>
#include <map>
#include <set>

namespace qvnw::test {
namespace {

constexpr int kKillPoints = 22;
constexpr int kRunBoundMs = 90000;

// Every row of the rows a condition selects, all columns as text in file order.
QStringList rowsText(const QString& path, const QString& where) {
    if (!QFileInfo::exists(path))
        return {};
    platform::db::Connection c = platform::db::Connection::open(path);
    platform::db::Statement st =
        c.prepare(QStringLiteral("SELECT * FROM \"%1\" WHERE %2 ORDER BY rowid").arg(c.tableName(), where));
    QStringList rows;
    while (st.next()) {
        QStringList values;
        for (int i = 0; i < st.columnCount(); ++i)
            values << st.columnName(i) + u'=' + (st.isNull(i) ? QStringLiteral("<blank>") : st.text(i));
        rows << values.join(u'|');
    }
    return rows;
}

void copyFolder(const QString& from, const QString& to) {
    QDir(to).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(to));
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(path);
        if (it.fileInfo().isDir())
            ASSERT_TRUE(QDir().mkpath(target));
        else
            ASSERT_TRUE(QFile::copy(path, target)) << path.toStdString();
    }
}

// The points of a run of steps steps where the kills come: spread over all of them, the last included.
std::vector<int> spreadPoints(int steps) {
    std::set<int> points;
    for (int i = 0; i < kKillPoints; ++i)
        points.insert(1 + int(std::llround(double(i) * (steps - 1) / (kKillPoints - 1))));
    return {points.begin(), points.end()};
}

class QVNKill : public MeasureEnv {
protected:
    void SetUp() override {
        MeasureEnv::SetUp();
        ASSERT_TRUE(QDir().mkpath(runtimeDir()));
        ASSERT_TRUE(
            QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QString runtimeDir() const { return root_.filePath("runtime"); }
    QString scriptPath() const { return root_.filePath("qvn-script.json"); }

    // Runs QVN with the script, killed before its killAt-th durable step (0: never); the exit code, -1
    // when it was killed.
    ventrix::test::QvnRun run(const QByteArray& script, int killAt = 0) {
        QFile file(scriptPath());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(script);
        file.close();
        std::map<QString, QString> env{{kScriptVariable, scriptPath()},
                                       {ventrix::fakes::kTraceVariable, tracePath()}};
        if (killAt > 0)
            env.insert({platform::os::kTestKillStepVariable, QString::number(killAt)});
        return ventrix::test::runQvnToEnd(runtimeDir(), env, kRunBoundMs);
    }

    // The steps of the operation, counted by killing it ever later: the first point it outlives, less one.
    // restore puts the vessel back before each run.
    int stepsOf(const QByteArray& script, const std::function<void()>& restore) {
        const auto killed = [&](int at) {
            restore();
            return run(script, at).exitCode == -1;
        };
        int low = 1, high = 8; // killed at low; high to be found
        while (killed(high)) {
            low = high;
            high *= 2;
            if (high > 1 << 16) {
                ADD_FAILURE() << "the operation never ended";
                return 0;
            }
        }
        while (high - low > 1) {
            const int middle = (low + high) / 2;
            (killed(middle) ? low : high) = middle;
        }
        return low;
    }

    // Every table file of the folder passes verification.
    void expectSoundTables(const QString& folder) {
        for (const QString& name : QDir(folder).entryList({"*.DB", "*.db"}, QDir::Files)) {
            const platform::db::VerifyResult v = platform::db::verifyTable(QDir(folder).filePath(name));
            EXPECT_EQ(v.level, 0) << name.toStdString() << ": " << v.problems.join(u' ').toStdString();
        }
    }

    // A whole start and end without an action: nothing asked, nothing failed.
    void expectCleanStart(const QByteArray& script = R"({"actions": ["ACT_Close"], "prompts": []})") {
        const ventrix::test::QvnRun next = run(script);
        EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
        EXPECT_FALSE(next.err.contains("could not start")) << next.err.toStdString();
    }
};

// ---- a recalculation ----

class QVNKillRecalculation : public QVNKill {
protected:
    void SetUp() override {
        QVNKill::SetUp();
        addEngine({});
        setGeneral("DataloggerType", "QVNDLogFake.dll");
        // Four sets as an older setting left them; the recalculation gives each the engine's offsets and
        // new results, through the filter plug-in.
        for (int key : {-1, 1, 2, 3}) {
            addDataSet(key, kEngineNo, QDateTime(QDate(2026, 1, 10 + key), QTime(12, 0)), false, {1, 2, 3});
            for (int cyl = 1; cyl <= 3; ++cyl) {
                ventrix::fakes::writeCylinderData(kEngineNo, key, cyl, false);
                setRow(key, cyl, "TDCOffset", 0.0);
                setRow(key, cyl, "Pmi", -1.0);
            }
        }
        platform::db::editAndPost(
            dm().TBL_Engines, [&] { dm().TBL_Engines.FieldByName("FilterActivated").setAsBoolean(true); });
        unloadFake();
        dm_->DM_QVNWDestroy();
        copyFolder(dataDir(), pristine());
    }
    QString pristine() const { return root_.filePath("pristine"); }
    void restore() { copyFolder(pristine(), dataDir()); }
    void setRow(int key, int cyl, const char* field, const QVariant& value) {
        platform::db::Table& meas = dm().TBL_Measure;
        ASSERT_TRUE(meas.FindKey({key, cyl}));
        platform::db::editAndPost(meas, [&] { meas.FieldByName(field).setValue(value); });
    }
    // Each data set, its mean row and its cylinder rows.
    std::map<int, QStringList> sets() {
        std::map<int, QStringList> out;
        for (int key : {-1, 1, 2, 3}) {
            const QString where = QStringLiteral("\"MeasureKey\" = %1").arg(key);
            out[key] = rowsText(tablePath(ventrix::schema::kMeanDataTable), where) +
                       rowsText(tablePath(ventrix::schema::kMeasDataTable), where);
        }
        return out;
    }
};

TEST_F(QVNKillRecalculation, EverySetIsOldOrNewAfterAKillAndTheNextStartIsClean) {
    const QByteArray script = R"({"actions": ["ACT_RecalculateData"], "prompts": [
        {"kind": "modal", "contains": "FRM_Recalc", "click": ["Button_Recalculate"], "answer": "cancel"}]})";
    const std::map<int, QStringList> before = sets();
    const ventrix::test::QvnRun whole = run(script);
    ASSERT_EQ(whole.exitCode, 0) << whole.err.toStdString();
    const std::map<int, QStringList> after = sets();
    for (int key : {-1, 1, 2, 3})
        ASSERT_NE(before.at(key), after.at(key)) << "set " << key << " was recalculated";

    const int steps = stepsOf(script, [&] { restore(); });
    ASSERT_GE(steps, kKillPoints);
    int kills = 0;
    std::set<int> recalculatedSets;
    for (const int at : spreadPoints(steps)) {
        SCOPED_TRACE(testing::Message() << "killed before step " << at << " of " << steps);
        restore();
        ASSERT_EQ(run(script, at).exitCode, -1);
        ++kills;
        const std::map<int, QStringList> now = sets();
        for (const auto& [key, rows] : now) {
            EXPECT_TRUE(rows == before.at(key) || rows == after.at(key)) << "set " << key << " is half done";
            if (rows == after.at(key))
                recalculatedSets.insert(key);
        }
        expectCleanStart();
        EXPECT_EQ(sets(), now) << "the start changed a set";
        expectSoundTables(dataDir());
    }
    EXPECT_GE(kills, 20);
    // The last point comes before the last set's commit: every set but that one was seen done.
    EXPECT_EQ(recalculatedSets, (std::set<int>{-1, 1, 2})) << "kills came after the sets were done";
}

// ---- a variable rename and the restructure when the variable list closes ----

class QVNKillVariableRename : public QVNKill {
protected:
    void SetUp() override {
        QVNKill::SetUp();
        addEngine({});
        setGeneral("DataloggerType", QString());
        dm().FirstGenDatalogger = false;
        dm().ActivateChannelTables(true);
        for (const char* name : {"Pscav", "Tair"})
            platform::db::appendAndPost(dm().TBL_VarConfig, [&] {
                dm().TBL_VarConfig.FieldByName("VarName").setAsString(name);
                dm().TBL_VarConfig.FieldByName("VarType").setAsString("Manual input");
            });
        platform::db::appendAndPost(dm().TBL_EngineChannels, [&] {
            dm().TBL_EngineChannels.FieldByName("EngineName").setAsString("Main engine");
            dm().TBL_EngineChannels.FieldByName("Variable").setAsString("Pscav");
        });
        for (int key : {1, 2, 3})
            addDataSet(key, kEngineNo, QDateTime(QDate(2026, 2, key), QTime(9, 0)), false, {1, 2});
        for (platform::db::Table* t : {&dm().TBL_Mean, &dm().TBL_Measure}) {
            dm().UpdateMeanMeasTables(*t, QString(), QString());
            for (t->First(); !t->Eof(); t->Next())
                platform::db::editAndPost(*t, [&] {
                    t->FieldByName("Pscav").setAsFloat(1.5 + t->FieldByName("MeasureKey").AsInteger());
                    t->FieldByName("Tair").setAsFloat(30);
                });
        }
        // The variables screens are the second generation's.
        setGeneral("DataloggerType", kSecondGenDatalogger);
        unloadFake();
        CorvelFreeDM();
        dm_->DM_QVNWDestroy();
        copyFolder(dataDir(), pristine());
    }
    QString pristine() const { return root_.filePath("pristine"); }
    void restore() { copyFolder(pristine(), dataDir()); }

    // Where the variable is, by which name: its list row, its channel, and the values each set holds in
    // each of its two possible columns.
    struct State {
        QStringList names, channels, values;
        bool operator==(const State&) const = default;
    };
    State state() {
        State s;
        s.names = sql(ventrix::schema::kVarConfigTable, "SELECT VarName FROM VarConfig ORDER BY VarName");
        s.channels = sql(ventrix::schema::kEngineChannelsTable, "SELECT Variable FROM EngineChannels");
        for (const char* table : {ventrix::schema::kMeanDataTable, ventrix::schema::kMeasDataTable}) {
            const platform::db::TableDef def = platform::db::readTableDef(dataDir(), table);
            for (const char* column : {"Pscav", "Pscav_a", "Tair"})
                if (def.field(column))
                    s.values << QStringLiteral("%1.%2: ").arg(table, column) +
                                    sql(table,
                                        QStringLiteral("SELECT IFNULL(\"%1\", 'blank') FROM \"%2\" ORDER "
                                                       "BY rowid")
                                            .arg(column, platform::db::tableBaseName(table)))
                                        .join(u',');
        }
        return s;
    }
};

TEST_F(QVNKillVariableRename, TheVariableIsUnderItsOldOrItsNewNameEverywhereAndTheNextStartIsClean) {
    const QByteArray script = R"({"actions": ["ACT_Variables"], "prompts": [
        {"kind": "modal", "contains": "FRM_Vars", "select": "Pscav", "click": ["Cmd_Edit"], "answer": "cancel"},
        {"kind": "modal", "contains": "FRM_VarsEdit", "click": ["Btn_EditVarName"], "answer": "cancel"},
        {"kind": "message", "contains": "change variable name of variable: Pscav", "answer": "yes"},
        {"kind": "input", "contains": "Enter new Variable Name", "value": "Pscav_a"}]})";
    expectCleanStart(); // the start of a second-generation vessel asks nothing
    restore();
    const State before = state();
    const ventrix::test::QvnRun whole = run(script);
    ASSERT_EQ(whole.exitCode, 0) << whole.err.toStdString();
    const State after = state();
    ASSERT_EQ(after.names, QStringList({"Pscav_a", "Tair"}));
    ASSERT_EQ(after.channels, QStringList({"Pscav_a"}));

    const int steps = stepsOf(script, [&] { restore(); });
    ASSERT_GE(steps, kKillPoints);
    int kills = 0;
    bool sawOld = false, sawNew = false;
    for (const int at : spreadPoints(steps)) {
        SCOPED_TRACE(testing::Message() << "killed before step " << at << " of " << steps);
        restore();
        ASSERT_EQ(run(script, at).exitCode, -1);
        ++kills;
        const State now = state();
        EXPECT_TRUE(now == before || now == after)
            << "names " << now.names.join(',').toStdString() << "; channels "
            << now.channels.join(',').toStdString() << "; " << now.values.join(" ").toStdString();
        sawOld = sawOld || now == before;
        sawNew = sawNew || now == after;
        expectCleanStart();
        EXPECT_TRUE(state() == before || state() == after) << "the start lost a value";
        expectSoundTables(dataDir());
    }
    EXPECT_GE(kills, 20);
    EXPECT_TRUE(sawOld && sawNew);
}

// ---- an import ----

class QVNKillImport : public QVNKill {
protected:
    void SetUp() override {
        QVNKill::SetUp();
        unloadFake();
        dm_->DM_QVNWDestroy();
        for (const char* sub : {"office", "usb", "made", "config/Vesk"})
            ASSERT_TRUE(QDir().mkpath(root_.filePath(sub)));
        QFile config(root_.filePath("config/Vesk/dbengine.json"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(QStringLiteral(R"({"aliases": {"QVN": {"PATH": "%1"}, "QVNMaster": {"PATH": "%2"}}})")
                         .arg(dataDir(), officeDir())
                         .toUtf8());
        config.close();
        platform::db::reloadEngineConfig();
        QFile settings(root_.filePath("config/Vesk/Ventrix.conf"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write("[General]\nProgramMode=4\n");
        settings.close();
        // The office's vessels: "Anna", with the data sets 1 and 2 of an earlier import, and "Bert", which
        // each start selects first.
        const ventrix::test::QvnRun made = run(R"({"actions": ["ACT_Close"], "prompts": [
            {"kind": "message", "contains": "No vessels have been defined"},
            {"kind": "modal", "contains": "FRM_OfficeConfigVessels", "click": ["BTN_Add", "BTN_Add"]},
            {"kind": "input", "contains": "New ship name", "value": "Anna"},
            {"kind": "message", "contains": "A new vessel has been added"},
            {"kind": "input", "contains": "New ship name", "value": "Bert"},
            {"kind": "message", "contains": "A new vessel has been added"},
            {"kind": "modal", "contains": "FRM_OfficeSelectShip", "select": "Bert", "click": ["BTN_OK"]}]})");
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        writeSets(vessel(), "MeanData.DB", "MeasData.DB", {1, 2}, 1.0);
        platform::db::Connection ships = platform::db::Connection::open(officeDir() + "ShipList.DB");
        ships.execute("UPDATE ShipList SET Autoimport = 1, SourceDirectory = ? WHERE ShipName = 'Anna'",
                      {root_.filePath("usb") + u'/'});
        // Anna's transfer: the new sets 3 and 4, and set 2 measured again.
        writeSets(root_.filePath("made"), "MeanDataIncremental.DB", "MeasDataIncremental.DB", {2, 3, 4}, 2.0);
        platform::zip::ZipArchive zip;
        zip.BasePath = root_.filePath("made");
        zip.ZipFilename = root_.filePath("usb/QVN_Data_Anna_7_3_2024.ZIP");
        zip.AddFilesToProcess("MeanDataIncremental.DB");
        zip.AddFilesToProcess("MeasDataIncremental.DB");
        ASSERT_EQ(zip.Zip(), platform::zip::kResultSuccess);
        copyFolder(officeDir(), pristine());
    }
    QString officeDir() const { return root_.filePath("office") + u'/'; }
    QString vessel() const { return officeDir() + "QVNData - Anna/"; }
    QString pristine() const { return root_.filePath("pristine"); }
    void restore() { copyFolder(pristine(), officeDir()); }

    // Data sets with two cylinders each, in tables of the data tables' structure; every value of a set
    // carries the generation of the data.
    static void writeSets(const QString& folder, const QString& mean, const QString& meas,
                          const QList<int>& keys, double generation) {
        const auto make = [&](const char* declared, const QString& name) {
            platform::db::TableDef def = *ventrix::schema::declaredTable(QLatin1String(declared));
            def.name = name;
            platform::db::createTable(folder, def);
            auto table = std::make_unique<platform::db::Table>();
            table->setDatabaseName(folder);
            table->setTableName(name);
            table->Open();
            return table;
        };
        auto meanTable = make(ventrix::schema::kMeanDataTable, mean);
        auto measTable = make(ventrix::schema::kMeasDataTable, meas);
        for (int key : keys) {
            platform::db::appendAndPost(*meanTable, [&] {
                meanTable->FieldByName("MeasureKey").setAsInteger(key);
                meanTable->FieldByName("EngineNo").setAsInteger(1);
                meanTable->FieldByName("MeasureDate")
                    .setAsDateTime(QDateTime(QDate(2024, 3, key), QTime(0, 0)));
                meanTable->FieldByName("MeasureTime")
                    .setAsDateTime(QDateTime(QDate(2024, 3, key), QTime(8, 0)));
                meanTable->FieldByName("MeanPmi").setAsFloat(10 * generation + key);
            });
            for (int cyl : {1, 2})
                platform::db::appendAndPost(*measTable, [&] {
                    measTable->FieldByName("MeasureKey").setAsInteger(key);
                    measTable->FieldByName("CylinderNo").setAsInteger(cyl);
                    measTable->FieldByName("Pmi").setAsFloat(100 * generation + 10 * key + cyl);
                });
        }
    }
    // Each data set of the vessel (absent ones as empty), its mean row's values and its cylinder rows'.
    std::map<int, QString> sets() {
        std::map<int, QString> out;
        for (int key : {1, 2, 3, 4}) {
            QStringList parts;
            const auto text = [&](const QString& table, const QString& columns, const QString& order) {
                const QString path = platform::db::resolveTablePath(vessel(), table);
                if (!QFileInfo::exists(path))
                    return QString();
                platform::db::Connection c = platform::db::Connection::open(path);
                platform::db::Statement st =
                    c.prepare(QStringLiteral("SELECT %1 FROM \"%2\" WHERE MeasureKey = ? "
                                             "ORDER BY %3")
                                  .arg(columns, c.tableName(), order));
                st.bindAll({key});
                QStringList rows;
                while (st.next())
                    rows << st.text(0);
                return rows.join(u',');
            };
            out[key] = text("MeanData.DB", "MeanPmi", "MeasureKey") + u';' +
                       text("MeasData.DB", "Pmi", "CylinderNo");
        }
        return out;
    }
    bool imported() {
        platform::db::Connection c = platform::db::Connection::open(officeDir() + "ShipList.DB");
        platform::db::Statement st = c.prepare("SELECT LastImport IS NOT NULL FROM ShipList");
        return st.next() && st.int64(0) == 1;
    }
};

TEST_F(QVNKillImport, EverySetIsOldOrImportedWholeAndTheNextStartFinishesTheImport) {
    const QByteArray script = R"({"actions": ["ACT_OfficeSelectShip"], "prompts": [
        {"kind": "modal", "contains": "FRM_OfficeSelectShip", "select": "Bert", "click": ["BTN_OK"]},
        {"kind": "modal", "contains": "FRM_OfficeSelectShip", "select": "Anna", "click": ["BTN_OK"]},
        {"kind": "message", "contains": "New data from 1 zip file(s) automatically imported"}]})";
    // After a kill the next start selects the vessel again; it imports the archive unless the import
    // that was killed had finished.
    const QByteArray nextStart = R"({"actions": ["ACT_Close"], "prompts": [
        {"kind": "modal", "contains": "FRM_OfficeSelectShip", "select": "Anna", "click": ["BTN_OK"]}]})";
    const std::map<int, QString> before = sets();
    ASSERT_EQ(before.at(1), "11.0;111.0,112.0");
    ASSERT_EQ(before.at(3), ";");
    const ventrix::test::QvnRun whole = run(script);
    ASSERT_EQ(whole.exitCode, 0) << whole.err.toStdString();
    const std::map<int, QString> after = sets();
    EXPECT_EQ(after.at(1), before.at(1)) << "a set the archive does not carry stays";
    EXPECT_EQ(after.at(2), "22.0;221.0,222.0");
    EXPECT_EQ(after.at(4), "24.0;241.0,242.0");

    const int steps = stepsOf(script, [&] { restore(); });
    ASSERT_GE(steps, kKillPoints);
    int kills = 0;
    for (const int at : spreadPoints(steps)) {
        SCOPED_TRACE(testing::Message() << "killed before step " << at << " of " << steps);
        restore();
        ASSERT_EQ(run(script, at).exitCode, -1);
        ++kills;
        const std::map<int, QString> now = sets();
        for (const auto& [key, set] : now)
            EXPECT_TRUE(set == before.at(key) || set == after.at(key))
                << "set " << key << ": " << set.toStdString();
        const bool done = imported();
        const ventrix::test::QvnRun next =
            run(done ? nextStart : QByteArray(R"({"actions": ["ACT_Close"], "prompts": [
                {"kind": "modal", "contains": "FRM_OfficeSelectShip", "select": "Anna", "click": ["BTN_OK"]},
                {"kind": "message", "contains": "New data from 1 zip file(s) automatically imported"}]})"));
        EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
        EXPECT_EQ(sets(), after) << "the next start leaves the import done";
        expectSoundTables(vessel());
        EXPECT_TRUE(QDir(vessel()).entryList({".vx-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    }
    EXPECT_GE(kills, 20);
}

} // namespace
} // namespace qvnw::test
