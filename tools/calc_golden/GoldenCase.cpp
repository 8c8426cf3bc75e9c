/*
 * Turns the JSON text of a golden case into a GoldenCase and checks its shape along the way. Small
 * readers fetch a member of an object and send a wrong type, an out-of-range value or a missing
 * required member to fail, with a path such as $.call.OffsetSource. When an optional member is
 * absent they return a fallback. Unknown keys are rejected at the top level and inside call. The
 * row objects are kept as given, for the row writer to check later. loadCase wraps parseCase and
 * puts the file path in front of any error.
 */
#include "tools/calc_golden/GoldenCase.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>
#include <climits>
#include <cmath>
#include <optional>

namespace ventrix::golden {

namespace {

// The only members allowed at the top of a case; any other key fails as an unknown field.
const QSet<QString> kCaseKeys = {"description", "firstGenDatalogger", "general", "engineType", "engine",
                                 "variables",   "engineChannels",     "mean",    "cylinders",  "call"};
// The only members allowed inside $.call.
const QSet<QString> kCallKeys = {"OffsetSource", "WithFuel", "TDCOffsetList", "OpenMeasureKey", "means"};

using ventrix::tablefill::fail;
using ventrix::tablefill::lineTexts;

// Each key outside allowed is reported through fail with its path; for example a top-level
// "cylinder" gives $.cylinder with "unknown field".
void checkKeys(const QJsonObject& object, const QSet<QString>& allowed, const QString& path) {
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!allowed.contains(it.key()))
            fail(path + u'.' + it.key(), QStringLiteral("unknown field"));
}

// The value of key; nullopt when the object has none, which fails when it is required.
std::optional<QJsonValue> member(const QJsonObject& parent, const QString& key, const QString& path,
                                 bool required) {
    // A JSON null counts as present here; only an absent key reads as undefined.
    const QJsonValue value = parent.value(key);
    if (!value.isUndefined())
        return value;
    if (required)
        fail(path + u'.' + key, QStringLiteral("missing"));
    return std::nullopt;
}

// An absent optional object gives an empty QJsonObject, which callers cannot tell apart from {}.
QJsonObject objectAt(const QJsonObject& parent, const QString& key, const QString& path, bool required) {
    const std::optional<QJsonValue> present = member(parent, key, path, required);
    if (!present)
        return {};
    const QJsonValue& value = *present;
    if (!value.isObject())
        fail(path + u'.' + key, QStringLiteral("must be an object"));
    return value.toObject();
}

// Every element must be an object, and a bad one is named by its index, as in $.cylinders[2].
QList<QJsonObject> objectsAt(const QJsonObject& parent, const QString& key, const QString& path,
                             bool required) {
    const std::optional<QJsonValue> present = member(parent, key, path, required);
    if (!present)
        return {};
    const QJsonValue& value = *present;
    if (!value.isArray())
        fail(path + u'.' + key, QStringLiteral("must be an array of objects"));
    QList<QJsonObject> rows;
    const QJsonArray array = value.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array[i].isObject())
            fail(QStringLiteral("%1.%2[%3]").arg(path, key).arg(i), QStringLiteral("must be an object"));
        rows << array[i].toObject();
    }
    return rows;
}

// The member is required exactly when no fallback is given.
bool boolAt(const QJsonObject& parent, const QString& key, const QString& path,
            std::optional<bool> fallback) {
    const std::optional<QJsonValue> present = member(parent, key, path, !fallback);
    if (!present)
        return *fallback;
    const QJsonValue& value = *present;
    if (!value.isBool())
        fail(path + u'.' + key, QStringLiteral("must be true or false"));
    return value.toBool();
}

