#include "tests/sim/rt6000/Rt6000Simulator.h"
#include "platform/serial/PacketCollector.h"
#include "platform/serial/Sentence.h"
#include "platform/time/Clock.h"
#include "tests/sim/PseudoTerminal.h"
#include "tests/sim/rt6000/Rt6000Boxes.h"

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

// The PC must end a sentence with CR LF; a CR whose LF has not come after this long (scaled) is flagged.
constexpr qint64 kLineFeedWaitMs = 200;
// The thread looks for new work at least this often (real milliseconds).
constexpr int kIdlePollMs = 2;

// The framing faults of one sentence "$...\r" as the PC sent it.
QStringList framingFaultsOf(const QByteArray& sentence) {
    QStringList faults;
    if (!sentence.startsWith("$AB,") && !sentence.startsWith("$AC,"))
        faults << QStringLiteral("address pair is not \"AB\" or \"AC\"");
    const qsizetype star = sentence.indexOf('*');
    if (star < 0) {
        faults << QStringLiteral("no checksum");
        return faults;
    }
    const QByteArray digits = sentence.sliced(star + 1);
    const QByteArray expected = platform::serial::checksum(sentence);
    if (digits == expected)
        return faults;
    if (digits.toUpper() == expected)
        faults << QStringLiteral("checksum in lower case");
    else
        faults << QStringLiteral("checksum \"%1\" is wrong, expected \"%2\"")
                      .arg(QString::fromLatin1(digits), QString::fromLatin1(expected));
    return faults;
}

} // namespace

struct Rt6000Simulator::State {
    explicit State(Scenario s) : scenario(s), boxes(std::move(s)) {}

    Scenario scenario;
    mutable std::mutex lock;
    Rt6000Boxes boxes;                      // guarded by lock
    std::vector<ReceivedSentence> received; // guarded by lock
    QStringList strayFaults;                // guarded by lock
    std::deque<Outgoing> queue;             // guarded by lock; ordered by due time
    std::vector<SentBytes> sent;            // guarded by lock
    std::unique_ptr<PseudoTerminal> pty;
    int master = -1;
    std::thread thread;
    std::atomic<bool> running{false};

    // Thread-only state.
    platform::serial::PacketCollector collector;
    std::optional<Outgoing> current;
    SentBytes currentSent;
    qint64 nextByteTick = 0;
    int pendingLineFeed = -1; // index of the received sentence whose LF is still to come
    QByteArray stray;

    void enqueueLocked(Outgoing o) {
        const auto at = std::upper_bound(queue.begin(), queue.end(), o.dueTick,
                                         [](qint64 due, const Outgoing& x) { return due < x.dueTick; });
        queue.insert(at, std::move(o));
    }
    void enqueueLocked(std::vector<Outgoing> items) {
        for (Outgoing& o : items)
            enqueueLocked(std::move(o));
    }

    void closeLine() {
        if (pty)
            pty->close();
        master = -1;
    }

    void run();
    void receive(const char* data, qsizetype n);
    void onSentence(QByteArray packet);
    // Writes what is due; false when the line was hung up.
    bool send(qint64 now);
};

void Rt6000Simulator::State::receive(const char* data, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data[i];
        if (pendingLineFeed >= 0) {
            const int index = pendingLineFeed;
            pendingLineFeed = -1;
            if (c == '\n')
                continue;
            std::lock_guard g(lock);
            received[std::size_t(index)].framingFaults
                << QStringLiteral("no line feed after the carriage return");
        }
        const int dropped = collector.droppedPackets();
        const qint64 strayBefore = collector.strayBytes();
        collector.feed(QByteArrayView(&c, 1));
        if (collector.strayBytes() != strayBefore)
            stray += c;
        if (collector.droppedPackets() != dropped) {
            std::lock_guard g(lock);
            strayFaults << QStringLiteral("a sentence without carriage return was cut off by the next \"$\"");
        }
        if (collector.hasPacket())
            onSentence(collector.takePacket());
    }
}

