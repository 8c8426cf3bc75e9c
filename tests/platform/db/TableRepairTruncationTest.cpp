// Rebuilds of cut-off and damaged measurement tables, each in a process of its own with a time bound: every
// scan ends, no row is made up, what could not be read is counted, and a termination signal stops the work.
#include "TableRepairTestSupport.h"

#include <QElapsedTimer>
#include <QSet>
#include <csignal>

namespace platform::db::test {

namespace {

constexpr int kMeanRows = 10000;

// A measurement table of the program's kind: a key, the date and time of the data set, texts and numbers.
TableDef meanDataLikeDef() {
    TableDef def;
    def.name = QStringLiteral("MeanData.DB");
    def.fields = {field("MeasureKey", FieldKind::Long),     field("EngineNo", FieldKind::Short),
                  field("Cylinders", FieldKind::Alpha, 26), field("MeasureDate", FieldKind::Date),
                  field("MeasureTime", FieldKind::Time),    field("WithFuel", FieldKind::Logical),
                  field("Reference", FieldKind::Logical),   field("Comments", FieldKind::Memo, 20)};
    for (const char* name : {"MeanPmi", "MeanPcomp", "MeanPCylMax", "MeanRPM", "ShaftPower", "MechEff"})
        def.fields.append(field(name, FieldKind::Number));
    def.primaryKey = {QStringLiteral("MeasureKey")};
    IndexDef byTime;
    byTime.name = QStringLiteral("DateTimeSort");
    byTime.fields = {QStringLiteral("MeasureDate"), QStringLiteral("MeasureTime")};
    byTime.descending = true;
    def.indexes = {byTime};
    return def;
}

// The values of data set `key`; each row carries its key in its texts, so a kept row shows whether it is
// whole. EngineNo is 2 throughout: its one stored byte sits right after the key's two, which the test of a
// damaged key relies on.
QString cylindersOf(qint64 key) {
    return QStringLiteral("cyl%1|").arg(key);
}
QString commentsOf(qint64 key) {
    return QStringLiteral("Data set %1").arg(key);
}
QString dateOf(qint64 key) {
    return QStringLiteral("2024-%1-%2")
        .arg(key % 12 + 1, 2, 10, QChar(u'0'))
        .arg(key % 28 + 1, 2, 10, QChar(u'0'));
}
double pmiOf(qint64 key) {
    return 10.0 + key / 1000.0;
}

void fillMeanData(const QString& path) {
    Connection c = Connection::open(path);
    Transaction tx(c);
    for (qint64 key = 1; key <= kMeanRows; ++key)
        c.execute(
            QStringLiteral("INSERT INTO \"MeanData\" (\"MeasureKey\", \"EngineNo\", \"Cylinders\", "
                           "\"MeasureDate\", \"MeasureTime\", \"WithFuel\", \"Reference\", \"Comments\", "
                           "\"MeanPmi\", \"MeanRPM\") VALUES (?, 2, ?, ?, '12:30:00.000', 1, 0, ?, ?, 87.5)"),
            {key, cylindersOf(key), dateOf(key), commentsOf(key), pmiOf(key)});
    tx.commit();
}

class MeanDataRepairTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(sideFolder());
        createTable(dir.path(), meanDataLikeDef());
        fillMeanData(path());
    }
    QString path() const { return QDir(dir.path()).filePath("MeanData.DB"); }
    QString sideFolder() const { return QDir(dir.path()).filePath("private"); }
    QString backupFolder() const { return QDir(dir.path()).filePath("backups"); }
    QByteArray bytes() const { return fileBytes(path()); }
    void writeBytes(const QByteArray& data) const { writeFileBytes(path(), data); }
    ToolRun rebuildInChild() const { return runTool({"rebuild", path(), sideFolder(), backupFolder()}); }

    // Every row of the rebuilt table is a whole data set: a key of the original rows, met once, with the
    // values that key was written with. Returns the number of rows.
    int expectOnlyWholeRows() {
        Connection c = Connection::open(path());
        Statement st = c.prepare("SELECT \"MeasureKey\", \"EngineNo\", \"Cylinders\", \"MeasureDate\", "
                                 "\"Comments\", \"MeanPmi\", \"MeanRPM\" FROM \"MeanData\"");
        QSet<qint64> keys;
        int rows = 0;
        while (st.next()) {
            ++rows;
            const qint64 key = st.isNull(0) ? 0 : st.int64(0);
            EXPECT_TRUE(key >= 1 && key <= kMeanRows)
                << "a row with the key " << key << " was kept: it was never written";
            EXPECT_FALSE(keys.contains(key)) << "key " << key << " kept twice";
            keys.insert(key);
            EXPECT_EQ(st.int64(1), 2) << "row " << key;
            EXPECT_EQ(st.text(2), cylindersOf(key)) << "row " << key;
            EXPECT_EQ(st.text(3), dateOf(key)) << "row " << key;
            EXPECT_EQ(st.text(4), commentsOf(key)) << "row " << key;
            EXPECT_EQ(st.real(5), pmiOf(key)) << "row " << key;
            EXPECT_EQ(st.real(6), 87.5) << "row " << key;
        }
        return rows;
    }

