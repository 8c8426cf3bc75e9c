// Starts the real program offscreen: one instance per lock, a clean end when it is told to close. The starts
// lock the test's own folder (VENTRIX_TEST_LOCK_FOLDER); that the lock of a person's start is the user's
// whatever the environment says is shown in tests/platform/os/SingleInstanceTest.cpp.

#include "tests/app/QVNProcessEnv.h"

#include <csignal>

namespace {

using QVNStart = ventrix::test::QVNProcessEnv;

TEST_F(QVNStart, SecondInstanceEndsAtOnceAndFirstClosesCleanly) {
    auto first = start();
    ASSERT_TRUE(first->waitForStarted(5000));
    ASSERT_TRUE(waitForLock(*first, 10000)) << "the first QVN never took its lock";

    auto second = start(QProcess::SeparateChannels);
    ASSERT_TRUE(second->waitForStarted(5000));
    // A bound for a hang, not a speed check: a loaded machine may take seconds to start Qt.
    ASSERT_TRUE(second->waitForFinished(15000)) << "a second QVN kept running";
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    // Without a window of its own, the second start says on stderr why it ended.
    const QString said = QString::fromLocal8Bit(second->readAllStandardError());
    EXPECT_TRUE(said.contains("Ventrix already runs for this user")) << said.toStdString();
    EXPECT_EQ(first->state(), QProcess::Running) << "the second start must not disturb the first";

    // Told to close, the main window closes and the program ends with code 0.
    ventrix::test::sendSigterm(*first);
    ASSERT_TRUE(first->waitForFinished(10000));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(lockPath())) << "the lock must go with the program";
}

TEST_F(QVNStart, LockLeftByAKilledInstanceIsTakenOver) {
    auto crashed = start();
    ASSERT_TRUE(crashed->waitForStarted(5000));
    ASSERT_TRUE(waitForLock(*crashed, 10000));
    crashed->kill();
    crashed->waitForFinished(5000);

    auto next = start();
    ASSERT_TRUE(next->waitForStarted(5000));
    EXPECT_FALSE(next->waitForFinished(1500)) << "a stale lock must not keep Ventrix from starting";
    ventrix::test::sendSigterm(*next);
    ASSERT_TRUE(next->waitForFinished(10000));
    EXPECT_EQ(next->exitCode(), 0);
}

// Without XDG_RUNTIME_DIR and with another TMPDIR (a terminal, sudo, a desktop launcher), a second start
// still finds the first one's lock.
TEST_F(QVNStart, OneLockWhateverTheRestOfTheEnvironmentSays) {
    QTemporaryDir otherTemp;
    auto first =
        start(QProcess::ForwardedErrorChannel, {{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", tempDir()}});
    ASSERT_TRUE(first->waitForStarted(5000));
    ASSERT_TRUE(waitFor(
        *first, [this] { return QFileInfo::exists(dataDir() + "General.DB"); }, 20000))
        << "the first QVN never came up";

    for (const EnvChanges& changes :
         {EnvChanges{{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", otherTemp.path()}},
          EnvChanges{{"XDG_RUNTIME_DIR", otherTemp.path()}, {"TEMP", otherTemp.path()}}}) {
        auto second = start(QProcess::ForwardedErrorChannel, changes);
        ASSERT_TRUE(second->waitForStarted(5000));
        // A bound for a hang, not a speed check.
        const bool ended = second->waitForFinished(15000);
        ventrix::test::stopProcess(*second);
        EXPECT_TRUE(ended) << "a second QVN of the same user ran beside the first";
        EXPECT_EQ(second->exitCode(), 0);
    }
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(lockHolder(), first->processId()) << lockPath().toStdString();
    ventrix::test::sendSigterm(*first);
    EXPECT_TRUE(first->waitForFinished(10000));
    ventrix::test::stopProcess(*first);
}

// The process tests run while the user's Ventrix runs: here this test holds the user's lock in its stead
// (or a Ventrix of the user really runs). QVN comes up on the test's lock.
TEST_F(QVNStart, RunsBesideTheUsersVentrix) {
    platform::os::SingleInstance users;
    if (!ventrix::test::userLockHolder()) {
        ASSERT_TRUE(users.tryAcquire());
    }
    ASSERT_TRUE(ventrix::test::userLockHolder());

    auto qvn = start();
    ASSERT_TRUE(qvn->waitForStarted(5000));
    EXPECT_TRUE(waitForLock(*qvn, 20000)) << "QVN did not come up beside the user's Ventrix";
    EXPECT_NE(ventrix::test::userLockHolder(), qvn->processId());
    ventrix::test::sendSigterm(*qvn);
    ASSERT_TRUE(qvn->waitForFinished(10000));
    EXPECT_EQ(qvn->exitCode(), 0);
}

} // namespace
