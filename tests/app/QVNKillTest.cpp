// The real QVN, offscreen and scripted, ended by SIGKILL (as a crash or a power loss ends it) at spread
// points of a recalculation, a variable rename with the restructure that follows it, a new variable, the
// automatic fill of the load ranges and an import. The kill seam (VENTRIX_TEST_KILL_AT_STEP) picks the
// points: the n-th durable step after the script's first action, so every point is hit on every run. After
// each kill every data set is as it was or as the whole operation leaves it, never between, every table
// passes verification, and the next start is clean. The start of a vessel whose variable list holds rows an
// older run left without a valid name is here as well.

#include "app/QVNW_ScriptedRun.h"
#include "base/schema/SchemaRegistry.h"
#include "platform/db/TableRepair.h"
#include "platform/os/TestKillPoint.h"
#include "platform/zip/Zip.h"
#include "tests/app/MeasureTestEnv.h"
#include "tests/app/QVNProcessEnv.h"

#include <QDirIterator>
#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <tuple>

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

    // Kills a run of the script before each of the points, the vessel restored before each, and checks
    // what each kill left; the number of kills.
    int killEach(const std::vector<int>& points, const QByteArray& script,
                 const std::function<void()>& restore, const std::function<void()>& check) {
        int kills = 0;
        for (const int at : points) {
            SCOPED_TRACE(testing::Message() << "killed before step " << at);
            restore();
            const int exitCode = run(script, at).exitCode;
            EXPECT_EQ(exitCode, -1) << "the run outlived its kill point";
            if (exitCode != -1)
                continue;
            ++kills;
            check();
        }
        return kills;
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

class QVNKillVariables : public QVNKill {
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

using QVNKillVariableRename = QVNKillVariables;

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

// ---- a new variable, and rows without a valid name at the start ----

using QVNKillVariableAdd = QVNKillVariables;

// Add, a name, OK and the list's close: the variable list gains the row with its name or nothing at all,
// never a row without a name, and the next start asks nothing (a row it had to skip would show no box
// either, but there is none).
TEST_F(QVNKillVariableAdd, TheNewVariableIsThereWithItsNameOrNotAtAllAndTheNextStartIsClean) {
    const QByteArray script = R"({"actions": ["ACT_Variables"], "prompts": [
        {"kind": "modal", "contains": "FRM_Vars", "click": ["Cmd_Add", "Cmd_Close"]},
        {"kind": "message", "contains": "as source for your new variable", "answer": "no"},
        {"kind": "modal", "contains": "FRM_VarsEdit", "fill": {"DBE_VarName": "Pexh"}, "click": ["BTN_OK"]}]})";
    const State before = state();
    const ventrix::test::QvnRun whole = run(script);
    ASSERT_EQ(whole.exitCode, 0) << whole.err.toStdString();
    ASSERT_EQ(state().names, QStringList({"Pexh", "Pscav", "Tair"}));
    const auto hasColumn = [&](const char* table) {
        return platform::db::readTableDef(dataDir(), QLatin1String(table)).field("Pexh") != nullptr;
    };
    EXPECT_TRUE(hasColumn(ventrix::schema::kMeanDataTable) && hasColumn(ventrix::schema::kMeasDataTable));

    const int steps = stepsOf(script, [&] { restore(); });
    ASSERT_GE(steps, kKillPoints);
    // Every one of the first steps (the new row and its name come first), then points spread over the
    // restructure that follows.
    std::vector<int> points = spreadPoints(steps);
    for (int at = 1; at <= 8; ++at)
        points.push_back(at);
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    bool sawOld = false, sawNew = false;
    const int kills = killEach(
        points, script, [&] { restore(); },
        [&] {
            const State now = state();
            EXPECT_TRUE(now.names == before.names || now.names == QStringList({"Pexh", "Pscav", "Tair"}))
                << "names " << now.names.join(',').toStdString();
            EXPECT_EQ(now.values, before.values) << "a value was lost";
            sawOld = sawOld || now.names == before.names;
            sawNew = sawNew || now.names != before.names;
            expectCleanStart();
            const State started = state();
            EXPECT_EQ(started.names, now.names) << "the start changed the variable list";
            EXPECT_EQ(started.values, before.values) << "the start lost a value";
            if (started.names != before.names) {
                EXPECT_TRUE(hasColumn(ventrix::schema::kMeanDataTable) &&
                            hasColumn(ventrix::schema::kMeasDataTable))
                    << "the start gives the new variable its columns";
            }
            expectSoundTables(dataDir());
        });
    EXPECT_GE(kills, 20);
    EXPECT_TRUE(sawOld && sawNew);
}

using QVNVariableRowsAtStart = QVNKillVariables;

