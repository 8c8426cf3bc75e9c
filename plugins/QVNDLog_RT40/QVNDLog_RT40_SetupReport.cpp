/*
 * Builds the one-page set-up report of the datalogger chain and prints it. setupReport lets the
 * kit's beginSetupReport start the report, adds a title band with two bold captions, then a detail
 * band that a Rows helper fills with caption, value and unit labels, moving its own vertical
 * position down after each one. The detail band gets its height from that position once the last
 * row is placed. PrintSetupReport first checks that the data module exists and its Datalogging
 * table is open and not empty; otherwise it logs a row and prints nothing. It then hands the
 * report, the ship name and the host version to the kit's printer.
 */
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_SetupReport.h"

#include "common/CorvelConstants.h"
#include "platform/db/RowReader.h"
#include "platform/db/Table.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_DataModule.h"
#include "plugins/dataloggerkit/DataloggerReport.h"
#include "plugins/dataloggerkit/DataloggerTables.h"
#include "shared/datamodule/QVNW_DataModule.h"

namespace rt40 {

using namespace platform::report;

namespace {

// Height of each label and the step between rows. Every vertical position in Rows is a sum of
// these steps and the 2-unit gaps before headings.
constexpr double kLine = 4.5;

// Rows of caption, value and unit down the detail band.
class Rows {
public:
    // Keeps references only, so the band and the table must outlive the Rows object.
    Rows(Band& band, const platform::db::Table& chain) : band_(band), chain_(chain) {}
    // Reads the field's text from the row the table's cursor stands on, through blankIfAbsent.
    QString value(const char* field) const { return platform::db::row::blankIfAbsent::text(chain_, field); }
    // A heading leaves a gap of 2, then a bold label one line high. Example: at y 28.5 the heading
    // lands at 30.5 and the next row at 35.
    Rows& heading(const QString& text) {
        y_ += 2;
        band_.add(label(0, y_, 80, kLine, text, arialFont(9, true)));
        y_ += kLine;
        return *this;
    }
    // Caption at x 5, value at x 65, and the unit at x 110 only when a unit field is named. Each
    // call moves y down by one line and returns *this, so calls chain.
    Rows& row(const QString& caption, const char* field, const char* unitField = nullptr) {
        band_.add(label(5, y_, 60, kLine, caption, arialFont()));
        band_.add(label(65, y_, 45, kLine, value(field), arialFont()));
        if (unitField)
            band_.add(label(110, y_, 40, kLine, value(unitField), arialFont()));
        y_ += kLine;
        return *this;
    }
    double y() const { return y_; }

private:
    Band& band_;
    const platform::db::Table& chain_;
    // Starts at 6 so the first row clears the chain name, which is placed at y 0 with height 5.
    double y_ = 6;
};

} // namespace

ReportDefinition setupReport(const platform::db::Table& chains, const QString& shipName,
                             const QString& version) {
    ReportDefinition report;
    ventrix::dataloggerkit::beginSetupReport(report, QStringLiteral("Ventrix - QVN40 datalogger setup"),
                                             shipName, version);
    // Assigned after beginSetupReport, so this title stands whatever that call put in
    // report.title.
    report.title = QString::fromLatin1(kSetupReportTitle);

    // Title band 8 high; its two captions sit side by side at x 0 and x 40.
    Band& group = report.addBand(BandKind::Title, 8);
    group.add(label(0, 0, 40, 6, QStringLiteral("Settings"), arialFont(11, true)));
    group.add(label(40, 0, 60, 6, QStringLiteral("Datalogging"), arialFont(11, true)));

    // Created with height 0; its real height is set from the rows' final position once they are
    // all placed.
    Band& detail = report.addBand(BandKind::Detail, 0);
    Rows rows(detail, chains);
    // Added to the band directly, not through Rows, so y_ stays at 6 and the first row goes under
    // this label.
    detail.add(label(0, 0, 120, 5, rows.value("Name"), arialFont(10, true)));
    // The order of this chain is the order down the page. Both scavenging-air channels read their
    // unit from the same DataloggerScavMultUnit field.
    rows.row(QStringLiteral("Datalogger:"), "DataloggerType")
        .row(QStringLiteral("Cyl. pressure channel:"), "DataloggerCylMult", "DataloggerCylMultUnit")
        .row(QStringLiteral("Fuel pressure channel:"), "DataloggerFuelMult", "DataloggerFuelMultUnit")
        .row(QStringLiteral("Scav. air channel #1"), "DataloggerScav1Mult", "DataloggerScavMultUnit")
        .row(QStringLiteral("Scav. air channel #2"), "DataloggerScav2Mult", "DataloggerScavMultUnit")
        .heading(QStringLiteral("Communication:"))
        .row(QStringLiteral("COM port:"), "DataloggerCOMPort")
        .row(QStringLiteral("Baud:"), "DataloggerBaud")
        .row(QStringLiteral("Parity:"), "DataloggerParity")
        .row(QStringLiteral("Data bits:"), "DataloggerDataBits")
        .row(QStringLiteral("Stop bits:"), "DataloggerStopBits")
        .heading(QStringLiteral("Portable transducer:"))
        .row(QStringLiteral("Type:"), "AmplifierType")
        .row(QStringLiteral("Cyl. pressure channel:"), "AmplifierCylMult", "AmplifierCylMultUnit")
        .row(QStringLiteral("Fuel pressure channel:"), "AmplifierFuelMult", "AmplifierFuelMultUnit")
        .heading(QStringLiteral("Cylinder sensor:"))
        .row(QStringLiteral("Type:"), "CylSensorType")
        .row(QStringLiteral("Sensitivity:"), "CylSensorMult", "CylSensorMultUnit")
        .heading(QStringLiteral("Fuel sensor:"))
        .row(QStringLiteral("Type:"), "FuelSensorType")
        .row(QStringLiteral("Sensitivity:"), "FuelSensorMult", "FuelSensorMultUnit")
        .row(QStringLiteral("Offset:"), "FuelSensorOffset", "FuelSensorOffsetUnit")
        .heading(QStringLiteral("Scav. air sensor:"))
        .row(QStringLiteral("Type:"), "ScavAirSensorType")
        .row(QStringLiteral("Sensitivity:"), "ScavAirSensorMult", "ScavAirSensorMultUnit")
        .row(QStringLiteral("Offset:"), "ScavAirSensorOffset", "ScavAirSensorOffsetUnit");
    // Without this the band would keep height 0 and would not cover the labels placed in it.
    detail.height = rows.y();
    return report;
}

void PrintSetupReport(int PrinterIndex, int FirstPageNo) {
    TDM_Datalogger* dl = DM_Datalogger();
    // dl is tested first, so the table checks never run on a missing module.
    if (!dl || !dl->TBL_Datalogging.Active() || dl->TBL_Datalogging.IsEmpty()) {
        life().row(
            "Datalogger_PrintSetupReport",
            QStringLiteral("No datalogger chain to print: set up a chain in the datalogger setup first."),
            corvel::errLogOnly);
        return;
    }
    ReportDefinition report =
        setupReport(dl->TBL_Datalogging, ventrix::dataloggerkit::shipName(mainDataModule()),
                    ventrix::dataloggerkit::programVersionOfHost());
    ventrix::dataloggerkit::printSetupReport(report, PrinterIndex, FirstPageNo);
}

} // namespace rt40
