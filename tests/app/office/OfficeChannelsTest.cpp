// The channel values a second-generation ship measured, seen in an office of mode 2 as the program's start
// brings them: the ship's transfer archive taken in by the automatic import of "Select ship", then the
// data set opened, its numeric summary and the report's data.

#include "app/main/QVNW_Main.h"
#include "app/office/QVNW_OfficeSelectShip.h"
#include "app/reports/CompositeReport.h"
#include "app/views/NumericGridView.h"
#include "tests/app/office/OfficeTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

namespace qvnw::office {
namespace {

using platform::ui::mrNone;
using ventrix::test::ScriptedResponder;

constexpr int32_t kSet = 101;

class OfficeChannelsTest : public test::OfficeEnv {
protected:
    QString usbDir() const { return root_.filePath("usb") + u'/'; }
    QString annaDir() const { return officeDir() + "QVNData - Anna/"; }
    // The first column of a query on a table file of Anna's folder in the office.
    QStringList annaSql(const QString& table, const QString& statement) const {
        platform::db::Connection c = platform::db::Connection::open(annaDir() + table);
        platform::db::Statement st = c.prepare(statement);
        QStringList out;
        while (st.next())
            out << st.text(0);
        return out;
    }

    // The ship: an RT6000 vessel whose exhaust temperature of each cylinder is a displayed channel, as
    // its start made the column and its measurement stored the values.
    void shipTransfer(QString& archive) {
        createShip("Anna");
        platform::db::editAndPost(dm().TBL_General, [&] {
            dm().TBL_General.FieldByName("DataloggerType").setAsString(kSecondGenDatalogger);
        });
        create();
        setDisplayUnits();
        platform::db::appendAndPost(dm().TBL_VarConfig, [&] {
            dm().TBL_VarConfig.FieldByName("VarName").setAsString("TExh");
            dm().TBL_VarConfig.FieldByName("InstDecimals").setAsInteger(1);
        });
        platform::db::appendAndPost(dm().TBL_EngineChannels, [&] {
            platform::db::Table& t = dm().TBL_EngineChannels;
            t.FieldByName("EngineName").setAsString("ME");
            t.FieldByName("Description").setAsString("Exhaust");
            t.FieldByName("Variable").setAsString("TExh");
            t.FieldByName("Display").setAsBoolean(true);
        });
        dm().UpdateMeanMeasTables(dm().TBL_Mean, {}, {});
        dm().UpdateMeanMeasTables(dm().TBL_Measure, {}, {});
        addDataSet({kSet, 1, QDate(2024, 2, 1), QTime(9, 0), 6});
        platform::db::Table& measure = dm().TBL_Measure;
        for (measure.First(); !measure.Eof(); measure.Next())
            platform::db::editAndPost(measure, [&] {
                measure.FieldByName("TExh").setAsFloat(380.0 + measure.FieldByName("CylinderNo").AsInteger());
            });
        ASSERT_TRUE(dm().TBL_Mean.Locate("MeasureKey", kSet));
        platform::db::editAndPost(dm().TBL_Mean,
                                  [&] { dm().TBL_Mean.FieldByName("TExh").setAsFloat(383.5); });
        archive = test::exportArchive(dm(), root_.filePath("made"), ExportType::Transfer,
                                      QDateTime(QDate(2024, 2, 1), QTime(12, 0)))
                      .archivePath;
        dm_.reset();
    }
    // The office's start in mode 2: the main window, then "Select ship" before anything else, Anna chosen;
    // then her data set opened and its numeric summary shown. The exhaust column's texts, mean last.
    QStringList startSelectAndShowExhaust(ScriptedResponder& responder, bool newArchive) {
        TFRM_QVNMain window(dm());
        window.setOfficeShipSelection([this](TFRM_QVNMain& main) { runSelectShip(dm(), main); });
        window.FormCreate();
        responder.expectModal("FRM_OfficeSelectShip", [](QDialog& d) {
            d.findChild<QListWidget*>("LB_Ships")->setCurrentRow(0);
            d.findChild<QPushButton*>("BTN_OK")->click();
            return mrNone;
        });
        if (newArchive)
            responder.expectMessage("New data from 1 zip file(s) automatically imported");
        ShowMainWindowForMode(window, true);
        EXPECT_FALSE(dm().FirstGenDatalogger);
        responder.expectModal("FRM_OpenDataSet", [](QDialog& d) {
            d.findChild<QTableView*>("DBGrid_Mean")->selectRow(0);
            d.findChild<QPushButton*>("BTN_OK")->click();
            return mrNone;
        });
        window.trigger(MainAction::Open);
        EXPECT_EQ(dm().OpenMeasureKey, kSet);
        window.trigger(MainAction::ViewNumeric);
        const NumericSummary& summary = window.numericGrid()->summary();
        const int column = summary.cells.value(0).indexOf("Exhaust");
        EXPECT_GT(column, 0) << summary.cells.value(0).join(", ").toStdString();
        QStringList shown;
        for (int row = 2; column > 0 && row < summary.rowCount(); ++row)
            shown << summary.cell(row, column);
        return shown;
    }
};

TEST_F(OfficeChannelsTest, TheShipsChannelValuesShowInTheOfficesSummaryAndReport) {
    ASSERT_TRUE(QDir().mkpath(usbDir()));
    ASSERT_TRUE(QDir().mkpath(root_.filePath("made")));
    QString archive;
    ASSERT_NO_FATAL_FAILURE(shipTransfer(archive));
    ASSERT_TRUE(QFile::copy(archive, usbDir() + "QVN_Data_Anna_1_2_2024.ZIP"));
    const QStringList expected{"381.0", "382.0", "383.0", "384.0", "385.0", "386.0", "383.5"};

    office(2);
    addShipRow("Anna", "QVNData - Anna", true, usbDir());
    ScriptedResponder responder;
    EXPECT_EQ(startSelectAndShowExhaust(responder, true), expected) << "the archive taken in at this start";

    // The report's data of the open set carry the same texts.
    PrepareReportData(dm());
    EXPECT_EQ(annaSql(ventrix::schema::kMeanReportDataTable, "SELECT TExh FROM MeanReportData"),
              QStringList{"383.5"});
    EXPECT_EQ(annaSql(ventrix::schema::kMeasureReportDataTable,
                      "SELECT TExh FROM MeasureReportData WHERE CylinderNo = 2"),
              QStringList{"382.0"});

    // The next start finds no new archive and shows them all the same.
    dm_.reset();
    setProgramMode(2);
    create();
    dm().setDataloggerBinding(&binding_);
    EXPECT_EQ(startSelectAndShowExhaust(responder, false), expected) << "a later start";
    responder.verifyAllUsed();
}

} // namespace
} // namespace qvnw::office
