/*
 * Two DataSource adapters: TableSource forwards moves and reads to a db::Table cursor, while
 * CallbackSource keeps its own record index and passes it to its two callbacks. formatValue
 * chooses how a field's value is printed by its type.
 */
#include "platform/report/DataSource.h"

#include "platform/db/Table.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/NumberText.h"

namespace platform::report {

bool TableSource::first() {
    table_.First();
    // First then Eof: an empty table returns false.
    return !table_.Eof();
}

bool TableSource::next() {
    table_.Next();
    return !table_.Eof();
}

QVariant TableSource::value(const QString& field) const {
    return table_.FieldByName(field).Value();
}

bool CallbackSource::first() {
    // index_ stays -1 until first() is called.
    index_ = 0;
    return hasRecord_(index_);
}

bool CallbackSource::next() {
    // The index advances even when no record follows. With three records, first gives index 0, two
    // next calls give 1 and 2, and a third gives 3 and returns false.
    return hasRecord_(++index_);
}

QVariant CallbackSource::value(const QString& field) const {
    return value_(index_, field);
}

QString formatValue(const QVariant& value, const QString& mask) {
    // An invalid or null value returns empty before any mask applies, so a mask never prints for a
    // missing value.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return rtl::FormatFloat(mask, value.toDouble());
    case QMetaType::QDate:
        // An empty mask falls back to "ddddd" for a date and "tt" for a time. A date-time passes
        // its mask unchanged.
        return rtl::FormatDateTime(mask.isEmpty() ? QStringLiteral("ddddd") : mask, value.toDate());
    case QMetaType::QTime:
        return rtl::FormatDateTime(mask.isEmpty() ? QStringLiteral("tt") : mask, value.toTime());
    case QMetaType::QDateTime:
        return rtl::FormatDateTime(mask, value.toDateTime());
    default:
        return value.toString();
    }
}

} // namespace platform::report
