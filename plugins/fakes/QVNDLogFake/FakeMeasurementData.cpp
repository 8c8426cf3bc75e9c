/*
 * Fills the MeasData.DB row of a measured cylinder from a JSON case file. caseCylinders reads and
 * keeps the file's "cylinders" list, and reads it again only when curvesFile names another path.
 * cylinderFields picks the cylinder in turn and turns arrays into memo text. writeCylinderData
 * drops FuelRAW without fuel, lets the offset stored in Engines.DB replace the case's TDCOffset,
 * and writes the fields through its own database session.
 */
#include "plugins/fakes/QVNDLogFake/FakeMeasurementData.h"
#include "base/schema/TableNames.h"

#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "platform/db/TableFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace ventrix::fakes {

namespace {

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

// A curve as the datalogger stores it: one sample per line.
QString memoOf(const QJsonArray& samples) {
    // Strings go in unchanged and numbers with 15 significant digits, each followed by CRLF, the
    // last one included: [1.5, "x"] gives "1.5\r\nx\r\n".
    QString text;
    for (const QJsonValue& sample : samples)
        text += (sample.isString() ? sample.toString() : QString::number(sample.toDouble(), 'g', 15)) +
                QStringLiteral("\r\n");
    return text;
}

struct CaseCache {
    QString path;
    QJsonArray cylinders;
};

const QJsonArray& caseCylinders() {
    static CaseCache cache;
    const QString path = curvesFile();
    // The kept list is reused only for the same path; a changed VENTRIX_FAKE_CURVES makes the new
    // file be read.
    if (cache.path == path && !cache.cylinders.isEmpty())
        return cache.cylinders;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("The fake datalogger cannot read its curves from %1: %2. Set %3 to a case file.")
                 .arg(path, file.errorString(), QString::fromLatin1(kCurvesVariable)));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    const QJsonArray cylinders = document.object().value(QStringLiteral("cylinders")).toArray();
    // A parse error leaves an empty document, so the list is empty too; the message adds the
    // parser's text only in that case.
    if (error.error != QJsonParseError::NoError || cylinders.isEmpty())
        fail(QStringLiteral("The fake datalogger's curve file %1 holds no \"cylinders\" list%2.")
                 .arg(path, error.error != QJsonParseError::NoError
                                ? QStringLiteral(": ") + error.errorString()
                                : QString()));
    cache = {path, cylinders};
    return cache.cylinders;
}

// The engine's stored offset of the cylinder (Engines.DB TDCOffsets, one line per cylinder), if any.
std::optional<double> engineOffset(platform::db::Session& session, int32_t engineNo, int32_t cylNo) {
    platform::db::Table engines(&session);
    engines.setDatabaseName(QString::fromLatin1(ventrix::schema::kDataAlias));
    engines.setTableName(QString::fromLatin1(ventrix::schema::kEnginesTable));
    // Without engine settings the case's own offset stands.
    if (!platform::db::tableFileExists(engines.databaseFolder(), engines.TableName()))
        return std::nullopt;
    engines.Open();
    // An engine that Engines.DB does not hold also leaves the case's offset in place.
    if (!engines.Locate(QStringLiteral("IDNumber"), engineNo))
        return std::nullopt;
    const QStringList lines =
        engines.FieldByName(QStringLiteral("TDCOffsets")).AsString().split(QRegularExpression("\r\n|\r|\n"));
    bool ok = false;
    // Line cylNo-1 of the memo is used. A missing line, a cylNo below 1, or text that is no number
    // gives nothing, so the case's value stays.
    const double value = lines.value(cylNo - 1).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace

QString curvesFile() {
    const QString named = qEnvironmentVariable(kCurvesVariable);
    return named.isEmpty() ? QStringLiteral(FAKE_DEFAULT_CURVES) : named;
}

QVariantMap cylinderFields(int32_t cylNo) {
    const QJsonArray& cylinders = caseCylinders();
    // Wraps cylNo onto the case's cylinders, even below 1: with six cylinders, cylNo 7 takes index
    // 0 and cylNo 0 takes index 5.
    const int index = ((cylNo - 1) % int(cylinders.size()) + int(cylinders.size())) % int(cylinders.size());
    QVariantMap fields;
    const QJsonObject row = cylinders.at(index).toObject();
    for (auto it = row.begin(); it != row.end(); ++it) {
        // The row's key fields belong to the host's row and are never overwritten.
        if (it.key() == QLatin1String("MeasureKey") || it.key() == QLatin1String("CylinderNo"))
            continue;
        fields.insert(it.key(), it->isArray() ? QVariant(memoOf(it->toArray())) : it->toVariant());
    }
    return fields;
}

void writeCylinderData(int32_t engineNo, int32_t measureKey, int32_t cylNo, bool fuel) {
    // The case fields are gathered before any table is opened, so an unreadable case file raises
    // without touching the database.
    QVariantMap fields = cylinderFields(cylNo);
    if (!fuel)
        fields.remove(QStringLiteral("FuelRAW"));
    platform::db::Session session(QStringLiteral("FakeDatalogger"));
    // Applied after cylinderFields, so the engine's offset replaces the case's.
    if (const std::optional<double> offset = engineOffset(session, engineNo, cylNo))
        fields.insert(QStringLiteral("TDCOffset"), *offset);

    platform::db::Table measure(&session);
    measure.setDatabaseName(QString::fromLatin1(ventrix::schema::kDataAlias));
    measure.setTableName(QString::fromLatin1(ventrix::schema::kMeasDataTable));
    measure.Open();
    // The key is (measureKey, cylNo). The host appends this row before the step, so the fake only
    // edits rows and never inserts one.
    if (!measure.FindKey({measureKey, cylNo}))
        fail(QStringLiteral("MeasData.DB has no row for data set %1, cylinder %2: the host appends it before "
                            "the cylinder is measured.")
                 .arg(measureKey)
                 .arg(cylNo));
    measure.Edit();
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        if (platform::db::Field* field = measure.FindField(it.key()))
            field->setValue(*it);
    if (!measure.Post())
        fail(QStringLiteral("MeasData.DB refused the samples of data set %1, cylinder %2.")
                 .arg(measureKey)
                 .arg(cylNo));
}

} // namespace ventrix::fakes
