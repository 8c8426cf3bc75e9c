#pragma once
// A pseudo-terminal for the device simulators and the serial tests: the master side is the device's end;
// the slave side is held open in raw mode, so the master stays readable while the PC closes and reopens
// the port, and nothing is echoed or translated before the PC sets its own mode.

#include <QString>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace ventrix::sim {

class PseudoTerminal {
public:
    PseudoTerminal() {
        // Close-on-exec: a program the test starts meanwhile must not hold the line open past a hang-up.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0)
            fail("Cannot open a pseudo-terminal");
        if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            fail("Cannot unlock the pseudo-terminal");
        path_ = QString::fromLocal8Bit(::ptsname(master_));
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0)
            fail("Cannot open the pseudo-terminal's device");
        termios raw{};
        ::tcgetattr(slave_, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(slave_, TCSANOW, &raw);
    }
    ~PseudoTerminal() { close(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int master() const { return master_; }
    // The device the PC opens, for example "/dev/pts/7".
    const QString& path() const { return path_; }

    // Both sides closed: the PC's port sees a hang-up.
    void close() {
        if (master_ >= 0)
            ::close(master_);
        if (slave_ >= 0)
            ::close(slave_);
        master_ = slave_ = -1;
    }

private:
    [[noreturn]] void fail(const char* what) {
        const std::string why = std::string(what) + ": " + std::strerror(errno);
        close();
        throw std::runtime_error(why);
    }

    int master_ = -1;
    int slave_ = -1;
    QString path_;
};

} // namespace ventrix::sim