    QTemporaryDir dir;
};

// Cut sizes in bytes; the file holds about 1.3 MB, the cuts fall inside pages as a lost write leaves them.
class CutOffMeanData : public MeanDataRepairTest, public ::testing::WithParamInterface<qint64> {};

} // namespace

TEST_P(CutOffMeanData, IsRebuiltPromptlyKeepingOnlyWholeRowsAndCountingTheRest) {
    const QByteArray sound = bytes();
    const qint64 cut = GetParam();
    ASSERT_LT(cut, sound.size()) << "the fixture must be larger than the cut";
    const QByteArray damaged = sound.left(cut);
    writeBytes(damaged);

    const ToolRun run = rebuildInChild();
    ASSERT_TRUE(run.finished) << "the rebuild of a file cut at " << cut << " bytes did not end within "
                              << kToolBoundMs << " ms";
    ASSERT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
    const qint64 kept = run.value("kept").toLongLong();
    const qint64 lost = run.value("lost").toLongLong();
    const bool unknown = run.value("unknown") == u"1";
    EXPECT_GT(kept, 0) << "the rows before the cut can be read";
    EXPECT_LT(kept, kMeanRows);
    EXPECT_EQ(run.value("moved"), "0") << "every key was unique: a moved row was read twice or made up";
    EXPECT_TRUE(lost > 0 || unknown) << "the rows after the cut must be counted as lost";
    EXPECT_LE(kept + lost, kMeanRows);
    EXPECT_FALSE(run.lines.value("problem").isEmpty());

    EXPECT_EQ(expectOnlyWholeRows(), kept);
    const VerifyResult v = verifyTable(path());
    EXPECT_EQ(v.level, 0) << v.problems.join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(QDir(sideFolder()).filePath("KEYVIOL.DB")));
    QFile backup(run.value("backup"));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly)) << run.value("backup").toStdString();
    EXPECT_EQ(backup.readAll(), damaged) << "the backup is the file as it was";
}

INSTANTIATE_TEST_SUITE_P(Sizes, CutOffMeanData,
                         ::testing::Values(qint64(400000), qint64(559000), qint64(600000), qint64(800000),
                                           qint64(1000001), qint64(1234567)),
                         [](const auto& info) { return "At" + std::to_string(info.param); });

TEST_F(MeanDataRepairTest, ARowWhoseKeyWasDamagedToZeroIsLostNotKept) {
    // Data set 5000's record holds its key in two bytes, then EngineNo's one byte, then the Cylinders text.
    QByteArray data = bytes();
    const QByteArray marker = cylindersOf(5000).toUtf8();
    const qsizetype at = data.indexOf(marker);
    ASSERT_GT(at, 3);
    ASSERT_EQ(data.indexOf(marker, at + 1), -1);
    ASSERT_EQ(data.mid(at - 3, 3), QByteArray::fromHex("138802")) << "key 5000 and EngineNo 2";
    data[at - 3] = 0;
    data[at - 2] = 0;
    writeBytes(data);

    const ToolRun run = rebuildInChild();
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
    EXPECT_EQ(run.value("kept"), QString::number(kMeanRows - 1));
    EXPECT_EQ(run.value("lost"), "1");
    EXPECT_EQ(run.value("moved"), "0");
    EXPECT_TRUE(run.lines.value("problem").join(u'\n').contains("primary index"))
        << run.lines.value("problem").join(u'\n').toStdString();
    EXPECT_EQ(expectOnlyWholeRows(), kMeanRows - 1);
}

TEST_F(MeanDataRepairTest, ATerminationSignalStopsTheRebuildAndLeavesTheFileAsItWas) {
    const QByteArray before = bytes();
    QProcess tool;
    // 40 ms at every step of the progress makes the whole rebuild last seconds.
    tool.setProgram(QStringLiteral(DB_REPAIR_TOOL));
    tool.setArguments({"rebuild", path(), sideFolder(), backupFolder(), "40"});
    tool.start();
    ASSERT_TRUE(tool.waitForStarted(10000));
    QElapsedTimer waited;
    waited.start();
    QByteArray out;
    while (!out.contains("data") && waited.elapsed() < kToolBoundMs) {
        tool.waitForReadyRead(100);
        out += tool.readAllStandardOutput();
    }
    ASSERT_EQ(tool.state(), QProcess::Running) << "the rebuild ended before its data phase";
    ::kill(pid_t(tool.processId()), SIGTERM);
    QElapsedTimer stopping;
    stopping.start();
    const bool ended = tool.waitForFinished(1500);
    const qint64 stopMs = stopping.elapsed();
    if (!ended) {
        tool.kill();
        tool.waitForFinished(kToolBoundMs);
    }
    EXPECT_TRUE(ended) << "the rebuild went on after SIGTERM";
    EXPECT_LT(stopMs, 1500);
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 3) << tool.readAllStandardError().toStdString();
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("MeanData.vxrebuild")));
    EXPECT_TRUE(QDir(backupFolder()).isEmpty()) << "nothing was replaced, so nothing was backed up";
}

} // namespace platform::db::test
