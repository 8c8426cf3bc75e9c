/*
 * Tests SingleInstance, a lock file under a fixed name inside a folder. It is taken with
 * tryAcquire and dropped by release or destruction. A second holder is refused whether it is
 * another object in this process or another process. A lock left by a killed process is taken
 * over. An unusable folder raises SingleInstanceError naming the lock path. It also tests how the
 * user's lock folder is chosen: from the user id, never from the environment, and from the test
 * folder variable only for unattended starts. A runtime folder is used only when private and
 * owned, else a private fallback under tmp. Cross-process cases run the helper OS_LOCK_HOLDER on
 * the fixture's folder and read its first output line.
 */
#include "platform/os/SingleInstance.h"
#include "tests/platform/os/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using platform::os::ScopedEnv;

namespace platform::os {
namespace {

// The lock tests use a folder of their own: the user's real lock belongs to a Ventrix that may be running.
class SingleInstanceTest : public testing::Test {
protected:
    // Starts the helper in its own process on the same lock folder and returns its first line.
    QString startHolder(QProcess& holder) {
        // The helper's only argument is the lock folder, so it contends for the same lock file.
        holder.start(OS_LOCK_HOLDER, {runtime.path()});
        // The returned text starts with a cause, so a failed comparison with "acquired" or "busy"
        // shows why.
        if (!holder.waitForStarted(10000))
            return "not started: " + holder.errorString();
        // Data may arrive without a full line yet, so the test waits until one is complete.
        while (!holder.canReadLine()) {
            if (!holder.waitForReadyRead(10000))
                return "no answer: " + QString::fromLocal8Bit(holder.readAllStandardError());
        }
        // Trimming drops the newline so the result compares equal to "acquired" or "busy".
        return QString::fromLocal8Bit(holder.readLine()).trimmed();
    }

    QString lockPath() const { return runtime.path() + "/Ventrix"; }

