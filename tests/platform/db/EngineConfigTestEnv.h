/*
 * Base fixture for engine configuration tests. The constructor points three environment variables
 * at subfolders of one temporary folder before any test body runs. SetUp and TearDown both reload
 * the cached configuration, so each test reads only the files it writes. The static helpers write
 * JSON files into the user or system folders and read them back.
 */
#pragma once
// A private configuration world for one test: XDG_CONFIG_HOME, XDG_CONFIG_DIRS and HOME point into a
// temporary folder, the engine configuration cache is dropped before and after.

#include "platform/db/EngineConfig.h"
#include "tests/platform/os/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace platform::db::test {

class EngineConfigEnv : public ::testing::Test {
protected:
    EngineConfigEnv()
        : home_("XDG_CONFIG_HOME", dir_.filePath("user")),
          dirs_("XDG_CONFIG_DIRS", dir_.filePath("sys1") + ":" + dir_.filePath("sys2")),
          homeDir_("HOME", dir_.filePath("home")) {}

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        reloadEngineConfig();
    }
    void TearDown() override { reloadEngineConfig(); }

    QString userFile() const { return dir_.filePath("user/Vesk/dbengine.json"); }
    // Only 1 and 2 match a folder listed in XDG_CONFIG_DIRS, and sys1 comes before sys2 in that
    // list.
    QString systemFile(int n) const {
        return dir_.filePath(QStringLiteral("sys%1/Vesk/dbengine.json").arg(n));
    }

    static void write(const QString& path, const QByteArray& content) {
        // Creates the folders leading to the file first, so a Vesk subfolder can be filled inside
        // a fresh temporary folder.
        QDir().mkpath(QFileInfo(path).absolutePath());
        platform::os::test::writeFile(path, content);
    }
    // {"aliases": {name: {"PATH": path}, ...}}
    static QByteArray aliases(const QList<QPair<QString, QString>>& entries) {
        QJsonObject all;
        for (const auto& [name, path] : entries)
            all.insert(name, QJsonObject{{"PATH", path}});
        return QJsonDocument(QJsonObject{{"aliases", all}}).toJson();
    }
    static QJsonObject readJson(const QString& path) {
        QFile file(path);
        // A missing or unreadable file gives an empty object, and so does content that is not a
        // JSON object.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Declared before the ScopedEnv members so it is constructed first, because their initializers
    // call dir_.filePath.
    QTemporaryDir dir_;

private:
    platform::os::ScopedEnv home_;
    platform::os::ScopedEnv dirs_;
    platform::os::ScopedEnv homeDir_;
};

} // namespace platform::db::test
