// Starts the real program on a cut-off MeanData.DB, as a disk that lost the end of the file leaves it: the
// start's rebuild ends, keeps only whole rows, leaves a backup, and a termination signal still ends it.

#include "tests/app/QVNProcessEnv.h"

#include "platform/db/TableFile.h"
#include "platform/db/TableRepair.h"

#include <QDirIterator>
#include <QSet>
#include <csignal>

namespace {

constexpr int kRows = 10000;

class QVNDamagedTableStart : public ventrix::test::QVNProcessEnv {
protected:
    QString meanData() const { return dataDir() + "MeanData.DB"; }
    QString backupDir() const { return root.filePath("state/Vesk/Ventrix/backups"); }

    // The backups of MeanData.DB made so far.
    QStringList backups() const {
        QStringList out;
        QDirIterator it(backupDir(), {"MeanData.DB"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        return out;
    }

    // Files named KEYVIOL.DB anywhere under the test's folders, with their sizes.
    qint64 largestKeyViolationTable() const {
        qint64 largest = 0;
        QDirIterator it(root.path(), {"KEYVIOL.DB"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            largest = std::max(largest, QFileInfo(it.next()).size());
        return largest;
    }

    // The program makes its tables on a first start; it is told to end once MeanData.DB is there.
    void makeTables() {
        auto first = start();
        ASSERT_TRUE(first->waitForStarted(5000));
        ASSERT_TRUE(waitFor(
            *first, [&] { return QFileInfo::exists(meanData()); }, 60000))
            << "the first start made no MeanData.DB";
        ::kill(static_cast<pid_t>(first->processId()), SIGTERM);
        ASSERT_TRUE(first->waitForFinished(30000)) << "the first start did not end on SIGTERM";
    }

    static void fill(const QString& path) {
        platform::db::Connection c = platform::db::Connection::open(path);
        platform::db::Transaction tx(c);
        for (int key = 1; key <= kRows; ++key)
            c.execute(
                "INSERT INTO MeanData (MeasureKey, EngineNo, Cylinders, MeasureDate, MeasureTime, "
                "Comments, MeanPmi, MeanRPM) VALUES (?, 1, '1..6', '2024-01-15', '12:00:00.000', ?, ?, 87.5)",
                {key, QStringLiteral("Data set %1").arg(key), 10 + key / 1000.0});
        tx.commit();
    }
};

TEST_F(QVNDamagedTableStart, ACutOffMeanDataIsRebuiltOnlyWithWholeRowsAndSigtermEndsTheProgram) {
    makeTables();
    fill(meanData());
    QFile file(meanData());
    ASSERT_GT(file.size(), 1000000) << "the cut must fall inside the rows";
    ASSERT_TRUE(file.resize(600000));

    auto qvn = start();
    ASSERT_TRUE(qvn->waitForStarted(5000));
    // The rebuild keeps the old file once it has read it all; a scan that never ends never gets there.
    const bool rebuilt = waitFor(
        *qvn, [&] { return !backups().isEmpty(); }, 60000);
    EXPECT_LT(largestKeyViolationTable(), 600000) << "the rebuild copied rows over and over";
    ASSERT_TRUE(rebuilt) << "the rebuild of the cut-off MeanData.DB did not end";
    ::kill(static_cast<pid_t>(qvn->processId()), SIGTERM);
    ASSERT_TRUE(qvn->waitForFinished(20000)) << "SIGTERM did not end the program";
    EXPECT_EQ(qvn->exitStatus(), QProcess::NormalExit);

    QFile backup(backups().value(0));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.size(), 600000) << "the backup is the file as it was";
    platform::db::Connection c = platform::db::Connection::open(meanData());
    platform::db::Statement st = c.prepare("SELECT MeasureKey, Comments FROM MeanData");
    QSet<qint64> keys;
    while (st.next()) {
        const qint64 key = st.isNull(0) ? 0 : st.int64(0);
        EXPECT_TRUE(key >= 1 && key <= kRows) << "a row with the key " << key << " was made up";
        EXPECT_EQ(st.text(1), QStringLiteral("Data set %1").arg(key));
        EXPECT_FALSE(keys.contains(key)) << key;
        keys.insert(key);
    }
    EXPECT_GT(keys.size(), 0);
    EXPECT_LT(keys.size(), kRows);
    EXPECT_EQ(platform::db::verifyTable(meanData()).level, 0);
}

// A cut-off MeasData.DB loses the cylinder rows of the last data sets: the start's rebuild says so in a box
// and in a row that names the sets left without their cylinder rows and where the old file is kept.
TEST_F(QVNDamagedTableStart, ACutOffMeasDataNamesTheDataSetsLeftWithoutCylinderRows) {
    makeTables();
    constexpr int kSets = 300;
    {
        platform::db::Connection mean = platform::db::Connection::open(meanData());
        platform::db::Connection meas = platform::db::Connection::open(dataDir() + "MeasData.DB");
        platform::db::Transaction meanTx(mean);
        platform::db::Transaction measTx(meas);
        const QString curve = QString("12.5\r\n").repeated(200);
        for (int key = 1; key <= kSets; ++key) {
            mean.execute("INSERT INTO MeanData (MeasureKey, EngineNo, Cylinders, MeasureDate, MeasureTime) "
                         "VALUES (?, 1, '1..6', '2024-01-15', '12:00:00.000')",
                         {key});
            for (int cylinder = 1; cylinder <= 6; ++cylinder)
                meas.execute("INSERT INTO MeasData (MeasureKey, CylinderNo, CylinderRAW) VALUES (?, ?, ?)",
                             {key, cylinder, curve});
        }
        meanTx.commit();
        measTx.commit();
    }
    QFile file(dataDir() + "MeasData.DB");
    ASSERT_TRUE(file.resize(file.size() / 2));

    QFile script(root.filePath("script.json"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The box of the rebuild.
    script.write(R"({"actions": ["ACT_Close"],
                     "prompts": [{"kind": "modal", "contains": "TFrm_SimpleError"}]})");
    script.close();
    auto qvn = start(QProcess::SeparateChannels, {{"VENTRIX_QVN_SCRIPT", script.fileName()}});
    ASSERT_TRUE(qvn->waitForFinished(60000)) << "the scripted start did not end";
    const QString err = QString::fromLocal8Bit(qvn->readAllStandardError());
    EXPECT_EQ(qvn->exitCode(), 0) << err.toStdString();

    platform::db::Connection log = platform::db::Connection::open(dataDir() + "ErrLog.DB");
    platform::db::Statement st =
        log.prepare("SELECT MessageStr, Critial FROM ErrLog WHERE MessageStr LIKE 'Rebuild of MeasData.DB%'");
    ASSERT_TRUE(st.next()) << "no row tells the rebuild's loss: " << err.toStdString();
    const QString row = st.text(0);
    EXPECT_EQ(st.text(1), "1");
    EXPECT_TRUE(row.contains(" could not read ")) << row.toStdString();
    EXPECT_TRUE(row.contains("; the old file is kept as " + backupDir())) << row.toStdString();
    // The sets named are those whose every cylinder row the rebuilt file lacks.
    platform::db::Connection meas = platform::db::Connection::open(dataDir() + "MeasData.DB");
    platform::db::Statement kept = meas.prepare("SELECT DISTINCT MeasureKey FROM MeasData");
    QSet<int> withRows;
    while (kept.next())
        withRows.insert(kept.text(0).toInt());
    QStringList bare;
    for (int key = 1; key <= kSets; ++key)
        if (!withRows.contains(key))
            bare << QString::number(key);
    ASSERT_FALSE(bare.isEmpty()) << "the cut lost no whole data set";
    const QString named = row.section("Data sets left without their cylinder rows: ", 1).chopped(1);
    QStringList listed;
    for (const QString& part : named.split(", ")) {
        const int first = part.section("..", 0, 0).toInt();
        const int last = part.contains("..") ? part.section("..", 1).toInt() : first;
        for (int key = first; key <= last; ++key)
            listed << QString::number(key);
    }
    EXPECT_EQ(listed, bare) << row.toStdString();
}

} // namespace