    QTemporaryDir runtime;
};

TEST_F(SingleInstanceTest, LockFileNamedVentrixInItsFolder) {
    SingleInstance instance(runtime.path());
    EXPECT_EQ(instance.lockFileName(), lockPath());
    EXPECT_FALSE(instance.isAcquired());
    // tryAcquire is repeatable: calling it while holding still returns true.
    ASSERT_TRUE(instance.tryAcquire());
    EXPECT_TRUE(instance.isAcquired());
    EXPECT_TRUE(QFileInfo::exists(lockPath()));
    EXPECT_TRUE(instance.tryAcquire()) << "a second call keeps the lock";
    instance.release();
    EXPECT_FALSE(instance.isAcquired());
    // Release removes the lock file, not just the hold.
    EXPECT_FALSE(QFileInfo::exists(lockPath()));
}

TEST_F(SingleInstanceTest, DestructionReleases) {
    {
        SingleInstance instance(runtime.path());
        ASSERT_TRUE(instance.tryAcquire());
    }
    EXPECT_FALSE(QFileInfo::exists(lockPath()));
    SingleInstance again(runtime.path());
    EXPECT_TRUE(again.tryAcquire());
}

// The lock belongs to the object, not the process: a second object here is refused until the first
// releases.
TEST_F(SingleInstanceTest, SecondHolderInSameProcessIsRefused) {
    SingleInstance first(runtime.path());
    SingleInstance second(runtime.path());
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
    SingleInstance inRuntime(runtime.path());
    // Locks are per folder, so holding one elsewhere does not block this one.
    EXPECT_TRUE(inRuntime.tryAcquire()) << "a lock in another folder is another lock";
}

TEST_F(SingleInstanceTest, LiveOtherProcessHoldsTheLock) {
    QProcess holder;
    ASSERT_EQ(startHolder(holder), "acquired");
    SingleInstance instance(runtime.path());
    EXPECT_FALSE(instance.tryAcquire());
    // The helper holds its lock until its input closes, then exits with 0; only then is the lock
    // free here.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_EQ(holder.exitCode(), 0);
    EXPECT_TRUE(instance.tryAcquire());
}

TEST_F(SingleInstanceTest, OtherProcessIsRefusedWhileWeHold) {
    SingleInstance instance(runtime.path());
    ASSERT_TRUE(instance.tryAcquire());
    QProcess holder;
    // A refused helper reports "busy" and exits with 1, leaving our hold untouched.
    EXPECT_EQ(startHolder(holder), "busy");
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_EQ(holder.exitCode(), 1);
    EXPECT_TRUE(instance.isAcquired());
}

TEST_F(SingleInstanceTest, StaleLockOfDeadProcessIsTakenOver) {
    QProcess holder;
    ASSERT_EQ(startHolder(holder), "acquired");
    // Killed without cleanup, the helper leaves its file behind, so the file's presence alone must
    // not mean the lock is held.
    holder.kill(); // no chance to remove its lock file
    ASSERT_TRUE(holder.waitForFinished(10000));
    ASSERT_TRUE(QFileInfo::exists(lockPath())) << "the dead process left its lock behind";
    SingleInstance instance(runtime.path());
    EXPECT_TRUE(instance.tryAcquire());
}

TEST_F(SingleInstanceTest, UnusableFolderRaisesClearError) {
    // No folder can be created under /proc, so the failure is certain; the message must give the
    // full lock file path.
    SingleInstance instance("/proc/ventrix-no-such-folder");
    try {
        instance.tryAcquire();
        FAIL() << "no exception";
    } catch (const SingleInstanceError& e) {
        EXPECT_TRUE(e.message().contains("/proc/ventrix-no-such-folder/Ventrix")) << e.what();
    }
    EXPECT_FALSE(instance.isAcquired());
}

// The user's lock folder comes from the user id alone: whatever the environment of a start says, one user
// has one lock.
TEST(UserLockFolderTest, EnvironmentCannotMoveTheLock) {
    const QString usual = SingleInstance().lockFileName();
    QTemporaryDir elsewhere;
    struct Env {
        std::optional<QString> runtime, tmpdir, temp;
    };
    // Each variable is tried unset (nullopt), pointed elsewhere or empty; none may change the lock
    // path.
    for (const Env& e :
         {Env{std::nullopt, elsewhere.path(), std::nullopt}, Env{elsewhere.path(), "/var/tmp", {}},
          Env{std::nullopt, std::nullopt, elsewhere.path()}, Env{"", "", ""}}) {
        ScopedEnv runtime("XDG_RUNTIME_DIR", e.runtime);
        ScopedEnv tmpdir("TMPDIR", e.tmpdir);
        ScopedEnv temp("TEMP", e.temp);
        EXPECT_EQ(SingleInstance().lockFileName(), usual)
            << "XDG_RUNTIME_DIR=" << e.runtime.value_or("(unset)").toStdString()
            << " TMPDIR=" << e.tmpdir.value_or("(unset)").toStdString();
    }
    // The folder is either the per-user runtime folder or a tmp folder suffixed with the effective
    // user id.
    const QString folder = QFileInfo(usual).path();
    EXPECT_TRUE(folder == QStringLiteral("/run/user/%1").arg(::geteuid()) ||
                folder == QStringLiteral("/tmp/Ventrix-%1").arg(::geteuid()))
        << folder.toStdString();
}

// The process tests' lock folder holds only for a start nobody drives; a person's start keeps the user's
// lock.
TEST(UserLockFolderTest, TestLockFolderOnlyForUnattendedStarts) {
    QTemporaryDir root;
    const QString test = root.path() + "/locks";
    const QString usual = SingleInstance::userLockFolder();
    {
        ScopedEnv variable(kTestLockFolderVariable, test);
        // For a start someone drives, the variable is ignored and nothing is created.
        EXPECT_EQ(SingleInstance::startLockFolder(false), usual);
        EXPECT_FALSE(QFileInfo::exists(test)) << "a person's start must not even make the test folder";
        // For an unattended start, the variable's folder is returned with a trailing slash and
        // created private.
        EXPECT_EQ(SingleInstance::startLockFolder(true), test + "/");
        EXPECT_TRUE(QFileInfo(test).isDir());
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(test).constData(), &info), 0);
        // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
        // file type.
        EXPECT_EQ(info.st_mode & 07777, 0700u);
    }
    // Unset or empty counts as no test folder, giving the user's folder.
    for (const std::optional<QString>& unset : {std::optional<QString>(), std::optional<QString>("")}) {
        ScopedEnv variable(kTestLockFolderVariable, unset);
        EXPECT_EQ(SingleInstance::startLockFolder(true), usual);
    }
    ScopedEnv unusable(kTestLockFolderVariable, "/proc/ventrix-no-such-folder");
    EXPECT_THROW(SingleInstance::startLockFolder(true), SingleInstanceError);
}

