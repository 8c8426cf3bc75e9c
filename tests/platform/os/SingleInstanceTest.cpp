#include "platform/os/SingleInstance.h"
#include "tests/platform/os/TestEnv.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace platform::os {
namespace {

using test::ScopedEnv;

class SingleInstanceTest : public testing::Test {
protected:
    // Starts the helper in its own process with the same runtime folder and returns its first line.
    QString startHolder(QProcess& holder) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        holder.setProcessEnvironment(env);
        holder.start(OS_LOCK_HOLDER, {});
        if (!holder.waitForStarted(10000))
            return "not started: " + holder.errorString();
        while (!holder.canReadLine()) {
            if (!holder.waitForReadyRead(10000))
                return "no answer: " + QString::fromLocal8Bit(holder.readAllStandardError());
        }
        return QString::fromLocal8Bit(holder.readLine()).trimmed();
    }

    QString lockPath() const { return runtime.path() + "/Ventrix"; }

    QTemporaryDir runtime;
    ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.path()};
};

TEST_F(SingleInstanceTest, LockFileNamedVentrixInRuntimeFolder) {
    SingleInstance instance;
    EXPECT_EQ(instance.lockFileName(), lockPath());
    EXPECT_FALSE(instance.isAcquired());
    ASSERT_TRUE(instance.tryAcquire());
    EXPECT_TRUE(instance.isAcquired());
    EXPECT_TRUE(QFileInfo::exists(lockPath()));
    EXPECT_TRUE(instance.tryAcquire()) << "a second call keeps the lock";
    instance.release();
    EXPECT_FALSE(instance.isAcquired());
    EXPECT_FALSE(QFileInfo::exists(lockPath()));
}

TEST_F(SingleInstanceTest, DestructionReleases) {
    {
        SingleInstance instance;
        ASSERT_TRUE(instance.tryAcquire());
    }
    EXPECT_FALSE(QFileInfo::exists(lockPath()));
    SingleInstance again;
    EXPECT_TRUE(again.tryAcquire());
}

TEST_F(SingleInstanceTest, SecondHolderInSameProcessIsRefused) {
    SingleInstance first;
    SingleInstance second;
    ASSERT_TRUE(first.tryAcquire());
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_FALSE(second.isAcquired());
    first.release();
    EXPECT_TRUE(second.tryAcquire());
}

TEST_F(SingleInstanceTest, ExplicitFolderIsUsed) {
    QTemporaryDir other;
    SingleInstance instance(other.path());
    EXPECT_EQ(instance.lockFileName(), other.path() + "/Ventrix");
    ASSERT_TRUE(instance.tryAcquire());
    EXPECT_TRUE(QFileInfo::exists(other.path() + "/Ventrix"));
    SingleInstance inRuntime;
    EXPECT_TRUE(inRuntime.tryAcquire()) << "a lock in another folder is another lock";
}

TEST_F(SingleInstanceTest, LiveOtherProcessHoldsTheLock) {
    QProcess holder;
    ASSERT_EQ(startHolder(holder), "acquired");
    SingleInstance instance;
    EXPECT_FALSE(instance.tryAcquire());
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_EQ(holder.exitCode(), 0);
    EXPECT_TRUE(instance.tryAcquire());
}

TEST_F(SingleInstanceTest, OtherProcessIsRefusedWhileWeHold) {
    SingleInstance instance;
    ASSERT_TRUE(instance.tryAcquire());
    QProcess holder;
    EXPECT_EQ(startHolder(holder), "busy");
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_EQ(holder.exitCode(), 1);
    EXPECT_TRUE(instance.isAcquired());
}

TEST_F(SingleInstanceTest, StaleLockOfDeadProcessIsTakenOver) {
    QProcess holder;
    ASSERT_EQ(startHolder(holder), "acquired");
    holder.kill(); // no chance to remove its lock file
    ASSERT_TRUE(holder.waitForFinished(10000));
    ASSERT_TRUE(QFileInfo::exists(lockPath())) << "the dead process left its lock behind";
    SingleInstance instance;
    EXPECT_TRUE(instance.tryAcquire());
}

TEST_F(SingleInstanceTest, UnusableFolderRaisesClearError) {
    SingleInstance instance("/proc/ventrix-no-such-folder");
    try {
        instance.tryAcquire();
        FAIL() << "no exception";
    } catch (const SingleInstanceError& e) {
        EXPECT_TRUE(e.message().contains("/proc/ventrix-no-such-folder/Ventrix")) << e.what();
    }
    EXPECT_FALSE(instance.isAcquired());
}

} // namespace
} // namespace platform::os
