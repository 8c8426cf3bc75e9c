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
#include <ctime>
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
// A whole reply at a line rate goes out in pieces at most this far apart (real time).
constexpr std::chrono::microseconds kLineBatch{1000};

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
    using Clock = std::chrono::steady_clock;
    explicit State(Scenario s) : scenario(s), boxes(std::move(s)) {}

    // Ten bits a byte (start, eight data, stop) at the scenario's line rate; zero without one.
    Clock::duration byteTime() const {
        if (scenario.baud <= 0)
            return Clock::duration::zero();
        return std::chrono::nanoseconds(qint64(10) * 1000000000 / scenario.baud);
    }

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
    Clock::time_point nextDue; // when current's next byte may be written
    Clock::duration perByte{}; // line time and gap of each byte of current
    Clock::duration gap{};     // current's gap between bytes
    int pendingLineFeed = -1;  // index of the received sentence whose LF is still to come
    // How long that LF may take: a time-out, so a loaded machine that runs the PC side late is no fault.
    std::optional<platform::time::Deadline> lineFeedDue;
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
    lineFeedDue.emplace(kLineFeedWaitMs);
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
            const Clock::time_point t = Clock::now();
            const Clock::duration line = byteTime();
            gap = current->byteByByte
                      ? Clock::duration(std::chrono::nanoseconds(
                            qint64(double(current->byteGapUs) * 1000.0 * platform::time::timeScale())))
                      : Clock::duration::zero();
            perByte = line + gap;
            // A byte is on the PC's side once all its bits have crossed the line; the one before has, as it
            // was written.
            nextDue = t + line;
            currentSent = SentBytes{platform::time::tickMs(), 0, current->bytes, t, {}, 0};
        }
        if (current->hangUp) {
            current.reset();
            return false;
        }
        const Clock::time_point t = Clock::now();
        if (t < nextDue)
            return true;
        qsizetype chunk = current->bytes.size();
        if (current->byteByByte)
            chunk = std::min<qsizetype>(1, chunk);
        else if (perByte > Clock::duration::zero())
            chunk = std::min<qsizetype>(chunk, 1 + qsizetype((t - nextDue) / perByte));
        ssize_t written = 0;
        if (chunk > 0) {
            written = ::write(master, current->bytes.constData(), std::size_t(chunk));
            if (written < 0) {
                if (errno == EAGAIN || errno == EINTR)
                    return true;
                return false;
            }
            ++currentSent.writes;
        }
        current->bytes.remove(0, written);
        // The line keeps its own pace (a late wake-up does not slow it down); a gap counts from the write.
        nextDue = std::max(nextDue + written * perByte, t + gap);
        if (current->bytes.isEmpty()) {
            current.reset();
            currentSent.endTickMs = platform::time::tickMs();
            currentSent.endTime = Clock::now();
            std::lock_guard g(lock);
            sent.push_back(std::move(currentSent));
        } else if (!current->byteByByte && chunk > written) {
            return true; // the line is full; go on when it takes more
        }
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
            if (lineFeedDue && lineFeedDue->hasExpired()) {
                r.framingFaults << QStringLiteral("no line feed after the carriage return");
                pendingLineFeed = -1;
            }
        }
        // Ask to write only when a byte is due, or the writable line would keep the loop spinning; sleep no
        // longer than until the next byte is due.
        const Clock::time_point t = Clock::now();
        const bool wantsToWrite = current && t >= nextDue;
        Clock::duration wait = std::chrono::milliseconds(kIdlePollMs);
        if (current && !wantsToWrite) {
            // Whole replies gather the bytes the line has carried for a while, as a UART's buffer does,
            // rather than waking for every byte; a byte-by-byte reply wakes for each.
            const Clock::duration least =
                current->byteByByte ? Clock::duration::zero() : Clock::duration(kLineBatch);
            wait = std::min(wait, std::max(Clock::duration(nextDue - t), least));
        }
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
        const timespec timeout{time_t(ns / 1000000000), long(ns % 1000000000)};
        pollfd p{master, short(POLLIN | (wantsToWrite ? POLLOUT : 0)), 0};
        if (::ppoll(&p, 1, &timeout, nullptr) <= 0)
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

int Rt6000Simulator::runs() const {
    std::lock_guard g(d_->lock);
    return d_->boxes.runs();
}

double Rt6000Simulator::pickUpAmplitude() const {
    std::lock_guard g(d_->lock);
    return d_->boxes.pickUpAmplitude();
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
