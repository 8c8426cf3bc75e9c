/*
 * Walks an expected and an actual JSON tree in step and writes one line for each difference,
 * starting with the JSON path of the value. A type mismatch is reported once, and the walk does
 * not go below it. Numbers are compared with the tolerance picked by the name of the key that
 * holds them; entries of an array inherit the array's key, because compare passes the field name
 * down unchanged. Strings, booleans and nulls must be equal. For objects, each expected key is
 * checked, and any key only present in actual is then reported as not expected.
 */
#include "tests/golden/GoldenCompare.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace ventrix::golden {

namespace {

// Read from curve texts (or counted): they come out the same to the last digit or not at all.
const QSet<QString> kExact = {"IgnPoint", "PCylMax",    "PCylPos",    "Pexp",     "FuelMax",
                              "FuelPos",  "TDCOffset",  "StartIndex", "EndIndex", "IgnIndex",
                              "passes",   "CylinderNo", "criticality"};
// The compression pressure comes from a least-squares fit; its last digits depend on the order of sums.
const QSet<QString> kAbsolute = {"Pcomp",     "PcompCorr",     "PmaxPcomp",
                                 "MeanPcomp", "MeanPcompCorr", "MeanPmaxPcomp"};

constexpr double kAbsoluteTolerance = 1e-6;
constexpr double kRelativeTolerance = 1e-9;
constexpr double kRelativeFloor = 1e-12;

// Numbers are printed with 17 significant digits, so values that differ only in their last bits
// still print differently. Strings are quoted, so the text "1" cannot be mistaken for the number
// 1.
QString show(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Undefined:
        // A key missing from actual arrives here as Undefined, because QJsonObject::value returns
        // Undefined for an absent key.
        return QStringLiteral("(missing)");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', 17);
    case QJsonValue::String:
        return u'"' + value.toString() + u'"';
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

QString toleranceName(Tolerance t) {
    switch (t) {
    case Tolerance::Exact:
        return QStringLiteral("exact");
    case Tolerance::Absolute:
        return QStringLiteral("1e-6 absolute");
    case Tolerance::Relative:
        return QStringLiteral("1e-9 relative");
    }
    return {};
}

void compare(const QJsonValue& expected, const QJsonValue& actual, const QString& path, const QString& field,
             QStringList& out) {
    // Expected null against an actual 0 gives a single line here, since the number branch below is
    // never reached.
    if (expected.type() != actual.type()) {
        out << QStringLiteral("%1: expected %2, got %3").arg(path, show(expected), show(actual));
        return;
    }
    switch (expected.type()) {
    case QJsonValue::Double: {
        const Tolerance t = toleranceFor(field);
        if (!numbersMatch(expected.toDouble(), actual.toDouble(), t))
            out << QStringLiteral("%1: expected %2, got %3 (%4)")
                       .arg(path, show(expected), show(actual), toleranceName(t));
        return;
    }
    case QJsonValue::Array: {
        const QJsonArray e = expected.toArray();
        const QJsonArray a = actual.toArray();
        // The length difference is reported, but the common prefix is still compared. So a shorter
        // list whose entries all match yields exactly one line.
        if (e.size() != a.size())
            out << QStringLiteral("%1: expected %2 entries, got %3").arg(path).arg(e.size()).arg(a.size());
        for (qsizetype i = 0; i < std::min(e.size(), a.size()); ++i)
            compare(e[i], a[i], QStringLiteral("%1[%2]").arg(path).arg(i), field, out);
        return;
    }
    case QJsonValue::Object: {
        const QJsonObject e = expected.toObject();
        const QJsonObject a = actual.toObject();
        for (auto it = e.begin(); it != e.end(); ++it)
            compare(it.value(), a.value(it.key()), path + u'.' + it.key(), it.key(), out);
        for (auto it = a.begin(); it != a.end(); ++it)
            if (!e.contains(it.key()))
                out << QStringLiteral("%1.%2: not expected, got %3").arg(path, it.key(), show(it.value()));
        return;
    }
    // Strings, booleans and nulls have no tolerance and must be equal.
    default:
        if (expected != actual)
            out << QStringLiteral("%1: expected %2, got %3").arg(path, show(expected), show(actual));
        return;
    }
}

} // namespace

// Names are matched whole, so "MeanIgnPoint" falls through to Relative even though "IgnPoint" is
// exact.
Tolerance toleranceFor(const QString& field) {
    if (kExact.contains(field))
        return Tolerance::Exact;
    if (kAbsolute.contains(field))
        return Tolerance::Absolute;
    return Tolerance::Relative;
}

bool numbersMatch(double expected, double actual, Tolerance tolerance) {
    switch (tolerance) {
    case Tolerance::Exact:
        return expected == actual;
    case Tolerance::Absolute:
        return std::fabs(actual - expected) <= kAbsoluteTolerance;
    case Tolerance::Relative:
        // For example, an expected value of 1e6 allows a difference of 1e-3. For an expected 0 the
        // relative bound would be 0, so the 1e-12 floor applies.
        return std::fabs(actual - expected) <=
               std::max(kRelativeTolerance * std::fabs(expected), kRelativeFloor);
    }
    return false;
}

QStringList compareResults(const QJsonValue& expected, const QJsonValue& actual) {
    QStringList out;
    // The root path is "$". The empty field name lies in neither set, so a number at the root is
    // compared with the relative tolerance.
    compare(expected, actual, QStringLiteral("$"), QString(), out);
    return out;
}

} // namespace ventrix::golden
