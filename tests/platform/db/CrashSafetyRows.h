#pragma once
// The rows the crash writer posts, so the test can check every row it finds after a kill.

#include "platform/db/FieldDef.h"

#include <QString>

namespace platform::db::test {

inline TableDef crashTableDef() {
    auto f = [](const char* name, FieldKind kind, int size = 0) {
        FieldDef d;
        d.name = QString::fromLatin1(name);
        d.kind = kind;
        d.size = size;
        return d;
    };
    TableDef def;
    def.name = QStringLiteral("Crash.DB");
    def.fields = {f("Key", FieldKind::Long), f("Label", FieldKind::Alpha, 20), f("Value", FieldKind::Number),
                  f("Body", FieldKind::Memo, 1)};
    def.primaryKey = {QStringLiteral("Key")};
    return def;
}

// The rows of each table of the joined-transaction crash test.
inline constexpr int kJoinedRows = 6;

inline QString crashLabel(int key) {
    return QStringLiteral("row %1").arg(key);
}
inline double crashValue(int key) {
    return key * 1.5;
}
// Some kilobytes that carry the key throughout, so a torn or mixed row shows.
inline QString crashBody(int key) {
    QString body;
    const QString piece = QStringLiteral("<%1>").arg(key, 6, 10, QLatin1Char('0'));
    while (body.size() < 3000 + (key % 7) * 500)
        body += piece;
    return body;
}

} // namespace platform::db::test
