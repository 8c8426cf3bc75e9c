#pragma once
// Helpers of the restructure, batch-move and repair tests: a full dump of a table file to compare before
// and after, and small fixtures.

#include "TableFixture.h"
#include "platform/db/Filter.h"
#include "platform/os/Folders.h"

#include <QStringList>

namespace platform::db::test {

// Every SQL object, every metadata row and every data row (with its rowid) of a table file, as text.
inline QString dumpTableFile(const QString& path) {
    Connection c = Connection::open(path);
    QStringList out;
    auto dumpQuery = [&](const QString& sql) {
        Statement st = c.prepare(sql);
        while (st.next()) {
            QStringList row;
            for (int i = 0; i < st.columnCount(); ++i)
                row.append(st.isNull(i) ? QStringLiteral("<null>") : st.value(i).toString());
            out.append(row.join(u'|'));
        }
    };
    dumpQuery(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"));
    Statement tables =
        c.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
    QStringList names;
    while (tables.next())
        names.append(tables.text(0));
    for (const QString& name : names) {
        out.append(QStringLiteral("-- ") + name);
        dumpQuery(QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(quoteSqlIdentifier(name)));
    }
    return out.join(u'\n');
}

// Engines with ids 1..3 named ME1..ME3, power 100, 200, 300.
class RestructureTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        create(enginesDef());
        auto t = open("Engines.DB");
        addEngines(*t, {{1, "ME1", 100}, {2, "ME2", 200}, {3, "ME3", 300}});
    }
    QString path() const { return resolveTablePath(folder(), "Engines.DB"); }
    TableDef def() const { return readTableDef(folder(), "Engines.DB"); }
    QStringList sqlIndexes() {
        Connection c = Connection::open(path());
        Statement st =
            c.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT "
                                     "NULL ORDER BY name"));
        QStringList out;
        while (st.next())
            out.append(st.text(0));
        return out;
    }
    // rowid -> id, so tests can check that rows keep their rowids.
    QList<std::pair<qint64, qint64>> rowids() {
        Connection c = Connection::open(path());
        Statement st =
            c.prepare(QStringLiteral("SELECT rowid, \"IDNumber\" FROM \"Engines\" ORDER BY rowid"));
        QList<std::pair<qint64, qint64>> out;
        while (st.next())
            out.append({st.int64(0), st.int64(1)});
        return out;
    }
};

} // namespace platform::db::test
