#pragma once
// A report template: a band report described as data (the file format: ReportTemplateFile.h), whose data
// fields read only the report-data tables (ReportData.h). It holds no code and no queries: what it can do
// is place texts, fields, lines, frames, pictures and page numbers on the bands of one page layout.
//
// Where a field reads: a field with a cylinder reads the MeasureReportData.DB row of that CylinderNo (0 is
// the units row); otherwise, in the detail band, the current record when the field's table is the one the
// detail band runs over; anywhere else the table's first row (the units row, or the one mean row).

#include "platform/report/ReportData.h"
#include "platform/report/ReportDefinition.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace platform::report {

struct TemplateField {
    QString table;     // kMeasureReportDataTable or kMeanReportDataTable
    QString column;    // a VarName, MeasureKey or CylinderNo
    int cylinder = -1; // MeasureReportData.DB only: the row of this CylinderNo; -1: as the band reads
};

struct TemplateElement {
    // Kind Label, DataField, Shape, Picture or PageNumber; a data field's mask is element.mask.
    Element element;
    TemplateField source; // DataField
    QByteArray png;       // Picture: the image as the template stores it
};

// The bands a template may have, at most one of each, in the order they print and the designer shows.
inline constexpr std::array<BandKind, 6> kTemplateBands{BandKind::PageHeader,   BandKind::Title,
                                                        BandKind::ColumnHeader, BandKind::Detail,
                                                        BandKind::Summary,      BandKind::PageFooter};

struct TemplateBand {
    BandKind kind = BandKind::Detail;
    double height = 10.0; // millimetres
    std::vector<TemplateElement> elements;

    // The height it takes: its own, or down to its lowest element.
    double extent() const;
};

struct ReportTemplate {
    QString title;
    PageSetup page;
    // The table whose rows the detail band prints, one after the other; empty: the detail band prints once.
    QString detailTable = QString::fromLatin1(kMeasureReportDataTable);
    bool detailUnitsRow = true; // MeasureReportData.DB: the detail band prints the units row too
    std::vector<TemplateBand> bands;

    double bandWidth() const;  // between the left and right margins
    double bodyHeight() const; // between the top and bottom margins
    // The index of the band of this kind; -1 when the template has none.
    int bandIndex(BandKind kind) const;
    // Adds an empty band of the kind in its place (or returns the one there is). Adding a band moves the
    // others: a reference to a band holds until the next band is added.
    TemplateBand& ensureBand(BandKind kind, double height);
};

// "pageHeader", "title", "columnHeader", "detail", "summary", "pageFooter" (the file's words) and the
// captions the designer shows.
QString bandKindName(BandKind kind);
QString bandCaption(BandKind kind);

// A field's text: with a mask, a value that reads as a number is formatted with it (a report-data cell
// holds its value as text, the units row its unit); anything else prints as it is.
QString templateFieldText(const QVariant& value, const QString& mask);

// The report the template describes, its fields reading data.
ReportDefinition templateReport(const ReportTemplate& tmpl, std::shared_ptr<const ReportData> data);

// One band of the template as a report of its own whose detail band it is, printed once, each field showing
// its column in brackets: how the designer shows the band, laid out by the report layout itself.
ReportDefinition templateBandReport(const ReportTemplate& tmpl, std::size_t band);

// "[Pmax]": what a field shows in the designer.
QString fieldPlaceholder(const TemplateField& field);

} // namespace platform::report
