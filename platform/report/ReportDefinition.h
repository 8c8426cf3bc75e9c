#pragma once
// A band report as data: what each band holds and where, in millimetres. The layout (ReportLayout.h) turns
// it into pages; nothing here draws.
//
// Bands print in the classic order: on every page the page header, then (first page) the title, the
// column header and the group headers marked to repeat; for each record of the detail source the group
// headers whose key changed, the detail band and its children; after the last record the summary; the
// page footer at the bottom of every page. A band's child bands print right after it.

#include "platform/chart/ChartModel.h"
#include "platform/report/DataSource.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPen>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace platform::report {

enum class ElementKind {
    Label,      // fixed text, or the text of onPrint when set
    DataField,  // a field of the detail source's current record, through the mask
    Memo,       // plain text that wraps at the element's width and splits across pages
    RichText,   // RTF (or plain) text that wraps and splits across pages
    Picture,    // an image scaled into the rectangle
    Shape,      // a rectangle, ellipse or rule
    Chart,      // a copy of a chart model
    PageNumber, // text followed by the page's number
};

enum class ShapeKind { Rectangle, Ellipse, HorizontalLine, VerticalLine };

// Lines along the sides of an element's rectangle (a framed label or field).
struct Frame {
    bool left = false, top = false, right = false, bottom = false;
    double width = 0.2; // millimetres
    QColor colour = Qt::black;

    bool any() const { return left || top || right || bottom; }
    bool operator==(const Frame&) const = default;
};

struct Element {
    ElementKind kind = ElementKind::Label;
    // Relative to the band's top left corner. Memos and rich text take the width and grow downwards from
    // the height given; a chart with an aspect takes the width and height = width * aspect.
    QRectF rect;
    bool enabled = true;

    QString text;  // Label caption, Memo text, RichText RTF or plain text, PageNumber text before the number
    QString field; // DataField
    // DataField: a FormatFloat pattern for numbers, a FormatDateTime pattern for dates and times; empty
    // prints numbers as FloatToStr does.
    QString mask;
    // A label's or memo's text at the moment it is placed (a version, a unit, a value computed from several
    // fields, the lines of the current record).
    std::function<QString()> onPrint;

    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor colour = Qt::black;
    Frame frame;

    QImage picture;
    bool keepAspect = true; // a picture keeps its proportions inside the rectangle

    ShapeKind shape = ShapeKind::Rectangle;
    double penWidth = 0.2; // millimetres
    QColor penColour = Qt::black;
    QBrush brush = Qt::NoBrush;

    std::shared_ptr<const chart::Chart> chart;
    double aspect = 0.0; // chart height / width; 0 takes the rectangle as it is

    bool stretches() const { return kind == ElementKind::Memo || kind == ElementKind::RichText; }
};

// The reports' usual face: Arial at the size given.
QFont arialFont(double points = 9, bool bold = false);

// Short ways to write the common elements; positions and sizes in millimetres.
Element label(double x, double y, double width, double height, const QString& text,
              const QFont& font = QFont());
Element dataField(double x, double y, double width, double height, const QString& field,
                  const QString& mask = QString(), const QFont& font = QFont());
Element memo(double x, double y, double width, const QString& text, const QFont& font = QFont());
Element richText(double x, double y, double width, const QString& rtf, const QFont& defaultFont = QFont());
Element picture(double x, double y, double width, double height, const QImage& image);
Element shape(double x, double y, double width, double height, ShapeKind kind);
Element chartElement(double x, double y, double width, const chart::Chart& chart, double aspect);
Element pageNumber(double x, double y, double width, double height, const QString& text,
                   const QFont& font = QFont());

enum class BandKind { Title, PageHeader, ColumnHeader, GroupHeader, Detail, Child, Summary, PageFooter };

struct Band {
    BandKind kind = BandKind::Detail;
    double height = 0.0; // millimetres; stretching elements may make the band taller
    std::vector<Element> elements;
    std::vector<Band> children;
    bool enabled = true;
    bool startsNewPage = false;   // a summary or group that begins on a page of its own
    bool printOnFirstPage = true; // page header
    bool printOnLastPage = true;  // page footer
    // Group header: the key of a record; the band prints before the first record and whenever the key
    // changes. Without a key it prints once, before the first record.
    std::function<QVariant(const DataSource&)> groupKey;
    bool repeatOnEveryPage = false; // group header: printed again at the top of every page of its records

    Band() = default;
    Band(BandKind k, double h) : kind(k), height(h) {}
    Band& add(Element e) {
        elements.push_back(std::move(e));
        return *this;
    }
};

struct PageSetup {
    QPageSize::PageSizeId size = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10}; // millimetres: left, top, right, bottom

    QSizeF pageSize() const; // millimetres, turned for landscape
};

struct ReportDefinition {
    QString title;
    PageSetup page;
    std::vector<Band> bands;
    // The records of the detail band; none prints the detail band once.
    std::shared_ptr<DataSource> data;
    // Runs once before the layout starts (fills memos, enables or hides elements).
    std::function<void(ReportDefinition&)> beforePrint;

    Band& addBand(BandKind kind, double height) {
        bands.emplace_back(kind, height);
        return bands.back();
    }
};

} // namespace platform::report
