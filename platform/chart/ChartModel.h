#pragma once
// The chart model: plain values that diagram builders fill and that the renderer, the widget and reports
// read. A Chart is copyable; a report draws a copy of a live chart, never the widget.
//
// Values on a date axis are day numbers with the time as fraction, day 0 being 30 Dec 1899 (the system's
// stored date-time doubles); toChartDate and fromChartDate convert.

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <vector>

namespace platform::chart {

enum class AxisId { Left = 0, Right = 1, Bottom = 2, Top = 3 };
constexpr int AxisCount = 4;
inline bool isVertical(AxisId id) {
    return id == AxisId::Left || id == AxisId::Right;
}

struct Axis {
    bool visible = true;
    // Automatic: the range follows the visible series drawn against this axis; otherwise minimum..maximum.
    bool automatic = true;
    double minimum = 0.0;
    double maximum = 0.0;
    // The smallest step between two labels; the layout widens it (x2, x5, x10, ...) until labels do not
    // overlap. 0 picks a readable step on its own.
    double increment = 0.0;
    int minorTickCount = 0; // minor ticks between two labelled ticks
    bool logarithmic = false;
    bool grid = true;
    bool labels = true;
    // Numbers: a FormatFloat pattern; empty gives "0.###". Dates: a FormatDateTime pattern.
    QString labelFormat;
    bool dateTime = false;
    QString title;
    QFont labelFont;
    QFont titleFont;
    QColor gridColour = QColor(192, 192, 192);
    QColor axisColour = Qt::black;

    void setRange(double min, double max) {
        automatic = false;
        minimum = min;
        maximum = max;
    }
};

enum class SeriesKind { Line, FastLine, Bar, Point };
enum class PointStyle { Rectangle, Circle, DiagonalCross, Cross, Triangle };

struct DataPoint {
    double x = 0.0;
    double y = 0.0;
    QString label; // a bar's axis label, a trend point's date text
    QColor colour; // invalid: the series colour
};

struct Series {
    SeriesKind kind = SeriesKind::Line;
    QString name;  // found by builders (a part of it)
    QString title; // shown in the legend; empty shows the name
    int tag = 0;
    bool visible = true;
    bool showInLegend = true;
    QColor colour;
    double penWidth = 1.0;
    Qt::PenStyle penStyle = Qt::SolidLine;
    AxisId horizontalAxis = AxisId::Bottom;
    AxisId verticalAxis = AxisId::Left;
    // Line series keep their points in ascending x; fast lines and point series keep the order added, so
    // a p-V loop closes on itself.
    bool sortedX = true;
    double barWidthPercent = 85.0;
    bool showMarks = false; // a bar's value printed above it
    PointStyle pointStyle = PointStyle::Rectangle;
    double pointWidth = 6.0;
    double pointHeight = 6.0;
    std::vector<DataPoint> points;

    QString legendText() const { return title.isEmpty() ? name : title; }
    void clear() { points.clear(); }
    // Bars take the next x position (0, 1, 2, ...), as the diagrams add one bar per cylinder.
    void addBar(double value, const QString& label = QString(), const QColor& colour = QColor());
    void addXY(double x, double y, const QString& label = QString(), const QColor& colour = QColor());
};

enum class LegendPosition { Right, Left, Top, Bottom };

struct Legend {
    bool visible = true;
    LegendPosition position = LegendPosition::Right;
    // A series without points is still listed (the reference entry of a light-spring diagram is).
    bool showEmptySeries = true;
    QFont font;
};

struct Title {
    bool visible = true;
    QStringList lines;
    QFont font;
    QColor colour = Qt::blue;
};

// The 22 series colours in the order new series take them.
const std::array<QColor, 22>& palette();
QColor paletteColour(int index); // wraps around

double toChartDate(const QDateTime& value);
// The same from a date and a time of day, with no time zone to ask: days since 30 December 1899. An
// invalid time counts as 00:00; an invalid date gives NaN (no place on a date axis).
double chartDateOf(const QDate& date, const QTime& time);
// The date and time of the wall clock, in UTC so that no daylight saving moves or voids it.
QDateTime fromChartDate(double value);

class Chart {
public:
    Chart();

    Axis& axis(AxisId id) { return axes_[static_cast<int>(id)]; }
    const Axis& axis(AxisId id) const { return axes_[static_cast<int>(id)]; }
    Axis& left() { return axis(AxisId::Left); }
    Axis& right() { return axis(AxisId::Right); }
    Axis& bottom() { return axis(AxisId::Bottom); }
    Axis& top() { return axis(AxisId::Top); }

    Title title;
    Legend legend;
    QColor background = Qt::white;
    QColor plotBackground = Qt::white;

    // A new series takes the palette colour of its position in the chart's series (after removing all
    // series the next one starts again with the first colour).
    Series& addSeries(SeriesKind kind, const QString& name, const QString& title = QString());
    // A deque: a builder may hold a series it added while it adds more.
    std::deque<Series>& series() { return series_; }
    const std::deque<Series>& series() const { return series_; }
    Series* findSeries(const QString& name);
    // The first series whose name contains the part.
    Series* findSeriesContaining(const QString& namePart);
    void removeAllSeries();

    // One font family and size for every text of the chart (reports and reference images use this).
    void setFonts(const QFont& font);

private:
    std::array<Axis, AxisCount> axes_;
    std::deque<Series> series_;
};

} // namespace platform::chart
