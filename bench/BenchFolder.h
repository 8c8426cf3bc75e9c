#pragma once
// Where a benchmark puts its vessel: /dev/shm when it exists, where a flush costs nothing and the figure is
// the work itself; VENTRIX_BENCH_DIR names another folder (a disk) to see what the flushes add there.

#include "platform/db/EngineConfig.h"
#include "platform/os/Environment.h"
#include "platform/os/Registry.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace ventrix::bench {

inline QString benchFolder() {
    const QString named = qEnvironmentVariable("VENTRIX_BENCH_DIR");
    if (!named.isEmpty())
        return named;
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

// A folder of the benchmark's own under benchFolder() with TEMP, the settings and the state folders in it
// for its lifetime, so a run never reads or writes the user's settings; "data" is there for the tables.
class BenchRoot {
public:
    BenchRoot()
        : root_(benchFolder() + QStringLiteral("/ventrix-bench-XXXXXX")), temp_("TEMP", filePath("temp")),
          config_("XDG_CONFIG_HOME", filePath("config")),
          configDirs_("XDG_CONFIG_DIRS", filePath("sysconfig")), state_("XDG_STATE_HOME", filePath("state")) {
        for (const char* sub : {"data", "temp", "config", "sysconfig", "state"})
            QDir().mkpath(filePath(sub));
        reload();
    }
    ~BenchRoot() = default;
    BenchRoot(const BenchRoot&) = delete;
    BenchRoot& operator=(const BenchRoot&) = delete;

    QString filePath(const char* name) const { return root_.filePath(QString::fromLatin1(name)); }
    QString dataDir() const { return filePath("data") + u'/'; }

private:
    static void reload() {
        platform::os::Registry::reloadPaths();
        platform::db::reloadEngineConfig();
    }
    // Declared before the variables, so it runs after they are put back: the settings are read again from
    // the user's environment.
    struct ReloadOnExit {
        ~ReloadOnExit() { reload(); }
    };

    QTemporaryDir root_;
    ReloadOnExit reload_;
    platform::os::ScopedEnv temp_;
    platform::os::ScopedEnv config_;
    platform::os::ScopedEnv configDirs_;
    platform::os::ScopedEnv state_;
};

} // namespace ventrix::bench
