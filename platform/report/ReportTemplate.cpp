/*
 * Turns a ReportTemplate into a ReportDefinition the layout can run. Each band is copied, and each
 * data field becomes a label whose text a closure computes at print time from the shared
 * ReportData. Repetition of the detail band goes through a CallbackSource whose record test also
 * moves a shared DetailRecords cursor, and the detail fields read that cursor through current().
 * They therefore print the record the layout last asked for with has(i). templateBandReport builds
 * the designer's one-band view, with placeholders instead of data.
 */
#include "platform/report/ReportTemplate.h"

#include "platform/rtl/NumberText.h"

#include <algorithm>

namespace platform::report {

namespace {

// The rows of the detail table the detail band prints, in the table's order.
std::vector<std::size_t> detailRows(const ReportTemplate& tmpl, const ReportData& data) {
    // A missing table gives no rows.
    std::vector<std::size_t> rows;
    const ReportDataTable* table = data.table(tmpl.detailTable);
    if (!table)
        return rows;
    const int cylinder = table->column(QStringLiteral("CylinderNo"));
    // Units rows are dropped only for the measure table, when the template does not want them and
    // a CylinderNo column exists. With CylinderNo 0, 1, 2, the kept indices are {1, 2}.
    const bool skipUnits = table == &data.measure && !tmpl.detailUnitsRow && cylinder >= 0;
    for (std::size_t i = 0; i < table->rows.size(); ++i)
        if (!(skipUnits && table->rows[i].value(cylinder).toInt() == 0))
            rows.push_back(i);
    return rows;
}

// The records of the detail band; current() is the table row the band prints now.
class DetailRecords {
public:
    explicit DetailRecords(std::vector<std::size_t> rows) : rows_(std::move(rows)) {}
    // Stores the index even when it is out of range, so current() then reports -1 rather than a
    // stale row.
    bool has(int index) {
        at_ = index;
        return index >= 0 && std::size_t(index) < rows_.size();
    }
    // With rows {1, 2}, has(0) makes current() 1, and has(2) returns false and makes it -1.
    int current() const { return at_ >= 0 && std::size_t(at_) < rows_.size() ? int(rows_[at_]) : -1; }

private:
    std::vector<std::size_t> rows_;
    int at_ = -1;
};

// Only data fields change; every other kind keeps its own element and ignores text.
Element printedAs(const TemplateElement& te, std::function<QString()> text) {
    Element e = te.element;
    if (e.kind == ElementKind::DataField) {
        // Printed as a label whose text the record gives, so the mask can read a number from a text cell.
        e.kind = ElementKind::Label;
        // Cleared so the label is not bound to a column of the report's data source, whose values
        // are always empty.
        e.field.clear();
        e.onPrint = std::move(text);
    }
    return e;
}

ReportDefinition reportFrame(const ReportTemplate& tmpl) {
    ReportDefinition r;
    // Holds only the title and the page setup; the bands come from the callers.
    r.title = tmpl.title.isEmpty() ? QStringLiteral("Engine template") : tmpl.title;
    r.page = tmpl.page;
    return r;
}

} // namespace

// A band of height 10 with an element reaching 14 mm has an extent of 14.
double TemplateBand::extent() const {
    double bottom = height;
    for (const TemplateElement& e : elements)
        bottom = std::max(bottom, e.element.rect.bottom());
    return bottom;
}

double ReportTemplate::bandWidth() const {
    return page.pageSize().width() - page.margins.left() - page.margins.right();
}

double ReportTemplate::bodyHeight() const {
    return page.pageSize().height() - page.margins.top() - page.margins.bottom();
}

int ReportTemplate::bandIndex(BandKind kind) const {
    for (std::size_t i = 0; i < bands.size(); ++i)
        if (bands[i].kind == kind)
            return int(i);
    return -1;
}

TemplateBand& ReportTemplate::ensureBand(BandKind kind, double height) {
    if (const int at = bandIndex(kind); at >= 0)
        return bands[std::size_t(at)];
    // A kind that is not listed in kTemplateBands orders after all the listed ones.
    const auto order = [](BandKind k) {
        return std::find(kTemplateBands.begin(), kTemplateBands.end(), k) - kTemplateBands.begin();
    };
    // The new band goes before the first band that prints later. With [PageHeader, Summary],
    // Detail is inserted before Summary.
    auto place = std::find_if(bands.begin(), bands.end(),
                              [&](const TemplateBand& b) { return order(b.kind) > order(kind); });
    TemplateBand band;
    band.kind = kind;
    band.height = height;
    return *bands.insert(place, std::move(band));
}

namespace {

struct BandWords {
    BandKind kind;
    const char* word;
    const char* caption;
};
constexpr BandWords kBandWords[] = {
    {BandKind::PageHeader, "pageHeader", "Page header"},
    {BandKind::Title, "title", "Title"},
    {BandKind::ColumnHeader, "columnHeader", "Column header"},
    {BandKind::Detail, "detail", "Detail"},
    {BandKind::Summary, "summary", "Summary"},
    {BandKind::PageFooter, "pageFooter", "Page footer"},
};

const BandWords* wordsOf(BandKind kind) {
    for (const BandWords& w : kBandWords)
        if (w.kind == kind)
            return &w;
    return nullptr;
}

} // namespace

QString bandKindName(BandKind kind) {
    const BandWords* w = wordsOf(kind);
    return w ? QString::fromLatin1(w->word) : QString();
}

QString bandCaption(BandKind kind) {
    const BandWords* w = wordsOf(kind);
    return w ? QString::fromLatin1(w->caption) : QString();
}

QString templateFieldText(const QVariant& value, const QString& mask) {
    // Values that are not strings go straight to formatValue.
    if (value.typeId() != QMetaType::QString)
        return formatValue(value, mask);
    const QString text = value.toString();
    double number = 0;
    // Only a trimmed string that parses as a number is reformatted, so a unit such as "bar" in the
    // units row, or any text when the mask is empty, prints unchanged.
    if (!mask.isEmpty() && rtl::TryStrToFloat(text.trimmed(), number))
        return rtl::FormatFloat(mask, number);
    return text;
}

QString fieldPlaceholder(const TemplateField& field) {
    return u'[' + field.column + u']';
}

ReportDefinition templateReport(const ReportTemplate& tmpl, std::shared_ptr<const ReportData> data) {
    ReportDefinition r = reportFrame(tmpl);
    const ReportDataTable* detailTable = data->table(tmpl.detailTable);
    // One cursor is shared by the data source and every field closure; that sharing is what ties a
    // field to the record being printed.
    auto records = std::make_shared<DetailRecords>(detailRows(tmpl, *data));
    // Without a detail table, r.data stays unset. The source answers only whether a record exists,
    // because the fields get their text from the closures.
    if (detailTable)
        r.data = std::make_shared<CallbackSource>([records](int i) { return records->has(i); },
                                                  [](int, const QString&) { return QVariant(); });
    for (const TemplateBand& band : tmpl.bands) {
        Band& out = r.addBand(band.kind, band.height);
        const bool inDetail = band.kind == BandKind::Detail;
        for (const TemplateElement& te : band.elements) {
            const TemplateField field = te.source;
            const QString mask = te.element.mask;
            // The closure captures the shared data, so the tables outlive the template as long as
            // the report does.
            out.add(printedAs(te, [data, records, field, mask, inDetail, detailTable]() {
                const ReportDataTable* table = data->table(field.table);
                if (!table)
                    return QString();
                // Row choice: a field with a cylinder uses that cylinder's row; a detail field of
                // the detail table uses the cursor; anything else uses row 0. A negative row
                // prints empty.
                int row = 0;
                if (field.cylinder >= 0)
                    row = table->rowOfCylinder(field.cylinder);
                else if (inDetail && table == detailTable)
                    row = records->current();
                return row < 0 ? QString()
                               : templateFieldText(table->value(std::size_t(row), field.column), mask);
            }));
        }
    }
    return r;
}

ReportDefinition templateBandReport(const ReportTemplate& tmpl, std::size_t band) {
    ReportDefinition r = reportFrame(tmpl);
    // band must be a valid index into tmpl.bands; it is used unchecked.
    Band& out = r.addBand(BandKind::Detail, tmpl.bands[band].height);
    for (const TemplateElement& te : tmpl.bands[band].elements) {
        const QString placeholder = fieldPlaceholder(te.source);
        // Each field shows its column in brackets, such as "[Pmax]", in place of data.
        out.add(printedAs(te, [placeholder] { return placeholder; }));
    }
    return r;
}

} // namespace platform::report
