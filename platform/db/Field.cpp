/*
 * Gives access to one column of a Table's current row. Reads ask the Table for the stored value of
 * the column and convert it to the field's kind with nativeFromStored; lookup fields are answered
 * by the Table instead. Writes need an open table in Edit or Insert state, convert with
 * storedFromValue, store through setStored and then call the change handler. The As* readers turn
 * a blank into 0, false or an empty value, parse text kinds and raise EFieldError when the text
 * does not fit. Text and DisplayText pass through the get-text handler when one is set.
 */
#include "platform/db/Field.h"

#include "platform/db/FieldStorage.h"
#include "platform/db/Table.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/NumberText.h"

#include <cmath>
#include <limits>

namespace platform::db {

Field::Field(Table& table, FieldDef def, int column) : table_(table), def_(std::move(def)), column_(column) {}

// Lookup fields are resolved first, since they have no column of their own. A negative column
// means the table's file lacks the column, so the field reads as blank.
QVariant Field::Value() const {
    if (isLookup())
        return table_.lookupValue(*this);
    if (column_ < 0 || !table_.Active())
        return QVariant();
    // settleFirst runs before hasRow_ is read, so the row state is current when checked.
    table_.settleFirst();
    // A row being inserted has a buffer to read even when the table has no current row.
    if (!table_.hasRow_ && table_.state_ != DataSetState::Insert)
        return QVariant();
    return nativeFromStored(def_.kind, table_.storedValue(column_));
}

bool Field::IsNull() const {
    const QVariant v = Value();
    return !v.isValid() || v.isNull();
}

void Field::setValue(const QVariant& value) {
    if (!table_.Active())
        throw EDatabaseError(
            QStringLiteral("Cannot set field \"%1\": table \"%2\" is closed. Open the table and "
                           "call Edit or Append first.")
                .arg(def_.name, table_.displayName()));
    // The checks run from the broadest to the narrowest: closed table, wrong state, lookup field,
    // missing column, then a value the kind cannot hold.
    if (table_.state_ != DataSetState::Edit && table_.state_ != DataSetState::Insert)
        throw EDatabaseError(
            QStringLiteral("Cannot set field \"%1\": table \"%2\" is not in edit or insert mode. "
                           "Call Edit or Append first.")
                .arg(def_.name, table_.displayName()));
    if (isLookup())
        throw EFieldError(
            QStringLiteral("Cannot set field \"%1\" of table \"%2\": it is a lookup field. Set its key "
                           "fields (%3) instead.")
                .arg(def_.name, table_.displayName(), def_.lookup->keyFields));
    if (column_ < 0)
        throw EFieldError(
            QStringLiteral("Cannot write field \"%1\": the table file \"%2\" has no such column (an older "
                           "layout). Restructure the table to add the column.")
                .arg(def_.name, table_.displayName()));
    QString problem;
    // storedFromValue returns nothing when the value does not fit the kind and fills problem with
    // the reason, which goes into the message.
    const auto stored = storedFromValue(def_.kind, value, &problem);
    if (!stored)
        throw EFieldError(
            QStringLiteral("\"%1\" is not a valid value for field \"%2\" (%3) of table \"%4\": %5. Enter a "
                           "value the field can hold.")
                .arg(value.toString(), def_.name, kindName(def_.kind), table_.displayName(), problem));
    table_.setStored(column_, *stored);
    // The change handler runs only after the value is stored, so it sees the new value.
    if (onChange_)
        onChange_(*this);
}

// The same conversion as setValue, without state checks or storing: an empty result means the
// value would be accepted.
QString Field::refusal(const QVariant& value) const {
    QString problem;
    if (!storedFromValue(def_.kind, value, &problem))
        return problem.isEmpty() ? QStringLiteral("the field cannot hold it") : problem;
    return {};
}

void Field::Clear() {
    setValue(QVariant());
}

QString Field::plainText() const {
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return QString();
    switch (def_.kind) {
    case FieldKind::Number:
    case FieldKind::Money:
        return platform::rtl::FloatToStr(v.toDouble());
    case FieldKind::Logical:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldKind::Date:
        return platform::rtl::FormatDateTime(QStringLiteral("ddddd"), v.toDate());
    case FieldKind::Time:
        return platform::rtl::FormatDateTime(QStringLiteral("tt"), v.toTime());
    case FieldKind::Timestamp:
        return platform::rtl::DateTimeToStr(v.toDateTime());
    case FieldKind::Blob:
    case FieldKind::Graphic:
    case FieldKind::Bytes:
        // Binary kinds are shown by reading their bytes as UTF-8.
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

QString Field::AsString() const {
    return plainText();
}

int Field::AsInteger() const {
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return 0;
    switch (def_.kind) {
    case FieldKind::Number:
    case FieldKind::Money: {
        // std::round rounds halves away from zero (2.5 gives 3, -2.5 gives -3); the negated range
        // test also refuses NaN, which fails both comparisons, and 3e9 is refused as beyond int.
        const double rounded = std::round(v.toDouble());
        if (!(rounded >= double(std::numeric_limits<int>::min()) &&
              rounded <= double(std::numeric_limits<int>::max())))
            throw EFieldError(
                QStringLiteral("Field \"%1\" of table \"%2\" holds %3, which is beyond the range "
                               "of a whole number (%4 to %5); read it as a number.")
                    .arg(def_.name, table_.displayName(), platform::rtl::FloatToText(v.toDouble()))
                    .arg(std::numeric_limits<int>::min())
                    .arg(std::numeric_limits<int>::max()));
        return int(rounded);
    }
    case FieldKind::Logical:
        return v.toBool() ? 1 : 0;
    default:
        break;
    }
    // Text kinds must hold a whole number: "12" gives 12, while "12.5" or "abc" raise.
    if (isTextKind(def_.kind)) {
        int i = 0;
        if (!platform::rtl::TryStrToInt(v.toString(), i))
            throw EFieldError(
                QStringLiteral("Field \"%1\" of table \"%2\" holds \"%3\", which is not an integer.")
                    .arg(def_.name, table_.displayName(), v.toString()));
        return i;
    }
    return v.toInt();
}

double Field::AsFloat() const {
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return 0.0;
    if (isTextKind(def_.kind)) {
        double d = 0;
        if (!platform::rtl::TryStrToFloat(v.toString(), d))
            throw EFieldError(
                QStringLiteral("Field \"%1\" of table \"%2\" holds \"%3\", which is not a number.")
                    .arg(def_.name, table_.displayName(), v.toString()));
        return d;
    }
    switch (def_.kind) {
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::Timestamp: {
        // Days since the zero day, the time as a fraction of a day.
        const QDateTime dt = AsDateTime();
        // Noon one day after zeroDay gives 1 + 43200000 / 86400000 = 1.5.
        return double(zeroDay().daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
    case FieldKind::Logical:
        return v.toBool() ? 1.0 : 0.0;
    default:
        return v.toDouble();
    }
}

bool Field::AsBoolean() const {
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return false;
    if (def_.kind == FieldKind::Logical)
        return v.toBool();
    if (isTextKind(def_.kind)) {
        // The text is converted as a Logical value would be on a write; text it refuses raises
        // here.
        const auto stored = storedFromValue(FieldKind::Logical, v);
        if (!stored)
            throw EFieldError(
                QStringLiteral("Field \"%1\" of table \"%2\" holds \"%3\", which is not True or False.")
                    .arg(def_.name, table_.displayName(), v.toString()));
        return stored->toLongLong() != 0;
    }
    // Numbers and the other kinds read as true when non-zero.
    return v.toDouble() != 0;
}

QDateTime Field::AsDateTime() const {
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return QDateTime();
    switch (def_.kind) {
    case FieldKind::Date:
        // A Date reads as that day at midnight, a Time as that time on zeroDay.
        return wallClockDateTime(v.toDate(), QTime(0, 0));
    case FieldKind::Time:
        return wallClockDateTime(zeroDay(), v.toTime());
    case FieldKind::Timestamp:
        return v.toDateTime();
    default:
        break;
    }
    // Other kinds, text among them, are parsed as a Timestamp value would be on a write.
    const auto stored = storedFromValue(FieldKind::Timestamp, v);
    if (!stored)
        throw EFieldError(
            QStringLiteral("Field \"%1\" of table \"%2\" holds \"%3\", which is not a date and time.")
                .arg(def_.name, table_.displayName(), v.toString()));
    return nativeFromStored(FieldKind::Timestamp, *stored).toDateTime();
}

QByteArray Field::AsBytes() const {
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return QByteArray();
    // Text kinds give their UTF-8 bytes.
    return isBinaryKind(def_.kind) ? v.toByteArray() : v.toString().toUtf8();
}

void Field::setAsString(const QString& text) {
    // Empty text blanks a field that is not text, as entering nothing into a number did.
    if (text.isEmpty() && !isTextKind(def_.kind))
        setValue(QVariant());
    else
        setValue(text);
}

void Field::setAsFloat(double value) {
    setValue(value);
}
void Field::setAsBoolean(bool value) {
    setValue(value);
}
// An invalid date and time blanks the field instead of being passed to setValue.
void Field::setAsDateTime(const QDateTime& value) {
    setValue(value.isValid() ? QVariant(value) : QVariant());
}
void Field::setAsBytes(const QByteArray& value) {
    setValue(value);
}

// A get-text handler decides the text entirely. Otherwise displayFormat applies only to the
// numeric and date kinds listed, and every other case falls back to plainText.
QString Field::DisplayText() const {
    if (onGetText_) {
        QString text;
        onGetText_(const_cast<Field&>(*this), text, true);
        return text;
    }
    if (!displayFormat_.isEmpty() && !IsNull()) {
        switch (def_.kind) {
        case FieldKind::Short:
        case FieldKind::Long:
        case FieldKind::AutoInc:
        case FieldKind::Number:
        case FieldKind::Money:
            return platform::rtl::FormatFloat(displayFormat_, AsFloat());
        case FieldKind::Date:
        case FieldKind::Time:
        case FieldKind::Timestamp:
            return platform::rtl::FormatDateTime(displayFormat_, AsDateTime());
        default:
            break;
        }
    }
    return plainText();
}

QString Field::Text() const {
    if (onGetText_) {
        QString text;
        // The same handler as DisplayText, with false as its last argument, which tells it the
        // text is for editing.
        onGetText_(const_cast<Field&>(*this), text, false);
        return text;
    }
    return plainText();
}

void Field::setText(const QString& text) {
    // A set-text handler replaces the default conversion entirely; otherwise the text goes through
    // setAsString, so empty text blanks a non-text field.
    if (onSetText_)
        onSetText_(*this, text);
    else
        setAsString(text);
}

} // namespace platform::db
