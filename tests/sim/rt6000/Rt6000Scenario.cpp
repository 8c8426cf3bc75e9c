/*
 * Turns a JSON scenario into a Scenario. Each struct starts from its own defaults, and only the
 * keys that are present override them. Any wrong type, out-of-range value or unknown key throws
 * ScenarioError, whose message names where it happened, such as "engine box 2" or "fault 3". Every
 * JSON object is read through a Reader, which records the keys it was asked about and rejects the
 * rest when it goes out of scope. fromFile reads the bytes and passes them to fromJson, which
 * walks the top level and hands each section to its own helper. One table maps fault kinds to
 * names in both directions.
 */
#include "tests/sim/rt6000/Rt6000Scenario.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <utility>

namespace ventrix::sim {

namespace {

// This table serves both name lookups. Names must match exactly, including case, so "Silence" is
// rejected where "silence" is accepted.
const std::pair<FaultKind, const char*> kFaultNames[] = {
    {FaultKind::Silence, "silence"},
    {FaultKind::Late, "late"},
    {FaultKind::BadChecksum, "badChecksum"},
    {FaultKind::LowerChecksum, "lowerChecksum"},
    {FaultKind::Err, "err"},
    {FaultKind::WrongAddress, "wrongAddress"},
    {FaultKind::WrongCommand, "wrongCommand"},
    {FaultKind::WrongEcho, "wrongEcho"},
    {FaultKind::MissingField, "missingField"},
    {FaultKind::NonNumeric, "nonNumeric"},
    {FaultKind::ExtraField, "extraField"},
    {FaultKind::EmptyField, "emptyField"},
    {FaultKind::Garbage, "garbage"},
    {FaultKind::Unterminated, "unterminated"},
    {FaultKind::ByteByByte, "byteByByte"},
    {FaultKind::Duplicate, "duplicate"},
    {FaultKind::Unsolicited, "unsolicited"},
    {FaultKind::NoCompletion, "noCompletion"},
    {FaultKind::HangUp, "hangUp"},
    {FaultKind::HangUpAfter, "hangUpAfter"},
    {FaultKind::CompletionSpeed, "completionSpeed"},
    {FaultKind::Fields, "fields"},
};

// Every message reads "Scenario: <where> <what>", for example "Scenario: fault 2 needs a "command"
// ...".
[[noreturn]] void bad(const QString& where, const QString& what) {
    throw ScenarioError(QStringLiteral("Scenario: %1 %2").arg(where, what).toStdString());
}

// Reads the known keys of an object and refuses any other key, so a misspelt key never passes silently.
class Reader {
public:
    // where is the location label that prefixes every complaint about this object.
    Reader(const QJsonObject& object, QString where) : object_(object), where_(std::move(where)) {}
    // The unknown-key check runs only when the Reader is destroyed, so all reads must happen
    // before it leaves scope. The destructor is allowed to throw. It skips the check while another
    // exception is unwinding, because a second throw at that point would call std::terminate.
    ~Reader() noexcept(false) {
        if (std::uncaught_exceptions() > 0)
            return;
        for (auto it = object_.begin(); it != object_.end(); ++it)
            if (!used_.contains(it.key()))
                bad(where_, QStringLiteral("has an unknown key \"%1\"").arg(it.key()));
    }

