/*
 * Plays a QXV unit on a pseudo-terminal in one of two modes: it answers "MRX,LQT<n>" requests with
 * a reply sentence, or, with scenario.nmea, sends IIXDR sentences at a fixed interval. start()
 * makes the master side non-blocking and runs State::run on its own thread. That thread feeds the
 * bytes it reads to a PacketCollector, records each request, and queues replies and sentences with
 * a due tick that flush writes once reached. Scenario faults, counted by occurrence, reshape, drop
 * or end what is sent. The requests, sent and strayFaults lists are shared with the caller under
 * one mutex.
 */
#include "tests/sim/qxv/QxvSimulator.h"

#include "platform/serial/PacketCollector.h"
#include "platform/serial/Sentence.h"
#include "platform/time/Clock.h"
#include "tests/sim/PseudoTerminal.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace ventrix::sim {

namespace {

constexpr int kIdlePollMs = 2;

// Arithmetic sum of the bytes, low 8 bits, as two upper-case hex digits: "AB" gives 0x41+0x42 =
// 0x83, so "83". Requests and LQT replies use it; NMEA sentences use the XOR checksum instead.
QByteArray sumDigits(QByteArrayView body) {
    unsigned sum = 0;
    for (char c : body)
        sum += static_cast<unsigned char>(c);
    return QByteArray::number(sum & 0xFF, 16).rightJustified(2, '0').toUpper();
}

// Up to ten significant digits with no padding, so 1500 gives "1500" and 0.5 gives "0.5".
QByteArray number(double value) {
    return QByteArray::number(value, 'g', 10);
}

} // namespace

// Names match exactly and case counts; any other text gives nullopt.
std::optional<QxvFaultKind> qxvFaultKindFromText(const QString& text) {
    static const std::pair<const char*, QxvFaultKind> kinds[] = {
        {"silence", QxvFaultKind::Silence},
        {"badChecksum", QxvFaultKind::BadChecksum},
        {"lowerChecksum", QxvFaultKind::LowerChecksum},
        {"noise", QxvFaultKind::Noise},
        {"quadruplets", QxvFaultKind::Quadruplets},
        {"hangUp", QxvFaultKind::HangUp},
    };
    for (const auto& [name, kind] : kinds)
        if (text == QLatin1String(name))
            return kind;
    return std::nullopt;
}

struct QxvSimulator::State {
    explicit State(QxvScenario s) : scenario(std::move(s)) {}

    struct Outgoing {
        qint64 due;
        QByteArray bytes; // empty with hangUp
        bool hangUp = false;
    };

    QxvScenario scenario;
    mutable std::mutex lock;
    QList<QxvRequest> requests; // guarded by lock
    QList<QByteArray> sent;     // guarded by lock
    QStringList strayFaults;    // guarded by lock
    std::unique_ptr<PseudoTerminal> pty;
    // A copy of the pty's master descriptor, set by start before the thread exists.
    int master = -1;
    std::thread thread;
    // Cleared by stop, or by run on a hang-up or write failure; flush also checks it between
    // partial writes.
    std::atomic<bool> running{false};

    // Thread-only state.
    platform::serial::PacketCollector collector{4096};
    std::deque<Outgoing> queue;
    int answered = 0;  // requests for a known system so far
    int sentences = 0; // NMEA sentences so far
    int intervals = 0; // NMEA sentence intervals so far
    qint64 nextSentence = 0;

    // The first fault in scenario order whose occurrence is 0 (meaning every occurrence) or equals
    // the 1-based count. Replies and sentences each pass their own count.
    std::optional<QxvFaultKind> faultFor(int occurrence) const {
        for (const QxvFault& f : scenario.faults)
            if (f.occurrence == 0 || f.occurrence == occurrence)
                return f.kind;
        return std::nullopt;
    }
    // With powers {100, 200}, index 3 gives 200; an empty list gives 0.
    static double pick(const QList<double>& values, int index) {
        return values.isEmpty() ? 0 : values.value(index, values.last());
    }
    // The sentence with its checksum and line end, as the fault shapes it.
    static QByteArray frame(const QByteArray& body, bool xorSum, std::optional<QxvFaultKind> fault) {
        // BadChecksum adds one modulo 256, so "FF" becomes "00". LowerChecksum turns "AB" into
        // "ab". Noise puts control bytes, a bare line end and an unfinished "$MRX,LQ" ahead of the
        // sentence.
        QByteArray digits = xorSum ? platform::serial::checksum(body) : sumDigits(body);
        if (fault == QxvFaultKind::BadChecksum)
            digits = QByteArray::number((digits.toUInt(nullptr, 16) + 1) & 0xFF, 16)
                         .rightJustified(2, '0')
                         .toUpper();
        else if (fault == QxvFaultKind::LowerChecksum)
            digits = digits.toLower();
        QByteArray out = '$' + body + '*' + digits + "\r\n";
        if (fault == QxvFaultKind::Noise)
            out.prepend("\x11\xfe~~\r\n$MRX,LQ");
        return out;
    }
    void push(qint64 due, std::optional<QxvFaultKind> fault, const QByteArray& bytes) {
        // Silence drops the item, so it is neither written nor listed in sent.
        if (fault == QxvFaultKind::Silence)
            return;
        queue.push_back(Outgoing{due, bytes, fault == QxvFaultKind::HangUp});
    }

