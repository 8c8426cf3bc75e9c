// The demo vessel of a first start: the tool writes tables that the program's and the plug-in's data modules
// open, scripts/first-run-config writes it once and never over an existing vessel, a failure leaves nothing
// half made, and the demo simulator scenario plays exactly this installation.

#include "base/schema/TableNames.h"
#include "platform/db/Schema.h"
#include "platform/report/ReportTemplateFile.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_DataModule.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "tests/common/DataFolderEnv.h"
#include "tests/sim/rt6000/Rt6000EngineModel.h"
#include "tests/sim/rt6000/Rt6000Scenario.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <cmath>

namespace ventrix::demo::test {

namespace {

using platform::db::Table;

// An exitCode of -1 means the process did not finish in time or did not exit normally.
struct ProcessResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// The process gets 60 seconds. On a timeout it is killed and reaped, a failure is recorded, and
// the result keeps exitCode -1 and empty output.
ProcessResult runProcess(const QString& program, const QStringList& args,
                         const QProcessEnvironment& env = {}) {
    QProcess process;
    // An environment is set only when a non-empty one is given. Otherwise the child starts with
    // QProcess's default.
    if (!env.isEmpty())
        process.setProcessEnvironment(env);
    process.start(program, args);
    ProcessResult run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not end";
        return run;
    }
    // A crash is reported as -1 even if exitCode() holds some value. This way a test that expects
    // 0, 1 or 2 cannot pass on a crash.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

ProcessResult runTool(const QStringList& args) {
    // The tool runs with the test process's whole environment.
    return runProcess(QStringLiteral(DEMO_VESSEL_TOOL), args, QProcessEnvironment::systemEnvironment());
}

// If the file cannot be opened, a failure is recorded and the result is an empty object, because
// parsing no bytes gives a null document.
QJsonObject readJson(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The rows the demo data gives a table.
QList<QJsonObject> demoRows(const QJsonObject& data, const char* table) {
    // Every entry of "tables" whose "table" matches adds its rows. A table listed twice therefore
    // yields the rows of both entries, and an unknown table yields an empty list.
    QList<QJsonObject> rows;
    for (const QJsonValue& entry : data.value("tables").toArray())
        if (entry.toObject().value("table").toString() == QLatin1String(table))
            for (const QJsonValue& row : entry.toObject().value("rows").toArray())
                rows << row.toObject();
    return rows;
}

// Every file of a folder with its bytes.
QMap<QString, QByteArray> folderBytes(const QString& folder) {
    // Only files are read, hidden ones included, and files that cannot be opened are skipped. QMap
    // keeps the names sorted, so two snapshots compare equal only when they have the same names
    // with the same bytes.
    QMap<QString, QByteArray> out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            out.insert(name, file.readAll());
    }
    return out;
}

class DemoVesselTool : public corvel::test::DataFolderEnv {
protected:
    // The main demo data is written into the fixture's data folder. A non-zero exit stops the test
    // and shows the tool's stderr.
    void writeDemo() {
        const ProcessResult r = runTool({QStringLiteral(DEMO_VESSEL_DATA), dataDir()});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    // The table is opened on the data folder and handed back owned by the caller.
    std::unique_ptr<Table> open(const char* name) {
        auto table = std::make_unique<Table>();
        table->setDatabaseName(dataDir());
        table->setTableName(QString::fromLatin1(name));
        table->Open();
        return table;
    }
};

TEST_F(DemoVesselTool, ProgramsDataModuleOpensTheEngineAndItsChannels) {
    writeDemo();
    qvnw::TDM_QVNW dm;
    dm.DM_QVNWCreate();
    // The data module chooses between plug-in generations from the vessel's General table. This
    // demo must select the second generation.
    EXPECT_FALSE(dm.FirstGenDatalogger) << "General.DB must select the second-generation plug-in";
    ASSERT_TRUE(dm.TBL_Engines.Active());
    ASSERT_EQ(dm.TBL_Engines.RecordCount(), 1);
    dm.TBL_Engines.First();
    const QString engineName = dm.TBL_Engines.FieldByName("Name").AsString();
    // A successful FindKey moves the engine-type table's cursor to that type. The FieldByName
    // reads that follow depend on this position.
    ASSERT_TRUE(dm.TBL_EngineTypes.FindKey({dm.TBL_Engines.FieldByName("EngineType").AsString()}));
    const int cylinders = dm.TBL_EngineTypes.FieldByName("NoOfCylinders").AsInteger();
    EXPECT_EQ(cylinders, 6);
    EXPECT_EQ(dm.TBL_EngineTypes.FieldByName("Stroke").AsInteger(), 2);

    // One TDC offset per cylinder, and a firing order that names every cylinder once.
    const QStringList offsets =
        dm.TBL_Engines.FieldByName("TDCOffsets").AsString().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(offsets.size(), cylinders);
    for (const QString& offset : offsets) {
        bool ok = false;
        const double value = offset.toDouble(&ok);
        EXPECT_TRUE(ok && value >= 0 && value <= 360) << offset.toStdString();
    }
    // A firing order such as "1-5-3-4-2-6", split on '-' and sorted, equals 1 to 6 only when each
    // cylinder appears exactly once.
    QStringList firing = dm.TBL_EngineTypes.FieldByName("FiringOrder").AsString().split(u'-');
    firing.sort();
    EXPECT_EQ(firing, (QStringList{"1", "2", "3", "4", "5", "6"}));

    // Every channel of the engine names a known variable that the measurement tables have a column for.
    int channels = 0;
    for (dm.TBL_EngineChannels.First(); !dm.TBL_EngineChannels.Eof(); dm.TBL_EngineChannels.Next()) {
        ++channels;
        const QString variable = dm.TBL_EngineChannels.FieldByName("Variable").AsString();
        SCOPED_TRACE(variable.toStdString());
        EXPECT_EQ(dm.TBL_EngineChannels.FieldByName("EngineName").AsString(), engineName);
        ASSERT_TRUE(dm.TBL_VarConfig.FindKey({variable}));
        EXPECT_EQ(dm.TBL_VarConfig.FieldByName("VarType").AsString(), "On-Line");
        // The channel's variable must be a column of both measurement tables, or a measurement of
        // it would have nowhere to go.
        EXPECT_TRUE(dm.TBL_Mean.fileStructure().field(variable));
        EXPECT_TRUE(dm.TBL_Measure.fileStructure().field(variable));
    }
    EXPECT_EQ(channels, 5);
    // The scavenge-air variable the engine names also needs a column in the measure table.
    EXPECT_TRUE(
        dm.TBL_Measure.fileStructure().field(dm.TBL_Engines.FieldByName("ScavAirVariable").AsString()));
    dm.DM_QVNWDestroy();

    // Opening everything wrote no error.
    if (tableExists(QString::fromLatin1(ventrix::schema::kErrLogTable))) {
        EXPECT_EQ(rowCount(QString::fromLatin1(ventrix::schema::kErrLogTable)), 0);
    }
}

TEST_F(DemoVesselTool, PluginsDataModuleFindsTheBoxesTheEngineNames) {
    writeDemo();
    rt6000::TDM_Datalogger dl;
    // The demo has one communication box, reached over RS-232 on COM port 1.
    ASSERT_EQ(dl.TBL_ABoxes.RecordCount(), 1);
    dl.TBL_ABoxes.First();
    EXPECT_EQ(dl.currentABox().SerialCOMPort, 1);
    EXPECT_EQ(dl.currentABox().PCConnectionType, "RS-232");

    // Each channel's source is an engine box reached through that communication box.
    const std::unique_ptr<Table> channels = open(ventrix::schema::kEngineChannelsTable);
    // All channels must come from the single engine box 2101.
    QSet<int> sources;
    for (channels->First(); !channels->Eof(); channels->Next())
        sources.insert(channels->FieldByName("Source").AsString().toInt());
    ASSERT_EQ(sources, QSet<int>{2101});
    ASSERT_TRUE(dl.TBL_BBoxes.FindKey({2101}));
    // The engine box's NetworkID is the key of the communication box it is reached through.
    EXPECT_TRUE(dl.TBL_ABoxes.FindKey({dl.TBL_BBoxes.FieldByName("NetworkID").AsString()}));
    EXPECT_GE(dl.TBL_BBoxes.FieldByName("MaxRetries").AsInteger(), 1);
    EXPECT_EQ(dl.TBL_Counters.RecordCount(), 1);
    // The engine box has one counter on channel 0 and analog inputs on channels 0 to 4.
    EXPECT_TRUE(dl.TBL_Counters.FindKey({2101, 0}));
    for (int channel = 0; channel <= 4; ++channel)
        EXPECT_TRUE(dl.TBL_Analog.FindKey({2101, channel})) << channel;

    // The portable datalogger's sensors come from the catalogue, with the units the conversions know.
    ASSERT_TRUE(dl.TBL_CBoxes.FindKey({1001}));
    EXPECT_TRUE(dl.anyFuelSensor());
    EXPECT_EQ(dl.TBL_CBoxes.FieldByName("CylSensorSensitivityUnit").AsString(), "mV/bar");
    EXPECT_EQ(dl.TBL_CBoxes.FieldByName("FuelSensorSensitivityUnit").AsString(), "bar/mA");
    EXPECT_GT(dl.TBL_CBoxes.FieldByName("CylSensorStabilizedVolt").AsFloat(), 0.0);
    // Each sensor type the portable box names must be found by Name in the sensor catalogue.
    for (const char* sensor : {"CylSensorType", "FuelSensorType"})
        EXPECT_TRUE(
            dl.TBL_Sensors.Locate(QStringLiteral("Name"), dl.TBL_CBoxes.FieldByName(sensor).AsString()))
            << sensor;
}

TEST_F(DemoVesselTool, EveryTableKeepsItsDeclaredStructureAndUniqueKeys) {
    writeDemo();
    const QStringList tables = QDir(dataDir()).entryList({QStringLiteral("*.DB")}, QDir::Files);
    EXPECT_GE(tables.size(), 14);
    for (const QString& name : tables) {
        SCOPED_TRACE(name.toStdString());
        const platform::db::TableDef def = platform::db::readTableDef(dataDir(), name);
        const QString base = platform::db::tableBaseName(name);
        const int rows = rowCount(name);
        // Tables without a primary key are skipped, since there is no key to check.
        if (def.primaryKey.isEmpty())
            continue;
        QStringList quoted;
        for (const QString& field : def.primaryKey)
            quoted << QStringLiteral("\"%1\"").arg(field);
        // For a key of fields A and B, the query is SELECT COUNT(*) FROM (SELECT DISTINCT "A", "B"
        // FROM "T" WHERE "A" IS NOT NULL AND "B" IS NOT NULL). It matches the row count only when
        // no row has a blank key part and no two rows share a key.
        const int keys =
            sql(name, QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT %1 FROM \"%2\" WHERE %3)")
                          .arg(quoted.join(", "), base, quoted.join(" IS NOT NULL AND ") + " IS NOT NULL"))
                .value(0)
                .toInt();
        EXPECT_EQ(keys, rows) << "rows with a blank or repeated key";
    }
}

// A new user can print a report at once: each demo vessel holds one definition, a system report of every
// part; the second-generation vessel's engine names its report template, which the report adds after the
// table.
TEST_F(DemoVesselTool, ShipsOneDefinitionOfTheWholeReport) {
    struct Case {
        const char* data;
        const char* folder;
        bool secondGeneration;
    };
    // Each vessel is written into its own folder under the test root, so the two runs cannot see
    // each other's tables.
    for (const Case& c :
         {Case{DEMO_VESSEL_DATA, "rt6000", true}, Case{DEMO_RT40_VESSEL_DATA, "rt40", false}}) {
        SCOPED_TRACE(c.folder);
        const QString folder = root_.filePath(QLatin1String(c.folder));
        const ProcessResult r = runTool({QString::fromLatin1(c.data), folder});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        Table reports;
        reports.setDatabaseName(folder);
        reports.setTableName(QString::fromLatin1(ventrix::schema::kReportsTable));
        reports.Open();
        ASSERT_EQ(reports.RecordCount(), 1);
        reports.First();
        EXPECT_EQ(reports.FieldByName("Name").AsString(), "Standard report");
        EXPECT_FALSE(reports.FieldByName("Description").AsString().isEmpty());
        EXPECT_TRUE(reports.FieldByName("SystemReport").AsBoolean());
        for (const char* part :
             {"IncludeTable", "IncludeComments", "IncludeBalance", "IncludeAnalysis", "IncludeCurves"})
            EXPECT_TRUE(reports.FieldByName(part).AsBoolean()) << part;
        // Only the second-generation vessel includes the dynamic table in its report.
        EXPECT_EQ(reports.FieldByName("IncludeTableDynamic").AsBoolean(), c.secondGeneration);
        int kinds = 0;
        // At least one of the nine balance kinds must be switched on, or the balance part would be
        // empty.
        for (const char* kind : {"BalanceIncludePmiRel", "BalanceIncludePmaxRel", "BalanceIncludePcompRel",
                                 "BalanceIncludePexpRel", "BalanceIncludeIgnRel", "BalanceIncludePmiAbs",
                                 "BalanceIncludePmaxAbs", "BalanceIncludePrise", "BalanceIncludePmaxAngle"})
            kinds += reports.FieldByName(kind).AsBoolean() ? 1 : 0;
        EXPECT_GE(kinds, 1);
        EXPECT_TRUE(reports.FieldByName("CurvesIncludePA").AsBoolean() ||
                    reports.FieldByName("CurvesIncludePV").AsBoolean());
        // Both column counts must lie between 1 and 3.
        for (const char* columns : {"BalanceNumColumns", "CurvesNumColumns"}) {
            const int n = reports.FieldByName(columns).AsInteger();
            EXPECT_TRUE(n >= 1 && n <= 3) << columns << " " << n;
        }
        EXPECT_TRUE(reports.FieldByName("CurvesDiagramStyle").AsInteger() == 0 ||
                    reports.FieldByName("CurvesDiagramStyle").AsInteger() == 1);
        const int style = reports.FieldByName("CurvesPAStyle").AsInteger();
        EXPECT_TRUE(style >= 0 && style <= 3) << style;

        Table engines;
        engines.setDatabaseName(folder);
        engines.setTableName(QString::fromLatin1(ventrix::schema::kEnginesTable));
        engines.Open();
        engines.First();
        // Only the second-generation engine names a report template. The first-generation engine
        // leaves the name empty.
        EXPECT_EQ(engines.FieldByName("DynamicReportFileName").AsString(),
                  c.secondGeneration ? "DemoEngine.QR2" : "");
    }
}

TEST_F(DemoVesselTool, TellsTheCommunicationBoxPort) {
    writeDemo();
    // --com-port prints the COM port number of the communication box in the given folder.
    ProcessResult r = runTool({QStringLiteral("--com-port"), dataDir()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "1");
    // Without a folder: the vessel of the alias QVN.
    r = runTool({QStringLiteral("--com-port")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "1");
    // A folder without the table says so.
    r = runTool({QStringLiteral("--com-port"), root_.filePath("temp")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(ventrix::schema::kABoxesTable)) << r.err.toStdString();
}

TEST_F(DemoVesselTool, FirstGenerationVesselTellsItsChainsPortAndDatalogger) {
    writeDemo();
    // --datalogger prints which datalogger the vessel uses: "RT6000" for the main demo and "RT40"
    // for the first-generation data.
    ProcessResult r = runTool({QStringLiteral("--datalogger"), dataDir()});
    EXPECT_EQ(r.out.trimmed(), "RT6000") << r.err.toStdString();
    const QString rt40 = root_.filePath("rt40-vessel");
    r = runTool({QStringLiteral(DEMO_RT40_VESSEL_DATA), rt40});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = runTool({QStringLiteral("--datalogger"), rt40});
    EXPECT_EQ(r.out.trimmed(), "RT40") << r.err.toStdString();
    r = runTool({QStringLiteral("--com-port"), rt40});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "1");
    // The chain the engine names is the one the vessel has.
    Table engines, chains;
    engines.setDatabaseName(rt40);
    engines.setTableName(QString::fromLatin1(ventrix::schema::kEnginesTable));
    engines.Open();
    chains.setDatabaseName(rt40);
    chains.setTableName(QString::fromLatin1(ventrix::schema::kTransducersTable));
    chains.Open();
    // The chain named by the engine's DataloggerChain field must be a key of the transducers
    // table.
    EXPECT_TRUE(chains.FindKey({engines.FieldByName("DataloggerChain").AsString()}));
}

TEST_F(DemoVesselTool, NeverWritesIntoAFolderThatHoldsFiles) {
    // A file with General's name but arbitrary bytes makes the data folder non-empty before the
    // tool runs.
    QFile other(dataDir() + ventrix::schema::kGeneralTable);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("somebody's vessel");
    other.close();
    const ProcessResult r = runTool({QStringLiteral(DEMO_VESSEL_DATA), dataDir()});
    // A folder that already holds files is refused with exit code 1, before anything is written.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("not an empty folder")) << r.err.toStdString();
    // After the refusal the folder holds only the original file, with its bytes unchanged.
    EXPECT_EQ(folderBytes(dataDir()).keys(), QStringList{ventrix::schema::kGeneralTable});
    EXPECT_EQ(folderBytes(dataDir()).value(ventrix::schema::kGeneralTable), "somebody's vessel");
}

// The engine's report template ships with the vessel under its exact name, the engine names it, and every
// field it prints is a column of the report-data tables the program makes for this vessel.
TEST_F(DemoVesselTool, ShipsTheEngineTemplateTheEngineNames) {
    writeDemo();
    EXPECT_TRUE(QDir(dataDir()).entryList(QDir::Files).contains("DemoEngine.QR2"));
    EXPECT_EQ(open(ventrix::schema::kEnginesTable)->FieldByName("DynamicReportFileName").AsString(),
              "DemoEngine.QR2");
    // The template is read from the file the engine names, in the vessel folder.
    const platform::report::ReportTemplate tmpl =
        platform::report::readReportTemplate(dataDir() + "DemoEngine.QR2");
    qvnw::TDM_QVNW dm;
    dm.DM_QVNWCreate(); // makes the report-data tables from the vessel's variables
    const platform::report::ReportData data = platform::report::readReportData(dataDir());
    // An empty result means every field the template prints was found among the report-data
    // columns.
    EXPECT_EQ(platform::report::missingTemplateColumn(tmpl, data), QString());
    int fields = 0;
    // Data fields are counted across all bands of the template, whatever band they sit in.
    for (const platform::report::TemplateBand& band : tmpl.bands)
        for (const platform::report::TemplateElement& e : band.elements)
            fields += e.element.kind == platform::report::ElementKind::DataField ? 1 : 0;
    EXPECT_EQ(fields, 16) << "cylinder, five units, five values, five means";
    dm.DM_QVNWDestroy();
}

// A shipped file named like a template must be one: the tool refuses the data and writes no vessel.
TEST_F(DemoVesselTool, RefusesAShippedTemplateThatIsNone) {
    QJsonObject data = readJson(QStringLiteral(DEMO_VESSEL_DATA));
    // The "files" entry tells the tool to ship old.QR2 from beside the data file under the name
    // DemoEngine.QR2.
    data.insert("files", QJsonArray{QJsonObject{{"name", "DemoEngine.QR2"}, {"from", "old.QR2"}}});
    const QString folder = root_.filePath("data-file");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile json(folder + "/vessel.json"), old(folder + "/old.QR2");
    ASSERT_TRUE(json.open(QIODevice::WriteOnly) && old.open(QIODevice::WriteOnly));
    json.write(QJsonDocument(data).toJson());
    // The shipped file holds plain text, not a report template.
    old.write("Engine template of the main engine");
    json.close();
    old.close();
    const QString vessel = root_.filePath("refused-vessel");
    const ProcessResult r = runTool({folder + "/vessel.json", vessel});
    // Refused data exits with 2. Folder problems exit with 1, as in the non-empty-folder and
    // missing-table tests.
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("is not a Ventrix report template")) << r.err.toStdString();
    // The vessel folder is not even created.
    EXPECT_FALSE(QFileInfo::exists(vessel));
}

// A key given twice in one object would lose one of its values without a word: the tool refuses the data,
// naming where, and writes no vessel. The same key in two objects, or inside a text, is no repeat.
TEST_F(DemoVesselTool, RefusesAKeyGivenTwiceInOneObject) {
    const struct {
        const char* name;
        const char* json;
        const char* refusal; // empty: the data is taken
    } cases[] = {
        {"in a row", R"({"tables": [{"table": "General.DB", "rows": [{"ShipName": "A", "ShipName": "B"}]}]})",
         "$.tables[0].rows[0].ShipName: given twice"},
        {"spelt with an escape",
         R"({"tables": [{"table": "General.DB", "rows": [{"ShipName": "A", "Ship\u004eame": "B"}]}]})",
         "$.tables[0].rows[0].ShipName: given twice"},
        {"in the second table",
         R"({"tables": [{"table": "General.DB", "rows": []}, {"rows": [], "table": "A", "table": "B"}]})",
         "$.tables[1].table: given twice"},
        {"at the top", R"({"tables": [], "description": "x", "tables": []})", "$.tables: given twice"},
        {"in two objects or a text",
         R"({"tables": [{"table": "General.DB", "rows": [{"ShipName": "{\"x\": 1, \"x\": 2}"}]},
                        {"table": "ShipList", "rows": []}]})",
         ""},
    };
    // One data file is rewritten for every case.
    const QString folder = root_.filePath("data-file");
    ASSERT_TRUE(QDir().mkpath(folder));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile json(folder + "/vessel.json");
        // Truncate keeps a short case from leaving the tail of a longer earlier case in the file.
        ASSERT_TRUE(json.open(QIODevice::WriteOnly | QIODevice::Truncate));
        json.write(c.json);
        json.close();
        // Each case writes to its own folder, vessel-1 to vessel-5. An earlier accepted case's
        // vessel therefore cannot make a later case fail as a non-empty folder.
        const QString vessel = root_.filePath(QStringLiteral("vessel-%1").arg(++n));
        const ProcessResult r = runTool({folder + "/vessel.json", vessel});
        if (*c.refusal) {
            EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(c.refusal)) << r.err.toStdString();
            EXPECT_FALSE(QFileInfo::exists(vessel));
        } else {
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        }
    }
}

