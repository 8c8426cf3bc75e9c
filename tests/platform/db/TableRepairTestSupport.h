#pragma once
// Damaged, locked and half-described table files for the verify and rebuild tests.

#include "RestructureTestSupport.h"
#include "platform/db/TableRepair.h"
#include "tests/platform/os/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <random>

namespace platform::db::test {

inline QString repairNotes(qint64 id) {
    return QStringLiteral("[%1]").arg(id).repeated(60);
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFileBytes(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(data), data.size());
}

// How long the repair tool may take before a test calls it hung; the work itself takes about a second.
constexpr int kToolBoundMs = 30000;

// What the repair tool (tools/RepairTool.cpp) printed and how it ended.
struct ToolRun {
    bool finished = false;
    int exitCode = -1;
    qint64 elapsedMs = 0;
    QMap<QString, QStringList> lines; // "kept" -> {"2562"}, "problem" -> {...}
    QString stderrText;
    QString value(const QString& key) const { return lines.value(key).value(0); }
};

inline QMap<QString, QStringList> parseLines(const QByteArray& out) {
    QMap<QString, QStringList> lines;
    for (const QByteArray& raw : out.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.isEmpty())
            continue;
        const qsizetype space = line.indexOf(u' ');
        lines[line.left(space)].append(space < 0 ? QString() : line.mid(space + 1));
    }
    return lines;
}

// Runs the repair tool and waits at most boundMs; a tool that is still running then is killed.
inline ToolRun runTool(const QStringList& arguments, int boundMs = kToolBoundMs) {
    QProcess tool;
    tool.setProgram(QStringLiteral(DB_REPAIR_TOOL));
    tool.setArguments(arguments);
    QElapsedTimer clock;
    clock.start();
    tool.start();
    ToolRun run;
    if (!tool.waitForStarted(10000))
        return run;
    run.finished = tool.waitForFinished(boundMs);
    run.elapsedMs = clock.elapsed();
    if (!run.finished) {
        tool.kill();
        tool.waitForFinished(10000);
    }
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    run.lines = parseLines(tool.readAllStandardOutput());
    run.stderrText = QString::fromUtf8(tool.readAllStandardError());
    return run;
}

class RepairTest : public RestructureTest {
protected:
    QString privateFolder() const { return QDir(folder()).filePath("private"); }
    // Where the user's backups go: the state folder of this test.
    QString backupFolder() const { return QDir(folder()).filePath("state/Vesk/Ventrix/backups"); }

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
    QByteArray bytes() const { return fileBytes(path()); }
    void writeBytes(const QByteArray& data) const { writeFileBytes(path(), data); }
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

private:
    platform::os::ScopedEnv state_{"XDG_STATE_HOME", QDir(folder()).filePath("state")};
};

} // namespace platform::db::test
