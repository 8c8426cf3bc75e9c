/*
 * Page collects its lines of text and the items of one band. PageModel numbers pages in sequence,
 * and append continues that sequence from the last page before moving the other report's pages
 * over.
 */
#include "platform/report/PageModel.h"

namespace platform::report {

QStringList Page::text() const {
    QStringList all;
    for (const PageItem& item : items) {
        if (item.kind == ItemKind::Text)
            all += item.lines;
        else if (item.kind == ItemKind::RichText)
            all += item.sliceLines;
    }
    return all;
}

std::vector<const PageItem*> Page::itemsOf(BandKind band) const {
    std::vector<const PageItem*> found;
    for (const PageItem& item : items)
        if (item.band == band)
            found.push_back(&item);
    return found;
}

void PageModel::numberPages(int first) {
    int number = first;
    for (Page& page : pages) {
        page.number = number++;
        for (PageItem& item : page.items)
            if (item.isPageNumber)
                item.lines = QStringList{item.pageNumberText + QString::number(page.number)};
    }
}

void PageModel::append(PageModel&& other) {
    // If this model ends at page 4, the other's pages are numbered from 5. If this model is empty,
    // they start at 1.
    const int first = pages.empty() ? 1 : pages.back().number + 1;
    other.numberPages(first);
    for (Page& page : other.pages)
        pages.push_back(std::move(page));
    // This model's title is kept, and the other's is used only when this one is empty.
    if (title.isEmpty())
        title = other.title;
}

} // namespace platform::report