// ---- scripts/first-run-config with the tool ----

class FirstRunDemo : public ::testing::Test {
protected:
    // Without a valid temporary folder, HOME and the config directories would have nowhere to
    // point.
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    ProcessResult run(const QString& data = QStringLiteral(DEMO_VESSEL_DATA),
                      const QString& tool = QStringLiteral(DEMO_VESSEL_TOOL)) {
        // The script gets a small environment. PATH is kept, falling back to /usr/bin:/bin, while
        // HOME and XDG_CONFIG_DIRS point into the temporary folder, so a run never touches the
        // user's own configuration or data. The tool and the data file reach the script through
        // two variables.
        QProcessEnvironment env;
        env.insert("PATH", qEnvironmentVariable("PATH", "/usr/bin:/bin"));
        env.insert("HOME", root.filePath("home"));
        env.insert("XDG_CONFIG_DIRS", root.filePath("etc-xdg"));
        env.insert("VENTRIX_DEMO_VESSEL_TOOL", tool);
        env.insert("VENTRIX_DEMO_VESSEL_DATA", data);
        return runProcess(QStringLiteral("bash"), {QStringLiteral(FIRST_RUN_CONFIG_SCRIPT)}, env);
    }
    // These are the places under the temporary HOME where the tests expect the script to put the
    // data folder, the vessel and the configuration.
    QString dataFolder() const { return root.filePath("home/.local/share/Vesk/Ventrix"); }
    QString vessel() const { return dataFolder() + "/Demo vessel"; }
    QString config() const { return root.filePath("home/.config/Vesk/dbengine.json"); }

