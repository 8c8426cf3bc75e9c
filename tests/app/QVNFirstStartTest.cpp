// The first start as a new user meets it, with the real program offscreen: a temporary folder another user
// has used, settings and configuration that are missing or wrong, a data folder that is a file or not
// writable. Every wait below is a bound for a hang, never a speed check.

#include "tests/app/QVNProcessEnv.h"
#include "tests/platform/os/TestEnv.h"

namespace {

using QVNFirstStart = ventrix::test::QVNProcessEnv;

// Ends a running QVN as the desktop would and expects it to go cleanly.
void endWithSigterm(QProcess& qvn) {
    ventrix::test::sendSigterm(qvn);
    EXPECT_TRUE(qvn.waitForFinished(10000)) << "QVN ignored SIGTERM";
    EXPECT_EQ(qvn.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(qvn.exitCode(), 0);
    ventrix::test::stopProcess(qvn);
}

// A start that must end with code 1; its stderr.
QString failedStart(std::unique_ptr<QProcess> qvn) {
    EXPECT_TRUE(qvn->waitForStarted(5000));
    const bool ended = qvn->waitForFinished(20000);
    ventrix::test::stopProcess(*qvn);
    EXPECT_TRUE(ended) << "QVN kept running";
    EXPECT_EQ(qvn->exitCode(), 1);
    return QString::fromLocal8Bit(qvn->readAllStandardError());
}

TEST_F(QVNFirstStart, AnotherUsersQVNFolderInTheTemporaryFolderDoesNotStopTheStart) {
    platform::os::test::placeOtherUsersEntry(tempDir() + "QVN");
    auto qvn = start(QProcess::SeparateChannels);
    ASSERT_TRUE(qvn->waitForStarted(5000));
    QString err;
    EXPECT_TRUE(waitFor(
        *qvn, [this] { return QFileInfo::exists(privateDir() + "TempRefData.DB"); }, 20000))
        << "the start did not go on: " << (err += qvn->readAllStandardError()).toStdString();
    EXPECT_EQ(QFileInfo(privateDir()).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther |
                   QFile::ExeGroup | QFile::ExeOther),
              QFile::Permissions());
    EXPECT_TRUE(QFileInfo::exists(dataDir() + "General.DB"));
    endWithSigterm(*qvn);
}

TEST_F(QVNFirstStart, ProgramModeOutsideZeroToFiveIsRefusedAsTextIs) {
    for (const char* mode : {"99", "256", "-1", "abc"}) {
        SCOPED_TRACE(mode);
        writeProgramMode(QString::fromLatin1(mode));
        const QString err = failedStart(start(QProcess::SeparateChannels));
        EXPECT_TRUE(
            err.contains(QStringLiteral("\"ProgramMode\" holds \"%1\", which is not a whole number from "
                                        "0 to 5")
                             .arg(QLatin1String(mode))))
            << err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dataDir() + "General.DB"));
    }
}

TEST_F(QVNFirstStart, NoConfigurationFileSaysItDoesNotExistAndWhereItIsLookedFor) {
    ASSERT_TRUE(QFile::remove(engineConfigPath()));
    const QString err = failedStart(start(QProcess::SeparateChannels));
    EXPECT_TRUE(err.contains("configuration file does not exist")) << err.toStdString();
    EXPECT_TRUE(err.contains(engineConfigPath())) << err.toStdString();
    EXPECT_TRUE(err.contains(root.filePath("sysconfig/Vesk/dbengine.json"))) << err.toStdString();
    EXPECT_FALSE(err.contains("in " + engineConfigPath())) << "a file that does not exist holds no alias";
}

TEST_F(QVNFirstStart, DataFolderThatIsNotWritableSaysSo) {
    // Nobody, not even root, may make files in /sys.
    writeEngineConfig(QStringLiteral("/sys/"));
    const QString err = failedStart(start(QProcess::SeparateChannels));
    EXPECT_TRUE(err.contains("The folder /sys/ of the alias \"QVN\" is not writable")) << err.toStdString();
    EXPECT_FALSE(err.contains("Check that the file exists")) << err.toStdString();
}

TEST_F(QVNFirstStart, AliasAtAFileSaysItIsAFileAndShowsNoBox) {
    const QString file = root.filePath("vessel.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    writeEngineConfig(file);
    const QString err = failedStart(start(QProcess::SeparateChannels));
    EXPECT_TRUE(err.contains("names " + file + "/, which is a file, not a folder")) << err.toStdString();
    EXPECT_FALSE(err.contains("Creating new, empty directory")) << err.toStdString();
}

} // namespace
