// A cursor in a session opens its table through the session's aliases.
#include "EngineConfigTestEnv.h"
#include "TableFixture.h"

namespace platform::db::test {

class TableSessionTest : public EngineConfigEnv {};

TEST_F(TableSessionTest, TheDatabaseNameIsAnAliasOfTheSession) {
    QTemporaryDir vessel;
    ASSERT_TRUE(vessel.isValid());
    // The user file gains the alias QVN for the temporary folder, and the config is reloaded so
    // the engine knows it before the session or table looks it up.
    write(userFile(), aliases({{"QVN", vessel.path()}}));
    reloadEngineConfig();
    createTable(vessel.path(), enginesDef());

    Session session("QVN");
    Table t(&session);
    t.setDatabaseName("QVN");
    t.setTableName("Engines.DB");
    t.Open();
    // The opened file lies in the folder the alias names, which shows that the database name went
    // through the session's aliases. Opening the cursor also made its session active.
    EXPECT_EQ(QFileInfo(t.filePath()).absolutePath(), QFileInfo(vessel.path()).absoluteFilePath());
    EXPECT_TRUE(session.isActive());

    Table unknown(&session);
    unknown.setDatabaseName("NoSuchAlias");
    unknown.setTableName("Engines.DB");
    // A name the session has no alias for makes Open throw, and the cursor stays inactive.
    EXPECT_THROW(unknown.Open(), platform::Exception);
    EXPECT_FALSE(unknown.Active());
}

TEST_F(TableSessionTest, WithoutASessionTheDatabaseNameIsAFolder) {
    QTemporaryDir vessel;
    ASSERT_TRUE(vessel.isValid());
    // QVN is a real alias here, but these tables have no session, so the name is never looked up
    // as an alias.
    write(userFile(), aliases({{"QVN", "/nowhere"}}));
    reloadEngineConfig();
    createTable(vessel.path(), enginesDef());
    Table t;
    t.setDatabaseName(vessel.path());
    t.setTableName("Engines");
    EXPECT_NO_THROW(t.Open());
    Table alias;
    alias.setDatabaseName("QVN");
    alias.setTableName("Engines");
    EXPECT_THROW(alias.Open(), EDatabaseError) << "an alias means nothing without a session";
}

} // namespace platform::db::test
