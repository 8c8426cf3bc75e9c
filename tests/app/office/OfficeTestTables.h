#pragma once
// Tables made the way another installation would have made them, for the office tests.

#include "platform/db/Schema.h"
#include "platform/db/Table.h"
#include "platform/db/TableFile.h"

#include <QVariantList>
#include <gtest/gtest.h>

namespace qvnw::office::test {

inline platform::db::FieldDef fieldOf(const QString& name, platform::db::FieldKind kind, int size = 0) {
    platform::db::FieldDef f;
    f.name = name;
    f.kind = kind;
    f.size = size;
    return f;
}

// The first column of every row the statement gives on the table file at path, as text.
inline QStringList firstColumn(const QString& path, const QString& statement) {
    platform::db::Connection c = platform::db::Connection::open(path);
    platform::db::Statement st = c.prepare(statement);
    QStringList out;
    while (st.next())
        out << st.text(0);
    return out;
}

// Table name in folder with the given columns, key and rows (values in column order).
inline void writeTable(const QString& folder, const QString& name,
                       const QList<platform::db::FieldDef>& fields, const QStringList& key,
                       const QList<QVariantList>& rows) {
    platform::db::TableDef def;
    def.name = name;
    def.fields = fields;
    def.primaryKey = key;
    platform::db::Table table;
    table.setDatabaseName(folder);
    table.setTableName(name);
    table.setFieldDefs(def);
    table.CreateTable();
    table.Open();
    for (const QVariantList& row : rows) {
        table.Append();
        for (int c = 0; c < row.size(); ++c)
            table.Fields(c).setAsVariant(row[c]);
        ASSERT_TRUE(table.Post());
    }
    table.Close();
}

} // namespace qvnw::office::test
