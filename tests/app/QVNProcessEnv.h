#pragma once
// Starts the real QVN offscreen in a world of its own: configuration, temporary and data folders under one
// temporary folder; the engine configuration names the alias "QVN" at an empty data folder. The lock and the
// communication log lie in the test's own folders (the seams VENTRIX_TEST_LOCK_FOLDER and
// VENTRIX_LOG_FOLDER), so these tests run beside the user's Ventrix and leave its lock and log alone.

#include "platform/os/Folders.h"
#include "platform/os/SingleInstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <map>
#include <memory>
#include <optional>
#include <unistd.h>

namespace ventrix::test {

// Sends SIGTERM as the desktop would, only to a process that still runs: a process id of 0 would signal
// the test's own process group.
inline void sendSigterm(QProcess& process) {
    if (process.state() == QProcess::Running && process.processId() > 0)
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
}

// Ends a process that a failed test left running, so it cannot hold the lock for the next one.
inline void stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(5000);
}

inline QString userLockPath() {
    return platform::os::SingleInstance::userLockFolder() + "/Ventrix";
}

// A run's lock folder and communication-log folder, in the private runtime folder of its test.
inline QString testLockFolder(const QString& runtimeDir) {
    return runtimeDir + "/lock";
}
inline QString testLogFolder(const QString& runtimeDir) {
    return runtimeDir + "/log";
}

// The live process that holds the lock file, if any.
inline std::optional<qint64> lockHolder(const QString& lockFile) {
    qint64 pid = 0;
    QString host, app;
    if (!QLockFile(lockFile).getLockInfo(&pid, &host, &app) || pid <= 0 ||
        ::kill(static_cast<pid_t>(pid), 0) != 0)
        return std::nullopt;
    return pid;
}

// The process of the live Ventrix that holds the user's lock, if any.
inline std::optional<qint64> userLockHolder() {
    return lockHolder(userLockPath());
}

// What every started QVN gets: no display, and the test's own runtime, lock and log folders.
inline void insertTestSeams(QProcessEnvironment& env, const QString& runtimeDir) {
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtimeDir);
    env.insert(platform::os::kTestLockFolderVariable, testLockFolder(runtimeDir));
    env.insert(platform::os::kLogFolderVariable, testLogFolder(runtimeDir));
}

struct QvnRun {
    int exitCode = -1; // -1: it did not end normally
    QString err;
};

// Starts the real QVN offscreen, in this process's environment with these variables added.
inline std::unique_ptr<QProcess> startQvnOffscreen(const QString& runtimeDir,
                                                   const std::map<QString, QString>& variables) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    insertTestSeams(env, runtimeDir);
    for (const auto& [name, value] : variables)
        env.insert(name, value);
    process->setProcessEnvironment(env);
    process->start(QCoreApplication::applicationDirPath() + "/QVN", {});
    return process;
}

// Waits up to boundMs for a started QVN to end; one that outlives it is killed and fails the test.
// Real time: the bound of a hang, not a speed check.
inline QvnRun waitForQvnEnd(QProcess& process, int boundMs) {
    if (!process.waitForFinished(boundMs)) {
        stopProcess(process);
        ADD_FAILURE() << "QVN did not end within " << boundMs / 1000 << " s";
    }
    QvnRun run;
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    return run;
}

// Runs the real QVN offscreen to its end, in this process's environment with these variables added; a run
// that outlives boundMs is killed and fails the test.
inline QvnRun runQvnToEnd(const QString& runtimeDir, const std::map<QString, QString>& variables,
                          int boundMs) {
    const std::unique_ptr<QProcess> process = startQvnOffscreen(runtimeDir, variables);
    return waitForQvnEnd(*process, boundMs);
}

class QVNProcessEnv : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QFileInfo::exists(program())) << program().toStdString();
        for (const char* sub : {"runtime", "config/Vesk", "temp", "data"})
            ASSERT_TRUE(QDir().mkpath(root.filePath(sub)));
        // Qt refuses a runtime folder others may read.
        ASSERT_TRUE(
            QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        writeEngineConfig(dataDir());
    }

    static QString program() { return QCoreApplication::applicationDirPath() + "/QVN"; }
    QString runtimeDir() const { return root.filePath("runtime"); }
    QString dataDir() const { return root.filePath("data") + u'/'; }
    QString tempDir() const { return root.filePath("temp") + u'/'; }
    // The started program's private folder: one per user under the temporary folder.
    QString privateDir() const { return tempDir() + QStringLiteral("QVN-%1/").arg(::geteuid()); }
    QString engineConfigPath() const { return root.filePath("config/Vesk/dbengine.json"); }
    QString lockPath() const { return testLockFolder(runtimeDir()) + "/Ventrix"; }
    QString logDir() const { return testLogFolder(runtimeDir()) + u'/'; }
    std::optional<qint64> lockHolder() const { return ventrix::test::lockHolder(lockPath()); }

    // The "QVN" alias at path; nullopt leaves it out.
    void writeEngineConfig(const std::optional<QString>& path) {
        QFile file(engineConfigPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QString aliases = path ? QStringLiteral("\"QVN\": {\"PATH\": \"%1\"}").arg(*path)
                                     : QStringLiteral("\"Other\": {\"PATH\": \"/nowhere/\"}");
        file.write(QStringLiteral("{\"aliases\": {%1}}").arg(aliases).toUtf8());
    }
    // An office's configuration: the alias "QVN" at the data folder, "QVNMaster" at officeDir.
    void writeOfficeEngineConfig(const QString& officeDir) {
        QFile file(engineConfigPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral(R"({"aliases": {"QVN": {"PATH": "%1"}, "QVNMaster": {"PATH": "%2"}}})")
                       .arg(dataDir(), officeDir)
                       .toUtf8());
    }
    void writeProgramMode(int mode) { writeProgramMode(QString::number(mode)); }
    void writeProgramMode(const QString& mode) {
        QFile file(root.filePath("config/Vesk/Ventrix.conf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("[General]\nProgramMode=%1\n").arg(mode).toUtf8());
    }

    // Environment changes of one start: a value sets the variable, nullopt removes it.
    using EnvChanges = std::map<QString, std::optional<QString>>;

    std::unique_ptr<QProcess> start(QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel,
                                    const EnvChanges& changes = {}) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        insertTestSeams(env, runtimeDir());
        env.insert("XDG_CONFIG_HOME", root.filePath("config"));
        env.insert("XDG_CONFIG_DIRS", root.filePath("sysconfig"));
        env.insert("XDG_STATE_HOME", root.filePath("state"));
        env.insert("TEMP", tempDir());
        for (const auto& [name, value] : changes) {
            if (value)
                env.insert(name, *value);
            else
                env.remove(name);
        }
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(channels);
        process->start(program(), {});
        return process;
    }

    // True once the condition holds; false when the process ended or the wait ran out first.
    template <typename Condition> static bool waitFor(QProcess& process, Condition condition, int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (condition())
                return true;
            if (process.waitForFinished(50))
                return condition();
        }
        return false;
    }

    // The process holds the test's lock once it is up.
    bool waitForLock(QProcess& process, int ms) const {
        return waitFor(
            process, [this, &process] { return lockHolder() == process.processId(); }, ms);
    }

    // Reads the process's stderr into err as it comes; true once it holds text.
    static bool waitForStderr(QProcess& process, QString& err, const QString& text, int ms) {
        return waitFor(
            process,
            [&] {
                err += QString::fromLocal8Bit(process.readAllStandardError());
                return err.contains(text);
            },
            ms);
    }

    QTemporaryDir root;
};

} // namespace ventrix::test
