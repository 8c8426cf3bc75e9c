#pragma once
// The far end of a serial line for the serial tests: the master side of a pseudo-terminal, read and written
// directly.

#include "tests/sim/PseudoTerminal.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <poll.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace platform::serial::test {

class PtyLine {
public:
    const QString& path() const { return pty_.path(); }

    void write(const QByteArray& bytes) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::write(pty_.master(), bytes.constData() + done, std::size_t(bytes.size() - done));
            if (n < 0)
                throw std::runtime_error("cannot write to the pseudo-terminal");
            done += n;
        }
    }

    // Everything that arrives within realMs (real time; the port under test runs in this thread only while
    // the test lets it).
    QByteArray read(int realMs) {
        QByteArray out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{pty_.master(), POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(pty_.master(), buffer, sizeof buffer);
            if (n <= 0)
                break;
            out.append(buffer, n);
        }
        return out;
    }

    void hangUp() { pty_.close(); }

private:
    ventrix::sim::PseudoTerminal pty_;
};

} // namespace platform::serial::test
