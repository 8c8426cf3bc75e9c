// The long-trend and XY-plot tables are files the system only carries: a vessel's export takes them along
// and the office's import puts them into the vessel's folder unchanged; a vessel without them travels
// without them, and nothing is said about them.

#include "app/office/ImportDataModel.h"
#include "tests/app/office/OfficeTestEnv.h"
#include "tests/app/office/OfficeTestTables.h"
#include "tests/support/ScriptedResponder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace qvnw::office {
namespace {

using platform::db::FieldKind;
using test::fieldOf;
using ventrix::test::ScriptedResponder;

// The four carried table files; each is made only by makeShip(true), and the tests look for each
// one in the export's entry list by name, ignoring letter case.
const QStringList kTrendTables{"TrendConfig.DB", "TrendPlot.DB", "XYPlot.DB", "TrendData.DB"};

class LongTrendTablesTest : public test::OfficeEnv {
protected:
    void SetUp() override {
        OfficeEnv::SetUp();
        ASSERT_TRUE(QDir().mkpath(root_.filePath("usb")));
    }
    // Anna's folder in the office; importInto creates it and makes it the data folder before each
    // import.
    QString vesselDir() const { return officeDir() + "QVNData - Anna/"; }

    // Without the trend tables the ship holds only data set 101 with two cylinders, so an export
    // has nothing of these tables to take along.
    void makeShip(bool withTrendTables) {
        createShip("Anna");
        addDataSet({101, 1, QDate(2024, 2, 1), QTime(9, 0), 2});
        if (!withTrendTables)
            return;
        // As another program left them: the system reads none of their columns.
        for (const QString& table : kTrendTables)
            test::writeTable(dataDir(), table,
                             {fieldOf("EngineNo", FieldKind::Short), fieldOf("Name", FieldKind::Alpha, 20),
                              fieldOf("Value", FieldKind::Number)},
                             {"EngineNo", "Name"}, {{1, table + " a", 1.5}, {2, table + " b", -2.25}});
    }
    ExportOutcome exportAs(ExportType type) {
        return test::exportArchive(dm(), root_.filePath("usb"), type,
                                   QDateTime(QDate(2024, 2, 2), QTime(12, 0)));
    }
    // Drops the ship's module and starts the office; Anna's row is added only when the ship list
    // lacks it, so a second round does not add it twice.
    void importInto(const QString& archive) {
        dm_.reset();
        office();
        if (!dm().TBL_OfficeShipList.Locate("ShipName", "Anna"))
            addShipRow("Anna", "QVNData - Anna");
        ASSERT_TRUE(QDir().mkpath(vesselDir()));
        dm().DataFolder = vesselDir();
        ImportDataModel model(dm(), "Anna");
        model.setSource(archive);
        ScriptedResponder script;
        script.expectMessage("The data of Anna have been imported from");
        EXPECT_TRUE(model.Import().imported);
    }
    // A missing file gives "(none)" rather than an empty list, so a table lost on the way fails
    // the comparison with the ship's rows; each row is one text such as "1|TrendConfig.DB a|1.5",
    // sorted as text.
    QStringList rowsOf(const QString& folder, const QString& table) {
        const QString path = platform::db::resolveTablePath(folder, table);
        if (!QFileInfo::exists(path))
            return {"(none)"};
        platform::db::Connection c = platform::db::Connection::open(path);
        platform::db::Statement st =
            c.prepare(QStringLiteral("SELECT EngineNo || '|' || Name || '|' || Value FROM \"%1\" ORDER BY 1")
                          .arg(platform::db::tableBaseName(table)));
        QStringList rows;
        while (st.next())
            rows << st.text(0);
        return rows;
    }
};

TEST_F(LongTrendTablesTest, BackupsAndTransfersCarryThemUnchanged) {
    // Each round empties the export, office and ship folders first, so the second export type
    // cannot pass on files left by the first round's import.
    for (const ExportType type : {ExportType::Backup, ExportType::Transfer}) {
        SCOPED_TRACE(type == ExportType::Backup ? "backup" : "transfer");
        QDir(root_.filePath("usb")).removeRecursively();
        QDir(vesselDir()).removeRecursively();
        QDir(dataDir()).removeRecursively();
        QDir().mkpath(dataDir());
        QDir().mkpath(root_.filePath("usb"));
        // The ship's side again, after the office of the round before.
        setProgramMode(0);
        // Points the QVN alias back at the ship's data folder, so the ship made next writes its
        // tables there and not in a folder of the previous round.
        platform::db::setEngineAliasPath("QVN", dataDir());
        makeShip(true);
        QMap<QString, QStringList> shipRows;
        for (const QString& table : kTrendTables)
            shipRows[table] = rowsOf(dataDir(), table);
        const ExportOutcome out = exportAs(type);
        for (const QString& table : kTrendTables)
            EXPECT_TRUE(out.entries.contains(table, Qt::CaseInsensitive)) << qPrintable(table);
        importInto(out.archivePath);
        for (const QString& table : kTrendTables) {
            EXPECT_EQ(rowsOf(vesselDir(), table), shipRows[table]) << qPrintable(table);
            // The size check also covers the ship's side: if a table were missing there, both
            // sides would read "(none)" and the equality alone would pass.
            EXPECT_EQ(rowsOf(vesselDir(), table).size(), 2);
        }
        // Drops the office module, so the next round builds the ship from scratch in mode 0.
        dm_.reset();
    }
}

TEST_F(LongTrendTablesTest, AVesselWithoutThemTravelsWithoutThem) {
    makeShip(false);
    const ExportOutcome out = exportAs(ExportType::Transfer);
    for (const QString& table : kTrendTables)
        EXPECT_FALSE(out.entries.contains(table, Qt::CaseInsensitive)) << qPrintable(table);
    importInto(out.archivePath);
    // Uses the same path lookup as rowsOf, so a table the import left under any name that lookup
    // finds counts as present.
    for (const QString& table : kTrendTables)
        EXPECT_FALSE(QFileInfo::exists(platform::db::resolveTablePath(vesselDir(), table)))
            << qPrintable(table);
}

} // namespace
} // namespace qvnw::office
