// Writes of the process's cursors to several files, kept together or not at all: committed as one, undone
// as one, and after a kill at any of their steps every file holds the old rows or every file the new ones.

#include "CrashSafetyRows.h"
#include "TableFixture.h"

#include "platform/db/JoinedTransaction.h"
#include "platform/db/RestructureTransaction.h"
#include "platform/os/TestKillPoint.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstring>
#include <sqlite3.h>

namespace platform::db::test {
namespace {

class JoinedTransactionTest : public ThreeEnginesTest {
protected:
    void SetUp() override {
        ThreeEnginesTest::SetUp();
        TableDef parts;
        parts.name = "Parts.DB";
        parts.fields = {field("Engine", FieldKind::Long), field("Part", FieldKind::Long),
                        field("Hours", FieldKind::Number)};
        parts.primaryKey = {"Engine", "Part"};
        create(parts);
        p = open("Parts.DB");
        for (int engine : {1, 2})
            for (int part : {1, 2}) {
                p->Append();
                p->FieldByName("Engine").setAsInteger(engine);
                p->FieldByName("Part").setAsInteger(part);
                p->FieldByName("Hours").setAsFloat(100 * engine + part);
                ASSERT_TRUE(p->Post());
            }
    }
    // The rows of a file as "key:values", read by a connection of its own, as another program reads them.
    QStringList rowsOf(const QString& name, const QString& select) {
        sqlite3* db = nullptr;
        const QByteArray path = QDir(dir.path()).filePath(name).toUtf8();
        EXPECT_EQ(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, select.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK);
        QStringList out;
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }
    QStringList engines() { return rowsOf("Engines.DB", "SELECT IDNumber || ':' || Power FROM Engines"); }
    QStringList parts() {
        return rowsOf("Parts.DB", "SELECT Engine || '/' || Part || ':' || Hours FROM Parts ORDER BY 1");
    }
    // Engine 1's power and its parts' hours, changed through the cursors: an edit, a new row, a deleted
    // one.
    void changeEngine1() {
        ASSERT_TRUE(t->FindKey({1}));
        t->Edit();
        t->FieldByName("Power").setAsFloat(7100);
        ASSERT_TRUE(t->Post());
        ASSERT_TRUE(p->FindKey({1, 1}));
        p->Edit();
        p->FieldByName("Hours").setAsFloat(111.5);
        ASSERT_TRUE(p->Post());
        ASSERT_TRUE(p->FindKey({1, 2}));
        ASSERT_TRUE(p->Delete());
        p->Append();
        p->FieldByName("Engine").setAsInteger(1);
        p->FieldByName("Part").setAsInteger(3);
        p->FieldByName("Hours").setAsFloat(3);
        ASSERT_TRUE(p->Post());
    }
    // The parts carry the bulk; the engine row is the other file's scope.
    std::unique_ptr<JoinedTransaction> engine1() const {
        return std::make_unique<JoinedTransaction>(
            p->filePath(), QList<JoinedTransaction::Scope>{{t->filePath(), "\"IDNumber\" = ?", {1}}});
    }

