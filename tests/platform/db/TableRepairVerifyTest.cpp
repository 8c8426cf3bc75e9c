/*
 * Checks verifyTable, and the message of each level, on the Engines fixture after one kind of harm
 * at a time: lost or disagreeing metadata, objects a table file does not hold, a missing data
 * table, garbage, a pipe or folder in place of a file, a termination request and a lock held by
 * another connection. Level 0 is a sound table and 1 a structure problem. Levels 3 and 4 are
 * damage that needs a rebuild or prevents one. Level -1 is a verification that could not finish,
 * with busy set when a lock stopped it. Cases that could block, or that would change the shared
 * file, run on copies or in a child process.
 */
#include "TableRepairTestSupport.h"
#include "platform/os/Termination.h"

#include <sqlite3.h>
#include <sys/stat.h>

namespace platform::db::test {

class TableRepairVerifyTest : public RepairTest {
protected:
    // A copy of the table in folder, changed by the SQL.
    QString changedCopy(const QTemporaryDir& folder, const QString& sql) {
        // Each case gets its own temporary folder, so its changes never reach the fixture's file
        // or the next case.
        const QString file = QDir(folder.path()).filePath("Engines.DB");
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(QFile::copy(path(), file));
        Connection c = Connection::open(file);
        c.execScript(sql);
        return file;
    }
};

TEST_F(TableRepairVerifyTest, ASoundTableIsLevelZero) {
    const VerifyResult v = verifyTable(path());
    EXPECT_EQ(v.level, 0) << v.problems.join(u'\n').toStdString();
    // A sound table with no other connection on it is not busy.
    EXPECT_FALSE(v.busy);
    EXPECT_TRUE(v.problems.isEmpty());
}

TEST_F(TableRepairVerifyTest, LevelMessages) {
    // Levels 0 to 4 each have their own text; levels outside that range, such as -1 and 5, share
    // the unsuccessful one. The texts are compared exactly, wording included.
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
    // Each case gives a label, the SQL that does the harm and a text the problems must contain. In
    // the last case the primary index is made again without UNIQUE, so the duplicate IDNumber 2
    // gets in while an index of that name exists, and the problem found is the shared key.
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
        const QString file = changedCopy(copy, sql);
        const VerifyResult v = verifyTable(file);
        // Every one of these is a structure problem, level 1, not damage.
        EXPECT_EQ(v.level, 1);
        EXPECT_TRUE(v.problems.join(u'\n').contains(expected)) << v.problems.join(u'\n').toStdString();
    }
}

