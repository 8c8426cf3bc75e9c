#pragma once
// Small builders that keep the table declarations one line per field.

#include "platform/db/FieldDef.h"

namespace ventrix::schema::decl {

// The declaration files bring these in with the builders.
using FieldDef = platform::db::FieldDef;
using FieldKind = platform::db::FieldKind;
using IndexDef = platform::db::IndexDef;
using LookupDef = platform::db::LookupDef;
using TableDef = platform::db::TableDef;

// An alpha field without a stated length holds 20 characters.
inline constexpr int kDefaultAlphaSize = 20;

inline FieldDef field(const QString& name, FieldKind kind, int size = 0) {
    FieldDef f;
    f.name = name;
    f.kind = kind;
    f.size = size;
    return f;
}

inline FieldDef alpha(const QString& name, int size = kDefaultAlphaSize) {
    return field(name, FieldKind::Alpha, size);
}
inline FieldDef shortInt(const QString& name) {
    return field(name, FieldKind::Short);
}
inline FieldDef longInt(const QString& name) {
    return field(name, FieldKind::Long);
}
inline FieldDef number(const QString& name) {
    return field(name, FieldKind::Number);
}
inline FieldDef logical(const QString& name) {
    return field(name, FieldKind::Logical);
}
inline FieldDef date(const QString& name) {
    return field(name, FieldKind::Date);
}
inline FieldDef time(const QString& name) {
    return field(name, FieldKind::Time);
}
inline FieldDef timestamp(const QString& name) {
    return field(name, FieldKind::Timestamp);
}
// size: the bytes the row keeps; the text itself has no limit.
inline FieldDef memo(const QString& name, int size) {
    return field(name, FieldKind::Memo, size);
}
inline FieldDef fmtMemo(const QString& name, int size) {
    return field(name, FieldKind::FmtMemo, size);
}

inline FieldDef withDefault(FieldDef f, const QVariant& value) {
    f.defaultValue = value;
    return f;
}
inline FieldDef required(FieldDef f) {
    f.required = true;
    return f;
}
inline FieldDef withMaximum(FieldDef f, const QVariant& value) {
    f.maximum = value;
    return f;
}

// A field that is not stored: resultField of the row of lookupTable whose lookupKeyFields equal keyFields.
inline FieldDef lookup(const QString& name, int size, const QString& keyFields, const QString& lookupTable,
                       const QString& lookupKeyFields, const QString& resultField) {
    FieldDef f = alpha(name, size);
    f.lookup = LookupDef{keyFields, lookupTable, lookupKeyFields, resultField};
    return f;
}

inline IndexDef descendingIndex(const QString& name, const QString& fields) {
    IndexDef ix;
    ix.name = name;
    ix.fields = platform::db::splitFieldList(fields);
    ix.descending = true;
    return ix;
}

inline TableDef table(const QString& name, QList<FieldDef> fields, const QString& primaryKey = {},
                      QList<IndexDef> indexes = {}) {
    TableDef def;
    def.name = name;
    def.fields = std::move(fields);
    def.primaryKey = platform::db::splitFieldList(primaryKey);
    def.indexes = std::move(indexes);
    return def;
}

} // namespace ventrix::schema::decl
