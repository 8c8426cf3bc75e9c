/*
 * Builds the printed set-up report of the datalogger installation and sends it to the printer.
 * Each table row becomes a child band of the detail band. A Line is a row of positioned Cells, and
 * blockBand lays Lines one under another. Section first adds a header band (title, "Settings",
 * optional column headings); its rows method then adds one band per table row from a lambda that
 * reads the current row. setupReport unfilters the channel tables, lets the kit start the report
 * and give the usable width, and adds six sections in a fixed order, while PrintSetupReport checks
 * that the main data module is ready, builds the report with the host's program version and hands
 * it to the kit to print.
 */
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SetupReport.h"

#include "platform/db/RowReader.h"
#include "platform/db/Table.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_DataModule.h"
#include "plugins/dataloggerkit/DataloggerReport.h"
#include "plugins/dataloggerkit/DataloggerTables.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <vector>

namespace rt6000 {

using namespace platform::report;
using platform::db::row::blankIfAbsent::text;

namespace {

// Height of one printed line: y positions inside a block step by it, and band heights are
// multiples of it.
constexpr double kLine = 4.5;
const QString kQuote = QStringLiteral("\"");

// One row of a table as it prints: lines of caption and value pairs, each pair at its column.
struct Cell {
    double x;
    double width;
    QString text;
    bool bold = false;
};
using Line = std::vector<Cell>;

Band blockBand(const std::vector<Line>& lines) {
    // The band is as tall as its lines plus a gap of 1.5 below, so three lines give 3 × 4.5 + 1.5
    // = 15.
    Band band(BandKind::Child, kLine * double(lines.size()) + 1.5);
    double y = 0;
    for (const Line& line : lines) {
        for (const Cell& c : line)
            band.add(label(c.x, y, c.width, kLine, c.text, arialFont(9, c.bold)));
        y += kLine;
    }
    return band;
}

// A section: its title with "Settings", an optional line of column headings, then one block per row of
// the table in table order.
class Section {
public:
    // The header is 9 high, or 13.5 when headings follow at y 8.5; the title gets all but the last
    // 30 of the width, where "Settings" sits right-aligned.
    Section(Band& detail, double width, const QString& title, const Line& headings = {}) : detail_(detail) {
        Band header(BandKind::Child, headings.empty() ? 9 : 9 + kLine);
        header.add(label(0, 2, width - 30, 6, title, arialFont(11, true)));
        Element settings = label(width - 30, 2, 30, 6, QStringLiteral("Settings"), arialFont(11, true));
        settings.alignment = Qt::AlignRight | Qt::AlignVCenter;
        header.add(settings);
        for (const Cell& c : headings)
            header.add(label(c.x, 8.5, c.width, kLine, c.text, arialFont(8, true)));
        // The header is added at construction, so a section prints its title even when its table
        // is inactive or empty.
        detail_.children.push_back(std::move(header));
    }
    template <typename RowLines> void rows(platform::db::Table& t, RowLines lines) {
        // An inactive table is skipped without touching its cursor.
        if (!t.Active())
            return;
        for (t.First(); !t.Eof(); t.Next())
            detail_.children.push_back(blockBand(lines(t)));
        // The cursor is put back on the first row once every row has been printed.
        t.First();
    }

private:
    // Refers to the report's detail band, which must outlive the Section; here each Section is a
    // temporary used within one statement.
    Band& detail_;
};

// Column cells of equal width across the page for a one-line-per-row section.
Line columns(double width, const QStringList& texts) {
    Line line;
    // Each column gets an equal share: a width of 180 with nine texts gives 20, so column 3 starts
    // at 60.
    const double w = width / double(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i)
        line.push_back({w * double(i), w, texts[i]});
    return line;
}

// Values are read from the current row in the order of fields, which must match the headings given
// to columns for the same section, or they will not line up.
Line columnValues(double width, const platform::db::Table& t, const std::vector<const char*>& fields) {
    QStringList texts;
    for (const char* f : fields)
        texts << text(t, f);
    return columns(width, texts);
}

// Caption and value at a column: the caption from x, the value 32 mm further.
Line pairs(std::initializer_list<std::pair<QString, QString>> items, double x0 = 0, double step = 60) {
    // Each pair takes step across: with x0 0 and step 60, the captions start at 0 and 60 and the
    // values at 32 and 92, each value 27 wide so a gap of 1 remains before the next caption.
    constexpr double kCaption = 32;
    Line line;
    double x = x0;
    for (const auto& [caption, text] : items) {
        line.push_back({x, kCaption, caption});
        line.push_back({x + kCaption, step - kCaption - 1, text});
        x += step;
    }
    return line;
}

// Value and unit joined by a space; two blank fields leave just that space.
QString withUnit(const platform::db::Table& t, const char* field, const char* unit) {
    return text(t, field) + QStringLiteral(" ") + text(t, unit);
}

// boxTitle("Engine boxes", "B") gives: Engine boxes ("B").
QString boxTitle(const char* name, const char* letter) {
    return QString::fromLatin1(name) + QStringLiteral(" (") + kQuote + QString::fromLatin1(letter) + kQuote +
           QStringLiteral(")");
}

} // namespace

ReportDefinition setupReport(TDM_Datalogger& dl, qvnw::TDM_QVNW& dm, const QString& version) {
    // Every engine's channels and every engine box's channels, whatever the set-up last showed.
    dm.TBL_EngineChannels.setFiltered(false);
    // Clearing these filters and the engine channels' one above makes every row print; none of
    // them is set back afterwards.
    dl.TBL_Analog.setFiltered(false);
    dl.TBL_Counters.setFiltered(false);

    ReportDefinition report;
    // The kit starts the report with its title, the ship's name and the version, and returns the
    // usable width that the column positions below divide.
    const double width = ventrix::dataloggerkit::beginSetupReport(
        report, QString::fromLatin1(kSetupReportTitle), ventrix::dataloggerkit::shipName(&dm), version);
    // Zero height, since all content lives in the child bands that the sections push.
    Band& detail = report.addBand(BandKind::Detail, 0);

    // Sections print in the order they are added here: communication, engine, analog, counter and
    // datalogger boxes, then engine channels.
    Section(detail, width, boxTitle("Communication boxes", "A"))
        .rows(dl.TBL_ABoxes, [](platform::db::Table& t) {
            return std::vector<Line>{
                {{0, 80, text(t, "NetworkID"), true}},
                pairs({{QStringLiteral("Connection type: "), text(t, "PCConnectionType")},
                       {QStringLiteral("COM port:"), text(t, "SerialCOMPort")},
                       {QStringLiteral("Baud:"), text(t, "SerialBaudRate")}}),
                pairs({{QStringLiteral("Parity:"), text(t, "SerialParity")},
                       {QStringLiteral("Data bits:"), text(t, "SerialDataBits")},
                       {QStringLiteral("Stop bits:"), text(t, "SerialStopBits")}})};
        });

    // The pairs below start at x 60, so their captions land at 60 and 120, under the "General" and
    // "Other:" headings of the first line.
    Section(detail, width, boxTitle("Engine boxes", "B")).rows(dl.TBL_BBoxes, [](platform::db::Table& t) {
        return std::vector<Line>{
            {{0, 80, text(t, "SerialNo"), true},
             {60, 40, QStringLiteral("General"), true},
             {120, 40, QStringLiteral("Other:"), true}},
            pairs({{QStringLiteral("Network ID:"), text(t, "NetworkID")},
                   {QStringLiteral("Load resistor:"), text(t, "LoadResistor") + QStringLiteral(" Ohm")}},
                  60),
            pairs({{QStringLiteral("Location:"), text(t, "Location")},
                   {QStringLiteral("Max retries:"), text(t, "MaxRetries")}},
                  60)};
    });

    // Nine headings give nine equal columns; the field list below must keep the same order.
    const QStringList analogHeadings{"Serial No.:", "Channel:", "Min range:", "Max range:", "Unit:",
                                     "Type:",       "Error:",   "Slope:",     "Offset:"};
    // width is captured so each row's values use the same columns as the headings.
    Section(detail, width, QStringLiteral("Analog channels (Engine boxes)"), columns(width, analogHeadings))
        .rows(dl.TBL_Analog, [width](platform::db::Table& t) {
            return std::vector<Line>{columnValues(width, t,
                                                  {"SerialNo", "Channel", "MinRange", "MaxRange", "RangeUnit",
                                                   "Type", "Error", "Slope", "Offset"})};
        });

    const QStringList counterHeadings{"Serial No.:", "Pulses/Unit:", "Unit:", "Max Inst.:", "Inst. Unit:"};
    Section(detail, width, QStringLiteral("Counter channels (Engine boxes)"), columns(width, counterHeadings))
        .rows(dl.TBL_Counters, [width](platform::db::Table& t) {
            return std::vector<Line>{
                columnValues(width, t, {"SerialNo", "Pulses/Unit", "Unit", "MaxInst", "InstUnit"})};
        });

    Section(detail, width, boxTitle("Datalogger boxes", "C")).rows(dl.TBL_CBoxes, [](platform::db::Table& t) {
        // A blank program version leaves the text after the serial number empty rather than
        // printing the caption alone.
        const QString program = text(t, "ProgramVersion");
        return std::vector<Line>{
            {{0, 60, text(t, "SerialNo"), true},
             {60, 120,
              program.isEmpty() ? QString() : QStringLiteral("Datalogger box program Version: ") + program}},
            {{0, 60, QStringLiteral("Cylinder sensor:"), true},
             {60, 60, QStringLiteral("Fuel sensor:"), true}},
            pairs({{QStringLiteral("Type:"), text(t, "CylSensorType")},
                   {QStringLiteral("Type:"), text(t, "FuelSensorType")}}),
            pairs({{QStringLiteral("Sensitivity:"),
                    withUnit(t, "CylSensorSensitivity", "CylSensorSensitivityUnit")},
                   {QStringLiteral("Sensitivity:"),
                    withUnit(t, "FuelSensorSensitivity", "FuelSensorSensitivityUnit")}}),
            pairs({{QStringLiteral("Offset:"), withUnit(t, "FuelSensorOffset", "FuelSensorOffsetUnit")}},
                  60)};
    });

    // Eight columns, matched one to one by the fields read below.
    const QStringList channelHeadings{
        "Engine.:", "Description:", "Variable:", "Display:", "Type:", "Source:", "Channel:", "Cylinder:"};
    Section(detail, width, QStringLiteral("Engine channels"), columns(width, channelHeadings))
        .rows(dm.TBL_EngineChannels, [width](platform::db::Table& t) {
            return std::vector<Line>{columnValues(width, t,
                                                  {"EngineName", "Description", "Variable", "Display",
                                                   "VarType", "Source", "Channel", "Cylinder"})};
        });
    return report;
}

void PrintSetupReport(int PrinterIndex, int FirstPageNo) {
    // Without a ready main data module nothing is built or printed.
    if (!life().mainDataModuleReady("Datalogger_PrintSetupReport", QStringLiteral("print its setup report")))
        return;
    ReportDefinition report =
        setupReport(*DM_Datalogger(), *mainDataModule(), ventrix::dataloggerkit::programVersionOfHost());
    ventrix::dataloggerkit::printSetupReport(report, PrinterIndex, FirstPageNo);
}

} // namespace rt6000
