/*
 * Lays a report definition out into pages of positioned items. layoutReport runs the report's
 * beforePrint hook, then a Layouter walks the bands: page header, title, column header and
 * repeating group headers on each new page, then group headers and the detail band for each record
 * of the data source (or the detail once without data), then the summary. The page footer goes to
 * the bottom of each finished page. Each band is first prepared, with texts resolved and
 * stretching content measured, then placed at the running y_; a band that does not fit moves to a
 * new page or has its one stretching element split across pages.
 */
#include "platform/report/ReportLayout.h"

#include "platform/chart/ChartLayout.h"
#include "platform/report/ReportText.h"

#include <algorithm>
#include <optional>

namespace platform::report {

namespace {

// An element made ready for one placement: its texts resolved, its stretching content measured.
struct Prepared {
    const Element* element = nullptr;
    QRectF rect; // in the band
    QFont font;  // the element's, or smaller where a label's text would not fit its width
    QStringList lines;
    double lineHeight = 0.0;
    // Shared so that every slice of the text placed on a page refers to the same laid-out
    // document.
    std::shared_ptr<QTextDocument> document;
    // Each line's top and height within the laid-out rich text, used to cut it between pages.
    std::vector<text::DocumentLine> documentLines;

    bool stretches() const { return element->stretches(); }
    // The height of the stretching content from its line `from` on.
    double contentHeight(std::size_t from = 0) const {
        if (element->kind == ElementKind::Memo)
            return double(lines.size() - std::min<std::size_t>(from, lines.size())) * lineHeight;
        if (from >= documentLines.size())
            return 0.0;
        const text::DocumentLine& last = documentLines.back();
        return last.top + last.height - documentLines[from].top;
    }
    std::size_t lineCount() const {
        return element->kind == ElementKind::RichText ? documentLines.size() : std::size_t(lines.size());
    }
    // The bottom of line i measured from the top of line from: for a memo with a lineHeight of 4,
    // from 2 and i 4 give 12.
    double lineBottom(std::size_t from, std::size_t i) const {
        if (element->kind == ElementKind::Memo)
            return double(i + 1 - from) * lineHeight;
        return documentLines[i].top + documentLines[i].height - documentLines[from].top;
    }
};

class Layouter {
public:
    // Group headers are kept in band order, and runRecords treats the first as the outermost,
    // since a change there counts as a change for every later group.
    explicit Layouter(ReportDefinition& report) : report_(report) {
        for (const Band& band : report_.bands)
            if (band.kind == BandKind::GroupHeader)
                groups_.push_back(&band);
    }

    PageModel run(int firstPage) {
        model_.title = report_.title;
        newPage();
        // With data every record is run even when there is no detail band, so the group headers
        // are still placed.
        if (const Band* detail = find(BandKind::Detail); report_.data)
            runRecords(detail);
        else if (detail)
            placeBand(*detail);
        if (const Band* summary = find(BandKind::Summary))
            placeBand(*summary);
        // The last page gets the footer only when the footer asks to be printed on the last page.
        finishPage(true);
        model_.numberPages(firstPage);
        return std::move(model_);
    }

private:
    // The first enabled band of that kind; disabled bands are never found.
    const Band* find(BandKind kind) const {
        for (const Band& band : report_.bands)
            if (band.kind == kind && band.enabled)
                return &band;
        return nullptr;
    }

    Page& page() { return model_.pages.back(); }
    // True when nothing has been placed below the page's headers; while the headers are placed
    // bodyTop_ is -1, so it is false then.
    bool pageIsFresh() const { return y_ <= bodyTop_ + 1e-9; }

    void runRecords(const Band* detail) {
        DataSource& data = *report_.data;
        // Empty before the first record, so every group counts as changed on it.
        std::vector<std::optional<QVariant>> keys(groups_.size());
        inRecords_ = true;
        for (bool more = data.first(); more; more = data.next()) {
            bool outerChanged = false;
            for (std::size_t g = 0; g < groups_.size(); ++g) {
                const Band& group = *groups_[g];
                const QVariant key = group.groupKey ? group.groupKey(data) : QVariant();
                // A group changes on the first record, when an outer group changed, or when its
                // key differs; a group without groupKey changes only with an outer group or on the
                // first record.
                const bool changed = !keys[g] || outerChanged || (group.groupKey && *keys[g] != key);
                keys[g] = key;
                if (!changed)
                    continue;
                outerChanged = true;
                // A disabled group is not placed, but its change has already been passed on to the
                // inner groups.
                if (!group.enabled)
                    continue;
                if (group.startsNewPage && !pageIsFresh())
                    newPage();
                if (!fits(group) && !pageIsFresh())
                    newPage();
                // A repeating header that newPage already placed on this fresh page is not placed
                // a second time.
                if (!(group.repeatOnEveryPage && repeatedOnPage_[g] && pageIsFresh()))
                    placeBand(group);
            }
            if (detail)
                placeBand(*detail);
        }
        inRecords_ = false;
    }