    void onRequest(QByteArray packet, qint64 now);
    void emitSentence(qint64 now, int pair, bool speedSentence);
    void emitInterval(qint64 now);
    bool flush(qint64 now);
    void run();
};

void QxvSimulator::State::onRequest(QByteArray packet, qint64 now) {
    // The packet starts with the '$' that mid(1, …) skips and ends with the CR chopped here. The
    // checksum is compared with the sum of the bytes between them.
    packet.chop(1); // the CR
    QxvRequest r{now, packet, {}};
    const qsizetype star = packet.indexOf('*');
    const QByteArray body = packet.mid(1, star < 0 ? -1 : star - 1);
    if (star < 0)
        r.framingFaults << QStringLiteral("no checksum");
    else if (packet.sliced(star + 1) != sumDigits(body))
        r.framingFaults << QStringLiteral("checksum \"%1\" is wrong, expected \"%2\"")
                               .arg(QString::fromLatin1(packet.sliced(star + 1)),
                                    QString::fromLatin1(sumDigits(body)));
    {
        std::lock_guard g(lock);
        requests << r;
    }
    // Every request is recorded first, even a badly framed one, but only a well-framed LQT request
    // gets an answer, and only outside NMEA mode.
    if (scenario.nmea || !r.framingFaults.isEmpty() || !body.startsWith("MRX,LQT"))
        return;
    bool ok = false;
    // Seven characters is the length of "MRX,LQT", so "MRX,LQT2" gives system 2.
    const int system = body.mid(7).toInt(&ok);
    if (!ok || !scenario.systems.contains(system))
        return;
    // Only answered requests count, so the nth reply takes the nth power and speed and the fault
    // for occurrence n+1.
    const int n = answered++;
    // The torque field is power·60/2π/speed, with speed floored at 1. For example, power 6283.2 at
    // speed 60 gives 6283.2·60/6.2832/60 = 1000.
    const QByteArray reply =
        body + ",A," +
        number(pick(scenario.powers, n) * 60 / 6.2832 / std::max(1.0, pick(scenario.speeds, n))) + ',' +
        number(pick(scenario.speeds, n)) + ',' + number(pick(scenario.powers, n)) + ",0";
    const std::optional<QxvFaultKind> fault = faultFor(n + 1);
    push(now + scenario.replyDelayMs, fault, frame(reply, false, fault));
}

// Occurrences count sentences, not intervals. With decimals 2, a value of 12.5 is sent as "12.50".
void QxvSimulator::State::emitSentence(qint64 now, int pair, bool speedSentence) {
    const int n = sentences++;
    const std::optional<QxvFaultKind> fault = faultFor(n + 1);
    const auto value = [this](double v) {
        return scenario.decimals < 0 ? number(v) : QByteArray::number(v, 'f', scenario.decimals);
    };
    const QByteArray speed = "G," + value(pick(scenario.speeds, pair)) + ",R,001";
    const QByteArray power = "G," + value(pick(scenario.powers, pair)) + ',' + scenario.powerUnit + ",003";
    QByteArray body = "IIXDR,";
    // One sentence carries three quadruplets: speed, power and a third fixed one.
    if (fault == QxvFaultKind::Quadruplets)
        body += speed + ',' + power + ",G,1.2,B,005";
    else
        body += speedSentence ? speed : power;
    push(now, fault, frame(body, true, fault));
}

void QxvSimulator::State::emitInterval(qint64 now) {
    const int n = intervals++;
    // Each interval here sends both kinds, or the only kind the unit sends, taking value index n.
    if (scenario.backToBack || !(scenario.sendsSpeed && scenario.sendsPower)) {
        // The pair (or the one kind the unit sends), one sentence right after the other.
        if (scenario.sendsSpeed)
            emitSentence(now, n, true);
        if (scenario.sendsPower)
            emitSentence(now, n, false);
        return;
    }
    // Alternating mode: interval 0 is pair 0's speed, interval 1 pair 0's power, interval 2 pair
    // 1's speed, and so on.
    emitSentence(now, n / 2, n % 2 == 0);
}

