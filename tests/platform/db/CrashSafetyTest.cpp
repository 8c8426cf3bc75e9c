// A writer killed at any moment leaves a sound table holding exactly the rows it had posted, in order.
#include "CrashSafetyRows.h"
#include "platform/db/Schema.h"
#include "platform/db/Table.h"
#include "platform/db/TableRepair.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <random>

namespace platform::db::test {

namespace {

// Rows the writer is told to post; once a run finds all of them, the next run starts over in a
// fresh folder.
constexpr int kRows = 1000;
// Start-and-kill rounds; the last check needs at least half of them to be kills that left rows
// unposted.
constexpr int kRuns = 24;

// Starts the writer and waits until it has the table open; returns the key it goes on after.
int startWriter(QProcess& writer, const QStringList& arguments) {
    writer.setProgram(QStringLiteral(DB_CRASH_WRITER));
    writer.setArguments(arguments);
    writer.start();
    if (!writer.waitForStarted(10000))
        return -1;
    // Waits for a whole line, since a read may deliver only part of it; each wait gives up after
    // 10 s and returns -1.
    while (!writer.canReadLine()) {
        if (!writer.waitForReadyRead(10000))
            return -1;
    }
    const QByteArray line = writer.readLine().trimmed();
    // The handshake is "ready N", e.g. "ready 412" gives 412; any other line gives -1, which no
    // caller accepts.
    return line.startsWith("ready ") ? line.mid(6).toInt() : -1;
}

// The rows of the table: keys 1..n in order, each exactly as posted. Returns n, or -1 after a failure.
int checkPrefix(const QString& folder, QStringList* fields = nullptr) {
    Table t;
    t.setDatabaseName(folder);
    t.setTableName(QStringLiteral("Crash.DB"));
    t.Open();
    // Filled before the walk, so the restructure test can check which field set the surviving
    // table has.
    if (fields)
        *fields = t.fieldNames();
    int expected = 1;
    for (t.First(); !t.Eof(); t.Next(), ++expected) {
        const int key = t.FieldByName(QStringLiteral("Key")).AsInteger();
        EXPECT_EQ(key, expected) << "rows are not a prefix of the posted ones";
        EXPECT_EQ(t.FieldByName(QStringLiteral("Label")).AsString(), crashLabel(key));
        EXPECT_EQ(t.FieldByName(QStringLiteral("Value")).AsFloat(), crashValue(key));
        EXPECT_EQ(t.FieldByName(QStringLiteral("Body")).AsString(), crashBody(key))
            << "row " << key << " is torn";
        // Stops at the first gap, so one missing row is not reported again for every row after it.
        if (key != expected)
            return -1;
    }
    // The loop leaves expected one past the last row: rows 1..412 give 412, and an empty table
    // gives 0.
    return expected - 1;
}

} // namespace

TEST(CrashSafetyTest, AWriterKilledAtRandomLeavesASoundPrefixOfItsRows) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The seed goes into the trace, so a failing series of delays can be repeated by fixing it
    // here.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "random seed " << seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(0, 80);
    int generation = 0;
    QString folder;
    // Starting at kRows makes the first run create its folder.
    int posted = kRows; // rows the table of the current folder holds
    int killedMidway = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(testing::Message() << "run " << run);
        if (posted == kRows) { // the writer finished: start again in a fresh folder
            folder = QDir(dir.path()).filePath(QStringLiteral("g%1").arg(++generation));
            ASSERT_TRUE(QDir().mkpath(folder));
            posted = 0;
        }
        QProcess writer;
        const int from = startWriter(writer, {folder, QString::number(kRows)});
        // The writer must go on right after the rows this test last found; the writer's stderr is
        // shown if not.
        ASSERT_EQ(from, posted) << writer.readAllStandardError().toStdString();
        // The delay of 0 to 80 ms decides where the kill lands; the writer may already have posted
        // all its rows and exited.
        QThread::msleep(delayMs(random));
        if (writer.state() == QProcess::Running)
            writer.kill(); // SIGKILL
        ASSERT_TRUE(writer.waitForFinished(10000));
        const int found = checkPrefix(folder);
        // More rows than before is fine, since the writer posts on until the kill; fewer means
        // posted rows were lost.
        ASSERT_GE(found, posted) << "rows posted before the kill are gone";
        // Counts only kills that interrupted posting, not writers that had already finished.
        if (writer.exitStatus() == QProcess::CrashExit && found < kRows)
            ++killedMidway;
        posted = found;
        // The file must also pass verifyTable at level 0; its problems are printed otherwise.
        const VerifyResult v = verifyTable(QDir(folder).filePath(QStringLiteral("Crash.DB")));
        EXPECT_EQ(v.level, 0) << v.problems.join(u'\n').toStdString();
    }
    // With 24 runs this needs at least 12 interrupting kills.
    EXPECT_GE(killedMidway, kRuns / 2) << "the writer was rarely killed while posting";
}

TEST(CrashSafetyTest, ARestructureKilledAtRandomLeavesTheOldOrTheNewTableWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int kTableRows = 150;
    createTable(dir.path(), crashTableDef());
    {
        // The 150 rows are written through SQL in one transaction; the SQL table is "Crash",
        // without ".DB".
        Connection c = Connection::open(QDir(dir.path()).filePath(QStringLiteral("Crash.DB")));
        Transaction tx(c);
        for (int key = 1; key <= kTableRows; ++key)
            c.execute(QStringLiteral("INSERT INTO \"Crash\" VALUES (?, ?, ?, ?)"),
                      {key, crashLabel(key), crashValue(key), crashBody(key)});
        tx.commit();
    }
    const QStringList base{"Key", "Label", "Value", "Body"};
    // The only field sets a whole table may have after a kill: the first four, or those plus
    // Extra, or plus InPlace.
    const QList<QStringList> states{base, base + QStringList{"Extra"}, base + QStringList{"InPlace"}};
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "random seed " << seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(0, 60);
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(testing::Message() << "run " << run);
        QProcess restructurer;
        // In restructure mode the writer reports "ready 0".
        ASSERT_EQ(startWriter(restructurer, {QStringLiteral("--restructure"), dir.path()}), 0)
            << restructurer.readAllStandardError().toStdString();
        QThread::msleep(delayMs(random));
        restructurer.kill();
        ASSERT_TRUE(restructurer.waitForFinished(10000));
        // The kill is unconditional, so a restructurer that had already exited normally fails the
        // run.
        ASSERT_EQ(restructurer.exitStatus(), QProcess::CrashExit)
            << restructurer.readAllStandardError().toStdString();
        QStringList fields;
        // Whichever field set survives, all 150 rows must still read exactly as written.
        EXPECT_EQ(checkPrefix(dir.path(), &fields), kTableRows);
        EXPECT_TRUE(states.contains(fields)) << fields.join(u',').toStdString();
        const VerifyResult v = verifyTable(QDir(dir.path()).filePath(QStringLiteral("Crash.DB")));
        EXPECT_EQ(v.level, 0) << v.problems.join(u'\n').toStdString();
    }
}

} // namespace platform::db::test