// A table file holds its table, that table's indexes and the two metadata tables. Anything else came from
// outside (a trigger that deletes rows, a view, another table, a virtual table of any module): named, level
// 1, and gone after a rebuild, which writes the declared structure only.
TEST_F(TableRepairVerifyTest, ObjectsNoTableFileHasAreNamedAndARebuildLeavesThemOut) {
    // A carriage return and a line feed inside a 111-character name. The expected text shows each
    // of them as "?" and cuts the name to 64 characters followed by "...", so a name can neither
    // split a problem line nor make it long.
    const QString longName = QStringLiteral("Line\r\nbreak") + QString(100, u'x');
    // The virtual table is written straight into sqlite_master with writable_schema, because
    // CREATE VIRTUAL TABLE fails for a module that does not exist.
    const QList<std::tuple<const char*, QString, QStringList>> cases = {
        {"trigger",
         "CREATE TRIGGER \"Wipe\" AFTER INSERT ON \"Engines\" BEGIN DELETE FROM \"Engines\" WHERE "
         "\"IDNumber\" <> NEW.\"IDNumber\"; END",
         {"the trigger \"Wipe\" on \"Engines\""}},
        {"view", "CREATE VIEW \"Names\" AS SELECT \"Name\" FROM \"Engines\"", {"the view \"Names\""}},
        {"another table", "CREATE TABLE \"Extra\" (\"x\")", {"the table \"Extra\""}},
        {"a virtual table of a module this program lacks",
         "PRAGMA writable_schema=ON; INSERT INTO sqlite_master VALUES ('table', 'Words', 'Words', 0, "
         "'CREATE VIRTUAL TABLE Words USING nosuchmodule(w)')",
         {"the virtual table \"Words\""}},
        {"an index on a metadata table",
         "CREATE INDEX \"ByKind\" ON _vx_fields (kind)",
         {"the index \"ByKind\" on \"_vx_fields\""}},
        {"a name that would break the message's lines",
         QStringLiteral("CREATE VIEW \"%1\" AS SELECT 1").arg(longName),
         {QStringLiteral("the view \"Line??break%1...\"").arg(QString(53, u'x'))}},
    };
    for (const auto& [what, sql, expected] : cases) {
        SCOPED_TRACE(what);
        QTemporaryDir copy;
        const QString file = changedCopy(copy, sql);
        const VerifyResult v = verifyTable(file);
        EXPECT_EQ(v.level, 1) << v.problems.join(u'\n').toStdString();
        // Each case adds exactly one object, and foreignObjects must list just its description.
        EXPECT_EQ(v.foreignObjects.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
        // The same description opens the problem line that explains it.
        EXPECT_TRUE(
            v.problems.join(u'\n').contains(expected.first() + ", which no table file of the program"))
            << v.problems.join(u'\n').toStdString();

        // The rebuild writes only the declared structure, so the object is gone afterwards and the
        // three rows are kept.
        const RebuildResult rebuilt =
            rebuildTable(file, privateFolder(), {}, std::nullopt, 2000, backupFolder());
        EXPECT_EQ(rebuilt.kept, 3);
        const VerifyResult after = verifyTable(file);
        EXPECT_EQ(after.level, 0) << after.problems.join(u'\n').toStdString();
        EXPECT_TRUE(after.foreignObjects.isEmpty()) << after.foreignObjects.join(u'\n').toStdString();
    }
}

// What the program and a fixture made by hand hold is no foreign object: an index that a PRIMARY KEY
// constraint makes belongs to the table too.
TEST_F(TableRepairVerifyTest, TheProgramsOwnObjectsAreNoForeignObjects) {
    // The fixture file the program made holds no foreign object.
    EXPECT_TRUE(verifyTable(path()).foreignObjects.isEmpty());
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("Transducers.db");
    {
        // A TEXT PRIMARY KEY makes SQLite add an automatic index on SerialNo; that index and
        // ByRange must both count as the table's own.
        Connection c = Connection::open(file, Connection::OpenMode::CreateIfMissing);
        c.execScript(R"(CREATE TABLE "Transducers" ("SerialNo" TEXT PRIMARY KEY, "Range" REAL);
            CREATE INDEX "ByRange" ON "Transducers" ("Range"))");
    }
    const VerifyResult v = verifyTable(file);
    EXPECT_TRUE(v.foreignObjects.isEmpty()) << v.foreignObjects.join(u'\n').toStdString();
}

TEST_F(TableRepairVerifyTest, AFileWithoutItsDataTableIsLevelThree) {
    {
        Connection c = Connection::open(path());
        c.execScript("DROP TABLE \"Engines\"");
    }
    const VerifyResult v = verifyTable(path());
    // The metadata remains but the data table does not: level 3, the case that
    // ALostDataTableIsMadeAnewFromTheMetadataWithoutRows rebuilds.
    EXPECT_EQ(v.level, 3);
    EXPECT_TRUE(v.problems.join(u'\n').contains("holds no table \"Engines\""));
}

TEST_F(TableRepairVerifyTest, GarbageIsLevelThreeOrWorseNeverACrash) {
    // 200 more rows make the sound file longer than ten pages, so the damaged page lies well
    // inside it.
    addManyEngines(200);
    const QByteArray sound = bytes();
    ASSERT_GT(sound.size(), 10 * 4096);
    // Each case gives the lowest level it must reach. Random bytes and the six-byte file must
    // reach 4; the others, the empty file included, at least 3. The damaged page case replaces
    // bytes 20480 to 24575, page 5 counted from 0.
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
        // Each case writes the whole file, so no case sees what the one before left.
        writeBytes(data);
        const VerifyResult v = verifyTable(path());
        EXPECT_GE(v.level, atLeast) << v.problems.join(u'\n').toStdString();
        // Damage never reads as a lock, and each level comes with at least one problem.
        EXPECT_FALSE(v.busy);
        EXPECT_FALSE(v.problems.isEmpty());
    }
}