bool QxvSimulator::State::flush(qint64 now) {
    // Only the front is checked, so an item queued behind a later-due reply waits for that reply.
    while (!queue.empty() && queue.front().due <= now) {
        Outgoing o = std::move(queue.front());
        queue.pop_front();
        // Returning false makes run close both sides, so the PC sees a hang-up.
        if (o.hangUp)
            return false;
        qsizetype done = 0;
        while (done < o.bytes.size() && running.load()) {
            const ssize_t w = ::write(master, o.bytes.constData() + done, std::size_t(o.bytes.size() - done));
            // The master is non-blocking: on EAGAIN or EINTR it waits 1 ms and writes the rest.
            if (w < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            if (w > 0)
                done += w;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::lock_guard g(lock);
        sent << o.bytes;
    }
    return true;
}

void QxvSimulator::State::run() {
    char buffer[1024];
    // The first sentence goes out one interval after the thread starts.
    nextSentence = platform::time::tickMs() + scenario.sentenceIntervalMs;
    while (running.load()) {
        const qint64 now = platform::time::tickMs();
        if (scenario.nmea && now >= nextSentence) {
            emitInterval(now);
            // The next tick is advanced from the previous one, not from now, so a late loop does
            // not shift the cadence.
            nextSentence += scenario.sentenceIntervalMs;
        }
        // isRunning turns false here, which ends serveUntilStopped's loop.
        if (!flush(now)) {
            pty->close();
            running = false;
            return;
        }
        pollfd p{master, POLLIN, 0};
        // The 2 ms poll bounds how late a due item is flushed while nothing arrives.
        if (::poll(&p, 1, kIdlePollMs) <= 0 || !(p.revents & POLLIN))
            continue;
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        const qint64 strayBefore = collector.strayBytes();
        collector.feed(QByteArrayView(buffer, n));
        // The LF after each CR is the one byte a well-framed request leaves outside a packet.
        if (collector.strayBytes() - strayBefore > std::count(buffer, buffer + n, '\n')) {
            std::lock_guard g(lock);
            strayFaults << QStringLiteral("stray bytes outside a request");
        }
        while (collector.hasPacket())
            onRequest(collector.takePacket(), platform::time::tickMs());
    }
}

QxvSimulator::QxvSimulator(QxvScenario scenario) : d_(std::make_unique<State>(std::move(scenario))) {}

// The thread is joined before d_ is freed, because it runs on d_.
QxvSimulator::~QxvSimulator() {
    stop();
}

void QxvSimulator::start() {
    // The pty stays set after stop, so each object serves a single run.
    if (d_->pty)
        throw std::runtime_error("The QXV simulator is already started; make a new one for another run.");
    d_->pty = std::make_unique<PseudoTerminal>();
    d_->master = d_->pty->master();
    ::fcntl(d_->master, F_SETFL, ::fcntl(d_->master, F_GETFL) | O_NONBLOCK);
    // Running is set before the thread starts, so run's loop does not exit at once.
    d_->running = true;
    d_->thread = std::thread([this] { d_->run(); });
}

// Before start there is no thread and no pty. A second call finds nothing joinable, and
// PseudoTerminal::close skips descriptors that are already -1.
void QxvSimulator::stop() {
    d_->running = false;
    if (d_->thread.joinable())
        d_->thread.join();
    if (d_->pty)
        d_->pty->close();
}

bool QxvSimulator::isRunning() const {
    return d_->running;
}

QString QxvSimulator::devicePath() const {
    return d_->pty ? d_->pty->path() : QString();
}

QList<QxvRequest> QxvSimulator::requests() const {
    std::lock_guard g(d_->lock);
    return d_->requests;
}

QList<QByteArray> QxvSimulator::sent() const {
    std::lock_guard g(d_->lock);
    return d_->sent;
}

// Stray-byte faults come first, then each request's faults in arrival order.
QStringList QxvSimulator::framingFaults() const {
    std::lock_guard g(d_->lock);
    QStringList faults = d_->strayFaults;
    for (const QxvRequest& r : d_->requests)
        faults << r.framingFaults;
    return faults;
}

// Uses the real steady clock, not the scaled tick, polling every 2 ms. The check after the loop
// lets a zero timeout still report the current count.
bool QxvSimulator::waitForRequests(int n, int realTimeoutMs) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realTimeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (requests().size() >= n)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return requests().size() >= n;
}

} // namespace ventrix::sim
