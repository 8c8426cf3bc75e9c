// ActivateTable on older files: which declared columns and indexes an existing table gets.

#include "tests/shared/general/GeneralTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include "platform/db/DbErrors.h"

using platform::db::FieldDef;
using platform::db::Table;
using platform::db::TableDef;

namespace qvnw::test {
namespace {

using platform::db::FieldKind;

struct UpgradeCase {
    const char* name;
    const char* table;
    QStringList missing;  // declared columns the old file lacks
    QStringList expected; // what ActivateTable adds, in order
    GeneralVariant variant = GeneralVariant::Standard;
};

class ActivateUpgradeTest : public GeneralEnv, public ::testing::WithParamInterface<UpgradeCase> {};

// Each row builds an old file without the `missing` columns, activates it and expects `expected`
// appended in that order. A name in `missing` but not in `expected` must stay absent from the
// file.
TEST_P(ActivateUpgradeTest, AddsExactlyTheColumnsItMayAndOpens) {
    const UpgradeCase& c = GetParam();
    setGeneralVariant(c.variant);
    // The file is created before `before` is read. The later check `before + expected` therefore
    // demands that added columns go after the existing ones and that the old order is kept.
    createOldTable(c.table, c.missing);
    const QStringList before = fileColumns(c.table);

    Table table;
    declare(table, c.table);
    activate(table);

    ASSERT_TRUE(table.Active());
    EXPECT_EQ(fileColumns(c.table), before + c.expected);
    // An empty log and no pauses mean adding columns needs neither a rebuild nor a logged step.
    EXPECT_TRUE(logRows().isEmpty()) << logRows().join(u'\n').toStdString();
    EXPECT_TRUE(pauses_.durations().empty());
}

// The name lambda uses `name` as the test name, so each case needs a unique identifier-like name.
// In MeanData six columns are missing but four are added: IncludeAnalyze and ShaftSpeed stay out.
// In EngineChannels only Channel is added, because VariableLookup is a lookup field and gets no
// column. The ShaftPower variant adds nothing to MeasData or MeanData but still adds Description
// to Reports.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActivateUpgradeTest,
    ::testing::Values(
        UpgradeCase{"MeasDataGetsItsLateColumns",
                    "MeasData.DB",
                    {"CylinderRAWFilter", "Approved", "PcompCorr", "PCylMaxCorr", "ScavPressCorr"},
                    {"CylinderRAWFilter", "Approved", "PcompCorr", "PCylMaxCorr", "ScavPressCorr"}},
        UpgradeCase{"MeanDataGetsLateButNotOtherColumns",
                    "MeanData.DB",
                    {"IncludeAnalyze", "Approved", "MeanPcompCorr", "MeanPCylMaxCorr", "MeanScavPressCorr",
                     "ShaftSpeed"},
                    {"Approved", "MeanPcompCorr", "MeanPCylMaxCorr", "MeanScavPressCorr"}},
        UpgradeCase{"ReportsGetsDescription", "Reports.DB", {"Description"}, {"Description"}},
        UpgradeCase{"EngineTypesGetsTrendRPMLimit", "EngineTypes.DB", {"TrendRPMLimit"}, {"TrendRPMLimit"}},
        UpgradeCase{"EngineChannelsGetsNoLookupColumn",
                    "EngineChannels.DB",
                    {"VariableLookup", "Channel"},
                    {"Channel"}},
        UpgradeCase{"ShaftVariantAddsNothingToMeasData",
                    "MeasData.DB",
                    {"CylinderRAWFilter", "Approved"},
                    {},
                    GeneralVariant::ShaftPower},
        UpgradeCase{
            "ShaftVariantAddsNothingToMeanData", "MeanData.DB", {"Approved"}, {}, GeneralVariant::ShaftPower},
        UpgradeCase{"ShaftVariantStillUpgradesOtherTables",
                    "Reports.DB",
                    {"Description"},
                    {"Description"},
                    GeneralVariant::ShaftPower}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GeneralEnv, ReportsDescriptionIsAddedAsMemoOf240) {
    createOldTable("Reports.DB", {"Description"});
    Table table;
    declare(table, "Reports.DB");
    activate(table);
    // Reads the definition back from the file, so this checks what was written rather than the
    // declaration.
    const platform::db::FieldDef* added =
        platform::db::readTableDef(dataDir(), "Reports.DB").field(QStringLiteral("Description"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->kind, FieldKind::Memo);
    EXPECT_EQ(added->size, 240);
    // Memo of size 240 must come out as this exact type text, the same text ColumnTypeTest expects
    // for the kind.
    EXPECT_EQ(*columnTypeText(*added), "BLOB(240, 1)");
}

TEST_F(GeneralEnv, OldMeanDataWithoutIncludeAnalyzeReadsBlankAndRefusesAWriteNamingTheColumn) {
    createOldTable("MeanData.DB", {"IncludeAnalyze"});
    // The row is inserted before activation so the data set opens on existing data.
    sql("MeanData.DB", "INSERT INTO MeanData (MeasureKey, EngineNo) VALUES (7, 1)");
    Table table;
    declare(table, "MeanData.DB");
    activate(table);

    ASSERT_TRUE(table.Active());
    // IncludeAnalyze is not added to MeanData, as the ColumnAddedTest table also requires.
    EXPECT_FALSE(fileColumns("MeanData.DB").contains("IncludeAnalyze"));
    table.First();
    EXPECT_EQ(table.FieldByName("MeasureKey").AsInteger(), 7);
    // The declared field still exists in the data set although the file lacks its column, and it
    // reads as null.
    EXPECT_TRUE(table.FieldByName("IncludeAnalyze").IsNull());
    table.Edit();
    try {
        // Writing that field must throw a platform::Exception whose message names the column.
        table.FieldByName("IncludeAnalyze").setAsBoolean(true);
        FAIL() << "a write to a missing column must raise";
    } catch (const platform::Exception& e) {
        EXPECT_TRUE(e.message().contains("IncludeAnalyze")) << e.message().toStdString();
    }
    // After the refused write the same edit must still work: another field posts and reaches the
    // file.
    table.FieldByName("EngineNo").setAsInteger(2);
    EXPECT_TRUE(table.Post());
    EXPECT_EQ(sql("MeanData.DB", "SELECT EngineNo FROM MeanData"), QStringList{"2"});
}

// Says which of the two index kinds the old file keeps. Each false flag removes that kind before
// the file is created.
struct IndexCase {
    const char* name;
    const char* table;
    bool primary;   // the old file has its primary index
    bool secondary; // the old file has its secondary index
};

class ActivateIndexTest : public GeneralEnv, public ::testing::WithParamInterface<IndexCase> {};

TEST_P(ActivateIndexTest, AMissingIndexIsAddedWithOneHiddenRebuild) {
    const IndexCase& c = GetParam();
    // Copies the declared definition and clears the primary key, the secondary indexes or both.
    // The file is then created from this reduced copy.
    TableDef old = *ventrix::schema::declaredTable(c.table);
    if (!c.primary)
        old.primaryKey.clear();
    if (!c.secondary)
        old.indexes.clear();
    platform::db::createTable(dataDir(), old);
    // One row goes in first, so `RecordCount() == 1` later shows that the rebuild kept it.
    sql(c.table, QStringLiteral("INSERT INTO %1 (MeasureKey, MeasureDate) VALUES (3, '2024-05-01')")
                     .arg(platform::db::tableBaseName(c.table)));

    Table table;
    declare(table, c.table);
    activate(table);

    ASSERT_TRUE(table.Active());
    const TableDef now = platform::db::readTableDef(dataDir(), c.table);
    // After activation the file must have the declared primary key again and the DateTimeSort
    // index.
    EXPECT_EQ(now.primaryKey, ventrix::schema::declaredTable(c.table)->primaryKey);
    EXPECT_NE(now.index("DateTimeSort"), nullptr);
    // A single pause of 5000 marks the one rebuild. The empty log shows that the rebuild is not
    // reported.
    EXPECT_EQ(pauses_.durations(), std::vector<qint64>{5000}) << "one silent rebuild";
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_TRUE(logRows().isEmpty()) << logRows().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, ActivateIndexTest,
                         ::testing::Values(IndexCase{"NoPrimary", "MeanData.DB", false, true},
                                           IndexCase{"NoSecondary", "MeanData.DB", true, false},
                                           IndexCase{"Neither", "MeanData.DB", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// With its keys present the table opens and no pause is recorded, so no rebuild ran.
TEST_F(GeneralEnv, ATableWithItsKeysIsNotRebuilt) {
    createOldTable("Engines.DB", {});
    Table table;
    declare(table, "Engines.DB");
    activate(table);
    EXPECT_TRUE(table.Active());
    EXPECT_TRUE(pauses_.durations().empty());
}

TEST_F(GeneralEnv, WithoutAddColumnsNothingIsAdded) {
    createOldTable("Reports.DB", {"Description"});
    Table table;
    declare(table, "Reports.DB");
    // With the last argument false, the missing Description column is not added but the table
    // still opens.
    ActivateTable(table, {}, {}, {}, {}, true, false);
    EXPECT_TRUE(table.Active());
    EXPECT_FALSE(fileColumns("Reports.DB").contains("Description"));
}

TEST_F(GeneralEnv, AColumnThatCannotBeAddedRaisesNamingColumnAndTable) {
    createOldTable("Reports.DB", {"Description"});
    // The hook throws at a restructure step. The error must reach the caller carrying the column
    // with its type text, the table name and the cause, and the table must stay closed with the
    // column absent.
    platform::db::setRestructureStepHook(
        [](const QString&) { throw platform::db::EDatabaseError(QStringLiteral("disk full")); });
    Table table;
    declare(table, "Reports.DB");
    try {
        activate(table);
        FAIL() << "the failed column must reach the caller";
    } catch (const platform::db::EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("\"Description\" (BLOB(240, 1))")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("Reports.DB"));
        EXPECT_TRUE(e.message().contains("disk full"));
    }
    EXPECT_FALSE(table.Active());
    EXPECT_FALSE(fileColumns("Reports.DB").contains("Description"));
}

// CreateFieldFromDef gives an already declared data set a column added to the file later. It
// returns true only when it created the field. It returns false when the field exists or the file
// has no such column.
TEST_F(GeneralEnv, CreateFieldFromDefGivesTheDataSetAColumnAddedLater) {
    Table table;
    declare(table, "VarConfig.DB");
    activate(table);
    // The table is closed before addColumn, so the file changes while no data set is open on it.
    table.Close();
    FieldDef variable;
    variable.name = QStringLiteral("Exh_Temp");
    variable.kind = FieldKind::Number;
    platform::db::addColumn(dataDir(), "VarConfig.DB", variable);

    // addColumn alone does not add the field to the data set's fields.
    EXPECT_EQ(table.FindField("Exh_Temp"), nullptr);
    EXPECT_TRUE(CreateFieldFromDef(table, "Exh_Temp"));
    ASSERT_NE(table.FindField("Exh_Temp"), nullptr);
    EXPECT_EQ(table.FindField("Exh_Temp")->kind(), FieldKind::Number);
    EXPECT_FALSE(CreateFieldFromDef(table, "Exh_Temp")) << "the field exists already";
    EXPECT_FALSE(CreateFieldFromDef(table, "NoSuchColumn"));
}

// A vessel of an older program: its measurement tables lack the query indexes. They are made at the first
// open, by CREATE INDEX alone (a rebuild would copy every curve: no pause of its window), on every row, and
// the queries of trend and analysis then read the results from them.
TEST_F(GeneralEnv, TheQueryIndexesComeAtOpenWithoutARebuild) {
    createOldTable("MeanData.DB", {});
    createOldTable("MeasData.DB", {});
    // Each curve is 6 × 2000 = 12000 characters, so the rows carry large blob columns when the
    // indexes are created.
    const QString curve = QString("1234\r\n").repeated(2000);
    sql("MeanData.DB",
        "INSERT INTO MeanData (MeasureKey, EngineNo, IncludeAnalyze, MeasureDate, "
        "MeanCylinderRAW) VALUES (1, 1, 1, '2024-05-01', ?), (2, 2, 0, '2024-05-02', ?)",
        {curve, curve});
    // Three MeasData rows for key 1 with Pmi = 17.5 + cylinder, that is 18.5, 19.5 and 20.5, the
    // values read back at the end.
    for (int cylinder = 1; cylinder <= 3; ++cylinder)
        sql("MeasData.DB",
            "INSERT INTO MeasData (MeasureKey, CylinderNo, CylinderRAW, FuelRAW, Pmi) VALUES (1, ?, ?, ?, ?)",
            {cylinder, curve, curve, 17.5 + cylinder});
    // Precondition: at most one index before the open, so the indexes checked below come from
    // activation.
    for (const char* name : {"MeanData.DB", "MeasData.DB"})
        ASSERT_TRUE(platform::db::readTableDef(dataDir(), name).indexes.size() <= 1) << name;

    Table mean, meas;
    declare(mean, "MeanData.DB");
    declare(meas, "MeasData.DB");
    activate(mean);
    activate(meas);
    ASSERT_TRUE(mean.Active());
    ASSERT_TRUE(meas.Active());
    // No pause at all: the indexes are made without a rebuild.
    EXPECT_TRUE(pauses_.durations().empty()) << "no rebuild";
    EXPECT_TRUE(logRows().isEmpty()) << logRows().join(u'\n').toStdString();

    const TableDef meanFile = platform::db::readTableDef(dataDir(), "MeanData.DB");
    const platform::db::IndexDef* analyze = meanFile.index("AnalyzeEngine");
    ASSERT_NE(analyze, nullptr);
    EXPECT_EQ(analyze->fields, (QStringList{"IncludeAnalyze", "EngineNo"}));
    const TableDef measFile = platform::db::readTableDef(dataDir(), "MeasData.DB");
    const platform::db::IndexDef* values = measFile.index("TrendValues");
    ASSERT_NE(values, nullptr);
    // Only the first three columns of TrendValues are fixed. Further columns may follow.
    EXPECT_EQ(values->fields.mid(0, 3), (QStringList{"MeasureKey", "CylinderNo", "Pmi"}));
    EXPECT_EQ(mean.RecordCount(), 2);
    EXPECT_EQ(meas.RecordCount(), 3);

    // The ticked sets by the engine's index; a cylinder's result without its row.
    const auto plan = [this](const char* table, const char* query) {
        platform::db::Connection c = platform::db::Connection::open(tablePath(table));
        platform::db::Statement st = c.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + query);
        QString details;
        while (st.next())
            details += st.text(3) + u' ';
        return details;
    };
    EXPECT_TRUE(
        plan("MeanData.DB", "SELECT MeasureKey FROM MeanData WHERE IncludeAnalyze = 1 AND EngineNo = 1")
            .contains("AnalyzeEngine"));
    // COVERING INDEX means Pmi is read from TrendValues without visiting the table row.
    EXPECT_TRUE(plan("MeasData.DB", "SELECT Pmi FROM MeasData WHERE MeasureKey = 1")
                    .contains("COVERING INDEX TrendValues"));
    // An engine's sets counted in that index alone, under each choice of "Open data set"; listed newest first
    // a screen at a time along the date index, without a sort of every set.
    const platform::db::IndexDef* keys = meanFile.index("DataSetKeys");
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->fields, (QStringList{"MeasureKey", "EngineNo", "Reference"}));
    // The three choices are no Reference filter, Reference = 0 and Reference = 1. Each count must
    // be answered from DataSetKeys alone.
    for (const char* choice : {"", " AND Reference = 0", " AND Reference = 1"}) {
        const QString counted = plan(
            "MeanData.DB",
            qPrintable(QStringLiteral("SELECT COUNT(*) FROM MeanData WHERE EngineNo = 1 AND MeasureKey > 0") +
                       choice));
        EXPECT_TRUE(counted.contains("COVERING INDEX DataSetKeys")) << counted.toStdString();
    }
    // The screen query pages 64 sets newest first. It must walk DateTimeSort, and "TEMP B-TREE" is
    // SQLite's sign of an extra sort step.
    const QString screen =
        plan("MeanData.DB", "SELECT rowid FROM MeanData WHERE EngineNo = 1 AND MeasureKey > 0 "
                            "ORDER BY MeasureDate DESC, MeasureTime DESC, MeasureKey DESC LIMIT 64 OFFSET 0");
    EXPECT_TRUE(screen.contains("DateTimeSort")) << screen.toStdString();
    EXPECT_FALSE(screen.contains("TEMP B-TREE")) << screen.toStdString();
    // Trend and analysis keeps its indexes: a period along the dates, the ticked sets by the engine's.
    const QString period =
        plan("MeanData.DB",
             "SELECT MeasureKey FROM MeanData WHERE EngineNo = 1 AND MeasureDate >= '2024-01-01' "
             "AND MeasureDate <= '2024-12-31' AND +MeasureKey > 0 ORDER BY MeasureDate, MeasureTime");
    EXPECT_TRUE(period.contains("DateTimeSort")) << period.toStdString();
    EXPECT_EQ(sql("MeasData.DB", "SELECT Pmi FROM MeasData WHERE MeasureKey = 1 ORDER BY CylinderNo"),
              (QStringList{"18.5", "19.5", "20.5"}));

    // Made once: the next open finds them.
    mean.Close();
    // A second activation must leave three indexes in the file. A duplicate made at this open
    // would raise the count.
    activate(mean);
    EXPECT_EQ(platform::db::readTableDef(dataDir(), "MeanData.DB").indexes.size(), 3);
}

// Columns of an older MeasData.DB that the index needs come first at the same open, then the index.
TEST_F(GeneralEnv, TheQueryIndexFollowsTheLateColumnsItNeeds) {
    // The three Corr columns are missing here. The same activation must add them and then build
    // TrendValues, still with no pause.
    createOldTable("MeasData.DB", {"PcompCorr", "PCylMaxCorr", "ScavPressCorr"});
    Table meas;
    declare(meas, "MeasData.DB");
    activate(meas);
    ASSERT_TRUE(meas.Active());
    EXPECT_NE(platform::db::readTableDef(dataDir(), "MeasData.DB").index("TrendValues"), nullptr);
    EXPECT_TRUE(pauses_.durations().empty());
}

// A file whose name for the index is taken (here by a table of its own): the table opens without the index
// and the error log says why.
TEST_F(GeneralEnv, AQueryIndexThatCannotBeMadeIsLoggedAndTheTableOpens) {
    createOldTable("MeanData.DB", {});
    // A table named AnalyzeEngine takes the index's name. Creating the index then fails: the table
    // must still open, the index stays absent, and exactly one log row explains it.
    sql("MeanData.DB", "CREATE TABLE AnalyzeEngine (x INTEGER)");
    Table mean;
    declare(mean, "MeanData.DB");
    activate(mean);
    ASSERT_TRUE(mean.Active());
    EXPECT_EQ(platform::db::readTableDef(dataDir(), "MeanData.DB").index("AnalyzeEngine"), nullptr);
    const QStringList rows = logRows();
    ASSERT_EQ(rows.size(), 1) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows[0].startsWith("QVNW_General|ActivateTable|An index of MeanData.DB could not be made"))
        << rows[0].toStdString();
}
} // namespace
} // namespace qvnw::test