    QTemporaryDir root;
};

TEST_F(FirstRunDemo, WritesTheVesselOnceAndLeavesItAloneAfterwards) {
    const ProcessResult first = run();
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // The snapshot of the first vessel is the reference that every later run must leave unchanged.
    const QMap<QString, QByteArray> written = folderBytes(vessel());
    EXPECT_TRUE(written.contains(ventrix::schema::kEnginesTable));
    EXPECT_TRUE(written.contains(ventrix::schema::kCBoxesTable));

    // Configured already: nothing happens.
    const ProcessResult second = run();
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_EQ(folderBytes(vessel()), written);

    // The configuration lost but the vessel kept: the vessel is somebody's data now and stays as it is.
    ASSERT_TRUE(QFile::remove(config()));
    const ProcessResult third = run();
    EXPECT_EQ(third.exitCode, 0) << third.err.toStdString();
    EXPECT_TRUE(QFile::exists(config()));
    EXPECT_EQ(folderBytes(vessel()), written);
    EXPECT_FALSE(third.out.contains("configured engine")) << third.out.toStdString();
}

struct FailureCase {
    const char* name;
    // The field is added with the value 1.
    const char* dataChange; // a field the last row of the demo data gains, or "" for none
    bool missingTool;
    const char* complaint;
};

