#pragma once
// Field values between their native C++ form and the form kept in a table file.
//
// Native: alpha/memo QString, short/long/autoinc int, number/money double, logical bool, date QDate,
// time QTime, timestamp QDateTime, blob/graphic/bytes QByteArray; a blank is an invalid QVariant.
// Stored: what SQLite holds (see README.md): text, integer, real or blob; a blank is NULL.

#include "platform/db/FieldDef.h"

#include <QDateTime>
#include <QVariant>
#include <optional>

namespace platform::db {

// A blank value: an invalid or null QVariant (NULL when stored).
inline bool isBlank(const QVariant& value) {
    return !value.isValid() || value.isNull();
}

// The stored form of a native or foreign value (a string for a date field, an int for a number field,
// ...). Returns std::nullopt when the value cannot be converted to the kind; problem, when given, then
// says why ("it is outside the range of a short field (-32768 to 32767)"). Text and numbers meet the
// same range checks; an integer kind refuses text with a fraction and rounds a number's halves to even;
// dates keep to the years 1 to 9999, the years their stored form holds.
std::optional<QVariant> storedFromValue(FieldKind kind, const QVariant& value, QString* problem = nullptr);

// The native value of a stored one; a stored value of the wrong type is converted as far as it can be.
QVariant nativeFromStored(FieldKind kind, const QVariant& stored);

// Text cut to at most size characters (code points: a letter outside the basic plane is never split).
QString cutToCharacters(const QString& text, int size);
// A stored value cut to what its field holds: an alpha field's text to its size in characters, a bytes
// field's bytes to its size. Other values stay as they are.
QVariant fitToSize(const FieldDef& field, const QVariant& stored);

// Values of field from that become values of field to (a restructure): true when to's kind or smaller
// size may change them.
bool conversionNeeded(const FieldDef& from, const FieldDef& to);
enum class ValueChange { None, Cut, Altered, Blanked };
// Converts a stored value of field from into what field to stores, as entering its value into to would,
// then cut to to's size; a value to cannot hold becomes blank. Says how the value it stands for changed.
ValueChange convertStored(const FieldDef& from, const FieldDef& to, QVariant& stored);

// An SQL condition, true for a row whose column (quoted SQL) holds a value that is not what the field
// stores: of another type, longer than its size, out of its range, a date that is no date.
QString storedMisfitSql(const FieldDef& field, const QString& column);

// Dates, times and timestamps as stored.
QString dateToStored(const QDate& date);
QString timeToStored(const QTime& time);
QString timestampToStored(const QDateTime& timestamp);

// The zero day of date-and-time values: a time alone is a time on this day.
QDate zeroDay();

// A stored date and time as the clock on the wall showed it: no time zone, no daylight saving.
struct DateAndTime {
    QDate date;
    QTime time;
};

// A value in one of the stored forms, read without a parser's cost and without a time-zone lookup (a trend
// reads one for every row): "YYYY-MM-DD" (at 00:00), the same with " " and a time, or a time "HH:MM:SS" or
// "HH:MM:SS.zzz" alone, on the zero day; blanks around it are ignored. None for any other text. Cursors
// read these forms the same way.
std::optional<DateAndTime> dateAndTimeFromStored(QStringView text);

// The local date and time of a stored value. A wall time the zone skips when daylight saving starts is
// still that date and time (with the offset of the day before), never an invalid value. Invalid only when
// date or time is.
QDateTime wallClockDateTime(const QDate& date, const QTime& time);

} // namespace platform::db