void Rt6000Simulator::State::onSentence(QByteArray packet) {
    packet.chop(1); // the CR
    ReceivedSentence r;
    r.tickMs = platform::time::tickMs();
    r.time = platform::time::now();
    r.sentence = packet;
    const qsizetype star = packet.indexOf('*');
    const QByteArray body = packet.mid(1, star < 0 ? -1 : star - 1);
    r.command = body.split(',').value(1);
    r.framingFaults = framingFaultsOf(packet);
    if (!stray.isEmpty()) {
        r.framingFaults << QStringLiteral("%1 stray bytes before the sentence").arg(stray.size());
        stray.clear();
    }
    // The boxes check the checksum as a number, so lower-case digits pass; a missing or wrong one does not.
    const bool accepted =
        star >= 0 && packet.sliced(star + 1).toUpper() == platform::serial::checksum(packet);
    std::lock_guard g(lock);
    received.push_back(r);
    pendingLineFeed = int(received.size() - 1);
    if (accepted)
        enqueueLocked(boxes.handle(body, r.tickMs));
}

bool Rt6000Simulator::State::send(qint64 now) {
    for (;;) {
        if (!current) {
            std::lock_guard g(lock);
            if (queue.empty() || queue.front().dueTick > now)
                return true;
            current = std::move(queue.front());
            queue.pop_front();
            nextByteTick = now;
            currentSent = SentBytes{platform::time::tickMs(), 0, current->bytes};
        }
        if (current->hangUp) {
            current.reset();
            return false;
        }
        if (current->byteGapMs > 0 && nextByteTick > now)
            return true;
        const qsizetype chunk =
            current->byteGapMs > 0 ? std::min<qsizetype>(1, current->bytes.size()) : current->bytes.size();
        ssize_t written = 0;
        if (chunk > 0) {
            written = ::write(master, current->bytes.constData(), std::size_t(chunk));
            if (written < 0) {
                if (errno == EAGAIN || errno == EINTR)
                    return true;
                return false;
            }
        }
        current->bytes.remove(0, written);
        if (current->byteGapMs > 0)
            nextByteTick = now + current->byteGapMs;
        if (current->bytes.isEmpty()) {
            current.reset();
            currentSent.endTickMs = platform::time::tickMs();
            std::lock_guard g(lock);
            sent.push_back(std::move(currentSent));
        } else if (current->byteGapMs == 0)
            return true; // the line is full; go on when it takes more
    }
}

void Rt6000Simulator::State::run() {
    char buffer[4096];
    while (running.load()) {
        const qint64 now = platform::time::tickMs();
        if (!send(now)) {
            closeLine();
            running = false;
            return;
        }
        if (pendingLineFeed >= 0) {
            std::lock_guard g(lock);
            ReceivedSentence& r = received[std::size_t(pendingLineFeed)];
            if (now - r.tickMs > kLineFeedWaitMs) {
                r.framingFaults << QStringLiteral("no line feed after the carriage return");
                pendingLineFeed = -1;
            }
        }
        // Ask to write only when a byte is due, or the writable line would keep the loop spinning.
        const bool wantsToWrite = current && !(current->byteGapMs > 0 && nextByteTick > now);
        pollfd p{master, short(POLLIN | (wantsToWrite ? POLLOUT : 0)), 0};
        if (::poll(&p, 1, kIdlePollMs) <= 0)
            continue;
        if (p.revents & POLLIN) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0)
                receive(buffer, n);
        }
    }
}

Rt6000Simulator::Rt6000Simulator(Scenario scenario) : d_(std::make_unique<State>(std::move(scenario))) {}

Rt6000Simulator::~Rt6000Simulator() {
    stop();
}

