/*
 * Reads a datalogger scenario from JSON, starting from the struct's defaults and overwriting only
 * the keys present. Each key is read through Keys, which records every key it takes so that done()
 * rejects any key left over. Each fault is parsed from its own object and its kind looked up by
 * name in kKinds; the variation is handled by engineVariation, and its ScenarioError is rethrown
 * as Rt40ScenarioError. Range checks on gaps, rpm and counts run only after all keys are read, and
 * every error goes through bad with the "RT40 scenario: " prefix.
 */
#include "tests/sim/rt40/Rt40Scenario.h"
#include "tests/sim/rt6000/Rt6000Scenario.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace ventrix::sim {

namespace {

const std::pair<Rt40FaultKind, const char*> kKinds[] = {
    {Rt40FaultKind::Silence, "silence"},
    {Rt40FaultKind::Late, "late"},
    {Rt40FaultKind::WrongId, "wrongId"},
    {Rt40FaultKind::BadChecksum, "badChecksum"},
    {Rt40FaultKind::ChecksumText, "checksumText"},
    {Rt40FaultKind::NonNumeric, "nonNumeric"},
    {Rt40FaultKind::ShortWords, "shortWords"},
    {Rt40FaultKind::CrLf, "crlf"},
    {Rt40FaultKind::Noise, "noise"},
    {Rt40FaultKind::HangUp, "hangUp"},
    {Rt40FaultKind::Words, "words"},
};

// Always throws, so callers need no return path after calling it.
[[noreturn]] void bad(const QString& what) {
    throw Rt40ScenarioError(QStringLiteral("RT40 scenario: %1").arg(what).toStdString());
}

// The keys of one object, each taken once; what is left over is a key the format does not know.
class Keys {
public:
    Keys(QJsonObject o, QString where) : o_(std::move(o)), where_(std::move(where)) {}
    void done() const {
        for (auto it = o_.begin(); it != o_.end(); ++it)
            if (!used_.contains(it.key()))
                bad(QStringLiteral("%1 has an unknown key \"%2\"").arg(where_, it.key()));
    }
    // An absent key leaves the default; a value of another type fails; T() truncates, so 2.7 read
    // into an int field gives 2.
    template <typename T> void number(const char* key, T& out) {
        const QJsonValue v = take(key);
        if (v.isUndefined())
            return;
        if (!v.isDouble())
            bad(QStringLiteral("%1 needs a number for \"%2\"").arg(where_, QLatin1String(key)));
        out = T(v.toDouble());
    }
    // A present value that is not a boolean reads as false.
    void boolean(const char* key, bool& out) {
        const QJsonValue v = take(key);
        if (!v.isUndefined())
            out = v.toBool();
    }
    // Marks the key as used even when it is absent, so done() only reports keys the format never
    // asks for.
    QJsonValue take(const char* key) {
        used_ << QLatin1String(key);
        return o_.value(QLatin1String(key));
    }

private:
    QJsonObject o_;
    QString where_;
    QSet<QString> used_;
};

Rt40Fault fault(const QJsonValue& v, int i) {
    // Faults are numbered from 1 in messages; an entry that is not an object reads as empty and
    // fails for its missing kind.
    Keys k(v.toObject(), QStringLiteral("fault %1").arg(i + 1));
    Rt40Fault f;
    // An absent or non-text "answer" means "*", every kind.
    f.answer = k.take("answer").toString(QStringLiteral("*"));
    k.number("occurrence", f.occurrence);
    k.number("delayMs", f.delayMs);
    f.text = k.take("text").toString().toLatin1();
    const QString kind = k.take("kind").toString();
    bool known = false;
    for (const auto& [value, name] : kKinds)
        if (kind == QLatin1String(name)) {
            f.kind = value;
            known = true;
        }
    if (!known)
        bad(QStringLiteral("fault %1 has an unknown kind \"%2\"").arg(i + 1).arg(kind));
    k.done();
    return f;
}

} // namespace

EngineModel Rt40Scenario::sixCylinderEngine() {
    EngineModel m;
    m.cylinders.clear();
    for (int i = 0; i < 6; ++i)
        m.cylinders.push_back(EngineCylinder{0.0, 1.0 - 0.01 * i, 0.2 * (i % 3), 1.0 - 0.02 * (i % 2)});
    return m;
}

Rt40Scenario Rt40Scenario::fromJson(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // A valid JSON array also fails here, and then the parse error's text says no error.
    if (!doc.isObject())
        bad(QStringLiteral("not a JSON object (%1)").arg(error.errorString()));
    Rt40Scenario s;
    Keys k(doc.object(), QStringLiteral("the scenario"));
    k.number("rpm", s.rpm);
    k.number("indexGapAt", s.indexGapAt);
    // An entry that is not a number becomes 0; the count of 31 is checked at the end.
    for (const QJsonValue g : k.take("gaps").toArray())
        s.gaps << g.toDouble();
    k.number("testSamples", s.testSamples);
    k.number("samplesPerRevolution", s.samplesPerRevolution);
    k.number("revolutions", s.revolutions);
    k.number("baseCounts", s.baseCounts);
    k.number("cylinderCountsPerBar", s.cylinderCountsPerBar);
    k.number("fuelCountsPerMa", s.fuelCountsPerMa);
    k.number("fuelBarPerMa", s.fuelBarPerMa);
    k.number("fuelOffsetMa", s.fuelOffsetMa);
    k.boolean("fuelSensor", s.fuelSensor);
    const QJsonArray scav = k.take("scavRaw").toArray();
    // At most two readings are taken: a missing one keeps 1400 and extra ones are ignored.
    for (int i = 0; i < 2 && i < scav.size(); ++i)
        s.scavRaw[i] = scav[i].toInt();
    k.number("connectAfterArrays", s.connectAfterArrays);
    k.number("disconnectAfterArrays", s.disconnectAfterArrays);
    k.boolean("zeroAuxTicks", s.zeroAuxTicks);
    k.number("replyDelayMs", s.replyDelayMs);
    k.number("measureMs", s.measureMs);
    k.number("baud", s.baud);
    const QJsonValue cylinders = k.take("cylinders");
    if (!cylinders.isUndefined()) {
        const int n = cylinders.toInt();
        if (n < 1 || n > 16)
            bad(QStringLiteral("\"cylinders\" must be 1 to 16"));
        // New cylinders are copies of the last existing one, so 8 adds two copies of the sixth; a
        // smaller count drops cylinders from the end.
        s.engine.cylinders.resize(std::size_t(n), s.engine.cylinders.back());
    }
    const QJsonValue variation = k.take("variation");
    if (!variation.isUndefined()) {
        try {
            s.variation = engineVariation(variation, QStringLiteral("variation"));
        } catch (const ScenarioError& e) {
            bad(QString::fromUtf8(e.what()));
        }
    }
    const QJsonArray faults = k.take("faults").toArray();
    for (int i = 0; i < faults.size(); ++i)
        s.faults.push_back(fault(faults[i], i));
    k.done();
    // These checks run after done(), so an unknown key is reported before any range error.
    if (!s.gaps.isEmpty() && s.gaps.size() != 31)
        bad(QStringLiteral("\"gaps\" needs 31 angles"));
    if (s.rpm <= 0 || s.testSamples < 1 || s.samplesPerRevolution < 1 || s.revolutions < 1)
        bad(QStringLiteral("rpm, sample counts and revolutions must be above 0"));
    return s;
}

Rt40Scenario Rt40Scenario::fromFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        bad(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    return fromJson(f.readAll());
}

} // namespace ventrix::sim
