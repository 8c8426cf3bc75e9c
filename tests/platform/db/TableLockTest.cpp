// Another program holding a table locked: the cursor fails clearly, keeps its edit, and succeeds once the
// lock is gone. Nothing is reported as posted that is not in the file.
#include "TableFixture.h"

#include <sqlite3.h>

namespace platform::db::test {

class TableLockTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        // The busy timeout is a Connection-wide setting, so it is saved here and restored in
        // TearDown for later tests; 50 keeps each locked attempt short.
        saved = Connection::busyTimeout();
        Connection::setBusyTimeout(50);
        create(enginesDef());
        t = open("Engines.DB");
        addEngines(*t, {{1, "a", 1}});
        // A raw SQLite handle on the same file plays the other program.
        ASSERT_EQ(sqlite3_open(t->filePath().toUtf8().constData(), &other), SQLITE_OK);
    }
    void TearDown() override {
        sqlite3_close(other);
        Connection::setBusyTimeout(saved);
    }
    // BEGIN IMMEDIATE lets others read but not write; BEGIN EXCLUSIVE also keeps readers out,
    // which the read test relies on.
    void lock(const char* how) { ASSERT_EQ(sqlite3_exec(other, how, nullptr, nullptr, nullptr), SQLITE_OK); }
    // COMMIT ends the other handle's transaction and releases its lock.
    void unlock() { ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK); }

    int saved = 0;
    sqlite3* other = nullptr;
    std::unique_ptr<Table> t;
};

TEST_F(TableLockTest, APostAgainstALockFailsClearlyAndKeepsTheEdit) {
    lock("BEGIN IMMEDIATE");
    t->Append();
    t->FieldByName("IDNumber").setAsInteger(2);
    try {
        // Post is expected to throw; if it returns at all, the test fails.
        EXPECT_TRUE(t->Post());
        FAIL() << "the post cannot succeed while another program writes";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("locked")) << e.message().toStdString();
    }
    // The cursor stays in Insert with its values, so the same record can be posted once the lock
    // is gone.
    EXPECT_EQ(t->State(), DataSetState::Insert);
    unlock();
    ASSERT_TRUE(t->Post());
    // The fixture's row plus the record posted after the lock was released.
    EXPECT_EQ(t->RecordCount(), 2);
}

TEST_F(TableLockTest, AnEditAgainstALockIsNotWrittenHalfway) {
    t->Edit();
    t->FieldByName("Name").setAsString("changed");
    lock("BEGIN EXCLUSIVE");
    EXPECT_THROW((void)t->Post(), EDatabaseError);
    EXPECT_EQ(t->State(), DataSetState::Edit);
    unlock();
    // A fresh cursor reads the file after the unlock and still finds the old name.
    auto u = open("Engines.DB");
    EXPECT_EQ(u->FieldByName("Name").AsString(), "a") << "nothing was written";
    ASSERT_TRUE(t->Post());
    // u read the row before the post and sees the change only after Refresh.
    u->Refresh();
    EXPECT_EQ(u->FieldByName("Name").AsString(), "changed");
}

TEST_F(TableLockTest, ReadingUnderAnExclusiveLockFailsWithAMessage) {
    lock("BEGIN EXCLUSIVE");
    // Refresh has to read the file, which the exclusive lock forbids.
    EXPECT_THROW(t->Refresh(), EDatabaseError);
    unlock();
    t->Refresh();
    EXPECT_EQ(t->FieldByName("IDNumber").AsInteger(), 1);
}

} // namespace platform::db::test