// With PrintTo, gtest shows the case by its name instead of dumping the struct's bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class FirstRunDemoFailure : public FirstRunDemo, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FirstRunDemoFailure, LeavesNoVesselAndNoConfiguration) {
    const FailureCase& c = GetParam();
    QString data = QStringLiteral(DEMO_VESSEL_DATA);
    if (*c.dataChange) {
        // The demo data with one bad value in its last table, so that most tables were written first.
        QJsonObject object = readJson(data);
        QJsonArray tables = object.value("tables").toArray();
        QJsonObject last = tables.last().toObject();
        QJsonArray rows = last.value("rows").toArray();
        QJsonObject row = rows.last().toObject();
        // A field the table does not have makes the tool fail only once it reaches the last table.
        // By then most tables have been written, which tests that a late failure still leaves
        // nothing.
        row.insert(QString::fromLatin1(c.dataChange), 1);
        rows.replace(rows.size() - 1, row);
        last.insert("rows", rows);
        tables.replace(tables.size() - 1, last);
        object.insert("tables", tables);
        // Its shipped files are still read from beside the demo data.
        QJsonArray files = object.value("files").toArray();
        for (qsizetype i = 0; i < files.size(); ++i) {
            QJsonObject f = files[i].toObject();
            // The changed data is saved in the temporary root. Each shipped file's "from" is
            // therefore made into a path beside the original demo data, so it is still found.
            f.insert("from", QFileInfo(data).dir().filePath(f.value("from").toString()));
            files[i] = f;
        }
        object.insert("files", files);
        data = root.filePath("bad-demo.json");
        QFile file(data);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(object).toJson());
    }
    // The missing-tool case points the script at a path in the temporary root where no file
    // exists.
    const ProcessResult r =
        run(data, c.missingTool ? root.filePath("no-such-tool") : QStringLiteral(DEMO_VESSEL_TOOL));
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("first-run-config:")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.complaint))) << r.err.toStdString();
    // Neither the vessel nor the configuration may exist after the failure.
    EXPECT_FALSE(QFileInfo::exists(vessel()));
    EXPECT_FALSE(QFileInfo::exists(config()));
    // Nor a half-filled folder beside it.
    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());

    // Once the cause is gone, the next start writes the vessel.
    const ProcessResult again = run();
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(vessel() + "/Engines.DB"));
}

