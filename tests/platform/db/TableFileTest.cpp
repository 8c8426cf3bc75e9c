/*
 * Tests the file layer under the cursors. Connection shares one handle per file among cursors and
 * explicit opens, and the last user closes it. prepare reuses statements but gives a nested use
 * its own handle. Statement binds and reads back null, bool, double, text and bytes, and
 * Transaction rolls back unless committed. The cursor registry and Session refresh or close every
 * cursor on a file.
 */
#include "TableFixture.h"

#include "platform/db/CursorRegistry.h"

namespace platform::db::test {

using TableFileTest = TableTest;

TEST_F(TableFileTest, OneSharedConnectionPerFile) {
    create(enginesDef());
    const QString path = resolveTablePath(folder(), "Engines.DB");
    // No cursor is open yet, so the file has no connection.
    EXPECT_FALSE(Connection::isFileOpen(path));
    {
        auto a = open("Engines.DB");
        // The name differs only in case, yet the use count below shows it reaches the same
        // connection.
        auto b = open("ENGINES.db");
        Connection c = Connection::open(path);
        EXPECT_EQ(c.useCount(), 3) << "two cursors and this handle share one connection";
        EXPECT_TRUE(Connection::isFileOpen(path));
    }
    // Leaving the block drops all three users, and the connection goes with the last of them.
    EXPECT_FALSE(Connection::isFileOpen(path)) << "the last user closes it";
}

TEST_F(TableFileTest, StatementsAreCachedAndNestedUseGetsItsOwnCopy) {
    create(enginesDef());
    Connection c = Connection::open(resolveTablePath(folder(), "Engines"));
    // One statement inserts two rows from two bound values.
    c.execute("INSERT INTO Engines (IDNumber) VALUES (?), (?)", {1, 2});
    const QString sql = "SELECT IDNumber FROM Engines ORDER BY IDNumber";
    Statement outer = c.prepare(sql);
    ASSERT_TRUE(outer.next());
    {
        // The inner use prepares the same text while outer is partway through. The two must not
        // share a handle, because restarting a shared handle would lose outer's place.
        Statement inner = c.prepare(sql);
        EXPECT_NE(inner.handle(), outer.handle());
        ASSERT_TRUE(inner.next());
        EXPECT_EQ(inner.int64(0), 1);
    }
    ASSERT_TRUE(outer.next());
    EXPECT_EQ(outer.int64(0), 2) << "the outer statement kept its place";
}

TEST_F(TableFileTest, StatementValuesAndErrors) {
    create(enginesDef());
    Connection c = Connection::open(resolveTablePath(folder(), "Engines"));
    Statement st = c.prepare("SELECT ?, ?, ?, ?, ?");
    // An invalid QVariant binds NULL. SQLite has no boolean type, so true reads back as 1. The
    // byte array holds a zero byte, which checks that a blob keeps its full length.
    st.bindAll({QVariant(), true, 2.5, QString("ä"), QByteArray("\0x", 2)});
    ASSERT_TRUE(st.next());
    EXPECT_FALSE(st.value(0).isValid());
    EXPECT_EQ(st.value(1).toLongLong(), 1);
    EXPECT_EQ(st.value(2).toDouble(), 2.5);
    EXPECT_EQ(st.value(3).toString(), "ä");
    EXPECT_EQ(st.value(4).toByteArray(), QByteArray("\0x", 2));
    // A statement that does not parse throws EDatabaseError at prepare.
    EXPECT_THROW(c.prepare("SELEKT 1"), EDatabaseError);
    // Opening a file that does not exist throws; open does not create it.
    EXPECT_THROW(Connection::open(folder() + "/Missing.DB"), EDatabaseError);
}

TEST_F(TableFileTest, TransactionRollsBackUnlessCommitted) {
    create(enginesDef());
    Connection c = Connection::open(resolveTablePath(folder(), "Engines"));
    {
        // This transaction is never committed, so row 1 is rolled back when the block ends, and
        // group_concat below gives only "2".
        Transaction tx(c);
        c.execute("INSERT INTO Engines (IDNumber) VALUES (1)");
    }
    {
        Transaction tx(c);
        c.execute("INSERT INTO Engines (IDNumber) VALUES (2)");
        tx.commit();
    }
    Statement st = c.prepare("SELECT group_concat(IDNumber) FROM Engines");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.text(0), "2");
}

TEST_F(TableFileTest, RegistryRefreshesAndClosesEveryCursorOnAFile) {
    create(enginesDef());
    TableDef other = enginesDef();
    other.name = "Other.DB";
    create(other);
    auto a = open("Engines.DB");
    // The lowercase name counts as the same file. Other.DB is a separate file, so two cursors are
    // on path.
    auto b = open("engines.db");
    auto c = open("Other.DB");
    const QString path = a->filePath();
    EXPECT_EQ(cursorsOnFile(path).size(), 2);
    // Puts a row under a so that the refresh below has a position to keep.
    addEngines(*a, {{1, "a", 1}});
    {
        Connection conn = Connection::open(path);
        conn.execScript("ALTER TABLE Engines ADD Extra REAL");
    }
    // Reopens every cursor on the file, so b sees the column another handle added.
    refreshCursorsOnFile(path);
    EXPECT_NE(b->FindField("Extra"), nullptr) << "the new column shows after the refresh";
    EXPECT_EQ(a->FieldByName("IDNumber").AsInteger(), 1) << "the position is kept";
    // Closes only the cursors on this file; c, on Other.DB, stays active.
    closeCursorsOnFile(path);
    EXPECT_FALSE(a->Active());
    EXPECT_FALSE(b->Active());
    EXPECT_TRUE(c->Active());
    EXPECT_TRUE(cursorsOnFile(path).isEmpty());
}

TEST_F(TableFileTest, ClosingTheSessionClosesItsCursors) {
    create(enginesDef());
    auto session = std::make_unique<Session>("S");
    Table t(session.get());
    t.setDatabaseName(folder());
    t.setTableName("Engines");
    t.Open();
    // Opening a Table built with a session registers it as that session's client.
    EXPECT_EQ(session->clientCount(), 1);
    session->closeAll();
    EXPECT_FALSE(t.Active());
    t.Open();
    // Destroying the session closes the cursor while the Table is still alive.
    session.reset(); // the session goes first; the cursor must not touch it afterwards
    EXPECT_FALSE(t.Active());
}

} // namespace platform::db::test
