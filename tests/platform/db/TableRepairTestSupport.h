#pragma once
// Damaged, locked and half-described table files for the verify and rebuild tests.

#include "RestructureTestSupport.h"
#include "platform/db/TableRepair.h"

#include <QDir>
#include <QFile>
#include <random>

namespace platform::db::test {

inline QString repairNotes(qint64 id) {
    return QStringLiteral("[%1]").arg(id).repeated(60);
}

class RepairTest : public RestructureTest {
protected:
    QString privateFolder() const { return QDir(folder()).filePath("private"); }

    // Adds engines 4..count+3 through SQL in one transaction (posts one by one would wait for the disk).
    void addManyEngines(int count) {
        Connection c = Connection::open(path());
        Transaction tx(c);
        for (int id = 4; id < count + 4; ++id)
            c.execute(
                "INSERT INTO \"Engines\" (\"IDNumber\", \"Name\", \"Power\", \"Notes\") VALUES (?, ?, ?, ?)",
                {id, QStringLiteral("E%1").arg(id), id * 10.0, repairNotes(id)});
        tx.commit();
    }
    QByteArray bytes() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeBytes(const QByteArray& data) const {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(data), data.size());
    }
    static QByteArray randomBytes(qsizetype size, unsigned seed) {
        std::mt19937 random(seed);
        QByteArray out(size, Qt::Uninitialized);
        for (char& c : out)
            c = char(random() & 0xff);
        return out;
    }
    // Overwrites the page-sized block at pageIndex (0-based) with random bytes.
    void damagePage(int pageIndex, unsigned seed = 7) {
        QByteArray data = bytes();
        const int pageSize = 4096;
        ASSERT_LE((pageIndex + 1) * pageSize, data.size());
        data.replace(pageIndex * pageSize, pageSize, randomBytes(pageSize, seed));
        writeBytes(data);
    }
    int pageCount() const { return int(bytes().size() / 4096); }
    // Every row of the table as "id|name|power|notes", in rowid order, read without the engine's cursor.
    QStringList rows() {
        Connection c = Connection::open(path());
        Statement st =
            c.prepare("SELECT \"IDNumber\", \"Name\", \"Power\", \"Notes\" FROM \"Engines\" ORDER BY rowid");
        QStringList out;
        while (st.next())
            out.append(QStringList{st.text(0), st.text(1), st.text(2), st.text(3)}.join(u'|'));
        return out;
    }
};

} // namespace platform::db::test