TEST_F(TableRepairVerifyTest, ANamedPipeOrFolderIsRefusedAtOnceNeverWaitedOn) {
    // Reading a named pipe waits for a writer for ever, so each call runs in a process of its own.
    const QString pipe = QDir(folder()).filePath("X.DB");
    // Mode 0600: only the owner may read and write the pipe.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString dir = QDir(folder()).filePath("Y.DB");
    ASSERT_TRUE(QDir().mkpath(dir));
    // exitCode is 0 for verify, which reports the refusal as level 4, and 1 for rebuild and open,
    // which fail.
    struct Case {
        const char* what;
        QStringList arguments;
        int exitCode;
        const char* expected; // in the problem lines or the error
    };
    const QList<Case> cases = {
        {"verify a pipe", {"verify", pipe}, 0, "X.DB: it is a named pipe, not a regular file"},
        {"rebuild a pipe",
         {"rebuild", pipe, privateFolder(), backupFolder()},
         1,
         "Cannot rebuild table \"X.DB\": it is a named pipe, not a regular file"},
        {"open a pipe", {"open", folder(), "X.DB"}, 1, "is a named pipe, not a regular file"},
        {"verify a folder", {"verify", dir}, 0, "Y.DB: it is a folder, not a regular file"},
        {"open a folder", {"open", folder(), "Y.DB"}, 1, "is a folder, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With a 10 s bound, a child still blocked on the pipe is killed and reported as not
        // finished.
        const ToolRun run = runTool(c.arguments, 10000);
        ASSERT_TRUE(run.finished) << "still waiting after 10 s";
        EXPECT_EQ(run.exitCode, c.exitCode) << run.stderrText.toStdString();
        // The expected text is searched in both the problem lines and stderr, so it is found
        // wherever the tool printed it.
        const QString said = run.lines.value("problem").join(u'\n') + run.stderrText;
        EXPECT_TRUE(said.contains(c.expected)) << said.toStdString();
        if (c.exitCode == 0) {
            EXPECT_EQ(run.value("level"), "4");
        }
    }
    // The pipe must still be a FIFO afterwards: the refused rebuild did not replace it with a
    // file.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the pipe is left as it was";
}

TEST_F(TableRepairVerifyTest, ATerminationRequestStopsVerifyAndRebuildAndLeavesTheFileAlone) {
    addManyEngines(2000);
    const QByteArray before = bytes();
    // Raises the program's termination request for the rest of this test and clears it on leaving,
    // even when an ASSERT returns early, so later tests run without it.
    struct Requested {
        Requested() { platform::os::noteTerminationRequest(); }
        ~Requested() { platform::os::clearTerminationRequest(); }
    } requested;
    const VerifyResult v = verifyTable(path());
    // A stopped verification is level -1, as under a lock, but busy stays false.
    EXPECT_EQ(v.level, -1);
    EXPECT_FALSE(v.busy);
    EXPECT_EQ(v.problems, QStringList{"The verification was stopped: the program is ending."});
    try {
        // The rebuild is refused with an interrupt code before it changes anything.
        rebuildTable(path(), privateFolder(), {}, std::nullopt, 50, backupFolder());
        ADD_FAILURE() << "the rebuild went on";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.sqliteCode() & 0xff, SQLITE_INTERRUPT);
        EXPECT_EQ(e.message(),
                  "Cannot rebuild table \"Engines.DB\": it was stopped because the program is "
                  "ending. The file is as it was; it is rebuilt when the program opens it next.");
    }
    EXPECT_EQ(bytes(), before);
    // Not even the backup folder is made.
    EXPECT_FALSE(QFileInfo::exists(backupFolder()));
}

TEST_F(TableRepairVerifyTest, AMissingFileCannotBeRebuilt) {
    // A path that does not exist is level 4: there is nothing to rebuild.
    const VerifyResult v = verifyTable(QDir(folder()).filePath("Missing.DB"));
    EXPECT_EQ(v.level, 4);
    EXPECT_TRUE(v.problems.join(u'\n').contains("does not exist"));
}

TEST_F(TableRepairVerifyTest, ATableLockedByAnotherConnectionIsBusyNotDamaged) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    // The other connection holds an exclusive transaction with an uncommitted change, so the
    // verifier cannot read the table.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE \"Engines\" SET \"Power\" = 1", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    const VerifyResult v = verifyTable(path(), 50);
    // The lock shows as busy at level -1, not as damage.
    EXPECT_TRUE(v.busy);
    EXPECT_EQ(v.level, -1);
    EXPECT_TRUE(v.problems.join(u'\n').contains("locked"));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Once the other connection has rolled back and closed, the same file verifies at level 0.
    EXPECT_EQ(verifyTable(path(), 50).level, 0);
}

} // namespace platform::db::test
