#pragma once
// Where a benchmark puts its vessel: /dev/shm when it exists, where a flush costs nothing and the figure is
// the work itself; VENTRIX_BENCH_DIR names another folder (a disk) to see what the flushes add there.

#include <QDir>
#include <QString>

namespace ventrix::bench {

inline QString benchFolder() {
    const QString named = qEnvironmentVariable("VENTRIX_BENCH_DIR");
    if (!named.isEmpty())
        return named;
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

} // namespace ventrix::bench