// Rows an older run left in the variable list without a valid name (none at all, SQLite's names of a row's
// id, a fixed field, a quote, ";", a NUL, a line feed) get no column of the data tables. The start says so
// in one log-only row each and shows no box, as a scripted start that expects none shows (any box would end
// it with code 3); the next start does the same.
TEST_F(QVNVariableRowsAtStart, ARowWithoutAValidNameIsSkippedWithOneLogRowAndNoBox) {
    const QStringList refused = {
        "", "oid", "ROWID", "MeasureKey", "P\"x", "P;x", QString("P") + QChar(0) + "x", "P\nx"};
    for (const QString& name : refused)
        sql(ventrix::schema::kVarConfigTable, "INSERT INTO VarConfig (VarName) VALUES (?)", {name});
    const auto columns = [&](const char* table) {
        QStringList out;
        for (const platform::db::FieldDef& f :
             platform::db::readTableDef(dataDir(), QLatin1String(table)).fields)
            out << f.name;
        return out;
    };
    const QStringList meanColumns = columns(ventrix::schema::kMeanDataTable);
    const QStringList measColumns = columns(ventrix::schema::kMeasDataTable);
    const State before = state();
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(testing::Message() << "start " << start);
        expectCleanStart();
        const QStringList skipped =
            sql(ventrix::schema::kErrLogTable,
                "SELECT MessageStr FROM ErrLog WHERE UnitName = 'QVNW_VarMain' AND Critial = 3 AND "
                "MessageStr LIKE 'Warning: Variable skipped%' ORDER BY rowid");
        EXPECT_EQ(skipped.size(), refused.size() * start) << skipped.join(" | ").toStdString();
        EXPECT_EQ(sql(ventrix::schema::kErrLogTable,
                      "SELECT COUNT(*) FROM ErrLog WHERE UnitName = 'QVNW_VarMain' AND Critial < 3"),
                  QStringList{"0"});
        EXPECT_EQ(columns(ventrix::schema::kMeanDataTable), meanColumns);
        EXPECT_EQ(columns(ventrix::schema::kMeasDataTable), measColumns);
        EXPECT_EQ(state().values, before.values);
        EXPECT_EQ(rowCount(ventrix::schema::kVarConfigTable), refused.size() + 2)
            << "the rows stay for mending";
    }
}

// ---- the automatic fill of the load ranges ----

class QVNKillAutoFill : public QVNKill {
protected:
    void SetUp() override {
        QVNKill::SetUp();
        setProgramMode(3); // the pro mode's screen set-up
        dm().ActivateProTables(true);
        addEngine({});
        addEngine({.engineNo = 2, .name = "Aux engine"});
        // The main engine's ranges as a user set them, with a speed band; the other engine's one row.
        for (const auto& [engine, condition, power, from, to] :
             {std::tuple{1, 85, 8000, QVariant(90.0), QVariant(100.0)},
              {1, 95, 9000, QVariant(), QVariant()},
              {2, 60, 500, QVariant(), QVariant()}})
            platform::db::appendAndPost(dm().TBL_AnalyzeRangeSetup, [&] {
                platform::db::Table& t = dm().TBL_AnalyzeRangeSetup;
                t.FieldByName("EngineNo").setAsInteger(engine);
                t.FieldByName("Condition").setAsInteger(condition);
                t.FieldByName("Power").setAsInteger(power);
                t.FieldByName("FromRPM").setAsVariant(from);
                t.FieldByName("ToRPM").setAsVariant(to);
            });
        setGeneral("DataloggerType", "QVNDLogFake.dll");
        unloadFake();
        dm_->DM_QVNWDestroy();
        copyFolder(dataDir(), pristine());
    }
    QString pristine() const { return root_.filePath("pristine"); }
    void restore() { copyFolder(pristine(), dataDir()); }
    QStringList ranges() { return rowsText(tablePath(ventrix::schema::kAnalyzeRangeSetupTable), "1 = 1"); }
};

// "Auto fill power range" on the main engine's tab, answered Yes, then "&Close": the main engine's rows are
// its old two or the seven of its MCR power (9960 kW: 50 % 4980, 60 % 5976, 70 % 6972, 75 % 7470, 80 %
// 7968, 90 % 8964, 100 % 9960), never some of each, and the other engine's row stays.
TEST_F(QVNKillAutoFill, TheRangesAreTheOldOrTheFilledOnesAndTheNextStartIsClean) {
    const QByteArray script = R"({"actions": ["ACT_TrendAnalysisRangeSetup"], "prompts": [
        {"kind": "modal", "contains": "FRM_TrendandAnalyzeSetup", "click": ["BTN_AutoGenerate", "Cmd_Cancel"]},
        {"kind": "message", "contains": "overwrite your current settings", "answer": "yes"}]})";
    expectCleanStart();
    restore();
    const QStringList before = ranges();
    ASSERT_EQ(before.size(), 3);
    const ventrix::test::QvnRun whole = run(script);
    ASSERT_EQ(whole.exitCode, 0) << whole.err.toStdString();
    const QStringList after = ranges();
    EXPECT_EQ(sql(ventrix::schema::kAnalyzeRangeSetupTable,
                  "SELECT group_concat(Condition || ':' || Power, ' ') FROM (SELECT * FROM AnalyzeRangeSetup "
                  "WHERE EngineNo = 1 ORDER BY rowid)"),
              QStringList{"50:4980 60:5976 70:6972 75:7470 80:7968 90:8964 100:9960"});
    EXPECT_EQ(sql(ventrix::schema::kAnalyzeRangeSetupTable,
                  "SELECT Condition || ':' || Power FROM AnalyzeRangeSetup WHERE EngineNo = 2"),
              QStringList{"60:500"});

    const int steps = stepsOf(script, [&] { restore(); });
    ASSERT_GE(steps, 10) << "two deletes, seven new rows and the commit";
    std::vector<int> everyStep(steps);
    std::iota(everyStep.begin(), everyStep.end(), 1);
    const int kills = killEach(
        everyStep, script, [&] { restore(); },
        [&] {
            const QStringList now = ranges();
            EXPECT_TRUE(now == before || now == after) << now.join(" / ").toStdString();
            expectCleanStart();
            EXPECT_EQ(ranges(), now) << "the start changed the ranges";
            expectSoundTables(dataDir());
        });
    EXPECT_EQ(kills, steps);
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
