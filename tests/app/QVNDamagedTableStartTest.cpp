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

} // namespace