    // A key counts as known as soon as it is probed, even when it is absent or its value is never
    // read.
    bool has(const QString& key) {
        used_ << key;
        return object_.contains(key);
    }
    QJsonValue value(const QString& key) {
        used_ << key;
        return object_.value(key);
    }
    // An absent key yields the fallback. A present key holding anything but a number, null
    // included, throws.
    double number(const QString& key, double fallback) {
        if (!has(key))
            return fallback;
        const QJsonValue v = object_.value(key);
        if (!v.isDouble())
            bad(where_, QStringLiteral("needs a number for \"%1\"").arg(key));
        return v.toDouble();
    }
    // The conversion truncates toward zero, so 2.9 becomes 2 and -1.5 becomes -1.
    int integer(const QString& key, int fallback) { return int(number(key, fallback)); }
    bool boolean(const QString& key, bool fallback) {
        if (!has(key))
            return fallback;
        const QJsonValue v = object_.value(key);
        if (!v.isBool())
            bad(where_, QStringLiteral("needs true or false for \"%1\"").arg(key));
        return v.toBool();
    }
    // A number is also accepted and formatted with 15 significant digits. This lets "serial": 1001
    // read as "1001" and 1.02 read as "1.02".
    QString text(const QString& key, const QString& fallback) {
        if (!has(key))
            return fallback;
        const QJsonValue v = object_.value(key);
        if (v.isDouble())
            return QString::number(v.toDouble(), 'g', 15);
        if (!v.isString())
            bad(where_, QStringLiteral("needs a text for \"%1\"").arg(key));
        return v.toString();
    }
    // An absent key gives an empty list, so callers treat a missing list as empty. A present null
    // is not undefined and not an array, so it throws.
    QJsonArray array(const QString& key) {
        const QJsonValue v = value(key);
        if (!v.isUndefined() && !v.isArray())
            bad(where_, QStringLiteral("needs a list for \"%1\"").arg(key));
        return v.toArray();
    }
    const QString& where() const { return where_; }

private:
    QJsonObject object_;
    QString where_;
    // Holds every key asked about through has() or value(). Checking keys against this set is how
    // misspelt keys are caught.
    QSet<QString> used_;
};

QJsonObject objectAt(const QJsonValue& v, const QString& where) {
    if (!v.isObject())
        bad(where, QStringLiteral("must be an object"));
    return v.toObject();
}

// Each read must be a list of exactly N numbers, and messages count reads from 1. An empty list is
// rejected, so a given key can replace the default reads but cannot clear them.
template <std::size_t N>
std::vector<std::array<double, N>> readings(const QJsonArray& list, const QString& where) {
    std::vector<std::array<double, N>> out;
    for (int i = 0; i < list.size(); ++i) {
        const QJsonArray row = list[i].toArray();
        if (!list[i].isArray() || row.size() != qsizetype(N))
            bad(where, QStringLiteral("read %1 must be a list of %2 numbers").arg(i + 1).arg(N));
        std::array<double, N> values{};
        for (std::size_t k = 0; k < N; ++k) {
            if (!row[qsizetype(k)].isDouble())
                bad(where, QStringLiteral("read %1 holds something that is not a number").arg(i + 1));
            values[k] = row[qsizetype(k)].toDouble();
        }
        out.push_back(values);
    }
    if (out.empty())
        bad(where, QStringLiteral("needs at least one read"));
    return out;
}

// If the object is absent, the whole fallback is returned. If it is present, each missing key
// keeps the fallback's value for that key.
Waveform waveform(const QJsonValue& v, const QString& where, Waveform fallback) {
    if (v.isUndefined())
        return fallback;
    Reader r(objectAt(v, where), where);
    return Waveform{r.number(QStringLiteral("base"), fallback.base),
                    r.number(QStringLiteral("peak"), fallback.peak)};
}

// The serial is required, and an empty one is refused too. donStatus and analog keep EngineBox's
// defaults unless their keys are given.
EngineBox engineBox(const QJsonValue& v, const QString& where) {
    Reader r(objectAt(v, where), where);
    EngineBox box;
    box.serial = r.text(QStringLiteral("serial"), {});
    if (box.serial.isEmpty())
        bad(where, QStringLiteral("needs a \"serial\""));
    // A given donStatus list replaces the default {7} entirely and must not be empty.
    if (r.has(QStringLiteral("donStatus"))) {
        box.donStatus.clear();
        for (const QJsonValue& s : r.array(QStringLiteral("donStatus")))
            box.donStatus.push_back(s.toInt());
        if (box.donStatus.empty())
            bad(where, QStringLiteral("needs at least one \"donStatus\""));
    }
    if (r.has(QStringLiteral("analog")))
        box.analog = readings<6>(r.array(QStringLiteral("analog")), where + QStringLiteral(" analog"));
    return box;
}

// Without a "portable" object the box keeps all its defaults. testMounted and disconnectCodes are
// not read here, so a file naming them fails as having an unknown key.
PortableBox portableBox(const QJsonValue& v) {
    PortableBox p;
    if (v.isUndefined())
        return p;
    Reader r(objectAt(v, QStringLiteral("portable")), QStringLiteral("portable"));
    p.serial = r.text(QStringLiteral("serial"), p.serial);
    p.programVersion = r.text(QStringLiteral("programVersion"), p.programVersion);
    p.statusValue = r.number(QStringLiteral("statusValue"), p.statusValue);
    if (r.has(QStringLiteral("analog")))
        p.analog = readings<8>(r.array(QStringLiteral("analog")), QStringLiteral("portable analog"));
    p.rpm = r.number(QStringLiteral("rpm"), p.rpm);
    p.pulsesPerRev = r.integer(QStringLiteral("pulsesPerRev"), p.pulsesPerRev);
    p.indexPulsePos = r.number(QStringLiteral("indexPulsePos"), p.indexPulsePos);
    // Numbers are formatted, while other entries go through toString. Giving the key at all, even
    // as [], sets the optional, which is distinct from leaving it unset.
    if (r.has(QStringLiteral("angles"))) {
        QStringList angles;
        for (const QJsonValue& a : r.array(QStringLiteral("angles")))
            angles << (a.isDouble() ? QString::number(a.toDouble(), 'g', 15) : a.toString());
        p.angles = angles;
    }
    p.msrDurationMs = r.integer(QStringLiteral("msrDurationMs"), p.msrDurationMs);
    p.transferSamples = r.integer(QStringLiteral("transferSamples"), p.transferSamples);
    p.cylinder =
        waveform(r.value(QStringLiteral("cylinder")), QStringLiteral("portable cylinder"), p.cylinder);
    p.fuel = waveform(r.value(QStringLiteral("fuel")), QStringLiteral("portable fuel"), p.fuel);
    p.connectAfterTests = r.integer(QStringLiteral("connectAfterTests"), p.connectAfterTests);
    p.disconnectAfterChecks = r.integer(QStringLiteral("disconnectAfterChecks"), p.disconnectAfterChecks);
    p.fuelSensor = r.boolean(QStringLiteral("fuelSensor"), p.fuelSensor);
    // Entries are appended to the list. They must be whole numbers of at least 1, so 2.0 passes
    // while 2.5 or 0 throws. They are not checked against the engine's cylinder count here.
    if (r.has(QStringLiteral("mountOrder")))
        for (const QJsonValue& c : r.array(QStringLiteral("mountOrder"))) {
            if (!c.isDouble() || c.toDouble() < 1 || c.toDouble() != std::floor(c.toDouble()))
                bad(QStringLiteral("portable mountOrder"), QStringLiteral("holds crank numbers from 1 only"));
            p.mountOrder.push_back(c.toInt());
        }
    // This is checked after truncation, so 1.9 reads as 1 and passes, while 0.5 reads as 0 and
    // fails.
    if (p.pulsesPerRev < 1)
        bad(QStringLiteral("portable"), QStringLiteral("needs \"pulsesPerRev\" of 1 or more"));
    return p;
}

// Works for any scale type with sensitivity, offset and signalConv. The positivity check runs on
// the merged result, so the defaults must satisfy it as well.
template <typename Scale> Scale sensorScale(const QJsonValue& v, const QString& where, Scale scale) {
    if (v.isUndefined())
        return scale;
    Reader r(objectAt(v, where), where);
    scale.sensitivity = r.number(QStringLiteral("sensitivity"), scale.sensitivity);
    scale.offset = r.number(QStringLiteral("offset"), scale.offset);
    scale.signalConv = r.number(QStringLiteral("signalConv"), scale.signalConv);
    if (scale.sensitivity <= 0.0 || scale.signalConv <= 0.0)
        bad(where, QStringLiteral("needs a \"sensitivity\" and \"signalConv\" above 0"));
    return scale;
}

EngineModel engineModel(const QJsonValue& v) {
    const QString where = QStringLiteral("engine");
    Reader r(objectAt(v, where), where);
    EngineModel m;
    // Pairs each key with the member it sets, so each number is read with that member's current
    // default as its fallback.
    const std::pair<const char*, double*> numbers[] = {
        {"bore", &m.bore},
        {"stroke", &m.stroke},
        {"connectingRod", &m.connectingRod},
        {"compressionRatio", &m.compressionRatio},
        {"scavengePressure", &m.scavengePressure},
        {"polytropic", &m.polytropic},
        {"exhaustCloses", &m.exhaustCloses},
        {"exhaustOpens", &m.exhaustOpens},
        {"blowDown", &m.blowDown},
        {"heatRelease", &m.heatRelease},
        {"combustionStart", &m.combustionStart},
        {"combustionDuration", &m.combustionDuration},
        {"wiebeA", &m.wiebeA},
        {"wiebeM", &m.wiebeM},
        {"injectionStart", &m.injectionStart},
        {"injectionEnd", &m.injectionEnd},
        {"injectionPeak", &m.injectionPeak},
        {"injectionBase", &m.injectionBase},
    };
    for (const auto& [key, target] : numbers)
        *target = r.number(QLatin1String(key), *target);
    m.cylinderSensor = sensorScale(r.value(QStringLiteral("cylinderSensor")),
                                   QStringLiteral("engine cylinderSensor"), m.cylinderSensor);
    m.fuelSensor =
        sensorScale(r.value(QStringLiteral("fuelSensor")), QStringLiteral("engine fuelSensor"), m.fuelSensor);
    // A given list replaces the default cylinders. Keys left out of an entry take EngineCylinder's
    // defaults, not the values of the list being replaced.
    if (r.has(QStringLiteral("cylinders"))) {
        m.cylinders.clear();
        const QJsonArray list = r.array(QStringLiteral("cylinders"));
        for (int i = 0; i < list.size(); ++i) {
            const QString at = QStringLiteral("engine cylinder %1").arg(i + 1);
            Reader c(objectAt(list[i], at), at);
            EngineCylinder cylinder;
            cylinder.tdcAngle = c.number(QStringLiteral("tdcAngle"), cylinder.tdcAngle);
            cylinder.heatScale = c.number(QStringLiteral("heatScale"), cylinder.heatScale);
            cylinder.ignitionShift = c.number(QStringLiteral("ignitionShift"), cylinder.ignitionShift);
            cylinder.injectionScale = c.number(QStringLiteral("injectionScale"), cylinder.injectionScale);
            cylinder.averagedScale = c.number(QStringLiteral("averagedScale"), cylinder.averagedScale);
            m.cylinders.push_back(cylinder);
        }
    }
    // An empty "cylinders" list is rejected. So is the case where the key is absent and the
    // default list is empty.
    if (m.cylinders.empty())
        bad(where, QStringLiteral("needs at least one cylinder"));
    // The rod must be longer than the crank radius, which is half the stroke. With a stroke of 2,
    // a rod of 1 fails and 1.1 passes.
    if (m.bore <= 0.0 || m.stroke <= 0.0 || m.connectingRod <= m.stroke / 2.0)
        bad(where,
            QStringLiteral("needs a bore and stroke above 0 and a connecting rod longer than the crank"));
    if (m.compressionRatio <= 1.0 || m.polytropic <= 1.0 || m.scavengePressure <= 0.0)
        bad(where,
            QStringLiteral("needs a compression ratio and polytropic exponent above 1 and a scavenging "
                           "pressure above 0"));
    // The order must be strict: -180 < exhaustCloses < exhaustOpens < 180. Closes -110 with opens
    // 110 passes, while the reverse fails.
    if (!(-180.0 < m.exhaustCloses && m.exhaustCloses < m.exhaustOpens && m.exhaustOpens < 180.0) ||
        m.blowDown <= 0.0)
        bad(where, QStringLiteral("needs the exhaust to close before it opens, both within -180..180 "
                                  "degrees, and a \"blowDown\" above 0"));
    if (m.combustionDuration <= 0.0 || m.wiebeA <= 0.0 || m.heatRelease < 0.0 ||
        m.injectionEnd <= m.injectionStart)
        bad(where, QStringLiteral("needs a combustion duration and Wiebe factor above 0, a heat release of 0 "
                                  "or more and an injection that ends after it starts"));
    return m;
}

} // namespace

// Unlike the other helpers this one is declared in the header, so it can be used outside this
// file. Every key is optional.
EngineVariation engineVariation(const QJsonValue& v, const QString& where) {
    Reader r(objectAt(v, where), where);
    EngineVariation variation;
    const double seed = r.number(QStringLiteral("seed"), 0.0);
    // Doubles hold every whole number exactly only up to 2^53, so this range makes the conversion
    // to uint64 exact. 7.5 or -1 throws.
    if (seed < 0.0 || seed > 9007199254740992.0 || seed != std::floor(seed))
        bad(where, QStringLiteral("needs a \"seed\" that is a whole number from 0 to 2^53"));
    variation.seed = std::uint64_t(seed);
    variation.load = r.number(QStringLiteral("load"), variation.load);
    variation.cylinders = r.number(QStringLiteral("cylinders"), variation.cylinders);
    // Both values are fractions, so 0.03 means 3%. Anything above 0.2 is refused.
    if (!(variation.load >= 0.0 && variation.load <= 0.2 && variation.cylinders >= 0.0 &&
          variation.cylinders <= 0.2))
        bad(where, QStringLiteral("needs a \"load\" and \"cylinders\" from 0 to 0.2 (fractions)"));
    return variation;
}

namespace {

Fault fault(const QJsonValue& v, const QString& where) {
    Reader r(objectAt(v, where), where);
    Fault f;
    // Upper-casing lets "sts" match "STS". A missing command reads as empty and throws.
    f.command = r.text(QStringLiteral("command"), {}).toUpper();
    if (f.command.isEmpty())
        bad(where, QStringLiteral("needs a \"command\" (\"STS\", \"DON\", ... or \"*\")"));
    f.occurrence = r.integer(QStringLiteral("occurrence"), 0);
    // faultKindFromName's message carries no location, so it is rethrown with this fault's label.
    // A missing kind reads as the empty name and fails with the list of known names.
    try {
        f.kind = faultKindFromName(r.text(QStringLiteral("kind"), {}));
    } catch (const ScenarioError& e) {
        bad(where, QString::fromStdString(e.what()));
    }
    f.delayMs = r.integer(QStringLiteral("delayMs"), 0);
    // Without this key delayUs stays unset, so ByteByByte falls back to delayMs. A given value
    // must be 0 or more, while delayMs is not range-checked.
    if (r.has(QStringLiteral("delayUs"))) {
        f.delayUs = r.integer(QStringLiteral("delayUs"), 0);
        if (*f.delayUs < 0)
            bad(where, QStringLiteral("needs a \"delayUs\" of 0 or more"));
    }
    // The text is stored as Latin-1 bytes, which is the form sent on the line.
    f.text = r.text(QStringLiteral("text"), {}).toLatin1();
    return f;
}

} // namespace

// Searches the table in order for an exact match. On a miss it throws, naming every known kind
// separated by commas.
FaultKind faultKindFromName(const QString& name) {
    for (const auto& [kind, text] : kFaultNames)
        if (name == QLatin1String(text))
            return kind;
    QStringList known;
    for (const auto& entry : kFaultNames)
        known << QLatin1String(entry.second);
    throw ScenarioError(
        QStringLiteral("unknown fault kind \"%1\"; use one of %2").arg(name, known.join(", ")).toStdString());
}

// Reverse lookup: a kind missing from the table yields an empty string.
QString faultKindName(FaultKind kind) {
    for (const auto& [k, text] : kFaultNames)
        if (k == kind)
            return QLatin1String(text);
    return {};
}

// JSON syntax errors are reported with their byte offset. The top-level Reader checks for unknown
// keys only when this function returns, after every section has been read.
Scenario Scenario::fromJson(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        bad(QStringLiteral("file"),
            QStringLiteral("is not valid JSON at offset %1: %2").arg(error.offset).arg(error.errorString()));
    if (!doc.isObject())
        bad(QStringLiteral("top level"), QStringLiteral("must be an object"));
    Scenario s;
    Reader r(doc.object(), QStringLiteral("top level"));
    // A given list replaces the default box with serial "1234". An empty list is accepted and
    // leaves no engine boxes.
    if (r.has(QStringLiteral("engineBoxes"))) {
        s.engineBoxes.clear();
        const QJsonArray boxes = r.array(QStringLiteral("engineBoxes"));
        for (int i = 0; i < boxes.size(); ++i)
            s.engineBoxes.push_back(engineBox(boxes[i], QStringLiteral("engine box %1").arg(i + 1)));
    }
    // Called whether or not the key is present, which also marks "portable" as a known key.
    s.portable = portableBox(r.value(QStringLiteral("portable")));
    s.replyDelayMs = r.integer(QStringLiteral("replyDelayMs"), s.replyDelayMs);
    s.baud = r.integer(QStringLiteral("baud"), s.baud);
    if (s.baud < 0)
        bad(QStringLiteral("top level"), QStringLiteral("needs a \"baud\" of 0 (no line rate) or more"));
    // An absent "faults" key gives no faults. Each entry is labelled by its 1-based position.
    const QJsonArray faults = r.array(QStringLiteral("faults"));
    for (int i = 0; i < faults.size(); ++i)
        s.faults.push_back(fault(faults[i], QStringLiteral("fault %1").arg(i + 1)));
    // Without this key the engine stays unset, so the portable box's waveforms drive the inputs.
    if (r.has(QStringLiteral("engine")))
        s.engine = engineModel(r.value(QStringLiteral("engine")));
    if (r.has(QStringLiteral("variation")))
        s.variation = engineVariation(r.value(QStringLiteral("variation")), QStringLiteral("variation"));
    // Each entry gets its own Reader, destroyed at the end of its loop turn, so unknown keys are
    // caught per entry. atMs defaults to 0, and a missing or empty sentence throws.
    const QJsonArray timed = r.array(QStringLiteral("unsolicited"));
    for (int i = 0; i < timed.size(); ++i) {
        const QString where = QStringLiteral("unsolicited sentence %1").arg(i + 1);
        Reader t(objectAt(timed[i], where), where);
        TimedSentence sentence{t.integer(QStringLiteral("atMs"), 0),
                               t.text(QStringLiteral("sentence"), {}).toLatin1()};
        if (sentence.body.isEmpty())
            bad(where, QStringLiteral("needs a \"sentence\""));
        s.unsolicited.push_back(sentence);
    }
    return s;
}

// An open failure throws without the "Scenario:" prefix, while everything after reading goes
// through fromJson's checks.
Scenario Scenario::fromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ScenarioError(QStringLiteral("Cannot read the scenario file %1: %2")
                                .arg(path, file.errorString())
                                .toStdString());
    return fromJson(file.readAll());
}

} // namespace ventrix::sim
