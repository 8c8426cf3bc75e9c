#pragma once
// Small test helpers: environment variables and the program folder set for one test and restored after it.

#include "platform/os/Environment.h"
#include "platform/os/Folders.h"
#include "platform/os/Registry.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::os::test {

// Points ProgramFolder at a folder for one test.
class ScopedProgramFolder {
public:
    explicit ScopedProgramFolder(const QString& folder) { setProgramFolder(folder); }
    ~ScopedProgramFolder() { setProgramFolder({}); }
    ScopedProgramFolder(const ScopedProgramFolder&) = delete;
    ScopedProgramFolder& operator=(const ScopedProgramFolder&) = delete;
};

inline void writeFile(const QString& path, const QByteArray& content = "x") {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write test file " + path.toStdString());
    file.write(content);
}

// What another user's program leaves at path: a folder of another user where the test may give one away
// (it runs as root), else a file of that name; either way an entry this user cannot use as a folder.
inline void placeOtherUsersEntry(const QString& path) {
    if (::geteuid() != 0) {
        writeFile(path);
        return;
    }
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0755) != 0 || ::chown(native.constData(), 65534, 65534) != 0)
        throw std::runtime_error("cannot give the test folder away: " + path.toStdString());
}

// COMn of this process opens the device (a simulator's pseudo-terminal).
inline void pointComPort(int port, const QString& device) {
    Registry(QStringLiteral("SerialPorts")).writeString(QStringLiteral("COM%1").arg(port), device);
}

} // namespace platform::os::test
