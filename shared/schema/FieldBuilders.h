/*
 * Builders that return FieldDef, IndexDef and TableDef by value, so declarations can nest them, as
 * in required(withDefault(shortInt("Count"), 0)). Each modifier takes a definition by value, sets
 * one member and hands it back. Field lists and key fields are given as one text and split with
 * splitFieldList.
 */
#pragma once
// Small builders that keep the table declarations one line per field.

#include "platform/db/FieldDef.h"

namespace ventrix::schema::decl {

// An alpha field without a stated length holds 20 characters.
inline constexpr int kDefaultAlphaSize = 20;

// The default size of 0 is what the kinds whose column type carries no length get.
inline platform::db::FieldDef field(const QString& name, platform::db::FieldKind kind, int size = 0) {
    platform::db::FieldDef f;
    f.name = name;
    f.kind = kind;
    f.size = size;
    return f;
}

// Example: alpha("Name") gets size 20, which columnTypeText turns into "CHAR(20)".
inline platform::db::FieldDef alpha(const QString& name, int size = kDefaultAlphaSize) {
    return field(name, platform::db::FieldKind::Alpha, size);
}
inline platform::db::FieldDef shortInt(const QString& name) {
    return field(name, platform::db::FieldKind::Short);
}
inline platform::db::FieldDef longInt(const QString& name) {
    return field(name, platform::db::FieldKind::Long);
}
inline platform::db::FieldDef number(const QString& name) {
    return field(name, platform::db::FieldKind::Number);
}
inline platform::db::FieldDef logical(const QString& name) {
    return field(name, platform::db::FieldKind::Logical);
}
inline platform::db::FieldDef date(const QString& name) {
    return field(name, platform::db::FieldKind::Date);
}
inline platform::db::FieldDef time(const QString& name) {
    return field(name, platform::db::FieldKind::Time);
}
inline platform::db::FieldDef timestamp(const QString& name) {
    return field(name, platform::db::FieldKind::Timestamp);
}
// size: the bytes the row keeps; the text itself has no limit.
inline platform::db::FieldDef memo(const QString& name, int size) {
    return field(name, platform::db::FieldKind::Memo, size);
}
inline platform::db::FieldDef fmtMemo(const QString& name, int size) {
    return field(name, platform::db::FieldKind::FmtMemo, size);
}

inline platform::db::FieldDef withDefault(platform::db::FieldDef f, const QVariant& value) {
    f.defaultValue = value;
    return f;
}
inline platform::db::FieldDef required(platform::db::FieldDef f) {
    f.required = true;
    return f;
}
inline platform::db::FieldDef withMaximum(platform::db::FieldDef f, const QVariant& value) {
    f.maximum = value;
    return f;
}

// A field that is not stored: resultField of the row of lookupTable whose lookupKeyFields equal keyFields.
inline platform::db::FieldDef lookup(const QString& name, int size, const QString& keyFields,
                                     const QString& lookupTable, const QString& lookupKeyFields,
                                     const QString& resultField) {
    // Built as an alpha field of the given size. The attached LookupDef holds the key fields, the
    // table to search, that table's key fields and the field to return.
    platform::db::FieldDef f = alpha(name, size);
    f.lookup = platform::db::LookupDef{keyFields, lookupTable, lookupKeyFields, resultField};
    return f;
}

// Only descending is set here; every other index member keeps its default value.
inline platform::db::IndexDef descendingIndex(const QString& name, const QString& fields) {
    platform::db::IndexDef ix;
    ix.name = name;
    ix.fields = platform::db::splitFieldList(fields);
    ix.descending = true;
    return ix;
}

// The fields and indexes are moved into the definition, and the primary key text is split the same
// way as index fields.
inline platform::db::TableDef table(const QString& name, QList<platform::db::FieldDef> fields,
                                    const QString& primaryKey = {},
                                    QList<platform::db::IndexDef> indexes = {}) {
    platform::db::TableDef def;
    def.name = name;
    def.fields = std::move(fields);
    def.primaryKey = platform::db::splitFieldList(primaryKey);
    def.indexes = std::move(indexes);
    return def;
}

} // namespace ventrix::schema::decl
