// Two processes on one table file: what one commits, the other sees after Refresh; edits of different
// fields of one row both survive.
#include "TableFixture.h"

#include <QProcess>

namespace platform::db::test {

class TableProcessTest : public TableTest {
protected:
    // Runs the tool; fails the test with its message when it does not succeed.
    void tool(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(VENTRIX_TABLE_TOOL), QStringList{folder(), "Engines.DB"} + args);
        ASSERT_TRUE(p.waitForFinished(30000)) << "the tool did not finish";
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
};

TEST_F(TableProcessTest, RowsCommittedByAnotherProcessShowAfterRefresh) {
    create(enginesDef());
    auto t = open("Engines.DB");
    addEngines(*t, {{1, "a", 1}});
    tool({"append", "2", "Name", "from the other side"});
    t->Refresh();
    EXPECT_EQ(t->RecordCount(), 2);
    ASSERT_TRUE(t->FindKey({2}));
    EXPECT_EQ(t->FieldByName("Name").AsString(), "from the other side");
}

TEST_F(TableProcessTest, EditsOfDifferentFieldsInTwoProcessesBothSurvive) {
    create(enginesDef());
    auto t = open("Engines.DB");
    addEngines(*t, {{1, "a", 1}});
    t->Edit(); // read the row, hold no lock
    t->FieldByName("Name").setAsString("mine");
    tool({"set", "1", "Power", "250"}); // the other process can write meanwhile
    ASSERT_TRUE(t->Post());
    EXPECT_EQ(t->FieldByName("Name").AsString(), "mine");
    EXPECT_EQ(t->FieldByName("Power").AsFloat(), 250.0);
}

TEST_F(TableProcessTest, AnOpenCursorDoesNotBlockTheOtherProcess) {
    create(enginesDef());
    auto t = open("Engines.DB");
    addEngines(*t, {{1, "a", 1}, {2, "b", 2}, {3, "c", 3}});
    t->First();
    t->Next(); // a scan in progress
    tool({"set", "3", "Name", "changed"});
    t->Refresh();
    t->Next();
    EXPECT_EQ(t->FieldByName("Name").AsString(), "changed");
}

} // namespace platform::db::test
