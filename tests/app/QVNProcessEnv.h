#pragma once
// Starts the real QVN offscreen in a world of its own: runtime, configuration, temporary and data folders
// under one temporary folder; the engine configuration names the alias "QVN" at an empty data folder.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace ventrix::test {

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

    // The "QVN" alias at path; nullopt leaves it out.
    void writeEngineConfig(const std::optional<QString>& path) {
        QFile file(root.filePath("config/Vesk/dbengine.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QString aliases = path ? QStringLiteral("\"QVN\": {\"PATH\": \"%1\"}").arg(*path)
                                     : QStringLiteral("\"Other\": {\"PATH\": \"/nowhere/\"}");
        file.write(QStringLiteral("{\"aliases\": {%1}}").arg(aliases).toUtf8());
    }
    void writeProgramMode(int mode) {
        QFile file(root.filePath("config/Vesk/Ventrix.conf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("[General]\nProgramMode=%1\n").arg(mode).toUtf8());
    }

    std::unique_ptr<QProcess> start(QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtimeDir());
        env.insert("XDG_CONFIG_HOME", root.filePath("config"));
        env.insert("XDG_CONFIG_DIRS", root.filePath("sysconfig"));
        env.insert("XDG_STATE_HOME", root.filePath("state"));
        env.insert("TEMP", tempDir());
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

    // The first instance holds its lock once it is up.
    bool waitForLock(QProcess& process, int ms) {
        return waitFor(
            process, [this] { return QFileInfo::exists(QDir(runtimeDir()).filePath("Ventrix")); }, ms);
    }

    QTemporaryDir root;
};

} // namespace ventrix::test