    std::unique_ptr<Table> p;
};

TEST_F(JoinedTransactionTest, CommittedWritesReachEveryFileAndTheWritersReadThemMeanwhile) {
    const QStringList otherEngines = QStringList{"2:800.5", "3:300.0"};
    {
        const auto transaction = engine1();
        changeEngine1();
        EXPECT_EQ(t->FieldByName("Power").AsFloat(), 7100) << "the writer reads what it wrote";
        EXPECT_EQ(engines().first(), "1:7000.0") << "nothing reaches the file before the commit";
        EXPECT_EQ(parts().first(), "1/1:101.0");
        transaction->commit();
    }
    EXPECT_EQ(engines(), QStringList({"1:7100.0"}) + otherEngines);
    EXPECT_EQ(parts(), QStringList({"1/1:111.5", "1/3:3.0", "2/1:201.0", "2/2:202.0"}));
    // The cursors go on over the files as they now are.
    t->Refresh();
    p->Refresh();
    EXPECT_EQ(p->RecordCount(), 4);
    p->Edit();
    p->FieldByName("Hours").setAsFloat(5);
    EXPECT_TRUE(p->Post());
}

TEST_F(JoinedTransactionTest, EndedWithoutCommitEveryWriteIsUndone) {
    const QStringList enginesBefore = engines(), partsBefore = parts();
    {
        const auto transaction = engine1();
        changeEngine1();
    }
    EXPECT_EQ(engines(), enginesBefore);
    EXPECT_EQ(parts(), partsBefore);
    t->Refresh();
    ASSERT_TRUE(t->FindKey({1}));
    EXPECT_EQ(t->FieldByName("Power").AsFloat(), 7000);
}

TEST_F(JoinedTransactionTest, WritesToAnotherFileOutsideItsScopeAreUndone) {
    {
        const auto transaction = engine1();
        ASSERT_TRUE(t->FindKey({2}));
        t->Edit();
        t->FieldByName("Power").setAsFloat(1);
        ASSERT_TRUE(t->Post());
        transaction->commit();
    }
    EXPECT_EQ(engines()[1], "2:800.5");
    // The carrier's connection is plain again: another change may attach files to it.
    EXPECT_FALSE(Connection::open(p->filePath()).inTransaction());
    MultiTableTransaction next(p->filePath(), {t->filePath()});
    next.commit();
}

// The structure read while the transaction ran is what the next cursor gets: kept when the transaction
// wrote only rows, gone with the rollback when it wrote the structure itself.
TEST_F(JoinedTransactionTest, StructureReadInsideIsKeptOnlyWhenTheTransactionLeftItAlone) {
    const QString key = QStringLiteral("tabledef:Engines.DB");
    Connection engines = Connection::open(t->filePath());
    {
        const auto transaction = engine1();
        changeEngine1();
        EXPECT_EQ(readTableDef(engines).field("Name")->size, 20);
        transaction->commit();
    }
    EXPECT_NE(engines.structureMemo(key, false), nullptr) << "rows alone leave the structure as read";
    {
        const auto transaction = engine1();
        TableDef wider = readTableDef(engines);
        for (FieldDef& f : wider.fields)
            if (f.name == "Name")
                f.size = 30;
        writeMetadata(SchemaFile(engines, QStringLiteral("main"), QStringLiteral("Engines.DB")), wider);
        EXPECT_EQ(readTableDef(engines).field("Name")->size, 30) << "read inside the change";
    }
    EXPECT_EQ(readTableDef(engines).field("Name")->size, 20);
    EXPECT_EQ(open("Engines.DB")->FieldByName("Name").definition().size, 20);
}

TEST_F(JoinedTransactionTest, AFileInATransactionAlreadyIsRefused) {
    Connection c = Connection::open(t->filePath());
    Transaction outer(c);
    EXPECT_THROW(engine1(), EDatabaseError);
    EXPECT_FALSE(Connection::open(p->filePath()).inTransaction()) << "the carrier begun first is let go";
}

// Another program writes to the other file's scope in the moment the commit leaves it unlocked (its own
// transaction undone, its rows not yet written by the carrier): its change stays, and the commit writes
// nothing rather than putting the rows of its beginning back over it. The carrier's first statement on that
// file is the moment: SQLite's statement trace tells it.
TEST_F(JoinedTransactionTest, ARowAnotherProgramChangesDuringTheCommitIsNeverWrittenOver) {
    struct Meanwhile {
        QByteArray path;
        const char* sql;
        bool done = false;
        int rc = -1;
    };
    const struct {
        const char* name;
        const char* sql;
        QStringList engines;
    } cases[] = {
        {"changed", "UPDATE Engines SET Power = 555 WHERE IDNumber = 1", {"1:555.0", "2:800.5", "3:300.0"}},
        {"deleted", "DELETE FROM Engines WHERE IDNumber = 1", {"2:800.5", "3:300.0"}},
    };
    const QStringList partsBefore = parts();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        t->Refresh();
        p->Refresh();
        Meanwhile meanwhile{t->filePath().toUtf8(), c.sql};
        sqlite3* carrier = Connection::open(p->filePath()).handle();
        {
            const auto transaction = engine1();
            changeEngine1();
            sqlite3_trace_v2(
                carrier, SQLITE_TRACE_STMT,
                [](unsigned, void* context, void* statement, void*) {
                    auto* m = static_cast<Meanwhile*>(context);
                    if (m->done ||
                        !std::strstr(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)), "Engines"))
                        return 0;
                    m->done = true;
                    sqlite3* other = nullptr;
                    m->rc = sqlite3_open_v2(m->path.constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
                    sqlite3_busy_timeout(other, 2000);
                    if (m->rc == SQLITE_OK)
                        m->rc = sqlite3_exec(other, m->sql, nullptr, nullptr, nullptr);
                    sqlite3_close(other);
                    return 0;
                },
                &meanwhile);
            try {
                transaction->commit();
                ADD_FAILURE() << "committed";
            } catch (const EDatabaseError& e) {
                EXPECT_TRUE(e.message().contains("Engines.DB") &&
                            e.message().contains("another program", Qt::CaseInsensitive))
                    << e.message().toStdString();
            }
            sqlite3_trace_v2(carrier, 0, nullptr, nullptr);
        }
        ASSERT_TRUE(meanwhile.done);
        EXPECT_EQ(meanwhile.rc, SQLITE_OK) << "the other program could write";
        EXPECT_EQ(engines(), c.engines) << "its change stays";
        EXPECT_EQ(parts(), partsBefore) << "nothing was written";
    }
}

// A process that changes two files through its cursors in one joined transaction, ended by SIGKILL before
// each of its steps in turn: after every kill both files hold generation 0, or both generation 1.
TEST(JoinedTransactionCrashTest, KilledAtEveryStepLeavesBothFilesOldOrBothNew) {
    int kills = 0;
    QSet<double> seen;
    for (int killAt = 1; killAt < 200; ++killAt) {
        SCOPED_TRACE(killAt);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QProcess writer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(platform::os::kTestKillStepVariable, QString::number(killAt));
        writer.setProcessEnvironment(env);
        writer.start(QStringLiteral(DB_CRASH_WRITER), {QStringLiteral("--joined"), dir.path()});
        ASSERT_TRUE(writer.waitForFinished(30000));
        const bool killed = writer.exitStatus() == QProcess::CrashExit;
        if (!killed) {
            ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
        }
        QSet<double> generations;
        for (const char* name : {"Left.DB", "Right.DB"}) {
            Table table;
            table.setDatabaseName(dir.path());
            table.setTableName(QString::fromLatin1(name));
            table.Open();
            EXPECT_EQ(table.RecordCount(), kJoinedRows) << name;
            for (table.First(); !table.Eof(); table.Next()) {
                generations.insert(table.FieldByName("Value").AsFloat());
                EXPECT_EQ(table.FieldByName("Body").AsString(),
                          crashBody(table.FieldByName("Key").AsInteger()));
            }
        }
        ASSERT_EQ(generations.size(), 1) << "one file old, the other new";
        seen += generations;
        if (!killed) {
            EXPECT_EQ(*generations.begin(), 1.0);
            break;
        }
        ++kills;
    }
    EXPECT_GE(kills, 2 * kJoinedRows) << "every cursor write and the commit are steps";
    EXPECT_EQ(seen, QSet<double>({0.0, 1.0}));
}

} // namespace
} // namespace platform::db::test