class UserLockFolderRoots : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(roots.isValid());
        ASSERT_TRUE(QDir().mkpath(runtimeRoot()));
        ASSERT_TRUE(QDir().mkpath(tmpRoot()));
    }
    QString runtimeRoot() const { return roots.filePath("run/user"); }
    QString tmpRoot() const { return roots.filePath("tmp"); }
    QString runtimeOf(uid_t uid) const { return runtimeRoot() + QStringLiteral("/%1").arg(uid); }
    QString fallbackOf(uid_t uid) const { return tmpRoot() + QStringLiteral("/Ventrix-%1").arg(uid); }
    // The three-argument form takes both roots and the user id, so the choice can be tested in a
    // temporary tree.
    QString choose(uid_t uid) const { return SingleInstance::userLockFolder(runtimeRoot(), tmpRoot(), uid); }
    static void makeFolder(const QString& path, mode_t mode) {
        ASSERT_TRUE(QDir().mkpath(path));
        // The mode is set explicitly because what mkpath creates depends on the umask.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }
    static mode_t modeOf(const QString& path) {
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        return info.st_mode & 07777;
    }

    const uid_t me = ::geteuid();
    // A user id that is not ours: folders we make are not that user's.
    const uid_t other = ::geteuid() + 4242;
    QTemporaryDir roots;
};

TEST_F(UserLockFolderRoots, PrivateRuntimeFolderOfTheUserIsUsed) {
    makeFolder(runtimeOf(me), 0700);
    EXPECT_EQ(choose(me), runtimeOf(me));
    EXPECT_FALSE(QFileInfo::exists(fallbackOf(me)));
}

TEST_F(UserLockFolderRoots, RuntimeFolderThatIsNotPrivateAndOursFallsBackToTmp) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"missing", [] {}},
        {"open to others", [this] { makeFolder(runtimeOf(me), 0755); }},
        {"a link to a private folder",
         [this] {
             makeFolder(roots.filePath("real"), 0700);
             ASSERT_TRUE(QFile::link(roots.filePath("real"), runtimeOf(me)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both roots are rebuilt for each case, so no earlier fallback or runtime folder carries
        // over.
        ASSERT_TRUE(QDir(runtimeRoot()).removeRecursively());
        ASSERT_TRUE(QDir(tmpRoot()).removeRecursively());
        SetUp();
        c.prepare();
        EXPECT_EQ(choose(me), fallbackOf(me));
        // The fallback is created private even when the runtime folder was rejected only for being
        // a link.
        EXPECT_EQ(modeOf(fallbackOf(me)), 0700u);
    }
    // A runtime folder of the right name that belongs to us is not another user's.
    makeFolder(runtimeOf(other), 0700);
    // The runtime folder is made by us, so it is ours, not the other user's; a fallback made for
    // that user would be ours too, so both are refused.
    EXPECT_THROW(choose(other), SingleInstanceError) << "neither folder is that user's: no lock is shared";
}

TEST_F(UserLockFolderRoots, FallbackOpenToOthersIsMadePrivate) {
    // An existing fallback open to all is kept but narrowed to 0700.
    makeFolder(fallbackOf(me), 0777);
    EXPECT_EQ(choose(me), fallbackOf(me));
    EXPECT_EQ(modeOf(fallbackOf(me)), 0700u);
}

TEST_F(UserLockFolderRoots, FallbackThatIsNotAFolderOfTheUserIsRefusedWithAClearMessage) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        uid_t uid;
    };
    const Case cases[] = {
        {"a file",
         [this] {
             QFile file(fallbackOf(me));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         me},
        {"a link to a folder",
         [this] {
             makeFolder(roots.filePath("planted"), 0700);
             ASSERT_TRUE(QFile::link(roots.filePath("planted"), fallbackOf(me)));
         },
         me},
        {"another user's folder", [this] { makeFolder(fallbackOf(other), 0700); }, other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the tmp root is rebuilt, since every case here is about the fallback.
        ASSERT_TRUE(QDir(tmpRoot()).removeRecursively());
        SetUp();
        c.prepare();
        try {
            choose(c.uid);
            ADD_FAILURE() << "no exception";
        } catch (const SingleInstanceError& e) {
            EXPECT_TRUE(e.message().contains(fallbackOf(c.uid))) << e.what();
            // Each refusal names the fallback path and the same reason, whichever of the three
            // kinds was planted.
            EXPECT_TRUE(e.message().contains("not a folder of yours")) << e.what();
        }
    }
}

} // namespace
} // namespace platform::os
