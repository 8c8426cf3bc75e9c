/*
 * Assembles the composite report of the open data set: a head, a table and a summary read once
 * from the data module's tables, then the pages the definition enables in a fixed order, laid out
 * with running page numbers. The engine's template becomes a page only when templateFile accepts
 * its path and the template reads and matches the report data tables that PrepareReportData fills.
 * Balance and curve pages use the builders in CompositeSources when given, else draw from the data
 * module.
 */
#include "app/reports/CompositeReport.h"

#include "app/reports/ReportDefinitionFields.h"
#include "app/views/DiagnosticText.h"
#include "app/views/NumericSummary.h"
#include "app/views/PressureDiagramReader.h"
#include "app/views/QVNW_Diagrams.h"
#include "app/views/ViewRules.h"
#include "common/CorvelInterface.h"
#include "platform/db/RowReader.h"
#include "platform/db/SavedCursorState.h"
#include "platform/db/Table.h"
#include "platform/report/DataSource.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportTemplateFile.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QDir>
#include <QFileInfo>
#include <QTextDocument>

namespace qvnw {

using platform::db::Table;
using platform::db::row::blankIfAbsent::flag;
using platform::db::row::blankIfAbsent::text;
using platform::report::ReportDefinition;

namespace {

// Passed to corvel::logError with kReportUnit when a template page is left out.
const QString kAddReports = QStringLiteral("QRCR_TotalReportAddReports");

// A field's value formatted as the report prints it; a field the table lacks gives a blank value.
QString valueText(const Table& t, const char* field) {
    return platform::report::formatValue(platform::db::row::blankIfAbsent::value(t, field), QString());
}

ReportHead readHead(TDM_QVNW& dm, const ReportOptions& options, const QString& version) {
    ReportHead h;
    h.reportName = options.name;
    h.measuredDate = valueText(dm.TBL_Mean, "MeasureDate");
    h.measuredTime = valueText(dm.TBL_Mean, "MeasureTime");
    h.version = version;
    h.shipName = text(dm.TBL_General, "ShipName");
    h.engineName = text(dm.TBL_Engines, "Name");
    h.engineType = text(dm.TBL_Engines, "EngineType");
    return h;
}

// The report's columns and the numeric summary's fields they show.
constexpr const char* kTableColumns[][2] = {
    {"Power", "Pind"},
    {"Rpm", "RPM"},
    {"Pmi", "Pmi"},
    {"Pcomp", "Pcomp"},
    {"Pmax", "PCylMax"},
    {"Pmax pos", "PCylPos"},
    {"Pexp", "Pexp"},
    {"Pmax-c", "PmaxPcomp"},
    {"Ignition", "IgnPoint"},
    {"Pinj max", "FuelMax"},
    {"Pinj max pos", "FuelPos"},
};

// Copies the numeric summary into the report's summary and table: layout entry 0 is the cylinder
// column, summary row 1 holds the units and rows from 2 on hold the cylinders and the mean row.
void readTableAndSummary(TDM_QVNW& dm, ReportTable& table, ReportSummary& summary, QList<int>& cylinders,
                         QStringList& ids) {
    const NumericSummary s = buildNumericSummary(dm, channelValueReader(dm));
    summary.indicatedPower = s.indicatedPower;
    summary.engineSpeed = s.engineSpeed;
    summary.shaftPower = s.shaftPower;
    summary.shaftSpeed = s.shaftSpeed;
    summary.mechEff = s.mechEff;
    QString scav;
    dm.FormatValueWithUnit(ukPressure, true,
                           dm.TBL_Mean.FieldByName(QStringLiteral("MeanScavPress")).AsFloat(), true, scav);
    summary.scavAirPressure = scav;

    table.withFuel = flag(dm.TBL_Mean, "WithFuel");
    const std::vector<int> at = layoutColumns(s.layout);
    // The summary column of a measured field, or -1 when the layout lacks it; index 0 is skipped
    // because it is the cylinder column.
    const auto column = [&](const char* field) {
        for (std::size_t i = 1; i < s.layout.size(); ++i)
            if (s.layout[i].MeasField == QLatin1String(field))
                return at[i];
        return -1;
    };
    // source maps each report column to a summary column, starting with 0 for "Cyl #"; when every
    // field is laid out, the 11 columns plus "Cyl #" give 12.
    std::vector<int> source{0};
    table.headings << QStringLiteral("Cyl #");
    table.units << QString();
    for (const auto& c : kTableColumns) {
        const int from = column(c[1]);
        if (from < 0)
            continue; // the fuel columns of a set without fuel
        source.push_back(from);
        table.headings << QString::fromLatin1(c[0]);
        table.units << s.cell(1, from);
    }
    // Each row from 2 on goes either to table.mean or, in summary order, to table.rows.
    for (int row = 2; row < s.rowCount(); ++row) {
        QStringList cells;
        for (int from : source)
            cells << s.cell(row, from);
        if (s.isMeanRow(row))
            table.mean = cells;
        else
            table.rows << cells;
    }
    cylinders = s.crankNumbers;
    // One id per crank number, read from column 0 of rows 2, 3 and on; cylinders and ids run
    // parallel for curveDiagrams.
    for (int row = 0; row < s.crankNumbers.size(); ++row)
        ids << s.cell(row + 2, 0);
}

// The engine's template as a page: refused, unreadable or missing, its page is left out with a row, and
// why is added to leftOut.
std::optional<ReportDefinition> templateReport(TDM_QVNW& dm, QStringList* leftOut) {
    const QString name = text(dm.TBL_Engines, "DynamicReportFileName");
    const auto leaveOut = [&name, leftOut](const QString& why) -> std::optional<ReportDefinition> {
        corvel::logError(QString::fromLatin1(kReportUnit), kAddReports, why, 3, QStringLiteral("Template"),
                         name);
        if (leftOut)
            *leftOut << why;
        return std::nullopt;
    };
    QString why;
    // why is filled by templateFile for a refused or missing file and becomes the logged and
    // reported message.
    const std::optional<QString> file = templateFile(dm.DataFolder, name, why);
    if (!file)
        return leaveOut(why);
    try {
        const platform::report::ReportTemplate tmpl = platform::report::readReportTemplate(*file, name);
        // The report data go to the page as a shared pointer so the page can hold them;
        // checkTemplateColumns throws ReportError when template and data do not match.
        auto data = std::make_shared<const platform::report::ReportData>(
            platform::report::readReportData(dm.TBL_MeasureReportData.databaseFolder()));
        platform::report::checkTemplateColumns(tmpl, *data, name);
        return platform::report::templateReport(tmpl, data);
    } catch (const platform::report::ReportError& e) {
        return leaveOut(e.message() + QStringLiteral(" Its page is left out."));
    }
}

int dataSetRows(TDM_QVNW& dm) {
    // saved puts the cursor back when it goes out of scope; the count decides whether balance and
    // analysis pages are built.
    platform::db::SavedCursorState saved(dm.TBL_Measure);
    return dm.TBL_Measure.RecordCount();
}

} // namespace

ReportOptions readReportOptions(const Table& r) {
    ReportOptions o = readDefinition(r).parts;
    // A column count of 0 becomes 1 and 5 becomes 3.
    o.balanceColumns = std::clamp(o.balanceColumns, 1, 3);
    o.curvesColumns = std::clamp(o.curvesColumns, 1, 3);
    return o;
}

std::optional<QString> templateFile(const QString& dataFolder, const QString& name, QString& why) {
    // Backslashes become slashes, so a name such as "..\x.QR2" is split as "../x.QR2" and refused
    // for its ".." part.
    const QString normal = QString(name).replace(u'\\', u'/');
    const auto refuse = [&](const QString& reason) {
        why = QStringLiteral("The report template \"%1\" is refused: %2. Its page is left out; name a file "
                             "inside the data folder in the datalogger setup.")
                  .arg(name, reason);
        return std::nullopt;
    };
    if (normal.trimmed().isEmpty())
        return refuse(QStringLiteral("no file is named"));
    // A leading slash or a drive letter such as "C:" counts as absolute on every platform, not
    // only where QDir treats it so.
    if (QDir::isAbsolutePath(normal) || normal.startsWith(u'/') || (normal.size() > 1 && normal[1] == u':'))
        return refuse(QStringLiteral("an absolute path"));
    if (normal.split(u'/').contains(QStringLiteral("..")))
        return refuse(QStringLiteral("the path leaves the data folder"));
    // Canonical paths resolve links and "." parts, so a template that links to a file outside the
    // folder is refused below.
    const QString folder = QFileInfo(dataFolder).canonicalFilePath();
    const QString file = QDir(dataFolder).filePath(normal);
    if (!QFileInfo::exists(file)) {
        why = QStringLiteral("The report template \"%1\" does not exist in the data folder; its page is left "
                             "out. Choose an existing template in the datalogger setup.")
                  .arg(name);
        return std::nullopt;
    }
    const QString real = QFileInfo(file).canonicalFilePath();
    // The added slash keeps a sibling folder like "Data2" from passing as inside "Data"; an
    // unresolvable data folder refuses every template.
    if (folder.isEmpty() || !real.startsWith(folder + u'/'))
        return refuse(QStringLiteral("the file lies outside the data folder"));
    return real;
}

std::vector<ReportDefinition> assembleReport(TDM_QVNW& dm, const ReportOptions& options,
                                             const CompositeSources& sources, QStringList* leftOut) {
    const ReportHead head = readHead(dm, options, sources.version);
    ReportTable table;
    ReportSummary summary;
    QList<int> cylinders;
    QStringList ids;
    readTableAndSummary(dm, table, summary, cylinders, ids);
    // several: more than one row in the measure table, which the balance and analysis pages
    // require.
    const bool several = dataSetRows(dm) > 1;

    std::vector<ReportDefinition> pages;
    pages.push_back(headerPage(head));
    pages.push_back(summaryPage(head, summary));
    if (options.includeTable)
        pages.push_back(tablePage(head, table));
    // First-generation dataloggers and engines without a template name never get a template page;
    // a refused template adds only a log row and a leftOut entry.
    if (options.includeTableDynamic && !dm.FirstGenDatalogger &&
        !text(dm.TBL_Engines, "DynamicReportFileName").isEmpty())
        if (std::optional<ReportDefinition> page = templateReport(dm, leftOut))
            pages.push_back(std::move(*page));
    if (options.includeComments)
        pages.push_back(commentsPage(head, text(dm.TBL_Mean, "Comments")));
    if (options.includeBalance && several) {
        BalanceChartBuilder balance = sources.balance;
        // Without a builder from sources, each balance kind is drawn on a fresh chart from the
        // data module.
        if (!balance)
            balance = [&dm](int kind) {
                platform::chart::Chart chart = makeBalanceChart();
                BalanceUpdateGraphics(dm, kind, chart);
                return chart;
            };
        pages.push_back(balancePage(head, options, balance));
    }
    if (options.includeAnalysis && several) {
        // The text is written again for the set as it is now, as the diagnostics view does.
        QTextDocument analysis;
        GenerateAnalysis(dm, analysis);
        pages.push_back(analysisPage(head, text(dm.TBL_Mean, "Analysis")));
    }
    if (options.includeCurves) {
        CurveChartBuilder curves = sources.curves;
        // Without a builder from sources, each diagram draws the pressure curves of its cylinder
        // range from the open data set.
        if (!curves)
            curves = [&dm](const CurveDiagram& d) {
                platform::chart::Chart chart;
                PressureCurvesUpdateGraphics(dm, static_cast<PressureKind>(d.kind), chart, d.firstCylinder,
                                             d.lastCylinder, true, false);
                return chart;
            };
        pages.push_back(curvesPage(head, options, curveDiagrams(options, cylinders, ids, table.withFuel),
                                   curves, sources.showMean, sources.showReference));
    }
    return pages;
}

platform::report::PageModel compositeReportPages(TDM_QVNW& dm, const ReportOptions& options,
                                                 const CompositeSources& sources, QStringList* leftOut) {
    std::vector<ReportDefinition> pages = assembleReport(dm, options, sources, leftOut);
    return platform::report::layoutComposite(QStringLiteral("QVN report: ") + options.name, pages, 1);
}

void PrepareReportData(TDM_QVNW& dm) {
    Table& units = dm.TBL_MeasureReportData;
    Table& mean = dm.TBL_MeanReportData;
    // The tables are made anew at every start and left closed.
    for (Table* t : {&units, &mean}) {
        // Opened if closed, then emptied, so rows from an earlier data set never remain.
        if (!t->Active())
            t->Open();
        t->EmptyTable();
    }
    const int32_t key = dm.OpenMeasureKey;
    QList<std::pair<QString, QString>> variables; // name, instrument unit
    // The variables come from VarConfig in its order; saved restores its cursor afterwards, as the
    // other SavedCursorState objects do for their tables.
    platform::db::SavedCursorState savedVars(dm.TBL_VarConfig);
    for (dm.TBL_VarConfig.First(); !dm.TBL_VarConfig.Eof(); dm.TBL_VarConfig.Next())
        variables << std::pair{text(dm.TBL_VarConfig, "VarName"), text(dm.TBL_VarConfig, "InstUnit")};

    // Appends one row keyed by the open data set; a cylinder below 0 leaves CylinderNo unset, as
    // for the mean row, and a variable the table has no field for is skipped.
    const auto append = [&](Table& t, int cylinder,
                            const std::function<QString(const QString&, const QString&)>& cell) {
        platform::db::appendAndPost(t, [&] {
            t.FieldByName(QStringLiteral("MeasureKey")).setAsInteger(key);
            if (cylinder >= 0)
                t.FieldByName(QStringLiteral("CylinderNo")).setAsInteger(cylinder);
            for (const auto& [name, unit] : variables)
                if (platform::db::Field* f = t.FindField(name))
                    f->setAsString(cell(name, unit));
        });
    };
    platform::db::SavedCursorState savedUnits(dm.TBL_UnitsConfig);
    // The units row is cylinder 0; each cell is the displayed name of the instrument unit in
    // brackets, or the instrument unit itself when UnitsConfig lacks it, e.g. "bar" not found
    // gives "(bar)".
    append(units, 0, [&](const QString&, const QString& unit) {
        const bool found = dm.TBL_UnitsConfig.FindKey({unit});
        return QLatin1Char('(') + (found ? text(dm.TBL_UnitsConfig, "Displayed") : unit) + QLatin1Char(')');
    });
    const ChannelValueReader read = channelValueReader(dm);
    platform::db::SavedCursorState savedMeasure(dm.TBL_Measure);
    // The rows in the engine's display order, as the table page prints them: on a vee engine the template's
    // rows then match the table's.
    for (int cylinder : measuredCranksInDisplayOrder(dm)) {
        // A cylinder without a row in the measure table is skipped and gets no row.
        if (!dm.TBL_Measure.Locate(QStringLiteral("CylinderNo"), cylinder))
            continue;
        append(units, cylinder, [&](const QString& name, const QString&) {
            // A value the reader cannot give becomes an empty cell.
            return read(dm.TBL_Measure, name).value_or(QString());
        });
    }
    append(mean, -1,
           [&](const QString& name, const QString&) { return read(dm.TBL_Mean, name).value_or(QString()); });
}

} // namespace qvnw
