// What a file's connection keeps of its structure for the next cursor (its TableDef, the layout of its
// columns, the columns cursors read with every row): a fresh cursor always sees the structure the file has,
// whoever changed it, and the values its rows hold.

#include "TableFixture.h"

#include "platform/db/Schema.h"

#include <QDir>
#include <sqlite3.h>

namespace platform::db::test {
namespace {

class StructureMemoTest : public ThreeEnginesTest {
protected:
    // Runs SQL on the file through a connection of its own, as another program would.
    void otherProgram(const char* sql) {
        sqlite3* db = nullptr;
        const QByteArray path = QDir(dir.path()).filePath("Engines.DB").toUtf8();
        ASSERT_EQ(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }
    QStringList fresh() {
        auto c = open("Engines.DB");
        return c->fieldNames();
    }
};

TEST_F(StructureMemoTest, AFreshCursorSeesWhatAnotherProgramChangedInTheStructure) {
    const QStringList before = fresh();
    otherProgram("ALTER TABLE Engines ADD COLUMN Rating REAL; "
                 "INSERT INTO _vx_fields (position, name, kind, size) VALUES (6, 'Rating', 'number', 0);");
    EXPECT_EQ(fresh(), before + QStringList{"Rating"});
    // Only the metadata: the size of a text field.
    otherProgram("UPDATE _vx_fields SET size = 30 WHERE name = 'Name'");
    Connection c = Connection::open(QDir(dir.path()).filePath("Engines.DB"));
    EXPECT_EQ(readTableDef(c).field("Name")->size, 30);
}

TEST_F(StructureMemoTest, AStructureChangeThisProcessUndidIsNotKept) {
    const QStringList before = fresh();
    {
        Connection c = Connection::open(QDir(dir.path()).filePath("Engines.DB"));
        Transaction tx(c);
        c.execScript("ALTER TABLE Engines ADD COLUMN Gone REAL");
        EXPECT_TRUE(readTableDef(c).field("Gone")) << "read inside the change";
    }
    EXPECT_EQ(fresh(), before);
}

TEST_F(StructureMemoTest, ColumnsACursorAskedForAreReadRightByTheNextCursor) {
    {
        auto first = open("Engines.DB");
        first->Next();
        EXPECT_EQ(first->FieldByName("Power").AsFloat(), 800.5);
        EXPECT_EQ(first->FieldByName("Name").AsString(), "Aux");
    }
    // Changed since the first cursor learned the columns.
    t->FindKey({3});
    t->Edit();
    t->FieldByName("Power").setAsFloat(333);
    ASSERT_TRUE(t->Post());
    auto second = open("Engines.DB");
    QStringList rows;
    for (second->First(); !second->Eof(); second->Next())
        rows << QStringLiteral("%1 %2 %3")
                    .arg(second->FieldByName("IDNumber").AsInteger())
                    .arg(second->FieldByName("Name").AsString())
                    .arg(second->FieldByName("Power").AsFloat());
    EXPECT_EQ(rows, QStringList({"1 Main 7000", "2 Aux 800.5", "3 Bow 333"}));
}

// A cursor that takes the kept layout makes its fields as they are asked for: each is still one object
// however it is reached, and keeps what was set on it when the cursor changes its order.
TEST_F(StructureMemoTest, FieldsOfACursorThatTookTheKeptLayoutAreOneObjectEach) {
    const QStringList names = fresh();
    auto c = open("Engines.DB");
    ASSERT_EQ(c->FieldCount(), names.size());
    EXPECT_EQ(&c->FieldByName("Power"), &c->Fields(int(names.indexOf("Power"))));
    EXPECT_EQ(c->FindField("power"), &c->FieldByName("Power"));
    c->FieldByName("Power").setDisplayFormat("0.0");
    EXPECT_EQ(c->fieldNames(), names);
    c->setIndexFieldNames("Power");
    EXPECT_EQ(c->FieldByName("Power").DisplayFormat(), "0.0");
    c->First();
    EXPECT_EQ(c->FieldByName("Name").AsString(), "Bow");
    EXPECT_EQ(c->FieldByName("Power").AsFloat(), 300);
}

// Another program's commit of rows leaves the kept structure standing: a cursor opened for every cylinder
// would otherwise read the structure again each time another connection had written a row. Its change of a
// row of a structure table, a field's or an index's, is seen.
TEST_F(StructureMemoTest, RowsAnotherProgramCommitsKeepTheStructureItsStructureRowsDoNot) {
    Connection c = Connection::open(QDir(dir.path()).filePath("Engines.DB"));
    const QString key = QStringLiteral("tabledef:Engines.DB");
    readTableDef(c);
    ASSERT_TRUE(c.structureMemo(key));
    otherProgram("UPDATE Engines SET Power = 1 WHERE IDNumber = 1");
    EXPECT_TRUE(c.structureMemo(key)) << "a row of the table itself";
    auto cursor = open("Engines.DB");
    ASSERT_TRUE(cursor->FindKey({1}));
    EXPECT_EQ(cursor->FieldByName("Power").AsFloat(), 1);
    for (const char* sql : {"UPDATE _vx_fields SET size = 30 WHERE name = 'Name'",
                            "UPDATE _vx_indexes SET descending = 1 WHERE is_primary = 1"}) {
        SCOPED_TRACE(sql);
        readTableDef(c);
        ASSERT_TRUE(c.structureMemo(key));
        otherProgram(sql);
        EXPECT_FALSE(c.structureMemo(key));
    }
    EXPECT_EQ(readTableDef(c).field("Name")->size, 30);
}

} // namespace
} // namespace platform::db::test