namespace qvnw::test {
namespace {

TEST_F(GeneralEnv, APrimaryKeyTheRowsBreakLeavesTheTableClosedWithItsRowsAndSaysWhy) {
    createOldTable("Engines.DB", {}, false);
    // The duplicate IDNumber 1 can only be inserted because this old file has no primary key yet.
    sql("Engines.DB", "INSERT INTO Engines (IDNumber, Name) VALUES (1, 'ME1'), (1, 'ME1 copy'), (2, 'AE2')");

    Table table;
    declare(table, "Engines.DB");
    ventrix::test::ScriptedResponder responder;
    responder.expectMessage("The table Engines.DB could not be opened, even after it was rebuilt.");
    // The rebuild adds the primary key, which the duplicates break. One rebuild is tried, shown by
    // a single pause of 5000, and the table stays closed.
    activate(table);

    EXPECT_FALSE(table.Active());
    // All three rows survive, duplicates included, in their original rowid order. The file still
    // has no primary key afterwards.
    EXPECT_EQ(sql("Engines.DB", "SELECT Name FROM Engines ORDER BY rowid"),
              (QStringList{"ME1", "ME1 copy", "AE2"}))
        << "no row is lost";
    EXPECT_TRUE(platform::db::readTableDef(dataDir(), "Engines.DB").primaryKey.isEmpty());
    const QStringList rows = logRows().filter("QVNW_General|");
    ASSERT_EQ(rows.size(), 2) << logRows().join(u'\n').toStdString();
    EXPECT_TRUE(rows[0].contains("same values of the primary key (IDNumber)")) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].endsWith("Could not activate the Engines.DB database table."));
    EXPECT_EQ(pauses_.durations(), std::vector<qint64>{5000}) << "one rebuild was tried";
    // The user is told which table, why, what the rebuild kept and where the old file is.
    ASSERT_EQ(responder.prompts().size(), 1u);
    const QString told = responder.prompts()[0].text;
    EXPECT_TRUE(told.contains("same values of the primary key (IDNumber)")) << told.toStdString();
    // The single prompt must state the number of rows kept and the backup path, which starts with
    // backupDir() followed by "Engines-".
    EXPECT_TRUE(
        told.contains("The rebuild kept 3 row(s).\rThe old file is kept as " + backupDir() + "Engines-"))
        << told.toStdString();
}

} // namespace
} // namespace qvnw::test
