/*
 * Runs a simulated datalogger on the master side of a pseudo-terminal, on one worker thread. That
 * thread loops: send writes every queued packet whose due tick has come, paced to the baud rate,
 * then a short poll reads what the PC wrote and hands it to receive. receive cuts the input at
 * each CR and passes the command to the device, whose packets are queued by due tick. The device,
 * commands, sent packets and queue are shared with the public accessors under one mutex; the
 * partial input, the packet being written and its pacing belong to the thread alone. stop joins
 * the thread before it closes the line, and an object can be started only once.
 */
#include "tests/sim/rt40/Rt40Simulator.h"

#include "platform/time/Clock.h"
#include "tests/sim/PseudoTerminal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace ventrix::sim {

namespace {
// This bounds how long the loop waits for input, so it also bounds how late a due packet starts
// and how soon a cleared running flag is seen.
constexpr int kIdlePollMs = 2; // real milliseconds
}

struct Rt40Simulator::State {
    using Clock = std::chrono::steady_clock;
    // Reading s.baud before std::move(s) works only because baud is declared before device, so its
    // initializer runs first.
    explicit State(Rt40Scenario s) : baud(s.baud), device(std::move(s)) {}

    int baud;
    mutable std::mutex lock;
    Rt40Device device;                 // guarded by lock
    std::vector<Rt40Command> commands; // guarded by lock
    std::vector<Rt40Sent> sent;        // guarded by lock
    std::deque<Rt40Packet> queue;      // guarded by lock, by due time
    std::unique_ptr<PseudoTerminal> pty;
    std::thread thread;
    std::atomic<bool> running{false};

    // Thread only.
    QByteArray input;
    std::optional<Rt40Packet> current;
    Rt40Sent currentSent;
    Clock::time_point lineStart;
    qsizetype written = 0;

    // upper_bound keeps the queue sorted by due tick and puts a packet after any others with the
    // same tick. For example, with ticks 10, 20, 20 queued, a new 20 goes after both 20s, so
    // packets due together leave in the order the device gave them.
    void enqueue(std::vector<Rt40Packet> packets) {
        for (Rt40Packet& p : packets) {
            const auto at = std::upper_bound(queue.begin(), queue.end(), p.dueTick,
                                             [](qint64 due, const Rt40Packet& x) { return due < x.dueTick; });
            queue.insert(at, std::move(p));
        }
    }
    // Bytes collect in input across reads, so a command split over several reads is still whole at
    // its CR. A line feed marks the last recorded command even if it arrives in a later read, and
    // one before any command is dropped.
    void receive(const char* data, qsizetype n) {
        for (qsizetype i = 0; i < n; ++i) {
            const char c = data[i];
            if (c == '\n') {
                std::lock_guard g(lock);
                if (!commands.empty())
                    commands.back().lineFeed = true;
                continue;
            }
            if (c != '\r') {
                input += c;
                continue;
            }
            // The command's time is taken at its CR, before the device is asked, and the device
            // runs under the lock so that accessors never see a command without its queued answer.
            const qint64 now = platform::time::tickMs();
            std::lock_guard g(lock);
            commands.push_back({now, input, false});
            enqueue(device.handle(input, now));
            input.clear();
        }
    }
    // Writes what is due at the line's pace; false when the line is to be hung up.
    bool send(int master) {
        // Progress on the current packet survives between calls, so a packet the line could not
        // take yet is resumed on the next turn of run.
        for (;;) {
            if (!current) {
                std::lock_guard g(lock);
                // Only the front needs checking: the queue is sorted, so if the front is not due,
                // nothing behind it is.
                if (queue.empty() || queue.front().dueTick > platform::time::tickMs())
                    return true;
                current = std::move(queue.front());
                queue.pop_front();
                // Pacing counts from when this packet was taken, so idle time between packets
                // gives no credit toward the next one.
                lineStart = Clock::now();
                written = 0;
                currentSent = {platform::time::tickMs(), 0, current->bytes};
            }
            if (current->hangUp)
                return false;
            qsizetype allowed = current->bytes.size();
            if (baud > 0) {
                // Ten bits a byte, in real time whatever the time scale.
                const auto us =
                    std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - lineStart);
                // At 9600 baud, 50000 us after lineStart allows 50000 * 9600 / 10000000 = 48
                // bytes.
                allowed = std::min(allowed, qsizetype(us.count() * baud / 10000000));
            }
            if (allowed > written) {
                const ssize_t n =
                    ::write(master, current->bytes.constData() + written, size_t(allowed - written));
                // The master is non-blocking, so a full buffer gives EAGAIN and the bytes are
                // tried again later; any other error is treated as a hang-up.
                if (n < 0)
                    return errno == EAGAIN || errno == EINTR;
                written += n;
            }
            // Returning here lets run poll for input while a slow packet is still going out.
            if (written < current->bytes.size())
                return true;
            // A packet is recorded in sent only once its last byte is written, with the tick at
            // which it was taken off the queue as its start.
            currentSent.endTickMs = platform::time::tickMs();
            {
                std::lock_guard g(lock);
                sent.push_back(currentSent);
            }
            current.reset();
        }
    }
    void run() {
        char buffer[4096];
        const int master = pty->master();
        while (running.load()) {
            // On a hang-up the thread closes the line itself and clears running, so isRunning
            // turns false without stop being called.
            if (!send(master)) {
                pty->close();
                running = false;
                return;
            }
            pollfd p{master, POLLIN, 0};
            // Only input is polled for; output is driven by send on every turn, at most
            // kIdlePollMs apart.
            if (::poll(&p, 1, kIdlePollMs) > 0 && (p.revents & POLLIN)) {
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0)
                    receive(buffer, n);
            }
        }
    }
};

