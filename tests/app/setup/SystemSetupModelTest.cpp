/*
 * Tests SystemSetupModel on its own, without the dialog. They cover the defaults it writes into
 * the General row, which datalogger plug-in it reloads when it ends, and how adding, renaming,
 * deleting and reordering engines carry data sets and other tables along. Each test opens a model
 * with open(), which calls create() first, and answers the model's questions with a
 * ScriptedResponder. Results are read back through sql() on the table files, so only posted data
 * counts. Engine type tests cover the firing order kept in dash form, its 40-character limit and
 * type defaults; the last tests cover upgrading and clearing TDC offsets.
 */
#include "SetupTestEnv.h"

#include "app/measure/QVNW_Measure.h"
#include "app/setup/SystemSetupModel.h"
#include "base/schema/SchemaRegistry.h"
#include "base/schema/TableNames.h"
#include "platform/db/RowReader.h"
#include "platform/rtl/Errors.h"
#include "shared/datamodule/DataloggerBinding.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedResponder.h"

namespace qvnw::setuptest {
namespace {

using platform::ui::mrNo;
using platform::ui::mrYes;
using ventrix::test::ScriptedResponder;

class SystemSetupModelTest : public SetupEnv {
protected:
    // The model without the datalogger reload of its end: these tests load no datalogger.
    std::unique_ptr<SystemSetupModel> open() {
        // The second member of Services stays empty here; the binding test below puts a folder
        // path there.
        auto model = std::make_unique<SystemSetupModel>(dm(), SystemSetupModel::Services{recorder(), {}});
        // create() runs before the model is handed out. It is where the General defaults checked
        // below are written.
        model->create();
        return model;
    }
    std::function<void(int)> recorder() {
        return [this](int engineNo) { recalculated_ << engineNo; };
    }
    // Puts the Engines cursor on that IDNumber, because deleteEngine, sortEngine and the offset
    // calls act on the current row. Fatal if no such engine exists.
    void selectEngine(int id) { ASSERT_TRUE(dm().TBL_Engines.FindKey({id})); }
    QString general(const char* field) { return platform::db::row::text(dm().TBL_General, field); }

