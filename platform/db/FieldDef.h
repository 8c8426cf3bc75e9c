#pragma once
// Declared structure of a table file: what a Paradox table says about itself.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace platform::db {

// The declared kinds of a column. Storage in SQLite is described in platform/db/README.md.
enum class FieldKind {
    Alpha,     // text, size = maximum length in characters
    Short,     // 16-bit integer
    Long,      // 32-bit integer
    AutoInc,   // 32-bit integer filled by the engine
    Number,    // double
    Money,     // double, shown as currency
    Logical,   // boolean
    Date,      // "YYYY-MM-DD"
    Time,      // "HH:MM:SS.zzz"
    Timestamp, // "YYYY-MM-DD HH:MM:SS.zzz"
    Memo,      // text of any length; size = bytes the original kept in the row
    FmtMemo,   // formatted (rich) text of any length
    Blob,      // binary of any length
    Graphic,   // picture, binary of any length
    Bytes,     // binary of at most size bytes
};

// A lookup field is not stored: its value is ResultField of the row of LookupTable whose
// LookupKeyFields equal this table's KeyFields.
struct LookupDef {
    QString keyFields;       // ";"-separated fields of this table
    QString lookupTable;     // table file name, same folder
    QString lookupKeyFields; // ";"-separated fields of the lookup table
    QString resultField;
};

struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::Alpha;
    int size = 0;
    bool required = false;
    QVariant defaultValue; // invalid = none
    QVariant minimum;      // invalid = none
    QVariant maximum;      // invalid = none
    std::optional<LookupDef> lookup;

    bool isStored() const { return !lookup.has_value(); }
};

struct IndexDef {
    QString name; // empty for the primary index
    QStringList fields;
    bool primary = false;
    bool unique = false;
    bool descending = false;
    bool caseInsensitive = false;
};

struct TableDef {
    QString name; // file name as the system names it, e.g. "MeanData.DB"
    QList<FieldDef> fields;
    QStringList primaryKey;  // empty: no primary index
    QList<IndexDef> indexes; // secondary indexes

    const FieldDef* field(const QString& fieldName) const; // case-insensitive; nullptr when absent
    int fieldIndex(const QString& fieldName) const;        // case-insensitive; -1 when absent
    const IndexDef* index(const QString& indexName) const; // secondary index by name, case-insensitive
};

// How a kind is kept in SQLite.
enum class StorageClass { Text, Integer, Real, Blob };
StorageClass storageClassOf(FieldKind kind);
// The SQL column type of a kind: "TEXT", "INTEGER", "REAL" or "BLOB".
QString sqlStorageType(FieldKind kind);

// Kind names as kept in a table file's metadata ("alpha", "short", ... "bytes").
QString kindName(FieldKind kind);
std::optional<FieldKind> kindFromName(const QString& name);
// The kind with the size that limits it, for messages: "alpha 20", "bytes 16", "long".
QString kindAndSizeName(const FieldDef& field);

// Kind and size described by a declared SQL column type ("CHAR(20)", "SMALLINT", "BLOB(240, 1)",
// "REAL", ...); used for columns a table file's metadata does not list.
struct KindAndSize {
    FieldKind kind = FieldKind::Alpha;
    int size = 0;
};
KindAndSize kindFromSqlType(const QString& declaredType);

// "MeasureKey;CylinderNo" -> {"MeasureKey", "CylinderNo"}; blanks around names are dropped.
QStringList splitFieldList(const QString& fields);

bool isTextKind(FieldKind kind);   // alpha, memo, formatted memo
bool isBinaryKind(FieldKind kind); // blob, graphic, bytes

} // namespace platform::db
