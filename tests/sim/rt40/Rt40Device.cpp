/*
 * Turns each PC command into the datalogger's timed answer packets. handle picks the answer from
 * the state machine (state_, phase_, stroke_), builds data-string words from the current engine
 * curves and passes them through deliver, which applies the scenario's faults by answer kind and
 * occurrence. The state and the last answer advance only when the answer was not silenced, so a
 * repeated command or a NACK replays the same step. Words are four-digit decimal fields followed
 * by a checksum that brings the byte sum of the words to a multiple of 256. Each engine-speed test
 * calls beginRun, which can give the run a varied engine, speed and scavenging readings.
 */
#include "tests/sim/rt40/Rt40Device.h"
#include "platform/time/Clock.h"

#include <algorithm>
#include <cmath>

namespace ventrix::sim {

namespace {

constexpr double kTick = 8.138e-7; // seconds per clock tick
constexpr char kCR = '\r';

// Rounds and clamps into 0..9999 so the value fits four digits: 12345.6 gives 9999 and -3 gives 0.
int word(double value) {
    return std::clamp(int(std::lround(value)), 0, 9999);
}

// Rounds and clamps to 24 bits and splits the result into high, middle and low byte words: 70000
// (0x011170) gives {1, 17, 112}.
QList<int> threeBytes(double ticks) {
    const qint64 t = std::clamp<qint64>(std::llround(ticks), 0, 0xFFFFFF);
    return {int(t >> 16), int((t >> 8) & 0xFF), int(t & 0xFF)};
}

// Each word is zero-padded to four digits: {7, 1400} gives "00071400".
QByteArray wordText(const QList<int>& words) {
    QByteArray body;
    for (const int w : words)
        body += QByteArray::number(w).rightJustified(4, '0');
    return body;
}

// The checksum covers only the body, not the identifier, so faults that change the body can
// rebuild a frame whose checksum still fits.
QByteArray reframe(const QByteArray& id, const QByteArray& body) {
    return id + body + QByteArray::number(Rt40Device::checksum(body)).rightJustified(4, '0') + kCR;
}

} // namespace

// The later initialisers read scenario_, which is declared before them and so is already filled
// when they run.
Rt40Device::Rt40Device(Rt40Scenario scenario)
    : scenario_(std::move(scenario)), curves_(scenario_.engine),
      rpm_(scenario_.rpm), scav_{scenario_.scavRaw[0], scenario_.scavRaw[1]} {}

// runs_ counts every run, with or without a variation, and varyEngine gets that count, so run n
// gets its own engine.
void Rt40Device::beginRun() {
    ++runs_;
    if (!scenario_.variation)
        return;
    EngineRun run = varyEngine(scenario_.engine, *scenario_.variation, runs_);
    curves_ = EngineCurves(std::move(run.engine));
    // The speed scales by the run's factor; the scavenging readings below move by half the load's
    // deviation, so a load of 1.2 turns 1400 into 1400 × 1.1 = 1540.
    rpm_ = scenario_.rpm * run.speed;
    // The scavenging-air readings follow the load, at half its swing.
    for (std::size_t i = 0; i < scav_.size(); ++i)
        scav_[i] = int(std::lround(scenario_.scavRaw[i] * (1.0 + (run.load - 1.0) / 2.0)));
}

// For the body "0010" the bytes sum to 48 × 3 + 49 = 193, so the checksum is 63; a sum that is
// already a multiple of 256 gives 0, not 256.
int Rt40Device::checksum(const QByteArray& words) {
    int sum = 0;
    for (const char c : words)
        sum += static_cast<unsigned char>(c);
    return (256 - sum % 256) % 256;
}

QByteArray Rt40Device::frame(const QByteArray& id, const QList<int>& words) {
    return reframe(id, wordText(words));
}

// Builds 54 words: five scans of four words (base counts twice, then both scavenging readings), 31
// gap times, and three bytes of time.
QList<int> Rt40Device::speedTestWords() const {
    QList<int> w;
    for (int scan = 0; scan < 5; ++scan)
        w << scenario_.baseCounts << scenario_.baseCounts << scav_[0] << scav_[1];
    const double secondsPerDegree = 60.0 / (rpm_ * 360.0);
    for (int j = 0; j < 31; ++j) {
        // Position relative to indexGapAt, kept non-negative: with indexGapAt 5, j = 5 is the
        // 3-degree gap, j = 6 the 9-degree gap, and j = 4 gives rel 30, a 12-degree gap; 3 + 9 +
        // 29 × 12 makes 360 degrees.
        const int rel = ((j - scenario_.indexGapAt) % 31 + 31) % 31;
        const double angle = !scenario_.gaps.isEmpty() ? scenario_.gaps[j]
                             : rel == 0                ? 3.0
                             : rel == 1                ? 9.0
                                                       : 12.0;
        // Each gap's time is counted in units of 8 ticks: at 100 rpm a degree takes 1/600 s, so a
        // 12-degree gap is 0.02 s / 6.5104e-6 s ≈ 3072, and the 3-degree gap 768.
        w << word(angle * secondsPerDegree / (8 * kTick));
    }
    // 240 / rpm seconds is four revolutions (60 / rpm each), expressed in ticks.
    return w + threeBytes(240.0 / (rpm_ * kTick));
}

// With the sensors on, the counts are the base plus the pressure above charge air times counts per
// bar: 40 bar at 5 counts per bar on a base of 10 gives 210.
int Rt40Device::cylinderCounts(double angle, bool averaged) const {
    if (!sensorsOn_)
        return scenario_.baseCounts;
    const int cylinder = std::max(0, mounted_ - 1);
    const double pressure = averaged ? curves_.averagedCylinderPressure(cylinder, angle)
                                     : curves_.cylinderPressure(cylinder, angle);
    // The second revolution of a four-stroke cycle is gas exchange: no pressure above the charge air.
    const double bar = angle > 180.0 ? 0.0 : pressure - curves_.model().scavengePressure;
    return word(scenario_.baseCounts + scenario_.cylinderCountsPerBar * std::max(0.0, bar));
}

// Bar becomes milliamperes (bar / fuelBarPerMa + offset), then counts: with the defaults, 0 bar
// gives 4 mA, i.e. 40 counts, and 625 bar gives 14 mA, i.e. 140; without a fuel sensor only
// baseCounts is returned.
int Rt40Device::fuelCounts(double angle) const {
    if (!sensorsOn_ || !scenario_.fuelSensor)
        return scenario_.baseCounts;
    const double bar = angle > 180.0 ? 0.0 : curves_.fuelPressure(std::max(0, mounted_ - 1), angle);
    return word(scenario_.fuelCountsPerMa * (bar / scenario_.fuelBarPerMa + scenario_.fuelOffsetMa));
}

QList<int> Rt40Device::curves(int samples, int revolutions, int stroke, bool averaged) const {
    // Sample 0 lies half a revolution before top dead centre.
    QList<int> w;
    // The samples span 180 × stroke degrees: 360 samples at stroke 2 step 1 degree from -180 to
    // 179; at stroke 4, 720 samples run to 539, and samples past 180 read no cylinder pressure.
    const double step = 180.0 * stroke / samples;
    for (int i = 0; i < samples; ++i) {
        const double angle = -180.0 + i * step;
        // The sample is summed over the revolutions before the clamp: 10 revolutions of 210 counts
        // give 2100.
        w << word(double(revolutions) * cylinderCounts(angle, averaged));
        if (stroke == 2)
            w << word(double(revolutions) * fuelCounts(angle));
    }
    return w;
}

// arrays_ counts the test arrays of the current phase. When connecting, with connectAfterArrays 1
// the first array reads off and the second on; when disconnecting, with disconnectAfterArrays 1
// the first reads on and the second off. Each switch from off to on moves mounted_ to the next
// cylinder.
QList<int> Rt40Device::testArray() {
    ++arrays_;
    const bool wasOn = sensorsOn_;
    sensorsOn_ = phase_ == Phase::Connect ? arrays_ > scenario_.connectAfterArrays
                                          : arrays_ <= scenario_.disconnectAfterArrays;
    if (sensorsOn_ && !wasOn)
        ++mounted_;
    return curves(scenario_.testSamples, 1, stroke_);
}

QList<int> Rt40Device::auxWords(int stroke) const {
    // stroke / 2 is integer division, so a two-stroke reports the time of four revolutions and a
    // four-stroke that of eight.
    return threeBytes(scenario_.zeroAuxTicks ? 0.0 : (stroke / 2) * 240.0 / (rpm_ * kTick))
           << scav_[0] << scav_[1] << scenario_.revolutions;
}

// counted_ records the kind before any fault plays, so silenced answers still count towards
// occurrences. Matching faults apply in scenario order, each on top of the last, until Silence or
// HangUp returns.
std::vector<Rt40Packet> Rt40Device::deliver(const QByteArray& kind, QByteArray bytes, qint64 due,
                                            bool& silenced) {
    counted_ << kind;
    const int n = int(counted_.count(kind));
    const bool data = kind.startsWith('S');
    const QByteArray id = bytes.left(2);
    // The data body drops the two-byte identifier and the last five bytes (four checksum digits
    // and the CR); a status word has no body.
    QByteArray body = data ? bytes.mid(2, bytes.size() - 7) : QByteArray();
    for (const Rt40Fault& f : scenario_.faults) {
        if ((f.answer != QLatin1String("*") && f.answer.toLatin1() != kind) ||
            (f.occurrence != 0 && f.occurrence != n))
            continue;
        switch (f.kind) {
        case Rt40FaultKind::Silence:
            silenced = true;
            return {};
        case Rt40FaultKind::HangUp:
            // The hang-up packet carries no bytes, and faults listed after it are not applied.
            return {Rt40Packet{due, {}, true}};
        case Rt40FaultKind::Late:
            // Late against the PC's time-out: it waits as a time-out does (see the RT6000 boxes).
            due += platform::time::timeoutOnTimeLineMs(f.delayMs);
            break;
        case Rt40FaultKind::WrongId:
            // Only a wrong status word counts as silenced, so the datalogger does not advance; a
            // wrong data string still moves it on.
            bytes = data ? reframe("S9", body) : QByteArray("RDY9?") + kCR;
            // The PC sends the same command again for a status word it cannot use: it must get another
            // chance at the same step.
            silenced = silenced || !data;
            break;
        case Rt40FaultKind::BadChecksum:
            if (data) {
                // The sum is shifted by one modulo 256, so a fitting 63 becomes 64 and 255 becomes
                // 0.
                const int sum = (checksum(body) + 1) % 256;
                bytes = id + body + QByteArray::number(sum).rightJustified(4, '0') + kCR;
            }
            break;
        case Rt40FaultKind::ChecksumText:
            if (data)
                bytes = id + body + "00x1" + kCR;
            break;
        case Rt40FaultKind::NonNumeric:
            if (data)
                bytes = reframe(id, "12x4" + body.mid(4));
            break;
        case Rt40FaultKind::ShortWords:
            if (data)
                bytes = reframe(id, body.chopped(4));
            break;
        case Rt40FaultKind::Words:
            if (data) {
                QList<int> words;
                // toInt makes an item that is not a number 0.
                for (const QByteArray& w : f.text.split(','))
                    words << w.toInt();
                bytes = reframe(id, wordText(words));
            }
            break;
        case Rt40FaultKind::CrLf:
            // This fault also applies to status words, unlike the body faults above.
            bytes += '\n';
            break;
        case Rt40FaultKind::Noise:
            bytes = (f.text.isEmpty() ? QByteArray("#\x07~%") : f.text) + bytes;
            // The noise is prepended to data strings and status words alike, but only a noisy
            // status word leaves the datalogger where it was.
            silenced = silenced || !data;
            break;
        }
    }
    return {Rt40Packet{due, bytes, false}};
}

std::vector<Rt40Packet> Rt40Device::handle(const QByteArray& command, qint64 now) {
    const qint64 due = now + scenario_.replyDelayMs;
    // next starts as the current state, so a branch that does not set it keeps the state; an empty
    // kind at the end means no answer at all, as for an unknown command.
    State next = state_;
    QByteArray kind;
    QByteArray bytes;
    qint64 at = due;
    const auto dataString = [&](const QByteArray& id, const QList<int>& words, int cylinder) {
        kind = id;
        bytes = frame(id, words);
        sent_.push_back({id, words, cylinder});
    };
    const int cylinder = std::max(0, mounted_ - 1);
    // "ACK" followed by at least two characters, where the fourth character selects the action;
    // "ACK00" is matched first, so another "ACK0x" runs the speed test.
    const bool ack = command.startsWith("ACK") && command.size() >= 5;
    if (command == "ACK00") {
        next = State::Idle;
        kind = "RDY0?";
    } else if (ack && command[3] == '0') {
        // The engine-speed test begins a measurement run: its data string, then the idle status word.
        state_ = State::Idle;
        beginRun();
        bool silenced = false;
        dataString("S4", speedTestWords(), -1);
        std::vector<Rt40Packet> out = deliver(kind, bytes, due, silenced);
        // After a silenced or hung-up "S4" no status word follows; otherwise "RDY0?" is due one
        // tick after the last "S4" packet.
        if (out.empty() || out.back().hangUp)
            return out;
        for (Rt40Packet& p : deliver("RDY0?", QByteArray("RDY0?") + kCR, out.back().dueTick + 1, silenced))
            out.push_back(p);
        return out;
    } else if (ack && (command[3] == '2' || command[3] == '4')) {
        stroke_ = command[3] - '0';
        switch (state_) {
        case State::Idle:
        case State::SentAux:
            // From idle the sensors are being mounted; after the auxiliary data they are being
            // taken off. Both phases count their test arrays from 0.
            phase_ = state_ == State::Idle ? Phase::Connect : Phase::Disconnect;
            arrays_ = 0;
            next = State::TestArray;
            dataString("S3", testArray(), cylinder);
            break;
        case State::TestArray:
            // While connecting, the next acknowledgement moves on with "RDY1?"; while
            // disconnecting, each acknowledgement gets another test array, and TestArray is left
            // only by "ACK00" or an engine-speed test.
            if (phase_ == Phase::Connect) {
                next = State::Connected;
                kind = "RDY1?";
            } else {
                dataString("S3", testArray(), cylinder);
            }
            break;
        case State::Connected:
            next = State::Measured;
            kind = "RDY2?";
            // "RDY2?" comes after measureMs, not after the usual reply delay.
            at = now + scenario_.measureMs;
            break;
        case State::Measured:
            next = State::SentCurves;
            dataString(
                "S1",
                curves(scenario_.samplesPerRevolution * stroke_ / 2, scenario_.revolutions, stroke_, true),
                cylinder);
            break;
        case State::SentCurves:
            next = State::SentAux;
            dataString("S0", auxWords(stroke_), cylinder);
            break;
        }
    } else if (command == "NACK") {
        switch (state_) {
        case State::Idle:
            // These status words come again at the usual reply delay, so a repeated "RDY2?" does
            // not wait measureMs.
            kind = "RDY0?";
            break;
        case State::TestArray:
            dataString("S3", testArray(), cylinder);
            break;
        case State::Connected:
            kind = "RDY1?";
            break;
        case State::Measured:
            kind = "RDY2?";
            break;
        case State::SentCurves:
        case State::SentAux:
            kind = lastKind_;
            // lastAnswer_ holds the frame as built before deliver's faults, so the replay is clean
            // unless a fault matches it again; sent_ repeats its last entry so that dataStrings
            // stays in step with the answers.
            bytes = lastAnswer_;
            sent_.push_back(sent_.back());
            break;
        }
    }
    if (kind.isEmpty())
        return {};
    // A status word is its kind followed by CR.
    if (bytes.isEmpty())
        bytes = kind + kCR;
    bool silenced = false;
    std::vector<Rt40Packet> out = deliver(kind, bytes, at, silenced);
    // Silence, or a status word the PC cannot read, keeps the state and the last answer, so the
    // PC's repeated command gets the same step.
    if (!silenced) {
        // An answer the PC cannot use leaves the datalogger where it was.
        state_ = next;
        lastKind_ = kind;
        lastAnswer_ = bytes;
    }
    return out;
}

} // namespace ventrix::sim
