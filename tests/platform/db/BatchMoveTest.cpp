/*
 * Tests batchMove, which copies or append-updates rows from the Engines table that the
 * RestructureTest fixture makes into tables in a "dest" subfolder. Each test runs batchMove and
 * then reads the destination back through readTableDef, openDest and column to check its columns,
 * keys, indexes and row values. The failure cases expect EDatabaseError or EKeyViolation. They
 * then check that the destination is unchanged with tableExists, RecordCount or a dumpTableFile
 * taken before and after. Table names are passed with and without ".DB" and in other letter cases,
 * so the tests also cover how those names resolve.
 */
#include "platform/db/BatchMove.h"
#include "RestructureTestSupport.h"
#include "platform/db/TableRepair.h"

#include <QDir>

namespace platform::db::test {

namespace {

// Source: the three engines of RestructureTest in the main folder. Destination folder: "dest".
class BatchMoveTest : public RestructureTest {
protected:
    // The base SetUp must run first because folder() comes from it; the assertion stops the test
    // if "dest" cannot be created.
    void SetUp() override {
        RestructureTest::SetUp();
        ASSERT_TRUE(QDir(folder()).mkdir("dest"));
    }
    QString dest() const { return platform::os::joinPath(folder(), "dest"); }
    // Returns an opened cursor that the caller owns; whether Open succeeded is not checked here.
    std::unique_ptr<Table> openDest(const QString& name) {
        auto t = std::make_unique<Table>();
        t->setDatabaseName(dest());
        t->setTableName(name);
        t->Open();
        return t;
    }
    // A destination keyed on IDNumber with columns in another order, one the source lacks, a shorter Name.
    void createFleet() {
        TableDef d;
        d.name = "Fleet.DB";
        // Name is only 2 wide and spelled "name", so an append-update shows both a
        // case-insensitive column match and the cut from "ME1" to "ME".
        d.fields = {field("Notes2", FieldKind::Memo), field("name", FieldKind::Alpha, 2),
                    field("IDNumber", FieldKind::Long), field("Power", FieldKind::Number)};
        d.primaryKey = {"IDNumber"};
        createTable(dest(), d);
        auto t = openDest("Fleet.DB");
        // Row 2 shares a key with the source and row 9 has none there, so one row gets updated and
        // one stays as it was.
        t->Append();
        t->FieldByName("IDNumber").setAsInteger(2);
        t->FieldByName("name").setAsString("Old");
        t->FieldByName("Notes2").setAsString("kept");
        ASSERT_TRUE(t->Post());
        t->Append();
        t->FieldByName("IDNumber").setAsInteger(9);
        t->FieldByName("Power").setAsFloat(9);
        ASSERT_TRUE(t->Post());
    }
};

} // namespace

TEST_F(BatchMoveTest, CopyCreatesTheDestinationWithTheSourcesColumnsAndIndexes) {
    // Default arguments: indexes are copied and there is no filter.
    const BatchMoveResult r = batchMove(folder(), "Engines", dest(), "Copy.DB", BatchMoveMode::Copy);
    EXPECT_EQ(r.rowsMoved, 3);
    EXPECT_TRUE(r.skippedColumns.isEmpty());
    const TableDef src = def();
    const TableDef d = readTableDef(dest(), "Copy.DB");
    // Field order, kind and size must all match the source, position by position.
    ASSERT_EQ(d.fields.size(), src.fields.size());
    for (int i = 0; i < d.fields.size(); ++i) {
        EXPECT_EQ(d.fields[i].name, src.fields[i].name);
        EXPECT_EQ(d.fields[i].kind, src.fields[i].kind);
        EXPECT_EQ(d.fields[i].size, src.fields[i].size);
    }
    EXPECT_EQ(d.primaryKey, src.primaryKey);
    ASSERT_NE(d.index("ByName"), nullptr);
    EXPECT_TRUE(d.index("ByName")->caseInsensitive);
    auto t = openDest("Copy.DB");
    EXPECT_EQ(column(*t, "Name"), QStringList({"ME1", "ME2", "ME3"}));
}

TEST_F(BatchMoveTest, CopyWithoutIndexesAndOverAnExistingTable) {
    createFleet();
    // The sixth argument false drops the indexes, and Copy replaces the existing Fleet: its Notes2
    // column, its field order and its row 9 are all gone.
    const BatchMoveResult r = batchMove(folder(), "Engines", dest(), "Fleet", BatchMoveMode::Copy, false);
    EXPECT_EQ(r.rowsMoved, 3);
    const TableDef d = readTableDef(dest(), "Fleet.DB");
    EXPECT_TRUE(d.primaryKey.isEmpty());
    EXPECT_TRUE(d.indexes.isEmpty());
    EXPECT_EQ(d.fields.first().name, "IDNumber");
    EXPECT_EQ(d.fieldIndex("Notes2"), -1);
    auto t = openDest("Fleet.DB");
    EXPECT_EQ(column(*t, "IDNumber"), QStringList({"1", "2", "3"}));
}

TEST_F(BatchMoveTest, CopyOfTheRowsAFilterChooses) {
    // The listed order 3, 1 does not set the order the rows are read back in; the copied primary
    // key follows the index flag, which stays true.
    const BatchMoveResult r = batchMove(folder(), "Engines", dest(), "Chosen.DB", BatchMoveMode::Copy, true,
                                        "\"IDNumber\" IN (3, 1)");
    EXPECT_EQ(r.rowsMoved, 2);
    auto t = openDest("Chosen.DB");
    EXPECT_EQ(column(*t, "Name"), QStringList({"ME1", "ME3"}));
    EXPECT_EQ(readTableDef(dest(), "Chosen.DB").primaryKey, def().primaryKey);
}

TEST_F(BatchMoveTest, AppendUpdateMatchesColumnsByNameAndRowsByKey) {
    createFleet();
    const BatchMoveResult r =
        batchMove(folder(), "Engines.DB", dest(), "Fleet.DB", BatchMoveMode::AppendUpdate);
    // Source rows 1, 2 and 3 against destination rows 2 and 9: 1 and 3 are appended, 2 is
    // overwritten, 9 is left alone, which gives IDs 1, 2, 3, 9.
    EXPECT_EQ(r.rowsMoved, 3); // 1 and 3 appended, 2 updated
    // Holds columns without a partner from both sides: Active, Built and Notes from the source,
    // and Notes2 from the destination.
    EXPECT_EQ(r.skippedColumns, QStringList({"Active", "Built", "Notes", "Notes2"}));
    auto t = openDest("Fleet.DB");
    EXPECT_EQ(column(*t, "IDNumber"), QStringList({"1", "2", "3", "9"}));
    EXPECT_EQ(column(*t, "name"), QStringList({"ME", "ME", "ME", ""})); // cut to the field's size
    EXPECT_EQ(column(*t, "Power"), QStringList({"100", "200", "300", "9"}));
    // Row 2 keeps "kept" because the source has no Notes2 to write over it.
    EXPECT_EQ(column(*t, "Notes2"), QStringList({"", "kept", "", ""}));
}

TEST_F(BatchMoveTest, AppendUpdateMatchesKeysWithBlanksAsValues) {
    // Cylinder data keyed on engine and cylinder; the engine's own row has a blank cylinder.
    TableDef parts;
    parts.name = "Parts.DB";
    parts.fields = {field("Engine", FieldKind::Long), field("Cyl", FieldKind::Short),
                    field("Power", FieldKind::Number)};
    parts.primaryKey = {"Engine", "Cyl"};
    createTable(folder(), parts);
    createTable(dest(), parts);
    const auto fill = [](Table& t, const QList<std::tuple<int, QVariant, double>>& rows) {
        for (const auto& [engine, cyl, power] : rows) {
            t.Append();
            t.FieldByName("Engine").setAsInteger(engine);
            // A null QVariant writes a blank Cyl, and that blank is part of the two-field key.
            t.FieldByName("Cyl").setValue(cyl);
            t.FieldByName("Power").setAsFloat(power);
            ASSERT_TRUE(t.Post());
        }
    };
    // The key (1, blank) is in both tables; (1, 2) and (2, blank) exist only in the source.
    fill(*open("Parts.DB"), {{1, QVariant(), 10}, {1, 2, 20}, {2, QVariant(), 30}});
    fill(*openDest("Parts.DB"), {{1, QVariant(), 5}});
    // The second run finds every key already present, so all three rows are updated and none is
    // duplicated.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const BatchMoveResult r =
            batchMove(folder(), "Parts.DB", dest(), "Parts.DB", BatchMoveMode::AppendUpdate);
        EXPECT_EQ(r.rowsMoved, 3); // first: (1, blank) updated, two appended; then three updated
        auto t = openDest("Parts.DB");
        EXPECT_EQ(column(*t, "Engine"), QStringList({"1", "1", "2"}));
        EXPECT_EQ(column(*t, "Cyl"), QStringList({"", "2", ""}));
        EXPECT_EQ(column(*t, "Power"), QStringList({"10", "20", "30"}));
    }
    // Level 0 means the destination file passed verification after the updates on blank keys; any
    // problems found are printed joined by line.
    const VerifyResult v = verifyTable(resolveTablePath(dest(), "Parts.DB"));
    EXPECT_EQ(v.level, 0) << v.problems.join(u'\n').toStdString();
}

