#pragma once
// Typed reads of the fields of a cursor's current row, by name: the one reader that code reading rows
// uses instead of spelling FieldByName(...).As...() again.
//
// A blank field, and every field while the cursor has no current row, reads as "", false, 0 or 0.0, as
// Field's As... readers do; the optional readers tell a blank from a value. A value of another kind is
// converted as Field converts it (text "12" reads as the number 12) and raises EFieldError when it cannot
// be. A field the cursor does not have (a closed cursor has only its declared fields) raises EDatabaseError
// naming the field and the table; the readers in blankIfAbsent read it as blank instead, for tables whose
// layout may be older or foreign.

#include <QAnyStringView>
#include <QString>
#include <QVariant>
#include <optional>

namespace platform::db {

class Table;

namespace row {

// The cursor is open and holds at least one row.
bool hasRow(const Table& table);

QString text(const Table& table, QAnyStringView field);
bool flag(const Table& table, QAnyStringView field);
int integer(const Table& table, QAnyStringView field);
double number(const Table& table, QAnyStringView field);
// std::nullopt for a blank field.
std::optional<int> optionalInteger(const Table& table, QAnyStringView field);
std::optional<double> optionalNumber(const Table& table, QAnyStringView field);

namespace blankIfAbsent {

QString text(const Table& table, QAnyStringView field);
bool flag(const Table& table, QAnyStringView field);
int integer(const Table& table, QAnyStringView field);
// The native value (see FieldStorage.h); an invalid QVariant for a blank or absent field.
QVariant value(const Table& table, QAnyStringView field);

} // namespace blankIfAbsent

} // namespace row

} // namespace platform::db
