/*
 * Builds the variable and unit printouts from one shared routine. Each public function fills a
 * Layout with its title, header, orientation and column positions. pagesOf then copies the table's
 * rows through a separate cursor, builds the page-header, column-header, detail and footer bands,
 * and lays out the pages. The data source serves those copied strings, not the live cursor. The
 * preview functions stamp the current time and show the pages modally only when there is at least
 * one.
 */
#include "app/setup/report/MaintenanceReport.h"

#include "platform/db/Table.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportPreview.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/time/Clock.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QMap>

#include <memory>
#include <vector>

namespace qvnw {

using namespace platform::report;

namespace {

// Height of one text line, used for the spacing of the column header and the detail band.
constexpr double kLine = 5.0;

using Row = QMap<QString, QString>;

// A printed column, or in Layout::groups a heading over several columns; x is the offset from the
// band's left edge.
struct Column {
    QString heading;
    QString field;
    double x, width;
};

// Copies only the listed fields of every row, as text, through a new cursor on like's database and
// table, so like's own position is not moved.
std::vector<Row> readRows(TDM_QVNW& dm, const platform::db::Table& like, const QList<Column>& columns) {
    platform::db::Table t(&dm.QVNSession);
    t.setDatabaseName(like.DatabaseName());
    t.setTableName(like.TableName());
    t.Open();
    std::vector<Row> rows;
    for (t.First(); !t.Eof(); t.Next()) {
        Row r;
        for (const Column& c : columns)
            r[c.field] = t.FieldByName(c.field).AsString();
        rows.push_back(r);
    }
    return rows;
}

// Empty when General has no rows; otherwise the ShipName of its first row.
QString shipName(TDM_QVNW& dm) {
    platform::db::Table g(&dm.QVNSession);
    g.setDatabaseName(dm.TBL_General.DatabaseName());
    g.setTableName(dm.TBL_General.TableName());
    g.Open();
    g.First();
    return g.IsEmpty() ? QString() : g.FieldByName(QStringLiteral("ShipName")).AsString();
}

struct Layout {
    QString title;
    QString header;
    QPageLayout::Orientation orientation;
    // Headings above groups of columns: the first line as heading, a second line as field.
    QList<Column> groups;
    QList<Column> columns;
};

// rows is shared with both data-source lambdas, so the copies live as long as the report holds
// them. An empty table returns a default PageModel with no pages, which preview then skips. width
// is the page width less the left and right margins.
PageModel pagesOf(TDM_QVNW& dm, const platform::db::Table& table, const Layout& l, const QString& printed) {
    auto rows = std::make_shared<std::vector<Row>>(readRows(dm, table, l.columns));
    if (rows->empty())
        return {};
    ReportDefinition report;
    report.title = l.title;
    report.page.orientation = l.orientation;
    const double width =
        report.page.pageSize().width() - report.page.margins.left() - report.page.margins.right();

    Band& header = report.addBand(BandKind::PageHeader, 16);
    header.add(label(0, 0, width * 0.7, 7, l.header, arialFont(14, true)));
    header.add(label(0, 8, width * 0.7, kLine, QStringLiteral("Vessel : ") + shipName(dm), arialFont(10)));
    header.add(shape(0, 15, width, 0, ShapeKind::HorizontalLine));

    // Three text lines plus 1: group headings at y 0, a group's second line at kLine and column
    // headings at 2 * kLine; with kLine 5 the band is 16 high.
    Band& columnHeader = report.addBand(BandKind::ColumnHeader, 3 * kLine + 1);
    for (const Column& g : l.groups) {
        columnHeader.add(label(g.x, 0, g.width, kLine, g.heading, arialFont(9, true)));
        if (!g.field.isEmpty())
            columnHeader.add(label(g.x, kLine, g.width, kLine, g.field, arialFont(9, true)));
    }
    for (const Column& c : l.columns)
        columnHeader.add(label(c.x, 2 * kLine, c.width, kLine, c.heading, arialFont(9, true)));

    Band& detail = report.addBand(BandKind::Detail, kLine);
    for (const Column& c : l.columns)
        detail.add(dataField(c.x, 0, c.width, kLine, c.field, QString(), arialFont(9)));

    Band& footer = report.addBand(BandKind::PageFooter, 8);
    footer.add(shape(0, 1, width, 0, ShapeKind::HorizontalLine));
    footer.add(label(0, 2, 120, kLine, QStringLiteral("Report printed on ") + printed, arialFont(8)));
    // Right-aligned in the last 40 units of the printable width.
    Element page = pageNumber(width - 40, 2, 40, kLine, QStringLiteral("Page "), arialFont(8));
    page.alignment = Qt::AlignRight | Qt::AlignVCenter;
    footer.add(page);

    // The first callback ends the detail band once index reaches rows->size(); the second returns
    // the field's text, empty for a field that was not copied.
    report.data =
        std::make_shared<CallbackSource>([rows](int index) { return index < int(rows->size()); },
                                         [rows](int index, const QString& field) {
                                             return QVariant((*rows)[std::size_t(index)].value(field));
                                         });
    return layoutReport(report);
}

QString now() {
    return platform::rtl::FormatDateTime(QStringLiteral("dd-mmm-yyyy hh:nn"), platform::time::now());
}

// An empty PageModel opens no window.
void preview(const PageModel& pages, QWidget* parent) {
    if (pages.pages.empty())
        return;
    ReportPreview view(pages, {}, parent);
    platform::ui::execModal(view);
}

} // namespace

PageModel variablesPages(TDM_QVNW& dm, const QString& printed) {
    Layout l;
    l.title = QString::fromLatin1(kVariablesReportTitle);
    l.header = QStringLiteral("Ventrix Configuration - Variables.");
    l.orientation = QPageLayout::Landscape;
    // Group positions sit over the columns below: "Instant" starts at 85 over Units, Dec, Min and
    // Max, and "Variable"/"Referance" at 185 over JQD and MRX.
    l.groups = {{QStringLiteral("Instant"), {}, 85, 90},
                {QStringLiteral("Variable"), QStringLiteral("Referance"), 185, 80}};
    l.columns = {{QStringLiteral("Name"), QStringLiteral("VarName"), 0, 50},
                 {QStringLiteral("Type"), QStringLiteral("VarType"), 52, 31},
                 {QStringLiteral("Units"), QStringLiteral("InstUnit"), 85, 20},
                 {QStringLiteral("Dec"), QStringLiteral("InstDecimals"), 106, 10},
                 {QStringLiteral("Min"), QStringLiteral("InstMin"), 118, 32},
                 {QStringLiteral("Max"), QStringLiteral("InstMax"), 152, 32},
                 {QStringLiteral("JQD"), QStringLiteral("JQDRefVar"), 185, 45},
                 {QStringLiteral("MRX"), QStringLiteral("MRXRefVar"), 232, 45}};
    return pagesOf(dm, dm.TBL_VarConfig, l, printed);
}

PageModel unitsPages(TDM_QVNW& dm, const QString& printed) {
    Layout l;
    l.title = QString::fromLatin1(kUnitsReportTitle);
    l.header = QStringLiteral("Ventrix Configuration - Units");
    l.orientation = QPageLayout::Portrait;
    // At 84 with width 70 the heading spans FactorPos (84) and FactorNeg (120 to 154).
    l.groups = {{QStringLiteral("Multiplication factor"), {}, 84, 70}};
    l.columns = {{QStringLiteral("UnitName"), QStringLiteral("UnitName"), 0, 26},
                 {QStringLiteral("Displayed"), QStringLiteral("Displayed"), 28, 26},
                 {QStringLiteral("Internal"), QStringLiteral("Internal"), 56, 26},
                 {QStringLiteral("(>=0)"), QStringLiteral("FactorPos"), 84, 34},
                 {QStringLiteral("(< 0)"), QStringLiteral("FactorNeg"), 120, 34},
                 {QStringLiteral("Offset"), QStringLiteral("Offset"), 156, 34}};
    return pagesOf(dm, dm.TBL_UnitsConfig, l, printed);
}

void previewVariables(TDM_QVNW& dm, QWidget* parent) {
    preview(variablesPages(dm, now()), parent);
}

void previewUnits(TDM_QVNW& dm, QWidget* parent) {
    preview(unitsPages(dm, now()), parent);
}

} // namespace qvnw