TEST_F(BatchMoveTest, AppendUpdateRefusesWhatItCannotMatch) {
    TableDef noKey;
    noKey.name = "NoKey.DB";
    noKey.fields = {field("IDNumber", FieldKind::Long)};
    createTable(dest(), noKey);
    TableDef otherKey;
    otherKey.name = "OtherKey.DB";
    otherKey.fields = {field("Serial", FieldKind::Long), field("Power", FieldKind::Number)};
    otherKey.primaryKey = {"Serial"};
    createTable(dest(), otherKey);
    const QList<std::pair<const char*, QString>> cases = {{"no destination", "Missing.DB"},
                                                          {"no primary key", "NoKey.DB"},
                                                          {"source lacks the key", "OtherKey.DB"}};
    for (const auto& [what, table] : cases) {
        SCOPED_TRACE(what);
        EXPECT_THROW(batchMove(folder(), "Engines", dest(), table, BatchMoveMode::AppendUpdate),
                     EDatabaseError);
    }
    // A refused move does not create the missing destination, and no rows reach OtherKey.
    EXPECT_FALSE(tableExists(dest(), "Missing.DB"));
    EXPECT_EQ(openDest("OtherKey.DB")->RecordCount(), 0);
}

TEST_F(BatchMoveTest, RefusesAMissingSourceAndTheSameTable) {
    EXPECT_THROW(batchMove(folder(), "Missing", dest(), "X", BatchMoveMode::Copy), EDatabaseError);
    // "engines.db" in the same folder resolves to the source itself and is refused; the source
    // keeps all 6 fields.
    EXPECT_THROW(batchMove(folder(), "Engines", folder(), "engines.db", BatchMoveMode::Copy), EDatabaseError);
    EXPECT_EQ(def().fields.size(), 6);
    EXPECT_FALSE(tableExists(dest(), "X"));
}

