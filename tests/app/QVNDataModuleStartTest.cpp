// The real program creates its main data module at start: the tables of the program mode in the folder of
// the "QVN" alias; without the alias it ends with code 1 and says why. A new vessel's General.DB names the
// first-generation datalogger, whose plug-in the main window loads once the data module is made; the
// plug-in's own table comes with it. A termination signal that arrives while the data module is being made
// ends the start before the window (so without the plug-in), a later one ends the program through the
// window: which of the two happens is the machine's timing, and either way every table left is whole.

#include "tests/app/QVNProcessEnv.h"

#include "base/schema/TableNames.h"
#include "platform/db/TableFile.h"
#include "platform/db/TableRepair.h"

#include <csignal>
#include <functional>

namespace {

// The tables of the data module of normal mode, made before the main window exists.
const QStringList kMainTables = {"EngineTypes.DB", "Engines.DB",  "ErrLog.DB",  "General.DB",
                                 "MeanData.DB",    "MeasData.DB", "Reports.DB", "UnitsConfig.DB"};
// The first-generation datalogger plug-in's table, made when the window loads the plug-in.
const QString kPluginTable = QString::fromLatin1(ventrix::schema::kTransducersTable);

// Every table file of folder, letter case ignored ("Transducers.db" too), sorted.
QStringList tableFiles(const QString& folder) {
    QStringList files = QDir(folder).entryList({"*.DB"}, QDir::Files);
    files.sort();
    return files;
}

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

QStringList column(const QString& file, const QString& statement) {
    platform::db::Connection c = platform::db::Connection::open(file);
    platform::db::Statement st = c.prepare(statement);
    QStringList out;
    while (st.next())
        out << st.text(0);
    return out;
}

class QVNDataModuleStart : public ventrix::test::QVNProcessEnv {
protected:
    // Starts QVN in normal mode on the new vessel, sends SIGTERM once ready() holds and checks what must
    // hold whenever the signal came: a clean end with code 0 and the lock gone, every main table and no
    // other than the plug-in's, each one whole, no journal left beside them. Gives the data folder's tables.
    QStringList startAndEnd(const std::function<bool()>& ready, const char* readyText) {
        writeProgramMode(0);
        auto qvn = start();
        EXPECT_TRUE(qvn->waitForStarted(5000));
        EXPECT_TRUE(waitFor(*qvn, ready, 20000)) << readyText << " never came";
        EXPECT_TRUE(waitForLock(*qvn, 10000));

        ventrix::test::sendSigterm(*qvn);
        EXPECT_TRUE(qvn->waitForFinished(10000)) << "QVN ignored SIGTERM";
        ventrix::test::stopProcess(*qvn);
        EXPECT_EQ(qvn->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(qvn->exitCode(), 0);
        EXPECT_FALSE(QFileInfo::exists(lockPath())) << "the lock must go with the program";

        const QStringList tables = tableFiles(dataDir());
        for (const QString& table : kMainTables)
            EXPECT_TRUE(tables.contains(table)) << table.toStdString() << " is missing";
        for (const QString& table : tables) {
            EXPECT_TRUE(kMainTables.contains(table) || table == kPluginTable)
                << table.toStdString() << " is no table of this start";
            const platform::db::VerifyResult check = platform::db::verifyTable(dataDir() + table);
            EXPECT_EQ(check.level, 0)
                << table.toStdString() << ": " << check.problems.join(' ').toStdString();
        }
        EXPECT_EQ(QDir(dataDir()).entryList({"*-journal", "*-wal", "*-shm"}, QDir::Files), QStringList{});
        EXPECT_EQ(tableFiles(privateDir()), QStringList{"TempRefData.DB"});
        EXPECT_EQ(column(dataDir() + "General.DB", "SELECT DataloggerType FROM General"),
                  QStringList{"QVNDLog_RT40.dll"});
        return tables;
    }
};

// The signal as soon as General.DB is there: while the data module makes the other tables, or later, as
// the machine's load has it; the plug-in's table is there or not, the rest is the same.
TEST_F(QVNDataModuleStart, NormalModeCreatesTheMainTablesAndClosesCleanly) {
    startAndEnd([this] { return QFileInfo::exists(dataDir() + "General.DB"); }, "General.DB");
}

// The signal once the window has loaded the plug-in: its table is there beside the main ones.
TEST_F(QVNDataModuleStart, AStartThatLoadedTheDataloggerKeepsItsTable) {
    const QStringList tables =
        startAndEnd([this] { return QFileInfo::exists(dataDir() + kPluginTable); }, "the plug-in's table");
    EXPECT_EQ(tables, sorted(QStringList(kMainTables) << kPluginTable)) << tables.join(' ').toStdString();
}

TEST_F(QVNDataModuleStart, MissingAliasEndsWithCodeOneAndSaysWhy) {
    writeEngineConfig(std::nullopt);
    auto qvn = start(QProcess::SeparateChannels);
    ASSERT_TRUE(qvn->waitForStarted(5000));
    ASSERT_TRUE(qvn->waitForFinished(20000)) << "QVN kept running without its data folder";
    EXPECT_EQ(qvn->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(qvn->exitCode(), 1);
    const QString err = QString::fromUtf8(qvn->readAllStandardError());
    EXPECT_TRUE(err.contains("\"QVN\"")) << err.toStdString();
    EXPECT_TRUE(err.contains("dbengine.json")) << err.toStdString();
    EXPECT_TRUE(tableFiles(dataDir()).isEmpty());
    // Corvel's module did not exist yet: the row went to its fallback log.
    QFile fallback(privateDir() + "Corvel/CorvelErrLog.txt");
    ASSERT_TRUE(fallback.open(QIODevice::ReadOnly)) << fallback.fileName().toStdString();
    EXPECT_TRUE(QString::fromUtf8(fallback.readAll()).contains("dbengine.json"));
    EXPECT_FALSE(QFileInfo::exists(lockPath())) << "the lock must go with it";
}

} // namespace
