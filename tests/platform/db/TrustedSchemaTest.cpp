// Table files come from other installations, so what their schema holds is not trusted: every connection the
// table engine opens on them (its cursors' and helpers', a query's, a verification's, a copy's) has
// trusted_schema off, and a trigger or view stored in a file may call no function that is not marked
// harmless.

#include "platform/db/TableRepair.h"
#include "platform/db/TableSnapshot.h"
#include "tests/platform/db/QueryTestData.h"

#include <QMutex>
#include <sqlite3.h>

namespace platform::db::test {
namespace {

// How the rules of a connection stood when it closed.
struct ClosedConnection {
    QString file; // empty for a connection on memory
    int trustedSchema = -1;
    int quotedStringsInDml = -1;
    int quotedStringsInDdl = -1;
};

QMutex closedMutex;
QList<ClosedConnection>* closedConnections = nullptr;

int onTrace(unsigned type, void*, void* connection, void*) {
    if (type != SQLITE_TRACE_CLOSE)
        return 0;
    auto* db = static_cast<sqlite3*>(connection);
    ClosedConnection closed;
    const char* file = sqlite3_db_filename(db, "main");
    closed.file = QString::fromUtf8(file ? file : "");
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &closed.trustedSchema);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, -1, &closed.quotedStringsInDml);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, -1, &closed.quotedStringsInDdl);
    QMutexLocker lock(&closedMutex);
    if (closedConnections)
        closedConnections->append(closed);
    return 0;
}

int watchConnection(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_CLOSE, onTrace, nullptr);
    return SQLITE_OK;
}

// While it lives, every connection the process opens is noted when it closes, whoever opened it.
class ConnectionWatch {
public:
    explicit ConnectionWatch(QList<ClosedConnection>& closed) {
        QMutexLocker lock(&closedMutex);
        closedConnections = &closed;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(watchConnection));
    }
    ~ConnectionWatch() {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(watchConnection));
        QMutexLocker lock(&closedMutex);
        closedConnections = nullptr;
    }
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;
};

class TrustedSchemaTest : public QueryData {
protected:
    QString mean() const { return QDir(folder_).filePath("MeanData.DB"); }
};

TEST_F(TrustedSchemaTest, EveryConnectionOfTheEngineDistrustsTheFilesSchema) {
    const QString copy = QDir(folder_).filePath("MeanCopy.DB");
    QList<ClosedConnection> closed;
    {
        ConnectionWatch watch(closed);
        {
            Connection c = Connection::open(mean());
            c.execute("UPDATE MeanData SET EngineNo = EngineNo");
        }
        {
            Query q(session_, "QVN");
            q.setSQL("SELECT COUNT(*) AS N FROM MeanData");
            q.Open();
            q.Close();
        }
        EXPECT_EQ(verifyTable(mean()).level, 1); // no index metadata: a fixture made by hand
        snapshotTableFile(mean(), copy);
    }
    const auto count = [&closed](const QString& file) {
        return std::count_if(closed.begin(), closed.end(),
                             [&file](const ClosedConnection& c) { return c.file == file; });
    };
    // The engine's own, a verification's first look and its engine connection, a copy's source.
    EXPECT_GE(count(mean()), 4);
    EXPECT_EQ(count(copy), 1);
    EXPECT_GE(count(QString()), 1) << "a query's connection, on memory";
    for (const ClosedConnection& c : std::as_const(closed)) {
        SCOPED_TRACE(c.file.isEmpty() ? QStringLiteral("(memory)").toStdString() : c.file.toStdString());
        EXPECT_EQ(c.trustedSchema, 0);
        EXPECT_EQ(c.quotedStringsInDml, 0);
        EXPECT_EQ(c.quotedStringsInDdl, 0);
    }
}

// A trigger that came with a file cannot call the engine's own functions, which are not marked harmless:
// the write fails and says why, instead of running SQL the file brought.
TEST_F(TrustedSchemaTest, ATriggerOfTheFileCannotCallAFunctionThatIsNotHarmless) {
    make("Engines.DB", R"(
        CREATE TABLE Engines (IDNumber INTEGER, Name TEXT);
        CREATE TRIGGER Fold AFTER INSERT ON Engines BEGIN
            UPDATE Engines SET Name = vx_fold(Name) WHERE IDNumber = NEW.IDNumber;
        END;)");
    Connection c = Connection::open(QDir(folder_).filePath("Engines.DB"));
    try {
        c.execute("INSERT INTO Engines (IDNumber, Name) VALUES (1, 'ME1')");
        ADD_FAILURE() << "the trigger ran the engine's function";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("unsafe use of vx_fold()")) << e.message().toStdString();
    }
    Statement rows = c.prepare("SELECT COUNT(*) FROM Engines");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.int64(0), 0) << "the insert was undone with its trigger";
}

} // namespace
} // namespace platform::db::test