    void newPage() {
        if (!model_.pages.empty())
            finishPage(false);
        const PageSetup& setup = report_.page;
        Page fresh;
        fresh.size = setup.pageSize();
        fresh.orientation = setup.orientation;
        model_.pages.push_back(std::move(fresh));
        const bool first = model_.pages.size() == 1;
        const Band* footer = find(BandKind::PageFooter);
        y_ = setup.margins.top();
        // The body ends above the page footer's height, so bands never run into the footer's
        // place.
        bottom_ = page().size.height() - setup.margins.bottom() - (footer ? footer->height : 0.0);
        bodyTop_ = -1; // headers always go on
        if (const Band* header = find(BandKind::PageHeader); header && (!first || header->printOnFirstPage))
            placeStatic(*header);
        if (const Band* title = find(BandKind::Title); title && first)
            placeStatic(*title);
        if (const Band* columns = find(BandKind::ColumnHeader))
            placeStatic(*columns);
        repeatedOnPage_.assign(groups_.size(), false);
        // Repeating group headers belong only to pages that start while records are being run.
        if (inRecords_)
            for (std::size_t g = 0; g < groups_.size(); ++g)
                if (groups_[g]->enabled && groups_[g]->repeatOnEveryPage) {
                    placeStatic(*groups_[g]);
                    repeatedOnPage_[g] = true;
                }
        bodyTop_ = y_;
    }

    void finishPage(bool last) {
        const Band* footer = find(BandKind::PageFooter);
        if (!footer || (last && !footer->printOnLastPage))
            return;
        // The footer stands at a fixed place above the bottom margin, and bottom_ is moved to the
        // page's edge while it is prepared and placed.
        y_ = page().size.height() - report_.page.margins.bottom() - footer->height;
        bottom_ = page().size.height();
        placeStatic(*footer);
    }

    std::vector<Prepared> prepare(const Band& band) const {
        std::vector<Prepared> all;
        // The room of the emptiest page: this one's body, or a later page's without the title.
        const double emptyPageRoom = bottom_ - std::min(bodyTop_ < 0 ? y_ : bodyTop_, laterBodyTop());
        for (const Element& e : band.elements) {
            if (!e.enabled)
                continue;
            Prepared p;
            p.element = &e;
            p.rect = e.rect;
            switch (e.kind) {
            case ElementKind::Label:
                // An onPrint callback replaces the designed text each time the band is prepared.
                p.lines = (e.onPrint ? e.onPrint() : e.text).split(u'\n');
                break;
            case ElementKind::DataField:
                p.lines =
                    QStringList{report_.data ? formatValue(report_.data->value(e.field), e.mask) : QString()};
                break;
            case ElementKind::PageNumber:
                p.lines = QStringList{e.text};
                break;
            case ElementKind::Memo:
                p.lines = text::wrap(e.onPrint ? e.onPrint() : e.text, e.font, e.rect.width());
                break;
            case ElementKind::RichText:
                p.document = text::layoutRichText(e.text, e.font, e.rect.width(), p.documentLines);
                break;
            case ElementKind::Chart:
                // Example: a chart 160 mm wide with an aspect of 0.75 becomes 120 mm high; if only
                // 100 mm are free on the emptiest page, it shrinks to about 133.3 by 100 mm,
                // keeping the aspect.
                if (e.aspect > 0) {
                    p.rect.setHeight(e.rect.width() * e.aspect);
                    const double room = emptyPageRoom - e.rect.top();
                    if (p.rect.height() > room && room > 0)
                        p.rect.setSize(QSizeF(room / e.aspect, room));
                }
                break;
            default:
                break;
            }
            if (e.kind == ElementKind::Label || e.kind == ElementKind::DataField ||
                e.kind == ElementKind::PageNumber || e.kind == ElementKind::Memo)
                p.lineHeight = text::lineHeight(e.font);
            p.font = e.font;
            // A label is printed whole: one wider than its box is printed smaller rather than cut.
            if (e.kind == ElementKind::Label || e.kind == ElementKind::DataField)
                p.font = chart::fitFont(e.font, p.lines, text::toReference(e.rect.width()),
                                        &text::referenceDevice());
            // A stretching element grows to its content but never shrinks below its designed
            // height.
            if (p.stretches())
                p.rect.setHeight(std::max(e.rect.height(), p.contentHeight()));
            all.push_back(std::move(p));
        }
        return all;
    }

