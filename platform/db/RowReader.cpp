/*
 * Reads fields of a Table's current row by name, leaving every conversion to Field's As...
 * readers. The plain readers look fields up with FieldByName; the blankIfAbsent readers use
 * FindField and turn a missing field into a blank result. The optional readers test IsNull before
 * converting, so a blank field yields std::nullopt rather than 0.
 */
#include "platform/db/RowReader.h"

#include "platform/db/Field.h"
#include "platform/db/Table.h"

namespace platform::db::row {

namespace {

// QAnyStringView is turned into a QString because that is what the table's lookups take.
const Field& named(const Table& table, QAnyStringView field) {
    return table.FieldByName(field.toString());
}

const Field* present(const Table& table, QAnyStringView field) {
    return table.FindField(field.toString());
}

} // namespace

// An inactive cursor reports no row without IsEmpty being asked.
bool hasRow(const Table& table) {
    return table.Active() && !table.IsEmpty();
}

QString text(const Table& table, QAnyStringView field) {
    return named(table, field).AsString();
}

bool flag(const Table& table, QAnyStringView field) {
    return named(table, field).AsBoolean();
}

int integer(const Table& table, QAnyStringView field) {
    return named(table, field).AsInteger();
}

double number(const Table& table, QAnyStringView field) {
    return named(table, field).AsFloat();
}

std::optional<int> optionalInteger(const Table& table, QAnyStringView field) {
    const Field& f = named(table, field);
    if (f.IsNull())
        return std::nullopt;
    return f.AsInteger();
}

std::optional<double> optionalNumber(const Table& table, QAnyStringView field) {
    const Field& f = named(table, field);
    if (f.IsNull())
        return std::nullopt;
    return f.AsFloat();
}

namespace blankIfAbsent {

QString text(const Table& table, QAnyStringView field) {
    const Field* f = present(table, field);
    return f ? f->AsString() : QString();
}

bool flag(const Table& table, QAnyStringView field) {
    const Field* f = present(table, field);
    // An absent field reads as false with no conversion; a present one converts exactly as flag
    // does.
    return f && f->AsBoolean();
}

int integer(const Table& table, QAnyStringView field) {
    const Field* f = present(table, field);
    return f ? f->AsInteger() : 0;
}

QVariant value(const Table& table, QAnyStringView field) {
    const Field* f = present(table, field);
    // Returns Value() as it is, unlike the other readers, which convert.
    return f ? f->Value() : QVariant();
}

} // namespace blankIfAbsent

} // namespace platform::db::row