// Only JSON numbers with no fractional part inside [minimum, maximum] pass. With OffsetSource's
// range 0..2, the value 2 passes, 2.5 fails because trunc gives 2, and 3 fails the range, so the
// cast is exact. A non-number reads as NaN, and NaN also fails the trunc test.
int intAt(const QJsonObject& parent, const QString& key, const QString& path, std::optional<int> fallback,
          int minimum, int maximum) {
    const std::optional<QJsonValue> present = member(parent, key, path, !fallback);
    if (!present)
        return *fallback;
    const QJsonValue& value = *present;
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || number != std::trunc(number) || number < minimum || number > maximum)
        fail(path + u'.' + key,
             QStringLiteral("must be a whole number from %1 to %2").arg(minimum).arg(maximum));
    return static_cast<int>(number);
}

// Always optional: an absent member gives an empty list, and a present one must be an array, which
// lineTexts turns into line texts.
QStringList linesAt(const QJsonObject& parent, const QString& key, const QString& path) {
    const std::optional<QJsonValue> present = member(parent, key, path, false);
    if (!present)
        return {};
    const QJsonValue& value = *present;
    if (!value.isArray())
        fail(path + u'.' + key, QStringLiteral("must be an array of line texts"));
    return lineTexts(value.toArray(), path + u'.' + key);
}

} // namespace

GoldenCase parseCase(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // The message carries the byte offset of the parse failure and no JSON path, because no value
    // was reached.
    if (error.error != QJsonParseError::NoError)
        throw CaseError(
            QStringLiteral("not valid JSON at offset %1: %2").arg(error.offset).arg(error.errorString()));
    if (!document.isObject())
        throw CaseError(QStringLiteral("the case must be one JSON object"));
    const QJsonObject root = document.object();
    const QString top = QStringLiteral("$");
    checkKeys(root, kCaseKeys, top);

    GoldenCase c;
    // description is optional, but if present it must be a string; an absent one becomes an empty
    // string through toString.
    const QJsonValue description = root.value("description");
    if (!description.isUndefined() && !description.isString())
        fail(QStringLiteral("$.description"), QStringLiteral("must be a text"));
    c.description = description.toString();
    // firstGenDatalogger must be given in the file, even though GoldenCase itself starts it at
    // true.
    c.firstGenDatalogger = boolAt(root, "firstGenDatalogger", top, std::nullopt);
    c.general = objectAt(root, "general", top, false);
    // engineType, engine, mean and cylinders are required; general, variables and engineChannels
    // may be absent and then read as empty.
    c.engineType = objectAt(root, "engineType", top, true);
    c.engine = objectAt(root, "engine", top, true);
    c.mean = objectAt(root, "mean", top, true);
    c.variables = objectsAt(root, "variables", top, false);
    c.engineChannels = objectsAt(root, "engineChannels", top, false);
    c.cylinders = objectsAt(root, "cylinders", top, true);

    const QString callPath = QStringLiteral("$.call");
    const QJsonObject call = objectAt(root, "call", top, true);
    checkKeys(call, kCallKeys, callPath);
    // OffsetSource is limited to 0..2 before narrowing, so the uint8_t cast cannot wrap.
    c.call.OffsetSource = static_cast<uint8_t>(intAt(call, "OffsetSource", callPath, std::nullopt, 0, 2));
    c.call.WithFuel = boolAt(call, "WithFuel", callPath, std::nullopt);
    c.call.TDCOffsetList = linesAt(call, "TDCOffsetList", callPath);
    // OpenMeasureKey defaults to 0 and may be any 32-bit value; means defaults to false.
    c.call.OpenMeasureKey = intAt(call, "OpenMeasureKey", callPath, 0, INT32_MIN, INT32_MAX);
    c.call.means = boolAt(call, "means", callPath, false);
    return c;
}

GoldenCase loadCase(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CaseError(path + QStringLiteral(": cannot be read: ") + file.errorString());
    // Parse errors are thrown again with the path in front, such as "cases/a.json: $.engine:
    // missing", so the message names both the file and the value.
    try {
        return parseCase(file.readAll());
    } catch (const CaseError& e) {
        throw CaseError(path + QStringLiteral(": ") + e.message());
    }
}

} // namespace ventrix::golden