Rt40Simulator::Rt40Simulator(Rt40Scenario scenario) : d_(std::make_unique<State>(std::move(scenario))) {}

Rt40Simulator::~Rt40Simulator() {
    stop();
}

void Rt40Simulator::start() {
    // pty stays set after stop, so a stopped simulator also refuses a second start.
    if (d_->running || d_->pty)
        throw Rt40SimulatorError("The simulator is already started; make a new one for another run.");
    try {
        d_->pty = std::make_unique<PseudoTerminal>();
    } catch (const std::runtime_error& e) {
        throw Rt40SimulatorError(e.what());
    }
    ::fcntl(d_->pty->master(), F_SETFL, ::fcntl(d_->pty->master(), F_GETFL) | O_NONBLOCK);
    d_->running = true;
    // The thread uses d_ through this; stop, called by the destructor, joins it before d_ is
    // destroyed.
    d_->thread = std::thread([this] { d_->run(); });
}

void Rt40Simulator::stop() {
    // The thread is joined before the line is closed, so run never reads or writes a closed
    // master.
    d_->running = false;
    if (d_->thread.joinable())
        d_->thread.join();
    if (d_->pty)
        d_->pty->close();
}

bool Rt40Simulator::isRunning() const {
    return d_->running;
}

QString Rt40Simulator::devicePath() const {
    return d_->pty ? d_->pty->path() : QString();
}

std::vector<Rt40Command> Rt40Simulator::commands() const {
    std::lock_guard g(d_->lock);
    return d_->commands;
}

QStringList Rt40Simulator::commandTexts() const {
    QStringList out;
    // commands() copies the list under the lock, so the conversion runs without holding it.
    for (const Rt40Command& c : commands())
        out << QString::fromLatin1(c.text);
    return out;
}

std::vector<Rt40Sent> Rt40Simulator::sent() const {
    std::lock_guard g(d_->lock);
    return d_->sent;
}

std::vector<Rt40DataString> Rt40Simulator::dataStrings() const {
    std::lock_guard g(d_->lock);
    return d_->device.dataStrings();
}

int Rt40Simulator::runs() const {
    std::lock_guard g(d_->lock);
    return d_->device.runs();
}

void Rt40Simulator::addFault(const Rt40Fault& fault) {
    std::lock_guard g(d_->lock);
    d_->device.addFault(fault);
}

void Rt40Simulator::hangUp() {
    std::lock_guard g(d_->lock);
    // The hang-up goes to the front with tick 0, so it is taken as soon as the packet being
    // written is finished, ahead of everything still queued.
    d_->queue.push_front(Rt40Packet{0, {}, true});
}

} // namespace ventrix::sim