    QList<int> recalculated_;
};

// ---- General.DB ----

TEST_F(SystemSetupModelTest, AnEmptyGeneralTableGetsItsDefaults) {
    // With no General row at all, create() appends exactly one row and fills in every field listed
    // below.
    dm().TBL_General.EmptyTable();
    auto model = open();
    ASSERT_EQ(dm().TBL_General.RecordCount(), 1);
    const std::pair<const char*, const char*> expected[] = {
        {"AcceptConnect", "2"}, {"StableCyl1", "5"},          {"StableOtherCyl", "2"},
        {"NoOfDatasets", "0"},  {"WaitTimeBetweenCyl", "10"}, {"GeneralMaxRetries", "3"},
        {"NumRevs", "40"},      {"MaxLogFileSize", "1000"},   {"UnitPressure", "bar"},
        {"UnitAngle", "deg"},   {"UnitPower", "kW"},          {"UnitRotSpeed", "rpm"}};
    for (const auto& [field, value] : expected)
        EXPECT_EQ(general(field), value) << field;
    // DrawCompression is a boolean, so it is checked apart from the text pairs and must come out
    // false.
    EXPECT_FALSE(dm().TBL_General.FieldByName("DrawCompression").AsBoolean());
}

// A GeneralMaxRetries of 0 makes create() reset only four fields, the retries, NumRevs,
// MaxLogFileSize and DrawCompression. UnitPressure and AcceptConnect keep their values.
TEST_F(SystemSetupModelTest, ARowWithoutRetriesGetsOnlyTheFourLaterSettings) {
    platform::db::editAndPost(dm().TBL_General, [&] {
        platform::db::Table& g = dm().TBL_General;
        g.FieldByName("UnitPressure").setAsString("psi");
        g.FieldByName("AcceptConnect").setAsInteger(7);
        g.FieldByName("GeneralMaxRetries").setAsInteger(0);
        g.FieldByName("NumRevs").setAsInteger(12);
        g.FieldByName("MaxLogFileSize").setAsInteger(5);
        g.FieldByName("DrawCompression").setAsBoolean(true);
    });
    auto model = open();
    EXPECT_EQ(general("GeneralMaxRetries"), "3");
    EXPECT_EQ(general("NumRevs"), "40");
    EXPECT_EQ(general("MaxLogFileSize"), "1000");
    EXPECT_FALSE(dm().TBL_General.FieldByName("DrawCompression").AsBoolean());
    EXPECT_EQ(general("UnitPressure"), "psi") << "the other settings stay";
    EXPECT_EQ(general("AcceptConnect"), "7");
}

// Records what the set-up asks of the datalogger plug-in binding.
class RecordingBinding : public DataloggerBinding {
public:
    // Each call is logged as text. The bool goes to arg as an integer, so a true argument shows up
    // as "free 1".
    void FreeDataloggerDLL(bool with) override { calls << QString("free %1").arg(with); }
    void LoadDataloggerDLL(const QString& file, bool with) override {
        calls << QString("load %1 %2").arg(file).arg(with);
    }
    // The Corvel members are not under test here: they record nothing, and the create call reports
    // success.
    void CorvelFreeDatafilesDM() override {}
    void CorvelFreeDM() override {}
    bool CorvelCreateDM(uint8_t) override { return true; }
    QStringList calls;
};

// When set-up ends, the model always frees the plug-in with true. It then loads the stored
// DataloggerType only when it is a bare file name; a relative path or an empty name is not loaded.
// Both non-empty names count as missing, because the given folder has no plug-in files.
TEST_F(SystemSetupModelTest, OnlyABarePlugInNameIsLoadedWhenTheSetUpEnds) {
    RecordingBinding binding;
    dm().setDataloggerBinding(&binding);
    struct Case {
        const char* stored;
        QStringList calls;
        bool missing;
    };
    for (const Case& c :
         {Case{"QVNDLog_RT40.dll", {"free 1", "load QVNDLog_RT40.dll 1"}, true},
          Case{"../elsewhere/QVNDLog_RT40.dll", {"free 1"}, true}, Case{"", {"free 1"}, false}}) {
        platform::db::editAndPost(
            dm().TBL_General, [&] { dm().TBL_General.FieldByName("DataloggerType").setAsString(c.stored); });
        binding.calls.clear();
        {
            // The model lives in its own braces, so whatever it does at its end has happened
            // before binding.calls is checked. The folder path given as the second member holds no
            // plug-ins.
            SystemSetupModel model(dm(), {recorder(), root_.filePath("no-plugins")});
            model.create();
            EXPECT_TRUE(model.dataloggerTypes().isEmpty()) << "no plug-in files in the folder";
            EXPECT_EQ(model.missingDataloggerText().has_value(), c.missing) << c.stored;
        }
        EXPECT_EQ(binding.calls, c.calls) << c.stored;
    }
    // The binding is a local of this test, so the data module is detached from it before it goes
    // out of scope.
    dm().setDataloggerBinding(nullptr);
}

// ---- engines and their data sets ----

TEST_F(SystemSetupModelTest, DeletingAnEngineRenumbersTheOthersAndTheirDataSets) {
    // Deleting B (engine 2) with its sets 20 and 21 moves C from 3 to 2, and C's set 30 then names
    // engine 2. The cylinder rows of the deleted sets go too, and the cursor ends on C.
    addThreeEngines();
    auto model = open();
    selectEngine(2);
    ScriptedResponder responder;
    // Two questions in this order: first the delete itself, then the data sets that engine has.
    responder.expectMessage("Are you sure that you want to delete engine \"B\"", mrYes)
        .expectMessage("Engine \"B\" has 2 data set(s)", mrYes);
    model->deleteEngine();
    EXPECT_EQ(engineRows(), QStringList({"1 A", "2 C"}));
    EXPECT_EQ(dataSetRows(), QStringList({"10:1", "30:2"}));
    EXPECT_EQ(cylinderKeys(), QStringList({"10", "30"})) << "the cylinder rows of B's sets go with them";
    EXPECT_EQ(dm().TBL_Engines.FieldByName("Name").AsString(), "C");
}

// Yes to the engine but No to its 2 data sets cancels the whole delete, so no engine or set
// changes.
TEST_F(SystemSetupModelTest, NoToTheDataSetsKeepsTheEngine) {
    addThreeEngines();
    auto model = open();
    selectEngine(2);
    ScriptedResponder responder;
    responder.expectMessage("delete engine \"B\"", mrYes).expectMessage("2 data set(s)", mrNo);
    model->deleteEngine();
    EXPECT_EQ(engineRows(), QStringList({"1 A", "2 B", "3 C"}));
    EXPECT_EQ(dataSetRows(), QStringList({"10:1", "20:2", "21:2", "30:3"}));
}

// sortEngine(true) on engine 2 swaps it with engine 1. The data sets follow their engines: A's set
// 10 now names 2, and B's sets 20 and 21 name 1.
TEST_F(SystemSetupModelTest, SortSpinnerSwapsNumbersAndDataSets) {
    addThreeEngines();
    auto model = open();
    selectEngine(2);
    model->sortEngine(true);
    EXPECT_EQ(engineRows(), QStringList({"1 B", "2 A", "3 C"}));
    EXPECT_EQ(dataSetRows(), QStringList({"10:2", "20:1", "21:1", "30:3"}));
    EXPECT_EQ(dm().TBL_Engines.FieldByName("Name").AsString(), "B") << "the selected engine stays selected";

    ScriptedResponder responder;
    // B is now first, so another move up only beeps and changes no row.
    model->sortEngine(true);
    EXPECT_EQ(responder.beeps(), 1) << "the first engine cannot move up";
    EXPECT_EQ(engineRows(), QStringList({"1 B", "2 A", "3 C"}));
    selectEngine(3);
    // The last engine moved down beeps as well, which brings the count to two.
    model->sortEngine(false);
    EXPECT_EQ(responder.beeps(), 2);
}

// Every table that names an engine by its number or its name follows the engine: A, B, C with rows of
// their own in each.
class EngineFollowersTest : public SystemSetupModelTest {
protected:
    // Tables the data folder may not have yet are created from their declared schema. Then each
    // engine gets one row in each table keyed by number, and one channel row keyed by its name.
    void SetUp() override {
        SystemSetupModelTest::SetUp();
        addThreeEngines();
        for (const char* table : {ventrix::schema::kAnalyzeRangeSetupTable,
                                  ventrix::schema::kTrendConfigTable, ventrix::schema::kXYPlotTable,
                                  ventrix::schema::kEngineChannelsTable, ventrix::schema::kMeasureRunsTable})
            if (!tableExists(table))
                platform::db::createTable(dataDir(), *ventrix::schema::declaredTable(QLatin1String(table)));
        // Powers 1000, 2000 and 3000 tell engines 1, 2 and 3 apart after renumbering.
        for (int engine : {1, 2, 3}) {
            run(ventrix::schema::kAnalyzeRangeSetupTable,
                "INSERT INTO AnalyzeRangeSetup (EngineNo, Condition, Power) VALUES (?, ?, ?)",
                {engine, 50, 1000 * engine});
            run(ventrix::schema::kTrendConfigTable,
                "INSERT INTO TrendConfig (EngineNo, Description) VALUES (?, ?)",
                {engine, QString("trend of %1").arg(engine)});
            run(ventrix::schema::kXYPlotTable, "INSERT INTO XYPlot (EngineNo, PlotID) VALUES (?, ?)",
                {engine, QString("plot %1").arg(engine)});
        }
        for (const char* engine : {"A", "B", "C"})
            run(ventrix::schema::kEngineChannelsTable,
                "INSERT INTO EngineChannels (EngineName, Variable, Channel) VALUES (?, ?, ?)",
                {engine, QString("Var%1").arg(engine), "Ana0"});
        // A measurement of C that a kill ended: its run names C's number.
        run(ventrix::schema::kMeasureRunsTable,
            "INSERT INTO MeasureRuns (MeasureKey, EngineNo) VALUES (30, 3)");
    }
    void run(const char* table, const QString& statement, const QVariantList& params = {}) {
        // One connection per statement, opened on that table's own file, with positional
        // parameters.
        platform::db::Connection::open(tablePath(table)).execute(statement, params);
    }
    // "engine:what" of every row that names an engine by number, per table.
    QStringList numbered(const char* table, const char* what) {
        // Sorted by engine number, then by the built text, which is column 1; rows read like
        // "2:3000".
        return sql(table, QString("SELECT EngineNo || ':' || %1 FROM %2 ORDER BY EngineNo, 1")
                              .arg(what, platform::db::tableBaseName(table)));
    }
    QStringList channels() {
        return sql(ventrix::schema::kEngineChannelsTable,
                   "SELECT EngineName || ':' || Variable FROM EngineChannels ORDER BY Variable");
    }
};

// After B is deleted, every table loses its engine-2 rows and C's rows move to 2. Power 3000 reads
// "2:3000", and the run of set 30 names engine 2. Channel rows are keyed by name, so only B's
// channel row goes.
TEST_F(EngineFollowersTest, DeletingAnEngineRenumbersItsFollowersAndTakesItsOwnRowsAway) {
    auto model = open();
    selectEngine(2);
    ScriptedResponder responder;
    responder.expectMessage("delete engine \"B\"", mrYes).expectMessage("2 data set(s)", mrYes);
    model->deleteEngine();
    EXPECT_EQ(engineRows(), QStringList({"1 A", "2 C"}));
    EXPECT_EQ(numbered(ventrix::schema::kAnalyzeRangeSetupTable, "Power"), QStringList({"1:1000", "2:3000"}));
    EXPECT_EQ(numbered(ventrix::schema::kTrendConfigTable, "Description"),
              QStringList({"1:trend of 1", "2:trend of 3"}));
    EXPECT_EQ(numbered(ventrix::schema::kXYPlotTable, "PlotID"), QStringList({"1:plot 1", "2:plot 3"}));
    EXPECT_EQ(numbered(ventrix::schema::kMeasureRunsTable, "MeasureKey"), QStringList({"2:30"}));
    EXPECT_EQ(channels(), QStringList({"A:VarA", "C:VarC"})) << "the deleted engine's channels go";
}

// Moving C (3) up swaps it with B: C's rows take number 2 and B's take 3. The run of set 30
// follows C to 2, and the channel rows do not change because they are keyed by name.
TEST_F(EngineFollowersTest, TheSortSpinnerMovesTheFollowersWithTheirEngines) {
    auto model = open();
    selectEngine(3);
    model->sortEngine(true);
    EXPECT_EQ(engineRows(), QStringList({"1 A", "2 C", "3 B"}));
    EXPECT_EQ(numbered(ventrix::schema::kAnalyzeRangeSetupTable, "Power"),
              QStringList({"1:1000", "2:3000", "3:2000"}));
    EXPECT_EQ(numbered(ventrix::schema::kTrendConfigTable, "Description"),
              QStringList({"1:trend of 1", "2:trend of 3", "3:trend of 2"}));
    EXPECT_EQ(numbered(ventrix::schema::kXYPlotTable, "PlotID"),
              QStringList({"1:plot 1", "2:plot 3", "3:plot 2"}));
    EXPECT_EQ(numbered(ventrix::schema::kMeasureRunsTable, "MeasureKey"), QStringList({"2:30"}));
    EXPECT_EQ(channels(), QStringList({"A:VarA", "B:VarB", "C:VarC"})) << "names stay";
}

// Posting a new name on B asks whether to save and then moves B's channel row to "B2".
TEST_F(EngineFollowersTest, ARenamedEngineTakesItsChannelsAlong) {
    auto model = open();
    selectEngine(2);
    ScriptedResponder responder;
    responder.expectMessage("Save changes to \"B2\" ?", mrYes);
    platform::db::editAndPost(dm().TBL_Engines,
                              [&] { dm().TBL_Engines.FieldByName("Name").setAsString("B2"); });
    EXPECT_EQ(engineRows(), QStringList({"1 A", "2 B2", "3 C"}));
    EXPECT_EQ(channels(), QStringList({"A:VarA", "B2:VarB", "C:VarC"}));
}

TEST_F(EngineFollowersTest, ARenameToAnotherEnginesNameIsRefusedAsAddRefusesIt) {
    auto model = open();
    selectEngine(3);
    ScriptedResponder responder;
    responder.expectMessage("You must specify a unique engine name");
    platform::db::Table& engines = dm().TBL_Engines;
    engines.Edit();
    engines.FieldByName("Name").setAsString("a");
    // "a" clashes with A regardless of letter case. Post returns false instead of throwing and
    // leaves the row in Edit, so Cancel is needed before the read-back.
    EXPECT_FALSE(engines.Post());
    EXPECT_EQ(engines.State(), platform::db::DataSetState::Edit) << "the user may correct the name";
    engines.Cancel();
    EXPECT_EQ(engineRows(), QStringList({"1 A", "2 B", "3 C"}));
    EXPECT_EQ(channels(), QStringList({"A:VarA", "B:VarB", "C:VarC"}));
}

// Add and a rename ignore letter case alike, also beyond ASCII: "ærø" beside "ÆRØ" is the same name.
TEST_F(EngineFollowersTest, LetterCaseBeyondAsciiIsIgnoredByRenameAsByAdd) {
    auto model = open();
    selectEngine(1);
    ScriptedResponder responder;
    responder.expectMessage(QString::fromUtf8("Save changes to \"ÆRØ\" ?"), mrYes);
    platform::db::editAndPost(dm().TBL_Engines, [&] {
        dm().TBL_Engines.FieldByName("Name").setAsString(QString::fromUtf8("ÆRØ"));
    });
    responder.expectMessage("You must specify a unique engine name");
    // The engine renamed above to "ÆRØ" blocks an add of its lower-case form.
    EXPECT_FALSE(model->addEngine(QString::fromUtf8("ærø")));
    selectEngine(3);
    responder.expectMessage("You must specify a unique engine name");
    platform::db::Table& engines = dm().TBL_Engines;
    engines.Edit();
    engines.FieldByName("Name").setAsString(QString::fromUtf8("ærø"));
    // The same name is refused for a rename of engine 3, and the row is left for Cancel.
    EXPECT_FALSE(engines.Post());
    engines.Cancel();
    EXPECT_EQ(engineRows(), QStringList({QString::fromUtf8("1 ÆRØ"), "2 B", "3 C"}));
}

// addEngine refuses "b" because of B, then adds D, which shows up in the file only after the Post
// below.
TEST_F(SystemSetupModelTest, AddedEngineGetsTheNextNumberAndItsDefaults) {
    addThreeEngines();
    auto model = open();
    ScriptedResponder responder;
    responder.expectMessage("You must specify a unique engine name");
    EXPECT_FALSE(model->addEngine("b"));
    ASSERT_TRUE(model->addEngine("D"));
    responder.expectMessage("Save changes to \"D\" ?", mrYes);
    // The new row is stored by this Post, which is where the save question comes. It gets number
    // 4, mux number 1 and driver "None".
    ASSERT_TRUE(dm().TBL_Engines.Post());
    EXPECT_EQ(engineRows(), QStringList({"1 A", "2 B", "3 C", "4 D"}));
    EXPECT_EQ(dm().TBL_Engines.FieldByName("DataloggerMuxNo").AsInteger(), 1);
    EXPECT_EQ(dm().TBL_Engines.FieldByName("ShaftPowerInputDriver").AsString(), "None");
}

// ---- the shaft-power plug-in of an engine ----

TEST_F(SystemSetupModelTest, RenamingTellsTheShaftPlugInOldAndNewName) {
    // B gets the fake shaft driver, and its rename reaches the plug-in as old name, new name and
    // false.
    addThreeEngines(kShaftFake);
    auto model = open();
    selectEngine(2);
    ScriptedResponder responder;
    responder.expectMessage("Save changes to \"B2\" ?", mrYes);
    platform::db::editAndPost(dm().TBL_Engines,
                              [&] { dm().TBL_Engines.FieldByName("Name").setAsString("B2"); });
    EXPECT_EQ(traceOf("SP_NotifyEngineChange"), QStringList({"SP_NotifyEngineChange(B, B2, false) -> done"}));
}

// A has driver "None", so its rename reaches no plug-in. B has the fake driver, but its post
// changes only the mux number, so it reaches no plug-in either.
TEST_F(SystemSetupModelTest, RenamingWithoutDriverOrNameChangeNotifiesNothing) {
    addThreeEngines(kShaftFake);
    auto model = open();
    ScriptedResponder responder;
    selectEngine(1); // driver "None"
    // The two save questions come in the order of the two posts below.
    responder.expectMessage("Save changes to \"A1\" ?", mrYes)
        .expectMessage("Save changes to \"B\" ?", mrYes);
    platform::db::editAndPost(dm().TBL_Engines,
                              [&] { dm().TBL_Engines.FieldByName("Name").setAsString("A1"); });
    selectEngine(2);
    platform::db::editAndPost(dm().TBL_Engines,
                              [&] { dm().TBL_Engines.FieldByName("DataloggerMuxNo").setAsInteger(4); });
    EXPECT_TRUE(traceOf("SP_NotifyEngineChange").isEmpty());
}

TEST_F(SystemSetupModelTest, DeletingTellsTheShaftPlugInBeforeTheRowGoes) {
    addThreeEngines(kShaftFake);
    auto model = open();
    selectEngine(2);
    ScriptedResponder responder;
    responder.expectMessage("delete engine \"B\"", mrYes).expectMessage("2 data set(s)", mrYes);
    model->deleteEngine();
    // A delete tells the plug-in the old name, an empty new name and true.
    EXPECT_EQ(traceOf("SP_NotifyEngineChange"), QStringList({"SP_NotifyEngineChange(B, , true) -> done"}));
    EXPECT_EQ(engineRows(), QStringList({"1 A", "2 C"}));
}

TEST_F(SystemSetupModelTest, ADriverThatCannotBeLoadedDeletesNothing) {
    // One driver file that does not exist and one given with a path. With both questions answered
    // Yes, each makes deleteEngine throw EDLLLoadError, and no engine or data set row is removed.
    for (const char* driver : {"QVNShaft_Missing.dll", "../QVNShaftFake.dll"}) {
        // The tables are emptied so that each round starts from the same three engines and four
        // data sets.
        dm().TBL_Engines.EmptyTable();
        dm().TBL_Mean.EmptyTable();
        dm().TBL_Measure.EmptyTable();
        dm().TBL_EngineTypes.EmptyTable();
        addThreeEngines(driver);
        auto model = open();
        selectEngine(2);
        ScriptedResponder responder;
        responder.expectMessage("delete engine \"B\"", mrYes).expectMessage("2 data set(s)", mrYes);
        try {
            model->deleteEngine();
            // Reached only if deleteEngine returns without throwing.
            ADD_FAILURE() << driver << ": the delete went on";
        } catch (const EDLLLoadError& e) {
            EXPECT_EQ(e.message(), "Unable to load Shaft Power Input DLL");
        }
        EXPECT_EQ(engineRows(), QStringList({"1 A", "2 B", "3 C"})) << driver;
        EXPECT_EQ(dataSetRows(), QStringList({"10:1", "20:2", "21:2", "30:3"})) << driver;
    }
}

// ---- engine types ----

TEST_F(SystemSetupModelTest, FiringEditsAreStoredInTheDashForm) {
    // A firing order stored one cylinder per line is read as "1-3-4-2". Two count steps append 5
    // and 6 and update NoOfCylinders too, and moveFiring(2, true) swaps the second and third
    // entries.
    addType("Inline4", 4, "1\r\n3\r\n4\r\n2\r\n");
    auto model = open();
    ASSERT_EQ(model->firing().stored(), "1-3-4-2");
    model->stepCylinderCount(true);
    model->stepCylinderCount(true);
    EXPECT_EQ(dm().TBL_EngineTypes.FieldByName("FiringOrder").AsString(), "1-3-4-2-5-6");
    EXPECT_EQ(dm().TBL_EngineTypes.FieldByName("NoOfCylinders").AsInteger(), 6);
    model->moveFiring(2, true);
    EXPECT_EQ(dm().TBL_EngineTypes.FieldByName("FiringOrder").AsString(), "1-4-3-2-5-6");
}

TEST_F(SystemSetupModelTest, AFiringOrderTooLongForTheFieldIsRefused) {
    addType("Long", 16, "");
    auto model = open();
    // The model's firing order is set to 16 cylinders, and storeFiring writes it into the type
    // row.
    model->firing().setCount(16);
    ASSERT_TRUE(model->storeFiring());
    ScriptedResponder responder;
    responder.expectMessage("does not fit the 40 characters");
    // 1 to 16 in dash form is 9 one-digit and 7 two-digit numbers with 15 dashes, which is 38
    // characters. Adding "-17" would make 41, so the step is refused with a message.
    model->stepCylinderCount(true);
    EXPECT_EQ(dm().TBL_EngineTypes.FieldByName("FiringOrder").AsString().size(), 38);
    EXPECT_EQ(dm().TBL_EngineTypes.FieldByName("NoOfCylinders").AsInteger(), 16) << "nothing changes";
    // The model's own count also stays at 16, not only the stored field.
    EXPECT_EQ(model->firing().count(), 16);
}

TEST_F(SystemSetupModelTest, NewTypeHasItsDefaultsAndAskedBeforePost) {
    auto model = open();
    // addEngineType fills in the defaults checked below, and the type row is stored only by the
    // Post that follows.
    ASSERT_TRUE(model->addEngineType("Vee12"));
    ScriptedResponder responder;
    responder.expectMessage("Save changes to \"Vee12\" ?", mrYes);
    ASSERT_TRUE(dm().TBL_EngineTypes.Post());
    const platform::db::Table& t = dm().TBL_EngineTypes;
    EXPECT_DOUBLE_EQ(t.FieldByName("FlywheelTolrence").AsFloat(), 0.5);
    EXPECT_DOUBLE_EQ(t.FieldByName("AignRel").AsFloat(), 0.7);
    EXPECT_EQ(t.FieldByName("V_NumberScheme").AsString(), "ContCrank");
    EXPECT_TRUE(t.FieldByName("V_TwoCylSamePos").AsBoolean());
    responder.expectMessage("You must specify a unique engine type name");
    // Another type name that differs only in letter case is refused.
    EXPECT_FALSE(model->addEngineType("VEE12"));
}

// Engines name their type; a type renamed in place takes its engines along, so none is left pointing at a
// type that no longer exists. Another type's engines and a post that is refused keep their names.
TEST_F(SystemSetupModelTest, RenamedTypeTakesItsEnginesAlong) {
    addThreeEngines();
    addType("Vee8", 8, "1-2-3-4-5-6-7-8", "Vee");
    // C moves to Vee8 before the model opens, so only A and B name Inline6.
    selectEngine(3);
    platform::db::editAndPost(dm().TBL_Engines,
                              [&] { dm().TBL_Engines.FieldByName("EngineType").setAsString("Vee8"); });
    auto model = open();
    platform::db::Table& types = dm().TBL_EngineTypes;
    // The type cursor is walked to Inline6, because the rename below acts on the current type row.
    types.First();
    while (types.FieldByName("Name").AsString() != "Inline6")
        types.Next();
    // The engine cursor is put on B so the check below can show the rename leaves it there.
    selectEngine(2);
    ScriptedResponder responder;
    responder.expectMessage("Save changes to \"Inline6 Mk2\" ?", mrYes);
    platform::db::editAndPost(types, [&] { types.FieldByName("Name").setAsString("Inline6 Mk2"); });
    EXPECT_EQ(sql("Engines.DB", "SELECT Name || ':' || EngineType FROM Engines ORDER BY IDNumber"),
              QStringList({"A:Inline6 Mk2", "B:Inline6 Mk2", "C:Vee8"}));
    EXPECT_EQ(dm().TBL_Engines.FieldByName("Name").AsString(), "B") << "the engine page stays on its row";
    EXPECT_EQ(dm().TBL_Engines.FieldByName("EngineType").AsString(), "Inline6 Mk2");

    // No to the save makes Post return false, and the engines keep "Inline6 Mk2".
    responder.expectMessage("Save changes to \"Inline6 Mk3\" ?", mrNo);
    types.Edit();
    types.FieldByName("Name").setAsString("Inline6 Mk3");
    EXPECT_FALSE(types.Post());
    EXPECT_EQ(sql("Engines.DB", "SELECT EngineType FROM Engines WHERE IDNumber = 1"),
              QStringList({"Inline6 Mk2"}));
}

// ---- TDC offsets ----

TEST_F(SystemSetupModelTest, OldSystemOffsetGivesAllCylindersByTheFiringOrder) {
    addType("Inline6", 6, "1-5-3-4-2-6");
    addEngine(1, "ME", "Inline6");
    auto model = open();
    // A value in the old single-offset form, given as text.
    model->upgradeOffsets("100");
    // 360 degrees over six cylinders: each place later in the firing order fires 60 degrees earlier.
    EXPECT_EQ(dm().TBL_Engines.FieldByName("TDCOffsets").AsString(),
              "130.00\r\n250.00\r\n10.00\r\n310.00\r\n70.00\r\n190.00\r\n");
    EXPECT_EQ(model->offsetLabels(), QStringList({"1", "2", "3", "4", "5", "6"}));
    // Cancel drops the unposted upgrade, so the next call starts again from an empty field.
    dm().TBL_Engines.Cancel();
    // The text "1.5" throws EConvertError, and the field stays empty.
    EXPECT_THROW(model->upgradeOffsets("1.5"), platform::EConvertError);
    EXPECT_TRUE(dm().TBL_Engines.FieldByName("TDCOffsets").AsString().isEmpty());
}

// clearOffsets asks first. No returns false and leaves the text as it was; Yes empties the field
// and leaves the row unposted in Edit.
TEST_F(SystemSetupModelTest, ClearAsksFirst) {
    addType("Inline6", 6, "1-5-3-4-2-6");
    addEngine(1, "ME", "Inline6");
    platform::db::editAndPost(
        dm().TBL_Engines, [&] { dm().TBL_Engines.FieldByName("TDCOffsets").setAsString("1.00\r\n2.00"); });
    auto model = open();
    ScriptedResponder responder;
    responder.expectMessage("Clearing the TDC offsets", mrNo)
        .expectMessage("Clearing the TDC offsets", mrYes);
    EXPECT_FALSE(model->clearOffsets());
    EXPECT_EQ(dm().TBL_Engines.FieldByName("TDCOffsets").AsString(), "1.00\r\n2.00");
    EXPECT_TRUE(model->clearOffsets());
    EXPECT_TRUE(dm().TBL_Engines.FieldByName("TDCOffsets").AsString().isEmpty());
    EXPECT_EQ(dm().TBL_Engines.State(), platform::db::DataSetState::Edit);
}

} // namespace
} // namespace qvnw::setuptest
