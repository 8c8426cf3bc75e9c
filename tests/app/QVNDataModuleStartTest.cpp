// The real program creates its main data module at start: the tables of the program mode in the folder of
// the "QVN" alias; without the alias it ends with code 1 and says why.

#include "tests/app/QVNProcessEnv.h"

#include "platform/db/TableFile.h"

#include <csignal>

namespace {

using QVNDataModuleStart = ventrix::test::QVNProcessEnv;

QStringList tableFiles(const QString& folder) {
    return QDir(folder).entryList({"*.DB"}, QDir::Files, QDir::Name);
}

QStringList column(const QString& file, const QString& statement) {
    platform::db::Connection c = platform::db::Connection::open(file);
    platform::db::Statement st = c.prepare(statement);
    QStringList out;
    while (st.next())
        out << st.text(0);
    return out;
}

TEST_F(QVNDataModuleStart, NormalModeCreatesTheMainTablesAndClosesCleanly) {
    writeProgramMode(0);
    auto qvn = start();
    ASSERT_TRUE(qvn->waitForStarted(5000));
    ASSERT_TRUE(waitFor(
        *qvn, [this] { return QFileInfo::exists(dataDir() + "General.DB"); }, 20000))
        << "General.DB never appeared";
    ASSERT_TRUE(waitForLock(*qvn, 10000));

    ventrix::test::sendSigterm(*qvn);
    ASSERT_TRUE(qvn->waitForFinished(10000));
    EXPECT_EQ(qvn->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(qvn->exitCode(), 0);

    EXPECT_EQ(tableFiles(dataDir()),
              (QStringList{"EngineTypes.DB", "Engines.DB", "ErrLog.DB", "General.DB", "MeanData.DB",
                           "MeasData.DB", "Reports.DB", "UnitsConfig.DB"}));
    EXPECT_EQ(tableFiles(privateDir()), QStringList{"TempRefData.DB"});
    EXPECT_EQ(column(dataDir() + "General.DB", "SELECT DataloggerType FROM General"),
              QStringList{"QVNDLog_RT40.dll"});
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
