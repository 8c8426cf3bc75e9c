#pragma once
// Writes table rows given as JSON objects (field name -> value) through the table engine: the golden
// runner fills its cases with it, the demo-vessel tool its vessel. A value of the wrong kind, an unknown
// field or a row the table refuses raises FillError naming the JSON path of the offending value.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace platform::db {
class Table;
}

namespace ventrix::tablefill {

class FillError : public std::runtime_error {
public:
    explicit FillError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// A finite value without a fractional part.
bool isWhole(double v);

// Raises FillError with "path: problem".
[[noreturn]] void fail(const QString& path, const QString& problem);

// The texts of an array of line texts; raises FillError naming path[i] for an entry that is not a text.
QStringList lineTexts(const QJsonArray& array, const QString& path);

// Sets one field of the row being edited: numbers for number and integer fields (whole numbers only for
// integers), true/false for logical fields, texts for the rest, a list of line texts for memos, null to
// clear.
void setField(platform::db::Table& table, const QString& name, const QJsonValue& value, const QString& path);

// Appends a row (or edits the current one) with fields; defaults fill the fields that fields leaves out.
// The row is posted, or cancelled when anything fails.
void writeRow(platform::db::Table& table, const QJsonObject& fields, const QString& path, bool append,
              const QJsonObject& defaults = {});

} // namespace ventrix::tablefill
