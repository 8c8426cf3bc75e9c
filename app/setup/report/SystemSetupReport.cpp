/*
 * Builds the system setup printout in two stages. readSystemSetup copies the General, EngineTypes
 * and Engines tables through separate cursors into SystemSetupData, turning TRUE/FALSE into
 * Yes/No, adding units and mapping crank numbers to cylinder display IDs. systemSetupReports turns
 * that data into two report definitions: general settings with engine types, and engines. Each
 * report has its own Records object, shared by its data source and by memo elements that read the
 * current record when they print. systemSetupPages lays both out as one page model.
 */
#include "app/setup/report/SystemSetupReport.h"

#include "platform/db/RowReader.h"
#include "platform/db/Table.h"
#include "platform/report/ReportLayout.h"
#include "platform/rtl/NumberText.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QRegularExpression>

#include <memory>

namespace qvnw {

using namespace platform::report;
namespace cyl = ventrix::cylinders;

namespace {

// kLine is the height of one text row; kWidth is the width of the header and footer rules and of
// the separator under each engine type.
constexpr double kLine = 4.5;
constexpr double kWidth = 190.0;
constexpr double kValueX = 55.0;

// Splits on CRLF, LF or CR and drops only trailing blank lines: "1.5\r\n2.0\r\n\r\n" gives two
// lines, while a blank line between values is kept.
QStringList memoLines(const QString& text) {
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

// A cursor of the report's own on one of the data module's tables.
class OwnCursor {
public:
    // A new cursor on like's database and table, placed on the first row, so the data module's
    // cursor stays where it is.
    OwnCursor(TDM_QVNW& dm, const platform::db::Table& like) : table_(&dm.QVNSession) {
        table_.setDatabaseName(like.DatabaseName());
        table_.setTableName(like.TableName());
        table_.Open();
        table_.First();
    }
    platform::db::Table& operator*() { return table_; }
    platform::db::Table* operator->() { return &table_; }
    QString text(const QString& field) const { return platform::db::row::blankIfAbsent::text(table_, field); }

private:
    platform::db::Table table_;
};

// Reads the cursor's current row; count starts at 0 before TryStrToInt is given the NoOfCylinders
// text.
cyl::EngineTypeNumbering numberingOf(const OwnCursor& types) {
    cyl::EngineTypeNumbering n;
    n.Layout = types.text(QStringLiteral("Layout"));
    int count = 0;
    platform::rtl::TryStrToInt(types.text(QStringLiteral("NoOfCylinders")), count);
    n.NoOfCylinders = count;
    n.V_NumberScheme = types.text(QStringLiteral("V_NumberScheme"));
    n.V_Cyl1Bank = types.text(QStringLiteral("V_Cyl1Bank"));
    n.V_LeftBankName = types.text(QStringLiteral("V_LeftBankName"));
    n.V_RightBankName = types.text(QStringLiteral("V_RightBankName"));
    return n;
}

// Compared case-insensitively, so "Vee" also counts.
bool isVee(const QString& layout) {
    return layout.compare(QStringLiteral("VEE"), Qt::CaseInsensitive) == 0;
}

// Label text and field of the vee block, in print order.
const QList<std::pair<QString, QString>>& veeBlock() {
    // The one caption containing a newline is given two lines of height by addEngineType.
    static const QList<std::pair<QString, QString>> block = {
        {QStringLiteral("V angle:"), QStringLiteral("V_Angle")},
        {QStringLiteral("2 Scav sensors:"), QStringLiteral("V_TwoScavAirSensors")},
        {QStringLiteral("Opposing pistons on same\ncrank position"), QStringLiteral("V_TwoCylSamePos")},
        {QStringLiteral("Number scheme:"), QStringLiteral("V_NumberScheme")},
        {QStringLiteral("Cyl #1 bank:"), QStringLiteral("V_Cyl1Bank")},
        {QStringLiteral("Left bank:"), QStringLiteral("V_LeftBankName")},
        {QStringLiteral("Right bank:"), QStringLiteral("V_RightBankName")},
    };
    return block;
}

// Builds the display strings of the current engine-type row under the field names addEngineType
// prints, plus label:<field> keys holding the vee captions.
SetupRecord typeRecord(const OwnCursor& t, const cyl::EngineTypeNumbering& numbering) {
    SetupRecord r;
    // The suffix is added only to a non-empty value: "600" becomes "600 mm", while "" stays "".
    auto plain = [&](const char* field, const QString& suffix = QString()) {
        const QString name = QString::fromLatin1(field);
        const QString value = t.text(name);
        r[name] = value.isEmpty() || suffix.isEmpty() ? value : value + suffix;
    };
    auto yesNo = [&](const char* field) {
        const QString name = QString::fromLatin1(field);
        r[name] = setupYesNo(t.text(name));
    };
    for (const char* f : {"Name", "Layout", "Stroke", "NoOfCylinders", "Rotation"})
        plain(f);
    for (const char* f : {"CylDiameter", "CylStroke", "ConnectingRod"})
        plain(f, QStringLiteral(" mm"));
    plain("FlywheelTolrence", QStringLiteral(" deg."));
    for (const char* f : {"CurveSmoothing", "EarlyIgnPoint", "LateIgnPoint", "NumRevs",
                          "PointPSegMultRpmPulsePRev", "IncludeLoadDiagram"})
        yesNo(f);
    r[QStringLiteral("FiringOrder")] = setupFiringOrderText(numbering, t.text(QStringLiteral("FiringOrder")));
    const QString range = t.text(QStringLiteral("RefDataRange"));
    // Decorated even when empty, so a blank RefDataRange prints as "± % power".
    r[QStringLiteral("RefDataRange")] = QStringLiteral("±") + range + QStringLiteral(" % power");
    for (const char* f : {"CylMeasureStartLimit", "FuelMeasureStartLimit"})
        plain(f, QStringLiteral(" % Pmax"));
    for (const char* f : {"PmaxAbs", "PmiAbs", "PmaxRel", "PmiRel", "PexpRel", "PcompRel", "PinjMaxRel"})
        plain(f, QStringLiteral(" bar"));
    for (const char* f : {"AignRel", "AinjMaxRel"})
        plain(f, QStringLiteral(" deg."));
    const bool vee = isVee(t.text(QStringLiteral("Layout")));
    // For a non-vee layout the heading, captions and values of the vee block are all empty, so the
    // same detail band prints blanks rather than other rows. Every vee value goes through
    // setupYesNo, which leaves text other than TRUE/FALSE, such as an angle, unchanged.
    r[QStringLiteral("vee")] = vee ? QStringLiteral("V-engine") : QString();
    for (const auto& [label, field] : veeBlock()) {
        r[QStringLiteral("label:") + field] = vee ? label : QString();
        r[field] = vee ? setupYesNo(t.text(field)) : QString();
    }
    return r;
}

SetupRecord engineRecord(const OwnCursor& e, const cyl::EngineTypeNumbering& numbering) {
    SetupRecord r;
    for (const char* f : {"IDNumber", "Name", "EngineType", "DataloggerChain", "DataloggerMuxNo",
                          "ShaftPowerInputDriver", "RpmPulsesPerRev", "RpmIndexPulsePos"})
        r[QString::fromLatin1(f)] = e.text(QString::fromLatin1(f));
    r[QStringLiteral("DoMeasureFuel")] = setupYesNo(e.text(QStringLiteral("DoMeasureFuel")));
    const QString pot = e.text(QStringLiteral("RpmPotMeter"));
    r[QStringLiteral("RpmPotMeter")] = pot.isEmpty() ? pot : pot + QStringLiteral(" %");
    // One label per offset line, numbered from crank 1: three offset lines give "Cyl. " plus the
    // display IDs of cranks 1, 2 and 3. Both lists are joined with '\n', so the two memos print
    // side by side, line for line.
    const QStringList offsets = memoLines(e.text(QStringLiteral("TDCOffsets")));
    QStringList labels;
    for (int i = 1; i <= offsets.size(); ++i)
        labels << QStringLiteral("Cyl. ") + cyl::CylNoCrankToCylDisplayID(numbering, i);
    r[QStringLiteral("TDCLabels")] = labels.join(u'\n');
    r[QStringLiteral("TDCOffsets")] = offsets.join(u'\n');
    return r;
}

// The records of a detail band; the memos ask for the current one when they are placed.
struct Records {
    // current is the index the data source was last asked about; -1 before the first request.
    std::vector<SetupRecord> rows;
    int current = -1;
    // Empty when current is outside rows, which includes the final request at rows.size() that
    // ends the band.
    QString at(const QString& field) const {
        return current >= 0 && current < int(rows.size()) ? rows[std::size_t(current)].value(field)
                                                          : QString();
    }
};

// The first callback records the index before answering, which is what lets memo onPrint handlers
// read the record being printed. records is captured by shared pointer, so it lives as long as the
// source and the memos.
std::shared_ptr<DataSource> sourceOf(const std::shared_ptr<Records>& records) {
    return std::make_shared<CallbackSource>(
        [records](int index) {
            records->current = index;
            return index < int(records->rows.size());
        },
        [records](int index, const QString& field) {
            return QVariant(records->rows[std::size_t(index)].value(field));
        });
}

// 20 high: title and right-aligned page number on the first line, vessel at 7, version and form
// code at 7 + kLine, and a rule at 18.
void addPageHeader(ReportDefinition& report, const SystemSetupData& data) {
    Band& header = report.addBand(BandKind::PageHeader, 20);
    header.add(label(0, 0, 120, 6, QStringLiteral("Ventrix - System setup"), arialFont(12, true)));
    Element page = pageNumber(140, 0, 50, 6, QStringLiteral("Page "), arialFont());
    page.alignment = Qt::AlignRight | Qt::AlignVCenter;
    header.add(page);
    header.add(label(0, 7, 120, kLine, QStringLiteral("Vessel: ") + data.shipName, arialFont()));
    header.add(label(0, 7 + kLine, 120, kLine, QStringLiteral("Version ") + data.version, arialFont()));
    Element code = label(120, 7 + kLine, 70, kLine, QStringLiteral("QA-QVN-13.01-Form2"), arialFont());
    code.alignment = Qt::AlignRight | Qt::AlignVCenter;
    header.add(code);
    header.add(shape(0, 18, kWidth, 0, ShapeKind::HorizontalLine));
}

void addPageFooter(ReportDefinition& report, const SystemSetupData& data) {
    Band& footer = report.addBand(BandKind::PageFooter, 8);
    footer.add(shape(0, 1, kWidth, 0, ShapeKind::HorizontalLine));
    footer.add(label(0, 2, 120, kLine, QStringLiteral("Printed ") + data.printed, arialFont()));
}

// Both reports get the same 10-unit margins, page header and footer.
ReportDefinition newReport(const SystemSetupData& data) {
    ReportDefinition report;
    report.title = QString::fromLatin1(kSystemSetupReportTitle);
    report.page.margins = QMarginsF(10, 10, 10, 10);
    addPageHeader(report, data);
    addPageFooter(report, data);
    return report;
}

// Lays rows of "caption  value" out down a band from y, captions at x and values at x + valueX.
class Rows {
public:
    // heading, text and field place their elements at y and then move y down by kLine; gap moves
    // it by the given amount.
    Rows(Band& band, double x, double y, double valueX = kValueX)
        : band_(band), x_(x), y_(y), valueX_(valueX) {}
    Rows& heading(const QString& text) {
        band_.add(label(x_, y_, 80, kLine, text, arialFont(9, true)));
        y_ += kLine;
        return *this;
    }
    Rows& text(const QString& caption, const QString& value) {
        band_.add(label(x_, y_, valueX_, kLine, caption, arialFont()));
        band_.add(label(x_ + valueX_, y_, 60, kLine, value, arialFont()));
        y_ += kLine;
        return *this;
    }
    // A value of the band's current record.
    Rows& field(const QString& caption, const QString& name) {
        band_.add(label(x_, y_, valueX_, kLine, caption, arialFont()));
        band_.add(dataField(x_ + valueX_, y_, 60, kLine, name, QString(), arialFont()));
        y_ += kLine;
        return *this;
    }
    // A caption that is itself a field of the record (printed empty where it does not apply).
    Rows& fieldPair(const QString& captionField, const QString& name, int lines = 1) {
        band_.add(dataField(x_, y_, valueX_, kLine * lines, captionField, QString(), arialFont()));
        band_.add(dataField(x_ + valueX_, y_, 60, kLine, name, QString(), arialFont()));
        y_ += kLine * lines;
        return *this;
    }
    Rows& gap(double mm = 2) {
        y_ += mm;
        return *this;
    }
    double y() const { return y_; }

private:
    Band& band_;
    double x_, y_, valueX_;
};

void addGeneral(Band& band, const SetupRecord& g) {
    // valueX 150 leaves room for the long setting captions; the values print from the general
    // record as static labels, not data fields.
    Rows rows(band, 0, 0, 150);
    rows.heading(QStringLiteral("Units"))
        .text(QStringLiteral("Pressure:"), g.value("UnitPressure"))
        .text(QStringLiteral("Crank angle:"), g.value("UnitAngle"))
        .text(QStringLiteral("Power:"), g.value("UnitPower"))
        .text(QStringLiteral("Rotational speed:"), g.value("UnitRotSpeed"))
        .gap()
        .heading(QStringLiteral("Settings"))
        .text(QStringLiteral(
                  "Number of test-measurements above pressure limits to accept sensors as connected:"),
              g.value("AcceptConnect"))
        .text(QStringLiteral(
                  "Number of additional test-measurements for cyl#1 to reach working temperature for "
                  "sensor:"),
              g.value("StableCyl1"))
        .text(QStringLiteral("Number of additional test-measurements for other cylinders to reach stable "
                             "conditions:"),
              g.value("StableOtherCyl"))
        .gap()
        .heading(QStringLiteral("Datalogging"))
        .text(QStringLiteral("Time to wait between cylinders - from disconnected sensor to start checking "
                             "connection for next:"),
              g.value("WaitTimeBetweenCyl") + QStringLiteral(" sec"))
        .text(QStringLiteral("Number of datasets to store per engine (0 = unlimited):"),
              g.value("NoOfDatasets"))
        .gap(4);
    // The heading of the engine-type details below belongs to this title band. With kLine 4.5 the
    // rows end at y 62 after gap(4), so the heading sits at 62 and the band is 62 + 8 = 70 high.
    band.add(label(0, rows.y(), 80, 6, QStringLiteral("Engine types"), arialFont(11, true)));
    band.height = rows.y() + 8;
}

void addEngineType(Band& band) {
    // Every element except the fixed headings reads the current engine-type record built by
    // typeRecord; the columns start at x 0 and 100, with 40 for captions.
    band.add(dataField(0, 0, 120, 5, QStringLiteral("Name"), QString(), arialFont(10, true)));
    Rows left(band, 0, 6, 40);
    left.field(QStringLiteral("Layout:"), "Layout")
        .field(QStringLiteral("Stroke:"), "Stroke")
        .field(QStringLiteral("No. of cyl:"), "NoOfCylinders")
        .field(QStringLiteral("Firing order:"), "FiringOrder")
        .field(QStringLiteral("Rotation:"), "Rotation")
        .gap()
        .heading(QStringLiteral("Dimensions:"))
        .field(QStringLiteral("Cylinder dia.:"), "CylDiameter")
        .field(QStringLiteral("Piston stroke:"), "CylStroke")
        .field(QStringLiteral("Connecting rod:"), "ConnectingRod")
        .field(QStringLiteral("Rpm pulses tolerence:"), "FlywheelTolrence")
        .gap()
        .heading(QStringLiteral("Special settings:"))
        .field(QStringLiteral("Curve smoothing:"), "CurveSmoothing")
        .field(QStringLiteral("Early ignition point:"), "EarlyIgnPoint")
        .field(QStringLiteral("Late ignition point:"), "LateIgnPoint")
        .field(QStringLiteral("Meas. revs. pr. cyl..:"), "NumRevs")
        .field(QStringLiteral("Meas. points pr. rev.:"), "PointPSegMultRpmPulsePRev")
        .gap()
        .field(QStringLiteral("Reference data range"), "RefDataRange");
    Rows right(band, 100, 6, 40);
    right.heading(QStringLiteral("Cylinder pressure limits:"))
        .field(QStringLiteral("Measure start limit:"), "CylMeasureStartLimit")
        .field(QStringLiteral("Pmax abs.:"), "PmaxAbs")
        .field(QStringLiteral("Pmi abs.:"), "PmiAbs")
        .field(QStringLiteral("Pmax rel.:"), "PmaxRel")
        .field(QStringLiteral("Pmi rel.:"), "PmiRel")
        .field(QStringLiteral("Pexp rel.:"), "PexpRel")
        .field(QStringLiteral("Pcomp rel.:"), "PcompRel")
        .field(QStringLiteral("Aign rel.:"), "AignRel")
        .gap()
        .heading(QStringLiteral("Fuel pressure limits:"))
        .field(QStringLiteral("Measure start limit:"), "FuelMeasureStartLimit")
        .field(QStringLiteral("Pmax rel.:"), "PinjMaxRel")
        .field(QStringLiteral("Amax rel.:"), "AinjMaxRel")
        .gap()
        .heading(QStringLiteral("Engine load diagram"))
        .field(QStringLiteral("Included:"), "IncludeLoadDiagram")
        .gap();
    // The vee heading and block sit under the right column and print blank for non-vee types.
    band.add(dataField(100, right.y(), 80, kLine, QStringLiteral("vee"), QString(), arialFont(9, true)));
    Rows vee(band, 100, right.y() + kLine, 40);
    for (const auto& [caption, field] : veeBlock())
        vee.fieldPair(QStringLiteral("label:") + field, field, caption.contains(u'\n') ? 2 : 1);
    // The height is the same for every record: the left column ends at 88.5, and the right column
    // reaches 79.5. The vee heading and eight vee lines (one caption takes two) bring that column
    // to 120, so the band is 122 high with its rule at 121.
    band.height = std::max(left.y(), vee.y()) + 2;
    band.add(shape(0, band.height - 1, kWidth, 0, ShapeKind::HorizontalLine));
}

void addEngine(Band& band, const std::shared_ptr<Records>& records, bool firstGen) {
    band.add(dataField(0, 0, 15, 5, QStringLiteral("IDNumber"), QString(), arialFont(10, true)));
    band.add(dataField(15, 0, 120, 5, QStringLiteral("Name"), QString(), arialFont(10, true)));
    Rows left(band, 0, 6, 40);
    left.field(QStringLiteral("Engine type:"), "EngineType")
        .field(QStringLiteral("Datalogger chain:"), "DataloggerChain")
        .field(QStringLiteral("Datalogger mux No."), "DataloggerMuxNo")
        .field(QStringLiteral("Measure fuel:"), "DoMeasureFuel")
        .field(QStringLiteral("Shaft power input:"), "ShaftPowerInputDriver");
    double y = left.y() + 2;
    // With firstGen the crank angle sensor block is left out. The five fields end at 28.5, so the
    // band is 32.5 high without the block and 50.5 with its heading and three fields.
    if (!firstGen) {
        Rows sensor(band, 0, y, 40);
        sensor.heading(QStringLiteral("Crank angle sensor:"))
            .field(QStringLiteral("Pulses pr. revolution:"), "RpmPulsesPerRev")
            .field(QStringLiteral("Index pulse pos.:"), "RpmIndexPulsePos")
            .field(QStringLiteral("Potmeter:"), "RpmPotMeter");
        y = sensor.y();
    }
    band.add(label(100, 6, 40, kLine, QStringLiteral("TDC offsets:"), arialFont()));
    // The memos take their text from onPrint, not from a field, reading the record the data source
    // selected last; labels at 100 and right-aligned offsets at 125 share the same lines.
    Element labels = memo(100, 6 + kLine, 25, QString(), arialFont());
    labels.onPrint = [records] { return records->at(QStringLiteral("TDCLabels")); };
    band.add(labels);
    Element offsets = memo(125, 6 + kLine, 25, QString(), arialFont());
    offsets.onPrint = [records] { return records->at(QStringLiteral("TDCOffsets")); };
    offsets.alignment = Qt::AlignRight | Qt::AlignVCenter;
    band.add(offsets);
    band.add(label(152, 6 + kLine, 30, kLine, QStringLiteral("degrees"), arialFont()));
    band.height = y + 2;
}

} // namespace

// Only TRUE and FALSE, in any case, are translated; any other text, empty included, is returned
// unchanged.
QString setupYesNo(const QString& text) {
    if (text.compare(QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Yes");
    if (text.compare(QStringLiteral("FALSE"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("No");
    return text;
}

// Tokens are split on '-', CR and LF, trimmed, and skipped when empty; integer tokens are crank
// numbers mapped to display IDs, and others are kept as written. "1-5-3\r\n" becomes the IDs of
// cranks 1, 5 and 3 joined with " - ".
QString setupFiringOrderText(const cyl::EngineTypeNumbering& type, const QString& firingOrder) {
    QStringList labels;
    for (const QString& token : firingOrder.split(QRegularExpression(QStringLiteral("[-\r\n]")))) {
        const QString number = token.trimmed();
        if (number.isEmpty())
            continue;
        int crank = 0;
        labels << (platform::rtl::TryStrToInt(number, crank) ? cyl::CylNoCrankToCylDisplayID(type, crank)
                                                             : number);
    }
    return labels.join(QStringLiteral(" - "));
}

SystemSetupData readSystemSetup(TDM_QVNW& dm, const QString& version, const QString& printed) {
    SystemSetupData data;
    data.version = version;
    data.printed = printed;
    data.firstGenDatalogger = dm.FirstGenDatalogger;

    OwnCursor general(dm, dm.TBL_General);
    // The general values are filled only when General has a row; ShipName is read from the cursor
    // either way.
    if (!general->IsEmpty())
        for (const char* f : {"UnitPressure", "UnitAngle", "UnitPower", "UnitRotSpeed", "AcceptConnect",
                              "StableCyl1", "StableOtherCyl", "WaitTimeBetweenCyl", "NoOfDatasets"})
            data.general[QString::fromLatin1(f)] = general.text(QString::fromLatin1(f));
    data.shipName = general.text(QStringLiteral("ShipName"));

    // Keyed by type name; with duplicate names, the later row replaces the earlier one.
    QMap<QString, cyl::EngineTypeNumbering> numberings;
    cyl::EngineTypeNumbering last; // an engine of a missing type keeps the type printed before
    OwnCursor types(dm, dm.TBL_EngineTypes);
    for (; !types->Eof(); types->Next()) {
        last = numberingOf(types);
        numberings.insert(types.text(QStringLiteral("Name")), last);
        data.engineTypes.push_back(typeRecord(types, last));
    }
    OwnCursor engines(dm, dm.TBL_Engines);
    for (; !engines->Eof(); engines->Next()) {
        // An unmatched type name takes last. For the first engine that is the last type read, for
        // later engines the previous engine's numbering, and a default numbering when there are no
        // types.
        last = numberings.value(engines.text(QStringLiteral("EngineType")), last);
        data.engines.push_back(engineRecord(engines, last));
    }
    return data;
}

std::vector<ReportDefinition> systemSetupReports(const SystemSetupData& data) {
    // The first report has the general settings in its title band and one detail per engine type;
    // the second has an "Engines" title and one detail per engine. Each has its own Records, so
    // one source's current index never affects the other report's memos.
    std::vector<ReportDefinition> reports;

    ReportDefinition types = newReport(data);
    addGeneral(types.addBand(BandKind::Title, 0), data.general);
    auto typeRows = std::make_shared<Records>();
    typeRows->rows = data.engineTypes;
    addEngineType(types.addBand(BandKind::Detail, 0));
    types.data = sourceOf(typeRows);
    reports.push_back(std::move(types));

    ReportDefinition engines = newReport(data);
    engines.addBand(BandKind::Title, 8)
        .add(label(0, 0, 80, 6, QStringLiteral("Engines"), arialFont(11, true)));
    auto engineRows = std::make_shared<Records>();
    engineRows->rows = data.engines;
    // addEngine gets the same engineRows the source uses, so the TDC memos follow the record being
    // printed.
    addEngine(engines.addBand(BandKind::Detail, 0), engineRows, data.firstGenDatalogger);
    engines.data = sourceOf(engineRows);
    reports.push_back(std::move(engines));
    return reports;
}

PageModel systemSetupPages(const SystemSetupData& data) {
    std::vector<ReportDefinition> reports = systemSetupReports(data);
    // Both reports are laid out together under the system setup title.
    return layoutComposite(QString::fromLatin1(kSystemSetupReportTitle), reports, 1);
}

} // namespace qvnw
