/*
 * Finds field and index definitions by name, and maps each declared kind to its metadata name and
 * SQLite storage class through one kind table. It also reads a kind back from a metadata name or
 * from a declared SQL column type. storageClassOf, sqlStorageType, kindName, kindFromName and
 * isBinaryKind all go through that table, so each kind needs a row there to get its own name and
 * storage class.
 */
#include "platform/db/FieldDef.h"

namespace platform::db {

// Names match without regard to case, so "measurekey" finds "MeasureKey"; if two fields differ
// only in case, the earlier one is returned.
const FieldDef* TableDef::field(const QString& fieldName) const {
    for (const FieldDef& f : fields)
        if (f.name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

int TableDef::fieldIndex(const QString& fieldName) const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const IndexDef* TableDef::index(const QString& indexName) const {
    for (const IndexDef& ix : indexes)
        if (ix.name.compare(indexName, Qt::CaseInsensitive) == 0)
            return &ix;
    return nullptr;
}

namespace {

struct KindInfo {
    FieldKind kind;
    const char* name;
    StorageClass storage;
};

// One row per kind; kindFromName scans the rows in this order and infoOf finds a kind's row by a
// linear scan.
constexpr KindInfo kKinds[] = {
    {FieldKind::Alpha, "alpha", StorageClass::Text},
    {FieldKind::Short, "short", StorageClass::Integer},
    {FieldKind::Long, "long", StorageClass::Integer},
    {FieldKind::AutoInc, "autoinc", StorageClass::Integer},
    {FieldKind::Number, "number", StorageClass::Real},
    {FieldKind::Money, "money", StorageClass::Real},
    {FieldKind::Logical, "logical", StorageClass::Integer},
    {FieldKind::Date, "date", StorageClass::Text},
    {FieldKind::Time, "time", StorageClass::Text},
    {FieldKind::Timestamp, "timestamp", StorageClass::Text},
    {FieldKind::Memo, "memo", StorageClass::Text},
    {FieldKind::FmtMemo, "fmtmemo", StorageClass::Text},
    {FieldKind::Blob, "blob", StorageClass::Blob},
    {FieldKind::Graphic, "graphic", StorageClass::Blob},
    {FieldKind::Bytes, "bytes", StorageClass::Blob},
};

const KindInfo& infoOf(FieldKind kind) {
    for (const KindInfo& k : kKinds)
        if (k.kind == kind)
            return k;
    // A kind with no row gets the first row, so it reads as alpha with text storage.
    return kKinds[0];
}

} // namespace

StorageClass storageClassOf(FieldKind kind) {
    return infoOf(kind).storage;
}

QString sqlStorageType(FieldKind kind) {
    switch (storageClassOf(kind)) {
    case StorageClass::Text:
        return QStringLiteral("TEXT");
    case StorageClass::Integer:
        return QStringLiteral("INTEGER");
    case StorageClass::Real:
        return QStringLiteral("REAL");
    case StorageClass::Blob:
        return QStringLiteral("BLOB");
    }
    // Reached only for a value outside the four storage classes; such a value is given TEXT.
    return QStringLiteral("TEXT");
}

QString kindName(FieldKind kind) {
    return QString::fromLatin1(infoOf(kind).name);
}

QString kindAndSizeName(const FieldDef& field) {
    // Only alpha and bytes sizes limit a value, so only they carry a number: alpha size 20 gives
    // "alpha 20", and size 0 (no limit) gives plain "alpha".
    const bool sized = field.kind == FieldKind::Alpha || field.kind == FieldKind::Bytes;
    return sized && field.size > 0 ? QStringLiteral("%1 %2").arg(kindName(field.kind)).arg(field.size)
                                   : kindName(field.kind);
}

std::optional<FieldKind> kindFromName(const QString& name) {
    for (const KindInfo& k : kKinds)
        if (name.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
            return k.kind;
    return std::nullopt;
}

KindAndSize kindFromSqlType(const QString& declaredType) {
    // Case and outer blanks are dropped first: " varchar(20) " gives base "VARCHAR" and arguments
    // {20}. An argument that is not a number reads as 0.
    const QString t = declaredType.trimmed().toUpper();
    const qsizetype paren = t.indexOf(u'(');
    const QString base = (paren < 0 ? t : t.left(paren)).trimmed();
    QList<int> args;
    if (paren >= 0) {
        const QString inner = t.mid(paren + 1).section(u')', 0, 0);
        for (const QString& a : inner.split(u','))
            args.append(a.trimmed().toInt());
    }
    const int size = args.isEmpty() ? 0 : args[0];
    // A character type without a positive length has no limit, so it becomes memo: "CHAR" gives
    // memo 0, "CHAR(20)" gives alpha 20.
    if (base == u"CHAR" || base == u"VARCHAR" || base == u"ALPHA" || base == u"NVARCHAR" ||
        base == u"CHARACTER")
        return size > 0 ? KindAndSize{FieldKind::Alpha, size} : KindAndSize{FieldKind::Memo, 0};
    if (base == u"TEXT" || base == u"CLOB" || base.isEmpty())
        return {FieldKind::Memo, 0};
    // SMALLINT is tested before the "INT" substring test, which would otherwise make it long;
    // "INTEGER" and "BIGINT" fall to that test.
    if (base == u"SMALLINT")
        return {FieldKind::Short, 0};
    if (base == u"AUTOINC")
        return {FieldKind::AutoInc, 0};
    if (base.contains(QLatin1String("INT")))
        return {FieldKind::Long, 0};
    if (base == u"BOOLEAN" || base == u"LOGICAL" || base == u"BOOL")
        return {FieldKind::Logical, 0};
    if (base == u"MONEY")
        return {FieldKind::Money, 0};
    if (base == u"DATE")
        return {FieldKind::Date, 0};
    if (base == u"TIME")
        return {FieldKind::Time, 0};
    if (base == u"TIMESTAMP" || base == u"DATETIME")
        return {FieldKind::Timestamp, 0};
    if (base == u"BYTES")
        return {FieldKind::Bytes, size};
    if (base == u"BLOB") {
        // The blob sub-type of the original's SQL: 1 memo, 2 binary, 3 formatted memo, 5 graphic.
        const int sub = args.size() > 1 ? args[1] : 2;
        switch (sub) {
        case 1:
            return {FieldKind::Memo, size};
        case 3:
            return {FieldKind::FmtMemo, size};
        case 5:
            return {FieldKind::Graphic, size};
        default:
            return {FieldKind::Blob, size};
        }
    }
    // REAL, FLOAT, DOUBLE, NUMERIC, DECIMAL, NUMBER and anything else numeric-looking.
    return {FieldKind::Number, 0};
}

QStringList splitFieldList(const QString& fields) {
    QStringList out;
    // SkipEmptyParts drops the part between ";;", but a part of only blanks survives the split,
    // hence the second check: "a ; ; b" gives {"a", "b"}.
    for (const QString& f : fields.split(u';', Qt::SkipEmptyParts)) {
        const QString name = f.trimmed();
        if (!name.isEmpty())
            out.append(name);
    }
    return out;
}

bool isTextKind(FieldKind kind) {
    return kind == FieldKind::Alpha || kind == FieldKind::Memo || kind == FieldKind::FmtMemo;
}

bool isBinaryKind(FieldKind kind) {
    return storageClassOf(kind) == StorageClass::Blob;
}

} // namespace platform::db