    double laterBodyTop() const {
        double top = report_.page.margins.top();
        for (BandKind kind : {BandKind::PageHeader, BandKind::ColumnHeader})
            if (const Band* band = find(kind))
                top += band->height;
        return top;
    }

    // A band is as high as its design or as low as its lowest prepared element reaches, whichever
    // is greater.
    static double heightOf(const Band& band, const std::vector<Prepared>& prepared) {
        double height = band.height;
        for (const Prepared& p : prepared)
            height = std::max(height, p.rect.bottom());
        return height;
    }

    // The band is prepared only to measure it; the 1e-9 allows for rounding in the sums of
    // millimetres.
    bool fits(const Band& band) const { return heightOf(band, prepare(band)) <= bottom_ - y_ + 1e-9; }

    // Header and footer bands: placed where they are, never moved to another page.
    void placeStatic(const Band& band) {
        const std::vector<Prepared> prepared = prepare(band);
        for (const Prepared& p : prepared)
            putItem(band.kind, p, y_, 0, p.lineCount());
        y_ += heightOf(band, prepared);
    }

    void placeBand(const Band& band) {
        if (!band.enabled)
            return;
        if (band.startsNewPage && !pageIsFresh())
            newPage();
        std::vector<Prepared> prepared = prepare(band);
        const double height = heightOf(band, prepared);
        if (height > bottom_ - y_ + 1e-9) {
            const Prepared* split = splittable(prepared);
            // Split on this page only when at least one line of the stretching element fits below
            // y_.
            if (split && firstLinesFitting(*split, 0, bottom_ - y_ - split->rect.top()) > 0) {
                placeSplit(band, prepared, *split);
                placeChildren(band);
                return;
            }
            // Below the first page's title a band may still find room on the next page.
            const bool roomLater = model_.pages.size() == 1 && height <= bottom_ - laterBodyTop() + 1e-9;
            // A band that does not fit starts over on a new page, unless this page is already
            // fresh and a later page offers no more room.
            if (!pageIsFresh() || roomLater) {
                newPage();
                placeBand(band);
                return;
            }
            // On a fresh page with no more room anywhere the band is split anyway, and placeSplit
            // forces at least one line per page.
            if (split) {
                placeSplit(band, prepared, *split);
                placeChildren(band);
                return;
            }
        }
        // Reached when the band fits, or on a fresh page with nothing to split: then it is placed
        // whole even though it runs past bottom_.
        for (const Prepared& p : prepared)
            putItem(band.kind, p, y_, 0, p.lineCount());
        y_ += height;
        placeChildren(band);
    }

    void placeChildren(const Band& band) {
        for (const Band& child : band.children)
            placeBand(child);
    }

    // The one stretching element of a band whose other elements all lie above the stretching one's end.
    static const Prepared* splittable(const std::vector<Prepared>& prepared) {
        // Null when there are two stretching elements or the only one has no lines.
        const Prepared* found = nullptr;
        for (const Prepared& p : prepared) {
            if (!p.stretches())
                continue;
            if (found)
                return nullptr;
            found = &p;
        }
        return found && found->lineCount() > 0 ? found : nullptr;
    }

    // How many lines from `from` on fit into `room` millimetres (at least one on an empty page).
    std::size_t firstLinesFitting(const Prepared& p, std::size_t from, double room) const {
        // May give 0; the rule of at least one line on an empty page is applied in placeSplit.
        std::size_t n = 0;
        while (from + n < p.lineCount() && p.lineBottom(from, from + n) <= room + 1e-9)
            ++n;
        return n;
    }