TEST_F(BatchMoveTest, AFailedMoveLeavesTheDestinationAsItWas) {
    // A unique secondary index on Power in the destination that the source's rows break.
    TableDef d;
    d.name = "Fleet.DB";
    d.fields = {field("IDNumber", FieldKind::Long), field("Power", FieldKind::Number)};
    d.primaryKey = {"IDNumber"};
    IndexDef uniquePower;
    uniquePower.name = "UniquePower";
    uniquePower.fields = {"Power"};
    uniquePower.unique = true;
    d.indexes = {uniquePower};
    createTable(dest(), d);
    {
        auto t = openDest("Fleet.DB");
        t->Append();
        t->FieldByName("IDNumber").setAsInteger(7);
        // The source's row 3 also has Power 300, so it clashes with this row on the unique index.
        t->FieldByName("Power").setAsFloat(300);
        ASSERT_TRUE(t->Post());
    }
    const QString path = resolveTablePath(dest(), "Fleet.DB");
    const QString before = dumpTableFile(path);
    EXPECT_THROW(batchMove(folder(), "Engines", dest(), "Fleet", BatchMoveMode::AppendUpdate),
                 EDatabaseError);
    // Any rows written before the clash are not kept: the file dump is byte for byte what it was.
    EXPECT_EQ(dumpTableFile(path), before);
}

TEST_F(BatchMoveTest, AFailedCopyIntoANewFileLeavesNoFile) {
    {
        // Rows that break the source's own declared key: the copy's primary index cannot take them.
        Connection c = Connection::open(path());
        // With the primary index gone, all three rows can share IDNumber 1. The declared key still
        // reaches the copy through def, and there the rows collide.
        c.execScript("DROP INDEX \"Engines.PRIMARY\"; UPDATE \"Engines\" SET \"IDNumber\" = 1;");
    }
    EXPECT_THROW(batchMove(folder(), "Engines", dest(), "Copy.DB", BatchMoveMode::Copy), EKeyViolation);
    EXPECT_FALSE(tableExists(dest(), "Copy.DB"));
    // After the failed copy, a copy without indexes into the same name succeeds.
    const BatchMoveResult r = batchMove(folder(), "Engines", dest(), "Copy.DB", BatchMoveMode::Copy, false);
    EXPECT_EQ(r.rowsMoved, 3);
}

TEST_F(BatchMoveTest, AnOpenCursorOnTheDestinationSeesTheRows) {
    createFleet();
    auto t = openDest("Fleet.DB");
    batchMove(folder(), "Engines", dest(), "Fleet", BatchMoveMode::AppendUpdate);
    // The cursor was opened before the move; after Refresh it sees 4 rows, the old 2 and 9 plus
    // the appended 1 and 3.
    t->Refresh();
    EXPECT_EQ(t->RecordCount(), 4);
}

} // namespace platform::db::test
