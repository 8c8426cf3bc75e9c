// ActivateTable on tables that do not open: what is rebuilt, what is logged, what stays closed.

#include "tests/shared/general/GeneralTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include "tests/support/ScriptedResponder.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::db::Table;

namespace qvnw::test {
namespace {

QStringList notActivatedRows(const QString& reasonStart, const QString& table) {
    return {QStringLiteral("QVNW_General|ActivateTable|") + reasonStart,
            QStringLiteral("QVNW_General|ActivateTable|Warning: \rCould not activate the %1 database table.")
                .arg(table)};
}

TEST_F(GeneralEnv, AMissingTableNotToBeCreatedIsLoggedTwiceAndStaysClosed) {
    Table table;
    declare(table, "Engines.DB");
    ActivateTable(table, "IDNumber", {}, {}, {}, false, true);

    EXPECT_FALSE(table.Active());
    EXPECT_FALSE(tableExists("Engines.DB"));
    const QStringList rows = logRows();
    ASSERT_EQ(rows.size(), 2) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows[0].startsWith("QVNW_General|ActivateTable|")) << rows[0].toStdString();
    EXPECT_GT(rows[0].size(), QStringLiteral("QVNW_General|ActivateTable|").size()) << "the reason is logged";
    EXPECT_EQ(rows[1], notActivatedRows({}, "Engines.DB")[1]);
    EXPECT_EQ(rebuildPauses(), 0) << "a missing file is not rebuilt";
}

TEST_F(GeneralEnv, AFileBeyondRepairIsRebuiltOnceWithTheWindowThenLogged) {
    QFile file(tablePath("Engines.DB"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();

    Table table;
    declare(table, "Engines.DB");
    ventrix::test::ScriptedResponder responder;
    responder.expectMessage("The table Engines.DB could not be opened, even after it was rebuilt.");
    ActivateTable(table, "IDNumber", {}, {}, {}, true, true);

    EXPECT_FALSE(table.Active());
    EXPECT_EQ(rebuildPauses(), 1) << "exactly one rebuild";
    const QStringList rows = logRows().filter("QVNW_General|ActivateTable|");
    ASSERT_EQ(rows.size(), 2) << logRows().join(u'\n').toStdString();
    EXPECT_TRUE(rows[0].contains("not a database")) << rows[0].toStdString();
    EXPECT_EQ(rows[1], notActivatedRows({}, "Engines.DB")[1]);
}

// A FIFO or a folder in the place of a table file beeped only; no rebuild helps, so a box names the file.
TEST_F(GeneralEnv, AFifoOrAFolderInPlaceOfTheFileIsToldInABoxNamingIt) {
    const QString path = tablePath("Engines.DB");
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        if (fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            ASSERT_TRUE(QDir().mkdir(path));
        Table table;
        declare(table, "Engines.DB");
        ventrix::test::ScriptedResponder responder;
        responder.expectMessage(
            QStringLiteral("Table file \"%1\" is %2").arg(path, fifo ? "a named pipe" : "a folder"));
        ActivateTable(table, "IDNumber", {}, {}, {}, true, true);
        responder.verifyAllUsed();
        EXPECT_FALSE(table.Active());
        EXPECT_EQ(rebuildPauses(), 0) << "no rebuild can help";
        EXPECT_EQ(logRows().filter("QVNW_General|ActivateTable|").size(), fifo ? 2 : 4);
        QFile::remove(path);
        QDir().rmdir(path);
    }
}

TEST_F(GeneralEnv, AMissingUndeclaredTableCannotBeCreated) {
    Table table(&session_);
    table.setDatabaseName("QVN");
    table.setTableName("NoSuchTable.DB");
    try {
        ActivateTable(table, {}, {}, {}, {}, true, true);
        FAIL() << "an undeclared table has nothing to be created from";
    } catch (const platform::db::EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("NoSuchTable.DB")) << e.message().toStdString();
    }
    EXPECT_FALSE(tableExists("NoSuchTable.DB"));
}

} // namespace
} // namespace qvnw::test

namespace qvnw::test {
namespace {

// Another program's exclusive lock on a table file for the object's lifetime.
class ForeignLock {
public:
    explicit ForeignLock(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    }
    ~ForeignLock() {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db_);
    }
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;

private:
    sqlite3* db_ = nullptr;
};

TEST_F(GeneralEnv, ALockedTableIsTriedAgainAfterASecondThenLoggedButNeverRebuilt) {
    createOldTable("Engines.DB", {});
    const int busyTimeout = platform::db::Connection::busyTimeout();
    platform::db::Connection::setBusyTimeout(0);
    {
        ForeignLock lock(tablePath("Engines.DB"));
        Table table;
        declare(table, "Engines.DB");
        activate(table);
        EXPECT_FALSE(table.Active());
    }
    platform::db::Connection::setBusyTimeout(busyTimeout);

    EXPECT_EQ(pauses_.durations(), std::vector<qint64>{1000}) << "one retry, no rebuild";
    const QStringList rows = logRows().filter("QVNW_General|");
    ASSERT_EQ(rows.size(), 2) << logRows().join(u'\n').toStdString();
    EXPECT_TRUE(rows[1].endsWith("Could not activate the Engines.DB database table."));
}

// Another program's lock is waited for as the start says, one retry after a second with a notice, never with
// the engine's long busy time-out: run where that time-out is a minute, the activation must end long before.
TEST_F(GeneralEnv, ALockedTableIsNotWaitedForWithTheEnginesBusyTimeOut) {
    createOldTable("Engines.DB", {});
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(20); // two waits of the engine's time-out would take two minutes: the bound of a hang
            platform::db::Connection::setBusyTimeout(60000);
            ForeignLock lock(tablePath("Engines.DB"));
            Table table;
            declare(table, "Engines.DB");
            activate(table);
            const bool restored = platform::db::Connection::busyTimeout() == 60000;
            std::exit(!table.Active() && restored ? 3 : 1);
        },
        ::testing::ExitedWithCode(3), "");
}

TEST_F(GeneralEnv, ALockedTableShowsANoticeWhileItWaits) {
    createOldTable("Engines.DB", {});
    const int busyTimeout = platform::db::Connection::busyTimeout();
    ventrix::test::ScriptedResponder responder;
    {
        ForeignLock lock(tablePath("Engines.DB"));
        Table table;
        declare(table, "Engines.DB");
        activate(table);
        EXPECT_FALSE(table.Active());
    }
    EXPECT_EQ(responder.notices(),
              QStringList{"Engines.DB is in use by another program. Ventrix tries again in a moment."});
    EXPECT_EQ(pauses_.durations(), std::vector<qint64>{1000});
    EXPECT_EQ(platform::db::Connection::busyTimeout(), busyTimeout) << "the engine's own time-out is back";

    // Once the lock is gone, the table opens and keeps the engine's own time-out for its later work.
    Table table;
    declare(table, "Engines.DB");
    activate(table);
    EXPECT_TRUE(table.Active());
}

} // namespace
} // namespace qvnw::test