    // The other elements are placed once on the first page; the stretching element's lines then
    // continue at the body top of each new page until all are placed.
    void placeSplit(const Band& band, const std::vector<Prepared>& prepared, const Prepared& split) {
        for (const Prepared& p : prepared)
            if (&p != &split)
                putItem(band.kind, p, y_, 0, p.lineCount());
        std::size_t from = 0;
        double top = y_ + split.rect.top();
        for (;;) {
            std::size_t n = firstLinesFitting(split, from, bottom_ - top);
            if (n == 0 && pageIsFresh())
                n = 1; // a line taller than the page is cut rather than lost
            if (n > 0) {
                putItem(band.kind, split, top - split.rect.top(), from, from + n);
                // How far the placed lines reach below their top, so y_ ends under the last line
                // put on this page.
                const double used = split.lineBottom(from, from + n - 1);
                from += n;
                y_ = std::max(y_, top + used);
            }
            if (from >= split.lineCount())
                break;
            newPage();
            top = y_;
        }
        // The band still takes at least its designed height below its top on the page where it
        // ends.
        y_ = std::max(y_, top - split.rect.top() + band.height);
    }

    // Only lines from up to to are put, so a split element gives one item per page; the item is
    // moved by the left margin and the band's top into page coordinates.
    void putItem(BandKind kind, const Prepared& p, double bandTop, std::size_t from, std::size_t to) {
        const Element& e = *p.element;
        PageItem item;
        item.band = kind;
        item.rect = p.rect.translated(report_.page.margins.left(), bandTop);
        item.font = p.font;
        item.alignment = e.alignment;
        item.colour = e.colour;
        item.frame = e.frame;
        switch (e.kind) {
        case ElementKind::Label:
        case ElementKind::DataField:
        case ElementKind::PageNumber:
        case ElementKind::Memo:
            item.kind = ItemKind::Text;
            item.lines = p.lines.mid(qsizetype(from), qsizetype(to - from));
            item.lineHeight = p.lineHeight;
            item.isPageNumber = e.kind == ElementKind::PageNumber;
            item.pageNumberText = e.text;
            if (e.kind == ElementKind::Memo)
                item.rect.setHeight(double(to - from) * p.lineHeight);
            break;
        case ElementKind::RichText:
            item.kind = ItemKind::RichText;
            item.document = p.document;
            if (from < to) {
                // Where the slice starts inside the shared document, so the slice shows only its
                // own lines.
                item.sliceTop = p.documentLines[from].top;
                item.rect.setHeight(p.lineBottom(from, to - 1));
            } else {
                item.rect.setHeight(0);
            }
            for (std::size_t i = from; i < to; ++i)
                item.sliceLines << p.documentLines[i].text;
            break;
        case ElementKind::Picture:
            item.kind = ItemKind::Picture;
            item.picture = e.picture;
            item.keepAspect = e.keepAspect;
            break;
        case ElementKind::Shape:
            item.kind = ItemKind::Shape;
            item.shape = e.shape;
            item.penWidth = e.penWidth;
            item.penColour = e.penColour;
            item.brush = e.brush;
            break;
        case ElementKind::Chart:
            item.kind = ItemKind::Chart;
            item.chart = e.chart;
            break;
        }
        page().items.push_back(std::move(item));
    }

    ReportDefinition& report_;
    PageModel model_;
    std::vector<const Band*> groups_;
    std::vector<bool> repeatedOnPage_;
    bool inRecords_ = false;
    double y_ = 0.0;
    double bottom_ = 0.0;
    double bodyTop_ = 0.0;
};

} // namespace

double labelLineHeight(const QFont& font) {
    return text::lineHeight(font);
}

double labelTextWidth(const QFont& font, const QString& line) {
    return text::width(font, line);
}

// beforePrint may change the report before it is laid out, so it runs first.
PageModel layoutReport(ReportDefinition& report, int firstPage) {
    if (report.beforePrint)
        report.beforePrint(report);
    return Layouter(report).run(firstPage);
}

// Each report is laid out with the same firstPage; the first report's pages are taken as they are
// and the later ones appended, under the given title.
PageModel layoutComposite(const QString& title, std::vector<ReportDefinition>& reports, int firstPage) {
    PageModel all;
    all.title = title;
    for (ReportDefinition& report : reports) {
        PageModel part = layoutReport(report, firstPage);
        if (all.pages.empty())
            all.pages = std::move(part.pages);
        else
            all.append(std::move(part));
    }
    return all;
}

} // namespace platform::report
