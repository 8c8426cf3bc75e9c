// The first start as a new user meets it, with the real program offscreen: a temporary folder another user
// has used. Every wait below is a bound for a hang, never a speed check.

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

} // namespace
