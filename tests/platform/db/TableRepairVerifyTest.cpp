#include "TableRepairTestSupport.h"

#include <sqlite3.h>

namespace platform::db::test {

using TableRepairVerifyTest = RepairTest;

TEST_F(TableRepairVerifyTest, ASoundTableIsLevelZero) {
    const VerifyResult v = verifyTable(path());
    EXPECT_EQ(v.level, 0) << v.problems.join(u'\n').toStdString();
    EXPECT_FALSE(v.busy);
    EXPECT_TRUE(v.problems.isEmpty());
}

TEST_F(TableRepairVerifyTest, LevelMessages) {
    const QList<std::pair<int, const char*>> cases = {
        {0, "Verification Successful. Table has no errors."},
        {1, "Verification Successful. Verification completed."},
        {2, "Verification Successful. Verification could not be completed."},
        {3, "Verification Successful. Table must be rebuild manually."},
        {4, "Verification Successful. Table cannot be rebuilt."},
        {-1, "Verification unsuccessful."},
        {5, "Verification unsuccessful."},
    };
    for (const auto& [level, text] : cases)
        EXPECT_EQ(verifyLevelMessage(level), text) << level;
}

TEST_F(TableRepairVerifyTest, StructureProblemsAreLevelOneAndNamed) {
    const QList<std::tuple<const char*, const char*, const char*>> cases = {
        {"field metadata gone", "DROP TABLE _vx_fields", "field metadata is missing"},
        {"index metadata gone", "DROP TABLE _vx_indexes", "index metadata is missing"},
        {"column added by SQL", "ALTER TABLE \"Engines\" ADD \"Approved\" BOOLEAN", "\"Approved\" is not in"},
        {"metadata lists a field the table lacks",
         "INSERT INTO _vx_fields (position, name, kind) VALUES (6, 'Gone', 'long')",
         "\"Gone\", which the table lacks"},
        {"kind disagrees with the column", "UPDATE _vx_fields SET kind = 'number' WHERE name = 'Name'",
         "\"Name\" is declared number"},
        {"unknown kind", "UPDATE _vx_fields SET kind = 'colour' WHERE name = 'Power'", "unknown kind"},
        {"secondary index missing", "DROP INDEX \"ByName\"", "index \"ByName\" is missing"},
        {"primary index missing", "DROP INDEX \"Engines.PRIMARY\"", "primary index is missing"},
        {"rows break the key",
         "DROP INDEX \"Engines.PRIMARY\"; CREATE INDEX \"Engines.PRIMARY\" ON \"Engines\" (\"IDNumber\");"
         "INSERT INTO \"Engines\" (\"IDNumber\", \"Name\") VALUES (2, 'Twin')",
         "2 rows share 1 values of the primary key"},
    };
    for (const auto& [what, sql, expected] : cases) {
        SCOPED_TRACE(what);
        QTemporaryDir copy;
        const QString file = QDir(copy.path()).filePath("Engines.DB");
        ASSERT_TRUE(QFile::copy(path(), file));
        {
            Connection c = Connection::open(file);
            c.execScript(sql);
        }
        const VerifyResult v = verifyTable(file);
        EXPECT_EQ(v.level, 1);
        EXPECT_TRUE(v.problems.join(u'\n').contains(expected)) << v.problems.join(u'\n').toStdString();
    }
}

TEST_F(TableRepairVerifyTest, AFileWithoutItsDataTableIsLevelThree) {
    {
        Connection c = Connection::open(path());
        c.execScript("DROP TABLE \"Engines\"");
    }
    const VerifyResult v = verifyTable(path());
    EXPECT_EQ(v.level, 3);
    EXPECT_TRUE(v.problems.join(u'\n').contains("holds no table \"Engines\""));
}

TEST_F(TableRepairVerifyTest, GarbageIsLevelThreeOrWorseNeverACrash) {
    addManyEngines(200);
    const QByteArray sound = bytes();
    ASSERT_GT(sound.size(), 10 * 4096);
    const QList<std::tuple<const char*, QByteArray, int>> cases = {
        {"random bytes", randomBytes(sound.size(), 1), 4},
        {"random bytes after a valid header", sound.left(100) + randomBytes(sound.size() - 100, 2), 3},
        {"a few bytes", QByteArray("SQLite"), 4},
        {"truncated to half", sound.left(sound.size() / 2), 3},
        {"damaged page", sound.left(5 * 4096) + randomBytes(4096, 3) + sound.mid(6 * 4096), 3},
        {"empty file", QByteArray(), 3},
    };
    for (const auto& [what, data, atLeast] : cases) {
        SCOPED_TRACE(what);
        writeBytes(data);
        const VerifyResult v = verifyTable(path());
        EXPECT_GE(v.level, atLeast) << v.problems.join(u'\n').toStdString();
        EXPECT_FALSE(v.busy);
        EXPECT_FALSE(v.problems.isEmpty());
    }
}

TEST_F(TableRepairVerifyTest, AMissingFileCannotBeRebuilt) {
    const VerifyResult v = verifyTable(QDir(folder()).filePath("Missing.DB"));
    EXPECT_EQ(v.level, 4);
    EXPECT_TRUE(v.problems.join(u'\n').contains("does not exist"));
}

TEST_F(TableRepairVerifyTest, ATableLockedByAnotherConnectionIsBusyNotDamaged) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE \"Engines\" SET \"Power\" = 1", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    const VerifyResult v = verifyTable(path(), 50);
    EXPECT_TRUE(v.busy);
    EXPECT_EQ(v.level, -1);
    EXPECT_TRUE(v.problems.join(u'\n').contains("locked"));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(verifyTable(path(), 50).level, 0);
}

} // namespace platform::db::test