// The test names come from the case names, so a failure reads as
// LeavesNoVesselAndNoConfiguration/UnknownField or /MissingTool.
INSTANTIATE_TEST_SUITE_P(Causes, FirstRunDemoFailure,
                         ::testing::Values(FailureCase{"UnknownField", "NoSuchField", false, "NoSuchField"},
                                           FailureCase{"MissingTool", "", true, "no-such-tool\" is missing"}),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- the simulator's demo scenario against the demo vessel ----

TEST(DemoScenario, PlaysTheDemoVesselsInstallation) {
    const QJsonObject data = readJson(QStringLiteral(DEMO_VESSEL_DATA));
    const sim::Scenario scenario = sim::Scenario::fromFile(QStringLiteral(DEMO_SCENARIO));
    // The scenario's engine model is optional, and every check below needs it.
    ASSERT_TRUE(scenario.engine) << "the demo needs the engine model";
    const sim::EngineModel& model = *scenario.engine;

    // The same engine boxes and portable datalogger.
    QStringList boxes;
    // The serial numbers of the engine boxes, in demo-data order, must equal the simulator's boxes
    // in the simulator's order.
    for (const QJsonObject& row : demoRows(data, ventrix::schema::kBBoxesTable))
        boxes << QString::number(row.value("SerialNo").toInt());
    QStringList simulated;
    for (const sim::EngineBox& box : scenario.engineBoxes)
        simulated << box.serial;
    EXPECT_EQ(simulated, boxes);
    const QList<QJsonObject> cbox = demoRows(data, ventrix::schema::kCBoxesTable);
    ASSERT_EQ(cbox.size(), 1);
    EXPECT_EQ(scenario.portable.serial, QString::number(cbox[0].value("SerialNo").toInt()));
    EXPECT_EQ(scenario.portable.programVersion, cbox[0].value("ProgramVersion").toString());

    // The sensors scale as the portable datalogger's settings read them back.
    EXPECT_EQ(model.cylinderSensor.sensitivity, cbox[0].value("CylSensorSensitivity").toDouble());
    EXPECT_EQ(model.cylinderSensor.offset, cbox[0].value("CylSensorOffset").toDouble());
    EXPECT_EQ(model.cylinderSensor.signalConv, cbox[0].value("CylSensorSignalConv").toDouble());
    EXPECT_EQ(model.fuelSensor.sensitivity, cbox[0].value("FuelSensorSensitivity").toDouble());
    EXPECT_EQ(model.fuelSensor.offset, cbox[0].value("FuelSensorOffset").toDouble());
    EXPECT_EQ(model.fuelSensor.signalConv, cbox[0].value("FuelSensorSignalConv").toDouble());

    // The engine's geometry, speed pick-up and cylinders.
    const QJsonObject type = demoRows(data, ventrix::schema::kEngineTypesTable).value(0);
    const QJsonObject engine = demoRows(data, ventrix::schema::kEnginesTable).value(0);
    EXPECT_EQ(model.bore, type.value("CylDiameter").toDouble());
    EXPECT_EQ(model.stroke, type.value("CylStroke").toDouble());
    EXPECT_EQ(model.connectingRod, type.value("ConnectingRod").toDouble());
    EXPECT_EQ(scenario.portable.pulsesPerRev, engine.value("RpmPulsesPerRev").toInt());
    EXPECT_EQ(scenario.portable.indexPulsePos, engine.value("RpmIndexPulsePos").toDouble());
    // The simulated speed must lie strictly between the trend limit and the MCR speed.
    EXPECT_GT(scenario.portable.rpm, type.value("TrendRPMLimit").toDouble());
    EXPECT_LT(scenario.portable.rpm, type.value("MCRRpm").toDouble());

    // A cylinder's top dead centre lies where its TDC offset puts crank angle 0: offset + angle = 360.
    const QJsonArray offsets = engine.value("TDCOffsets").toArray();
    ASSERT_EQ(qsizetype(model.cylinders.size()), offsets.size());
    ASSERT_EQ(int(model.cylinders.size()), type.value("NoOfCylinders").toInt());
    for (qsizetype c = 0; c < offsets.size(); ++c) {
        const double sum = offsets[c].toString().toDouble() + model.cylinders[std::size_t(c)].tdcAngle;
        EXPECT_NEAR(std::fmod(sum, 360.0), 0.0, 1e-9) << "cylinder " << c + 1;
    }

    // Peak pressures within the engine type's absolute limit, and a connected sensor is recognised: its swing
    // passes the start limit and its lowest level the stabilized level.
    const sim::EngineCurves curves(model);
    // The start limit is a percentage of the absolute peak limit. For example, 180 bar at 10 %
    // gives 18 bar.
    const double startLimit =
        type.value("PmaxAbs").toDouble() * type.value("CylMeasureStartLimit").toDouble() / 100;
    for (int c = 0; c < curves.cylinderCount(); ++c) {
        double low = 1e9, high = 0;
        // Sampling every 0.35 degrees gives about 1029 points per turn for each cylinder.
        for (double a = 0; a < 360; a += 0.35) {
            low = std::min(low, curves.cylinderVolts(c, a));
            high = std::max(high, curves.cylinderVolts(c, a));
        }
        // The volt swing is turned into bar: divide by signalConv, multiply by 1000 for
        // millivolts, then divide by the sensitivity in mV/bar. For example, 2 V with signalConv 1
        // and 20 mV/bar gives 100 bar.
        const double swing =
            (high - low) / model.cylinderSensor.signalConv * 1000.0 / model.cylinderSensor.sensitivity;
        EXPECT_GT(swing, startLimit) << "cylinder " << c + 1;
        EXPECT_LT(high * 1000.0 / model.cylinderSensor.sensitivity, type.value("PmaxAbs").toDouble());
        EXPECT_LE(low, cbox[0].value("CylSensorStabilizedVolt").toDouble());
    }

    // The engine box's analog inputs are 4-20 mA signals over its load resistor, inside each channel's range.
    const double shunt =
        demoRows(data, ventrix::schema::kBBoxesTable).value(0).value("LoadResistor").toDouble();
    // Each set of analog readings the box has is checked against every channel configured as 4-20
    // mA.
    for (const auto& read : scenario.engineBoxes.front().analog)
        for (const QJsonObject& channel : demoRows(data, ventrix::schema::kAnalogConfigTable)) {
            if (channel.value("Type").toString() != "4-20mA")
                continue;
            // The channel number picks the reading, and volts over ohms times 1000 gives
            // milliamps. For example, 2.4 V over 200 Ω is 12 mA.
            const double mA = read[std::size_t(channel.value("Channel").toInt())] / shunt * 1000.0;
            EXPECT_GE(mA, 4.0);
            EXPECT_LE(mA, 20.0);
        }
}

} // namespace

} // namespace ventrix::demo::test
