/*
 * Checks adding and dropping indexes on the three-engine fixture. A secondary index keeps its
 * options and orders a cursor, and every refused index leaves the file's dump unchanged. A new
 * primary key keeps the rowids and rebuilds the secondary index, and both kinds of index can be
 * dropped. Adding an index to a file made by plain SQL gives that file field metadata.
 */
#include "RestructureTestSupport.h"
#include "platform/db/Restructure.h"

namespace platform::db::test {

using RestructureIndexTest = RestructureTest;

// Builds a named index that is never primary; the primary-key tests set primary afterwards and
// leave the name empty.
IndexDef index(const QString& name, const QStringList& fields, bool unique = false, bool descending = false) {
    IndexDef ix;
    ix.name = name;
    ix.fields = fields;
    ix.unique = unique;
    ix.descending = descending;
    return ix;
}

TEST_F(RestructureIndexTest, AddSecondaryIndexWithItsOptions) {
    addIndex(folder(), "Engines.DB", index("PowerSort", {"Power"}, false, true));
    const TableDef d = def();
    ASSERT_NE(d.index("PowerSort"), nullptr);
    EXPECT_TRUE(d.index("PowerSort")->descending);
    EXPECT_FALSE(d.index("PowerSort")->unique);
    EXPECT_TRUE(sqlIndexes().contains("PowerSort"));
    auto t = open("Engines.DB");
    t->setIndexName("PowerSort");
    // The index is descending on Power, so the rows read from highest to lowest.
    EXPECT_EQ(column(*t, "Power"), QStringList({"300", "200", "100"}));
}

TEST_F(RestructureIndexTest, UniqueIndexOverDuplicatesIsAKeyViolationAndChangesNothing) {
    {
        auto t = open("Engines.DB");
        addEngines(*t, {{4, "ME1", 400}});
    }
    const QString before = dumpTableFile(path());
    // The fourth engine repeats the name ME1, so a unique index on Name fails; the four powers are
    // distinct, so a unique index on Power then succeeds.
    EXPECT_THROW(addIndex(folder(), "Engines.DB", index("UniqueName", {"Name"}, true)), EKeyViolation);
    EXPECT_EQ(dumpTableFile(path()), before);
    addIndex(folder(), "Engines.DB", index("UniquePower", {"Power"}, true));
    EXPECT_TRUE(def().index("UniquePower")->unique);
}

TEST_F(RestructureIndexTest, RefusesIndexesItCannotAdd) {
    // "byname" differs only in case from the fixture's ByName, and "Engines" is the data table's
    // own SQL name, so both names clash.
    const QList<std::pair<const char*, IndexDef>> cases = {
        {"no name", index("", {"Power"})},
        {"name taken", index("byname", {"Power"})},
        {"name of the data table", index("Engines", {"Power"})},
        {"unknown field", index("X", {"Nothing"})},
        {"no fields", index("X", {})},
    };
    // One dump is taken before all the cases, so each refusal also shows that none before it
    // changed the file.
    const QString before = dumpTableFile(path());
    for (const auto& [what, ix] : cases) {
        SCOPED_TRACE(what);
        EXPECT_THROW(addIndex(folder(), "Engines.DB", ix), EDatabaseError);
        EXPECT_EQ(dumpTableFile(path()), before);
    }
}

TEST_F(RestructureIndexTest, ChangingThePrimaryKeyKeepsRowidsAndRebuildsSecondaryIndexes) {
    IndexDef pk = index("", {"Name", "IDNumber"});
    pk.primary = true;
    const auto ids = rowids();
    addIndex(folder(), "Engines.DB", pk);
    const TableDef d = def();
    EXPECT_EQ(d.primaryKey, QStringList({"Name", "IDNumber"}));
    ASSERT_EQ(d.indexes.size(), 1);
    EXPECT_EQ(rowids(), ids);
    // Only indexes with SQL text are listed, so the new primary key shows up as "Engines.PRIMARY"
    // beside the rebuilt ByName.
    EXPECT_EQ(sqlIndexes(), QStringList({"ByName", "Engines.PRIMARY"}));
    auto t = open("Engines.DB");
    // FindKey takes values in the order of the new key: name, then id.
    ASSERT_TRUE(t->FindKey({"ME2", 2}));
    EXPECT_EQ(t->FieldByName("Power").AsFloat(), 200.0);
}

TEST_F(RestructureIndexTest, APrimaryKeyTheRowsBreakIsRefused) {
    {
        auto t = open("Engines.DB");
        addEngines(*t, {{4, "ME1", 400}});
    }
    IndexDef pk = index("", {"Name"});
    pk.primary = true;
    const QString before = dumpTableFile(path());
    EXPECT_THROW(addIndex(folder(), "Engines.DB", pk), EKeyViolation);
    EXPECT_EQ(dumpTableFile(path()), before);
}

TEST_F(RestructureIndexTest, DropSecondaryAndPrimaryIndexes) {
    // Index names match without regard to case, and the empty name stands for the primary key;
    // after both drops all three rows remain, and dropping either index again throws.
    dropIndex(folder(), "Engines.DB", "BYNAME");
    EXPECT_TRUE(def().indexes.isEmpty());
    EXPECT_EQ(sqlIndexes(), QStringList({"Engines.PRIMARY"}));
    dropIndex(folder(), "Engines.DB", "");
    EXPECT_TRUE(def().primaryKey.isEmpty());
    EXPECT_TRUE(sqlIndexes().isEmpty());
    auto t = open("Engines.DB");
    EXPECT_EQ(t->RecordCount(), 3);
    EXPECT_THROW(dropIndex(folder(), "Engines.DB", ""), EDatabaseError);
    EXPECT_THROW(dropIndex(folder(), "Engines.DB", "ByName"), EDatabaseError);
}

TEST_F(RestructureIndexTest, AnIndexAddedToAFileWithoutMetadataGivesItMetadata) {
    {
        Connection c = Connection::open(platform::os::joinPath(folder(), "Foreign.DB"),
                                        Connection::OpenMode::CreateIfMissing);
        c.execScript("CREATE TABLE \"Foreign\" (\"SerialNo\" CHAR(10), \"Range\" REAL);"
                     "INSERT INTO \"Foreign\" VALUES ('A-1', 250), ('A-2', 100);");
    }
    // Foreign.DB was made by plain SQL and has no metadata; adding an index writes metadata for
    // both columns, reading CHAR(10) as Alpha of size 10.
    addIndex(folder(), "Foreign.DB", index("RangeSort", {"Range"}));
    const TableDef d = readTableDef(folder(), "Foreign.DB");
    EXPECT_EQ(d.field("SerialNo")->kind, FieldKind::Alpha);
    EXPECT_EQ(d.field("SerialNo")->size, 10);
    ASSERT_NE(d.index("RangeSort"), nullptr);
    Connection c = Connection::open(resolveTablePath(folder(), "Foreign.DB"));
    Statement st = c.prepare("SELECT count(*) FROM _vx_fields");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.int64(0), 2);
}

} // namespace platform::db::test
