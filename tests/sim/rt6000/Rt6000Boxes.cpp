/*
 * Simulates the boxes on an RT6000 network: engine boxes reached by "AB" bodies and one portable
 * box by "AC". handle splits a body, picks the scenario's faults for the command and how often it
 * has been seen, and asks answer for a Reply, which engineBoxCommand or portableCommand builds,
 * plus any completions due later. It then applies the faults to the reply and its framing and
 * returns Outgoing items, each with its due tick. State carries over between commands: sensor
 * mounting, potmeter, counters of reads, checks and tests, the last set-up and the run number. A
 * CNF set-up begins a new run, which can vary load, speed and the engine model. Curves come from
 * the engine model when the scenario has one, otherwise from the shape functions here.
 */
#include "tests/sim/rt6000/Rt6000Boxes.h"
#include "platform/serial/Sentence.h"
#include "platform/time/Clock.h"

#include <algorithm>
#include <cmath>

namespace ventrix::sim {

namespace {

QByteArray num(double v, int decimals) {
    return QByteArray::number(v, 'f', decimals);
}

// out is overwritten even when the text is not a number; it then holds 0.
bool toInt(const QByteArray& text, int& out) {
    bool ok = false;
    out = text.toInt(&ok);
    return ok;
}

// A cylinder pressure curve over one cycle: compression with combustion on top, peaking just after the
// middle (top dead centre).
double rawPressureShape(double phase) {
    // Two Gaussian bumps, compression centred on 0.5 and a narrower combustion bump on 0.53,
    // weighted 0.6 and 0.4.
    const double compression = std::exp(-std::pow((phase - 0.5) / 0.08, 2.0));
    const double combustion = std::exp(-std::pow((phase - 0.53) / 0.03, 2.0));
    return 0.6 * compression + 0.4 * combustion;
}

// Scaled so that the peak is 1 and a waveform's peak is the swing the sensor shows.
double pressureShape(double phase) {
    // The bumps overlap, so the raw peak is not 1: it is about 0.93, a little before 0.53. It is
    // found once by sampling 10001 phases, and dividing by it makes the peak 1.
    static const double top = [] {
        double best = 0.0;
        for (int i = 0; i <= 10000; ++i)
            best = std::max(best, rawPressureShape(i / 10000.0));
        return best;
    }();
    return rawPressureShape(phase) / top;
}

// Fuel injection: a short, steep pulse just before top dead centre.
double fuelShape(double phase) {
    return std::exp(-std::pow((phase - 0.47) / 0.015, 2.0));
}

// An altered copy of an echoed value that is still a number.
QByteArray altered(const QByteArray& value) {
    bool ok = false;
    const long long n = value.toLongLong(&ok);
    // A number is moved by one, so "128" becomes "129"; anything else gets a 9 appended, so "ab"
    // becomes "ab9".
    return ok ? QByteArray::number(n + 1) : value + "9";
}

const QByteArray kDefaultGarbage("\x07#~noise\xff\n", 10);
const QByteArray kDefaultUnsolicited("BA,MID,9999,1");

} // namespace

// engine_ is set only when the scenario has an engine model; otherwise curveValue falls back to
// the shape functions.
Rt6000Boxes::Rt6000Boxes(Scenario scenario) : scenario_(std::move(scenario)) {
    if (scenario_.engine)
        engine_.emplace(*scenario_.engine);
}

// runs_ counts every set-up, varied or not. With a variation, the load and speed of run runs_
// apply even without an engine model, since rpm and the engine-box readings use them, but engine_
// is replaced only when there is a model to vary.
void Rt6000Boxes::beginRun() {
    ++runs_;
    if (!scenario_.variation)
        return;
    EngineRun run = varyEngine(scenario_.engine.value_or(EngineModel{}), *scenario_.variation, runs_);
    load_ = run.load;
    speed_ = run.speed;
    if (scenario_.engine)
        engine_.emplace(std::move(run.engine));
}

double Rt6000Boxes::rpm() const {
    return scenario_.portable.rpm * speed_;
}

// averaged reaches only the engine model's cylinder curve; the fuel curve and the shape functions
// ignore it.
double Rt6000Boxes::curveValue(int channel, double phase, bool averaged) const {
    const PortableBox& p = scenario_.portable;
    if (engine_) {
        // A two-stroke cycle is one revolution from the index pulse.
        const double crankAngle = phase * 360.0;
        return channel == 0 ? engine_->cylinderVolts(measuredCylinder(), crankAngle, averaged)
                            : engine_->fuelVolts(measuredCylinder(), crankAngle);
    }
    return channel == 0 ? p.cylinder.base + p.cylinder.peak * pressureShape(phase)
                        : p.fuel.base + p.fuel.peak * fuelShape(phase);
}

QByteArray Rt6000Boxes::frame(const QByteArray& body) {
    return platform::serial::frameSentence(body);
}

// nullopt tells "no POT yet" apart from a POT of 0, so effectivePotmeter can fall back to the
// set-up.
std::optional<int> Rt6000Boxes::potmeter(int channel) const {
    if (!pots_.contains(channel))
        return std::nullopt;
    return pots_.value(channel);
}

void Rt6000Boxes::setSensors(bool cylinder, bool fuel) {
    // A new cylinder is chosen only when the sensors go from all off to some on, and only with an
    // engine model. mountOrder is one-based and cycled: {3, 1} gives cylinders 2, 0, 2. An empty
    // order steps 0, 1, 2 modulo the cylinder count.
    if ((cylinder || fuel) && !(cylinder_ || fuel_) && engine_) {
        // The engineer puts the sensors on the next cylinder the run asks for.
        const std::vector<int>& order = scenario_.portable.mountOrder;
        const int n = runMountings_++;
        measured_ = order.empty() ? n % engine_->cylinderCount() : order[std::size_t(n) % order.size()] - 1;
    }
    cylinder_ = cylinder;
    fuel_ = fuel;
    // Each change restarts the counter for the state it enters, which the DCN and TST thresholds
    // measure from.
    if (cylinder || fuel)
        checksSinceOn_ = 0;
    else
        testsSinceOff_ = 0;
}

const EngineBox* Rt6000Boxes::engineBox(const QByteArray& serial) const {
    for (const EngineBox& box : scenario_.engineBoxes)
        if (box.serial.toLatin1() == serial)
            return &box;
    return nullptr;
}

// Every command is counted, fault or not, so an occurrence means the n-th time this command was
// seen since construction. Occurrence 0 matches every time and "*" matches any command.
std::vector<const Fault*> Rt6000Boxes::faultsFor(const QByteArray& command) {
    const int count = ++counts_[command];
    std::vector<const Fault*> out;
    for (const Fault& f : scenario_.faults)
        if ((f.command == QLatin1String("*") || f.command.toLatin1() == command) &&
            (f.occurrence == 0 || f.occurrence == count))
            out.push_back(&f);
    return out;
}

std::vector<Outgoing> Rt6000Boxes::handle(const QByteArray& body, qint64 now) {
    const QList<QByteArray> parts = body.split(',');
    const QByteArray pair = parts.value(0);
    // parts.value gives an empty array for a missing part, so a body without a pair is ignored
    // too.
    if (pair != "AB" && pair != "AC")
        return {}; // not for this network
    const QByteArray command = parts.value(1);
    const QList<QByteArray> args = parts.mid(2);
    const std::vector<const Fault*> faults = faultsFor(command);
    const auto has = [&](FaultKind kind) {
        return std::any_of(faults.begin(), faults.end(), [kind](const Fault* f) { return f->kind == kind; });
    };
    // A hang-up skips answer, so the command changes no box state beyond its count.
    if (has(FaultKind::HangUp))
        return {Outgoing{now, {}, 0, true}};

    std::vector<Outgoing> later;
    std::optional<Reply> reply = answer(pair.sliced(1), command, args, now, later);
    if (has(FaultKind::NoCompletion))
        later.clear();
    for (const Fault* f : faults) {
        if (f->kind == FaultKind::CompletionSpeed)
            for (Outgoing& o : later)
                o.bytes = frame("CA,MSR,1," + f->text);
        if (f->kind == FaultKind::HangUpAfter)
            later = {Outgoing{now + scenario_.replyDelayMs + f->delayMs, {}, 0, true}};
    }

    std::vector<Outgoing> out;
    // Everything sent before the completions shares this tick, pushed on by any Late fault.
    qint64 due = now + scenario_.replyDelayMs;
    std::optional<qint64> byteGapUs;
    QByteArray prefix;
    bool duplicate = false;
    std::vector<QByteArray> before;
    for (const Fault* f : faults) {
        switch (f->kind) {
        case FaultKind::Silence:
            reply.reset();
            break;
        case FaultKind::Late:
            // Late against the PC's time-out: it waits as a time-out does, so it keeps its place before or
            // after the PC's time-outs whatever their floor of real time.
            due += platform::time::timeoutOnTimeLineMs(f->delayMs);
            break;
        case FaultKind::Err:
            if (reply) {
                reply->command = "ERR";
                reply->fields.clear();
            }
            break;
        case FaultKind::WrongAddress:
            if (reply)
                reply->address = reply->address == "CA" ? "BA" : "CA";
            break;
        case FaultKind::WrongEcho:
            // The first echoed field is changed when the reply echoes one; POT 0,128 comes back as
            // 1,128. Otherwise the reply's command is changed instead.
            if (reply && reply->echoFields > 0 && !reply->fields.isEmpty()) {
                reply->fields[0] = altered(reply->fields[0]);
                break;
            }
            [[fallthrough]];
        case FaultKind::WrongCommand:
            if (reply)
                reply->command = reply->command == "STS" ? "ANA" : "STS";
            break;
        case FaultKind::MissingField:
            if (reply && !reply->fields.isEmpty())
                reply->fields.removeLast();
            break;
        case FaultKind::NonNumeric:
            if (reply && !reply->fields.isEmpty())
                reply->fields.last() = "x" + reply->fields.last();
            break;
        case FaultKind::ExtraField:
            if (reply)
                reply->fields.append("1");
            break;
        case FaultKind::Fields:
            if (reply)
                reply->fields = f->text.split(',');
            break;
        case FaultKind::EmptyField:
            if (reply)
                reply->fields.insert(
                    reply->fields.isEmpty() ? 0 : std::max<qsizetype>(1, reply->fields.size() / 2),
                    QByteArray());
            break;
        case FaultKind::Garbage:
            before.push_back(f->text.isEmpty() ? kDefaultGarbage : f->text);
            break;
        case FaultKind::Unsolicited:
            before.push_back(frame(f->text.isEmpty() ? kDefaultUnsolicited : f->text));
            break;
        case FaultKind::Unterminated:
            // The fragment starts like a sentence but ends after ",12" with no checksum or line
            // end, and it leads the full reply in the same Outgoing; with no reply it is sent
            // alone.
            prefix = "$" + (reply ? reply->address + "," + reply->command : QByteArray("CA")) + ",12";
            break;
        case FaultKind::ByteByByte:
            // delayUs wins, then delayMs, then 2 ms; delayMs 5 gives 5000 us between bytes.
            byteGapUs = f->delayUs ? qint64(*f->delayUs) : qint64(f->delayMs > 0 ? f->delayMs : 2) * 1000;
            break;
        case FaultKind::Duplicate:
            duplicate = true;
            break;
        case FaultKind::BadChecksum:
        // These kinds act before this loop or when the checksum is made.
        case FaultKind::LowerChecksum:
        case FaultKind::NoCompletion:
        case FaultKind::HangUp:
        case FaultKind::HangUpAfter:
        case FaultKind::CompletionSpeed:
            break;
        }
    }
    const auto outgoing = [&](const QByteArray& bytes) {
        // The third field turns on byte-by-byte writing, and the gap goes with it.
        return Outgoing{due, bytes, byteGapUs.has_value(), false, byteGapUs.value_or(0)};
    };
    // The order is garbage and unsolicited sentences first, then the reply, twice when duplicated,
    // then the completions.
    for (const QByteArray& bytes : before)
        out.push_back(outgoing(bytes));
    if (reply) {
        QByteArray text = reply->address + "," + reply->command;
        for (const QByteArray& field : reply->fields)
            text += "," + field;
        QByteArray digits = platform::serial::checksum(text);
        if (has(FaultKind::BadChecksum))
            digits = platform::serial::checksum(text + "!"); // "!" changes every bit pattern's sum
        if (has(FaultKind::LowerChecksum))
            digits = digits.toLower();
        // The sentence is "$", the text, "*", the checksum of the text, then CR LF.
        const QByteArray bytes = prefix + "$" + text + "*" + digits + "\r\n";
        out.push_back(outgoing(bytes));
        if (duplicate)
            out.push_back(outgoing(bytes));
    } else if (!prefix.isEmpty()) {
        out.push_back(outgoing(prefix));
    }
    for (Outgoing& o : later)
        out.push_back(std::move(o));
    return out;
}

std::optional<Rt6000Boxes::Reply> Rt6000Boxes::answer(const QByteArray& target, const QByteArray& command,
                                                      const QList<QByteArray>& args, qint64 now,
                                                      std::vector<Outgoing>& later) {
    // The second letter of the pair picks the target: "B" for engine boxes, anything else the
    // portable box.
    if (target == "B")
        return engineBoxCommand(command, args);
    return portableCommand(command, args, now, later);
}

std::optional<Rt6000Boxes::Reply> Rt6000Boxes::engineBoxCommand(const QByteArray& command,
                                                                const QList<QByteArray>& args) {
    // on_ forgets every box, and no reply is made.
    if (command == "DOF") {
        on_.clear();
        return std::nullopt; // every box switches off; none answers
    }
    if (command == "DON" || command == "ANA") {
        const EngineBox* box = engineBox(args.value(0));
        if (!box)
            return std::nullopt; // no box of that serial on the network
        // The serial is echoed as the reply's one echo field.
        Reply reply{"BA", command, {box->serial.toLatin1()}, 1};
        if (command == "DON") {
            int& n = donReplies_[box->serial];
            // Each box walks its own list of DON statuses and stays on the last one: {1, 0}
            // answers 1, then 0 from then on.
            const int status = box->donStatus[std::min<std::size_t>(n, box->donStatus.size() - 1)];
            ++n;
            on_.insert(box->serial);
            reply.fields << QByteArray::number(status);
        } else {
            int& n = anaReads_[box->serial];
            // Each box cycles its own rows of readings.
            const auto& values = box->analog[std::size_t(n) % box->analog.size()];
            ++n;
            // Air, exhaust, temperatures and turbocharger speed follow the load, at half its swing.
            const double follow = 1.0 + (load_ - 1.0) / 2.0;
            for (double v : values)
                reply.fields << num(v * follow, 3);
        }
        return reply;
    }
    // An unknown engine-box command is refused by an engine box, not the portable.
    return Reply{"BA", "ERR", {}, 0};
}

std::optional<Rt6000Boxes::Reply> Rt6000Boxes::portableCommand(const QByteArray& command,
                                                               const QList<QByteArray>& args, qint64 now,
                                                               std::vector<Outgoing>& later) {
    const PortableBox& p = scenario_.portable;
    const Reply refused{"CA", "ERR", {}, 0};
    Reply reply{"CA", command, {}, 0};
    if (command == "STS") {
        reply.fields << p.serial.toLatin1() << p.programVersion.toLatin1()
                     << QByteArray::number(p.statusValue);
    } else if (command == "CNF") {
        // The five set-up fields are kept: field 0 is the stroke that transfer reads and field 1
        // the potmeter that effectivePotmeter falls back on.
        if (args.size() != 5)
            return refused;
        QStringList fields;
        for (const QByteArray& a : args)
            fields << QString::fromLatin1(a);
        setup_ = fields;
        // Mountings restart before beginRun so the first sensors of this run go on the first
        // cylinder of the order.
        runMountings_ = 0; // a new run: the engineer starts again at its first cylinder
        beginRun();
    } else if (command == "ANA") {
        // The rows cycle; sample reads the row of the last ANA.
        const auto& values = p.analog[std::size_t(portableReads_++) % p.analog.size()];
        for (double v : values)
            reply.fields << num(v, 4);
    } else if (command == "RPM") {
        reply.fields << num(rpm(), 1) << angles();
    } else if (command == "TST") {
        return testSampling(args);
    } else if (command == "MSR") {
        int revs = 0;
        int points = 0;
        if (args.size() != 2 || !toInt(args[0], revs) || !toInt(args[1], points) || revs < 1 || points < 1)
            return refused;
        // The acknowledgement is immediate. The completion, carrying the run's rpm, comes
        // msrDurationMs later, and transfer sizes the curves from points.
        lastPoints_ = points;
        reply.fields << "0";
        later.push_back(
            Outgoing{now + scenario_.replyDelayMs + p.msrDurationMs, frame("CA,MSR,1," + num(rpm(), 1))});
    } else if (command == "DTC" || command == "DTF") {
        return transfer(command);
    } else if (command == "DCN") {
        ++checksSinceOn_;
        // With disconnectAfterChecks 3, the fourth check after mounting drops both sensors and
        // reports 0; a negative value never drops them.
        if ((cylinder_ || fuel_) && p.disconnectAfterChecks >= 0 && checksSinceOn_ > p.disconnectAfterChecks)
            setSensors(false, false);
        // Bit value 2 stands for the cylinder sensor and 1 for fuel, so both on gives 3.
        const int code = (cylinder_ ? 2 : 0) + (fuel_ ? 1 : 0);
        const std::vector<int>& scripted = p.disconnectCodes;
        reply.fields << QByteArray::number(
            scripted.empty() ? code : scripted[std::min(std::size_t(checksTotal_), scripted.size() - 1)]);
        ++checksTotal_;
    } else if (command == "POT") {
        int channel = 0;
        int value = 0;
        if (args.size() != 2 || !toInt(args[0], channel) || !toInt(args[1], value))
            return refused;
        pots_[channel] = value;
        // Both arguments are echoed back as echo fields, which WrongEcho can alter.
        reply.fields = args;
        reply.echoFields = 2;
    } else if (command == "LED") {
        int led = 0;
        const QByteArray state = args.value(1);
        if (args.size() != 2 || !toInt(args[0], led) || (state != "OFF" && state != "PLS" && state != "ON"))
            return refused;
        leds_[led] = QString::fromLatin1(state);
    } else if (command == "PLS") {
        reply.fields << QByteArray::number(p.pulsesPerRev) << QByteArray::number(p.indexPulsePos);
    } else {
        return refused;
    }
    return reply;
}

QList<QByteArray> Rt6000Boxes::angles() const {
    const PortableBox& p = scenario_.portable;
    QList<QByteArray> out;
    if (p.angles) {
        for (const QString& a : *p.angles)
            out << a.toLatin1();
        return out;
    }
    // Scenario angles, when given, are returned even for a standing engine.
    if (p.rpm <= 0.0)
        return out; // a standing engine gives no pulses
    // One gap per pulse from the index pulse on: first the two halves the index pulse cuts its gap into,
    // then the regular gaps.
    const double gap = 360.0 / p.pulsesPerRev;
    // indexPulsePos is a percentage of a gap: 8 pulses give 45-degree gaps, and a position of 40
    // gives 18.00 and 27.00, then seven 45.00s, nine values in all.
    const double index = p.indexPulsePos * gap / 100.0;
    out << num(index, 2) << num(gap - index, 2);
    for (int i = 0; i < p.pulsesPerRev - 1; ++i)
        out << num(gap, 2);
    return out;
}

double Rt6000Boxes::sample(int channel, double phase) const {
    const PortableBox& p = scenario_.portable;
    switch (channel) {
    case 0:
        // A sensor that is off gives its base level; channels above 1, other than 4, come from the
        // last ANA row, or row 0 before any ANA.
        return cylinder_ ? curveValue(0, phase) : p.cylinder.base;
    case 1:
        return fuel_ ? curveValue(1, phase) : p.fuel.base;
    default: {
        const auto& values = p.analog[std::size_t(std::max(portableReads_ - 1, 0)) % p.analog.size()];
        return values[std::size_t(channel)];
    }
    }
}

int Rt6000Boxes::effectivePotmeter() const {
    // The last POT to channel 0, else the set-up's; boxes before program version 1.02 turn the other way.
    std::optional<int> sent = potmeter(0);
    if (!sent && setup_)
        if (int v = 0; toInt(setup_->value(1).toLatin1(), v))
            sent = v;
    if (!sent)
        return 128;
    // The version is parsed as a number, so "1.01" turns the other way and a POT of 100 acts as
    // 155. With no POT and no set-up the result is 128.
    const bool reversed = scenario_.portable.programVersion.toDouble() < 1.02;
    return std::clamp(reversed ? 255 - *sent : *sent, 0, 255);
}

double Rt6000Boxes::pickUpAmplitude() const {
    // The amplitude runs from 0.2 at 0 to 2.2 at 255; at 128 it is about 1.20.
    return 0.2 + 2.0 * effectivePotmeter() / 255.0;
}

double Rt6000Boxes::pickUpVolts(double us) const {
    // The pick-up passes a pulse at the index pulse and at the start of every gap after it: at 0 and at the
    // index position, then every 360 / pulses degrees. Each pulse lasts 45 % of a regular gap.
    const PortableBox& p = scenario_.portable;
    constexpr double kLevel = 1.25;
    if (p.rpm <= 0.0 || p.pulsesPerRev < 1)
        return kLevel;
    const double gap = 360.0 / p.pulsesPerRev;
    // us is the time since the test began: at 100 rpm the shaft turns 600 degrees a second, so
    // 100000 us is 60 degrees.
    const double angle = std::fmod(us * 1e-6 * rpm() / 60.0 * 360.0, 360.0);
    const double index = p.indexPulsePos * gap / 100.0;
    // With 45-degree gaps and an index pulse at 18: at 10 degrees the last pulse was at 0, at 30
    // at 18, at 100 at 90. The level is high within 20.25 degrees of a pulse, so 30 is high and 40
    // is low.
    const double lastPulse = angle < index ? 0.0 : angle < gap ? index : std::floor(angle / gap) * gap;
    const bool high = angle - lastPulse < 0.45 * gap;
    return high ? kLevel + pickUpAmplitude() : kLevel;
}

Rt6000Boxes::Reply Rt6000Boxes::testSampling(const QList<QByteArray>& args) {
    const Reply refused{"CA", "ERR", {}, 0};
    int start = 0;
    int stop = 0;
    int points = 0;
    int scan = 0;
    if (args.size() != 4 || !toInt(args[0], start) || !toInt(args[1], stop) || !toInt(args[2], points) ||
        !toInt(args[3], scan))
        return refused;
    // The selection must lie within channels 0 to 3 or 4 to 7, starting at the first channel of
    // its group.
    const bool selectionOk = (start == 0 && stop >= 0 && stop <= 3) || (start == 4 && stop >= 4 && stop <= 7);
    if (!selectionOk || points < 1 || points > 8192)
        return refused;
    const PortableBox& p = scenario_.portable;
    ++testsSinceOff_;
    // Scripted mounting is indexed by the total number of tests and stays on the last entry, with
    // fuel only when the scenario has a fuel sensor. Otherwise the sensors go on once more tests
    // than connectAfterTests have passed since they went off.
    if (!p.testMounted.empty()) {
        const bool on = p.testMounted[std::min(std::size_t(testsTotal_), p.testMounted.size() - 1)] != 0;
        setSensors(on, on && p.fuelSensor);
    } else if (!cylinder_ && p.connectAfterTests >= 0 && testsSinceOff_ > p.connectAfterTests) {
        setSensors(true, p.fuelSensor);
    }
    ++testsTotal_;
    // Start and stop are echoed. Then each of the points rows gives one value per selected
    // channel: the pick-up at i times scan microseconds, the others at phase i / points.
    Reply reply{"CA", "TST", {args[0], args[1]}, 2};
    for (int i = 0; i < points; ++i)
        for (int ch = start; ch <= stop; ++ch)
            reply.fields << num(ch == 4 ? pickUpVolts(double(i) * scan) : sample(ch, double(i) / points), 4);
    return reply;
}

Rt6000Boxes::Reply Rt6000Boxes::transfer(const QByteArray& command) {
    const PortableBox& p = scenario_.portable;
    // The box averages the revolutions it measured into one working cycle from the index pulse: points + 2
    // samples per pulse segment over one revolution of a two-stroke engine, two of a four-stroke one (the
    // stroke of the last set-up). About 100 KB at most, as the box's memory holds.
    const int cycleRevs = setup_ && setup_->value(0) == QLatin1String("4") ? 2 : 1;
    // With 100 points, 8 pulses and a two-stroke set-up, this gives (100 + 2) * 8 = 816 samples,
    // and never more than 14000.
    const int derived = std::min((lastPoints_ + 2) * p.pulsesPerRev * cycleRevs, 14000);
    const int count = p.transferSamples > 0 ? p.transferSamples : derived;
    const int channel = command == "DTC" ? 0 : 1;
    Reply reply{"CA", command, {}, 0};
    reply.fields.reserve(count);
    for (int i = 0; i < count; ++i)
        reply.fields << num(curveValue(channel, double(i) / count, true), 4);
    return reply;
}

// The button sends a MID sentence at once and then, one reply delay later, the box's first row of
// readings, which do not follow the load. An unknown serial gets an ANA sentence holding only the
// serial.
std::vector<Outgoing> Rt6000Boxes::testButton(const QString& serial, int value, qint64 now) {
    std::vector<Outgoing> out;
    const QByteArray s = serial.toLatin1();
    out.push_back(Outgoing{now, frame("BA,MID," + s + "," + QByteArray::number(value))});
    QByteArray ana = "BA,ANA," + s;
    if (const EngineBox* box = engineBox(s))
        for (double v : box->analog.front())
            ana += "," + num(v, 3);
    out.push_back(Outgoing{now + scenario_.replyDelayMs, frame(ana)});
    return out;
}

} // namespace ventrix::sim