void Rt6000Simulator::start() {
    if (d_->running || d_->pty)
        throw SimulatorError("The simulator is already started; make a new one for another run.");
    try {
        d_->pty = std::make_unique<PseudoTerminal>();
    } catch (const std::runtime_error& e) {
        throw SimulatorError(e.what());
    }
    d_->master = d_->pty->master();
    ::fcntl(d_->master, F_SETFL, ::fcntl(d_->master, F_GETFL) | O_NONBLOCK);

    const qint64 startTick = platform::time::tickMs();
    {
        std::lock_guard g(d_->lock);
        for (const TimedSentence& t : d_->scenario.unsolicited)
            d_->enqueueLocked(Outgoing{startTick + t.atMs, Rt6000Boxes::frame(t.body)});
    }
    d_->running = true;
    d_->thread = std::thread([this] { d_->run(); });
}

void Rt6000Simulator::stop() {
    d_->running = false;
    if (d_->thread.joinable())
        d_->thread.join();
    d_->closeLine();
}

bool Rt6000Simulator::isRunning() const {
    return d_->running;
}

QString Rt6000Simulator::devicePath() const {
    return d_->pty ? d_->pty->path() : QString();
}

std::vector<ReceivedSentence> Rt6000Simulator::received() const {
    std::lock_guard g(d_->lock);
    return d_->received;
}

std::vector<ReceivedSentence> Rt6000Simulator::received(const QByteArray& command) const {
    std::vector<ReceivedSentence> out;
    for (ReceivedSentence& r : received())
        if (r.command == command)
            out.push_back(std::move(r));
    return out;
}

std::vector<SentBytes> Rt6000Simulator::sent() const {
    std::lock_guard g(d_->lock);
    return d_->sent;
}

QStringList Rt6000Simulator::framingFaults() const {
    std::lock_guard g(d_->lock);
    QStringList out;
    for (const ReceivedSentence& r : d_->received)
        for (const QString& f : r.framingFaults)
            out << QString::fromLatin1(r.sentence) + ": " + f;
    return out + d_->strayFaults;
}

bool Rt6000Simulator::waitForReceived(int n, int realTimeoutMs) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realTimeoutMs);
    for (;;) {
        {
            std::lock_guard g(d_->lock);
            if (int(d_->received.size()) >= n)
                return true;
        }
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void Rt6000Simulator::sendUnsolicited(const QByteArray& body) {
    sendRaw(Rt6000Boxes::frame(body));
}

void Rt6000Simulator::sendRaw(const QByteArray& bytes) {
    std::lock_guard g(d_->lock);
    d_->enqueueLocked(Outgoing{platform::time::tickMs(), bytes});
}

void Rt6000Simulator::pressTestButton(const QString& serial, int value) {
    std::lock_guard g(d_->lock);
    d_->enqueueLocked(d_->boxes.testButton(serial, value, platform::time::tickMs()));
}

void Rt6000Simulator::setSensors(bool cylinder, bool fuel) {
    std::lock_guard g(d_->lock);
    d_->boxes.setSensors(cylinder, fuel);
}

void Rt6000Simulator::hangUp() {
    std::lock_guard g(d_->lock);
    d_->enqueueLocked(Outgoing{platform::time::tickMs(), {}, 0, true});
}

void Rt6000Simulator::addFault(const Fault& fault) {
    std::lock_guard g(d_->lock);
    d_->boxes.addFault(fault);
}

bool Rt6000Simulator::engineBoxOn(const QString& serial) const {
    std::lock_guard g(d_->lock);
    return d_->boxes.engineBoxOn(serial);
}

QString Rt6000Simulator::ledState(int led) const {
    std::lock_guard g(d_->lock);
    return d_->boxes.ledState(led);
}

std::optional<int> Rt6000Simulator::potmeter(int channel) const {
    std::lock_guard g(d_->lock);
    return d_->boxes.potmeter(channel);
}

std::optional<PortableSetup> Rt6000Simulator::setup() const {
    std::lock_guard g(d_->lock);
    if (!d_->boxes.setup())
        return std::nullopt;
    return PortableSetup{*d_->boxes.setup()};
}

bool Rt6000Simulator::cylinderConnected() const {
    std::lock_guard g(d_->lock);
    return d_->boxes.cylinderConnected();
}

bool Rt6000Simulator::fuelConnected() const {
    std::lock_guard g(d_->lock);
    return d_->boxes.fuelConnected();
}

} // namespace ventrix::sim
