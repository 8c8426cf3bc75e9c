#pragma once
// A private world for one test: TEMP, XDG_CONFIG_HOME, XDG_CONFIG_DIRS and XDG_STATE_HOME point into a
// temporary folder, the alias "QVN" names an empty data folder there, and pauses are recorded and skipped.

#include "platform/db/EngineConfig.h"
#include "platform/db/Schema.h"
#include "platform/db/TableFile.h"
#include "platform/time/Wait.h"
#include "tests/platform/os/TestEnv.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace corvel::test {

class DataFolderEnv : public ::testing::Test {
protected:
    DataFolderEnv()
        : temp_("TEMP", root_.filePath("temp")), config_("XDG_CONFIG_HOME", root_.filePath("config")),
          configDirs_("XDG_CONFIG_DIRS", root_.filePath("sysconfig")),
          state_("XDG_STATE_HOME", root_.filePath("state")) {}

    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(QDir().mkpath(dataDir()));
        ASSERT_TRUE(QDir().mkpath(root_.filePath("temp")));
        platform::db::reloadEngineConfig();
        platform::db::addEngineAlias(QStringLiteral("QVN"), dataDir());
    }

    void TearDown() override { platform::db::reloadEngineConfig(); }

    QString dataDir() const { return root_.filePath("data") + u'/'; }
    QString tablePath(const QString& table) const { return platform::db::resolveTablePath(dataDir(), table); }
    bool tableExists(const QString& table) const { return platform::db::tableExists(dataDir(), table); }
    // Where table backups go: "backups" in the user's state folder.
    QString backupDir() const { return root_.filePath("state") + QStringLiteral("/Vesk/Ventrix/backups/"); }
    // $TEMP/QVN-<uid>/Corvel/: the library's private folder.
    QString privateDir() const {
        return root_.filePath("temp") + QStringLiteral("/QVN-%1/Corvel/").arg(::geteuid());
    }

    // Runs SQL on a table file of the data folder; returns the first column of every row as text.
    QStringList sql(const QString& table, const QString& statement, const QVariantList& params = {}) const {
        platform::db::Connection c = platform::db::Connection::open(tablePath(table));
        platform::db::Statement st = c.prepare(statement);
        st.bindAll(params);
        QStringList out;
        while (st.next())
            out << st.text(0);
        return out;
    }
    int rowCount(const QString& table) const {
        return sql(table,
                   QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(platform::db::tableBaseName(table)))
            .value(0)
            .toInt();
    }

    // The 5000 ms pauses of rebuilds requested so far.
    int rebuildPauses() const {
        int n = 0;
        for (qint64 ms : pauses_.durations())
            n += ms == 5000 ? 1 : 0;
        return n;
    }

    QTemporaryDir root_;
    platform::time::PauseObserver pauses_{platform::time::PauseObserver::Mode::Skip};

private:
    platform::os::ScopedEnv temp_;
    platform::os::ScopedEnv config_;
    platform::os::ScopedEnv configDirs_;
    platform::os::ScopedEnv state_;
};

} // namespace corvel::test
