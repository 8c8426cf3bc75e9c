#pragma once
// Laid-out pages: every item in millimetres from the page's top left corner, with the text already
// wrapped and split. Renderers only draw what is here; tests read it without a device.

#include "platform/chart/ChartModel.h"
#include "platform/report/ReportDefinition.h"

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QTextDocument;

namespace platform::report {

enum class ItemKind { Text, Shape, Picture, Chart, RichText };

struct PageItem {
    ItemKind kind = ItemKind::Text;
    BandKind band = BandKind::Detail; // the band that placed it
    QRectF rect;                      // millimetres on the page

    // Text: one string per line, lineHeight apart (millimetres) from the top of rect.
    QStringList lines;
    double lineHeight = 0.0;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor colour = Qt::black;
    Frame frame;               // drawn over the item's rectangle
    bool isPageNumber = false; // the last line is text + the page's number
    QString pageNumberText;

    ShapeKind shape = ShapeKind::Rectangle;
    double penWidth = 0.2;
    QColor penColour = Qt::black;
    QBrush brush = Qt::NoBrush;

    QImage picture;
    bool keepAspect = true;

    std::shared_ptr<const chart::Chart> chart;

    // RichText: the slice [sliceTop, sliceTop + rect height) of a document laid out on the reference
    // device (ReportUnits.h), with the lines of the slice as plain text.
    std::shared_ptr<QTextDocument> document;
    double sliceTop = 0.0; // millimetres from the top of the document
    QStringList sliceLines;

    QString text() const { return lines.join(u'\n'); }
};

struct Page {
    QSizeF size; // millimetres
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    int number = 0; // the number it prints
    std::vector<PageItem> items;

    // Every line of text on the page, in the order placed (rich text by its lines).
    QStringList text() const;
    // The items of one band kind.
    std::vector<const PageItem*> itemsOf(BandKind band) const;
};

struct PageModel {
    QString title;
    std::vector<Page> pages;

    // Numbers the pages first, first + 1, ... and rewrites their page-number texts.
    void numberPages(int first);
    // Appends another report's pages (a composite report), numbering them on from the last page.
    void append(PageModel&& other);
};

} // namespace platform::report
