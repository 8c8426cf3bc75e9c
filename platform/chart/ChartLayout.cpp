/*
 * Computes a chart's geometry before painting. layoutChart divides the bounds into a title, a
 * legend, space for each axis and the plot rectangle, and maps each axis's values to pixels
 * through an AxisLayout. Ranges come from axisRange, which uses manual limits or the visible
 * series' points, and are widened by setMappedRange and leaveRoomForBars. computeTicks then tries
 * label steps from StepSequence in ascending order until the labels no longer overlap. The
 * vertical axes are placed first, because the plot's width depends on their widest label, and the
 * horizontal ticks follow from the final width. barRect and hitTest reuse the finished layout, and
 * all sizes scale with the device's logical DPI over 96.
 */
#include "platform/chart/ChartLayout.h"

#include "platform/chart/ChartMetrics.h"

#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/NumberText.h"

#include <QFontMetricsF>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::chart {

namespace {

using namespace metrics;

// The mean month, 365.25 / 12 days, because date values count in days.
constexpr double daysPerMonth = 30.4375;
// Also bounds the loop in monthValues.
constexpr qint64 maxTicks = 2000; // a step that gives more labels than this cannot fit anyway

// Without a device the metrics use the default screen.
QFontMetricsF metricsFor(const QFont& font, const QPaintDevice* device) {
    return device ? QFontMetricsF(font, device) : QFontMetricsF(font);
}

bool isSeriesOn(const Series& s, AxisId id) {
    return s.horizontalAxis == id || s.verticalAxis == id;
}

// A logarithmic axis cannot show zero or less: such a range starts a thousandth below its top.
std::pair<double, double> positiveRange(double min, double max) {
    // Example: -5..10 becomes 0.01..10, and -3..-1 becomes 0.001..1.
    if (max <= 0)
        max = 1.0;
    if (min <= 0)
        min = max / 1000.0;
    return {min, max};
}

QString dateLabel(const Axis& axis, double value) {
    const QString pattern = axis.labelFormat.isEmpty() ? QStringLiteral("dd.mm.yy") : axis.labelFormat;
    // The pattern falls back to "dd.mm.yy" only when the axis has no labelFormat.
    const QDateTime when = fromChartDate(value);
    // A value outside the calendar (years 1 to 9999) has no date to show: that tick stays without text.
    if (!when.date().isValid() || when.date().year() < 1 || when.date().year() > 9999)
        return QString();
    return platform::rtl::FormatDateTime(pattern, when);
}

// True when the axis's date labels show the time of day (hours or minutes outside quoted literals).
bool showsTimeOfDay(const Axis& axis) {
    // Either quote character toggles literal mode, so an h or n inside quotes does not count; n
    // counts as minutes.
    bool quoted = false;
    for (const QChar c : axis.labelFormat) {
        if (c == u'"' || c == u'\'')
            quoted = !quoted;
        else if (!quoted && (c.toLower() == u'h' || c.toLower() == u'n'))
            return true;
    }
    return false;
}

// Candidate label steps in ascending order: the increment times 1, 2, 5, 10, ..., or without increment
// the readable steps 1, 2, 5 x 10^k from the first one that can fit at all. Dates step in whole days
// (1, 2, 7, 14, about a month, ...) once a step reaches a day; labels with the time of day first step in
// seconds, minutes and hours (1, 2, 5, 10, 15, 30 s and min; 1, 2, 3, 6, 12 h).
class StepSequence {
public:
    StepSequence(const Axis& axis, double span, double maxCount) {
        // The order of these tests sets priority: an explicit increment wins, then labels that
        // show the time of day, then whole days when the rough step reaches a day, and otherwise a
        // power of ten.
        if (axis.increment > 0) {
            base_ = axis.increment;
            return;
        }
        if (axis.dateTime && showsTimeOfDay(axis)) {
            dates_ = true;
            times_ = true;
            return;
        }
        // Example: a span of 730 days with room for 8 labels gives a rough step of 91.25 days, so
        // the day sequence applies.
        if (axis.dateTime && span / std::max(maxCount, 1.0) >= 1.0) {
            dates_ = true;
            return;
        }
        const double rough = span / std::max(maxCount, 1.0);
        // Example: span 37 with room for 10 labels gives rough 3.7, log10 0.57, floor 0, so base 1
        // and steps 1, 2, 5, 10, 20, and so on. A rough step of 0 or less falls back to 1.
        base_ = std::pow(10.0, std::floor(std::log10(rough > 0 ? rough : 1.0)));
    }
    double next() {
        static constexpr double factors[] = {1, 2, 5};
        static constexpr double days[] = {1,
                                          2,
                                          7,
                                          14,
                                          daysPerMonth,
                                          2 * daysPerMonth,
                                          3 * daysPerMonth,
                                          6 * daysPerMonth,
                                          12 * daysPerMonth};
        static constexpr double secondsPerDay = 86400.0;
        static constexpr double timesOfDay[] = {1,   2,   5,    10,   15,   30,    60,    120,  300,
                                                600, 900, 1800, 3600, 7200, 10800, 21600, 43200};
        double step;
        // The time-of-day sequence runs through its 17 entries, 1 s to 12 h as fractions of a day,
        // and then continues with the day steps.
        if (times_ && index_ < std::size(timesOfDay)) {
            step = timesOfDay[index_] / secondsPerDay;
        } else if (dates_) {
            // Subtracting the 17 time entries makes the first day step follow 12 hours directly.
            const std::size_t dayIndex = times_ ? index_ - std::size(timesOfDay) : index_;
            const std::size_t count = std::size(days);
            // Past 12 months the step doubles: dayIndex 9 gives 2 years and dayIndex 10 gives 4
            // years.
            step = dayIndex < count ? days[dayIndex]
                                    : 12 * daysPerMonth * std::pow(2.0, double(dayIndex - count + 1));
        } else {
            // Example: index 4 gives factor 2 × 10^1, so 20 × base.
            step = base_ * factors[index_ % 3] * std::pow(10.0, double(index_ / 3));
        }
        ++index_;
        return step;
    }

private:
    double base_ = 1.0;
    bool dates_ = false;
    bool times_ = false;
    std::size_t index_ = 0;
};

std::vector<double> stepValues(double min, double max, double step) {
    std::vector<double> values;
    const double eps = 1e-9;
    // The eps tolerates rounding at the ends. For max 0.3 and step 0.1, 0.3 / 0.1 is
    // 2.9999999999999996, whose floor would drop the last tick; adding eps keeps it.
    const double first = std::ceil(min / step - eps);
    const double last = std::floor(max / step + eps);
    // k counts in whole doubles, and v is rebuilt from k each time, so errors do not accumulate.
    for (double k = first; k <= last; k += 1.0) {
        double v = k * step;
        if (std::fabs(v) < step * eps)
            v = 0.0; // never "-0"
        values.push_back(v);
    }
    return values;
}

// Date steps of about a month or more fall on the first day of a month, every so many months.
std::vector<double> monthValues(double min, double max, int months) {
    std::vector<double> values;
    const QDate from = fromChartDate(min).date();
    if (!from.isValid())
        return values;
    // Month numbers counted from year 0 keep the steps aligned (January, April, July, ... for 3).
    int index = from.year() * 12 + from.month() - 1;
    // Rounds the month index up to the next multiple of months. Example: May 2024 with 3 gives
    // index 24292, remainder 1, adds 2, and lands on July.
    index += (months - index % months) % months;
    for (;; index += months) {
        const QDate d(index / 12, index % 12 + 1, 1);
        const double v = chartDateOf(d, QTime(0, 0));
        // The aligned first month start can lie before min when min falls inside that month, so it
        // is skipped.
        if (v < min)
            continue;
        // Stops past max, at an invalid date, or once more than maxTicks values have been
        // collected.
        if (v > max || !d.isValid() || values.size() > std::size_t(maxTicks))
            break;
        values.push_back(v);
    }
    return values;
}

std::vector<double> tickValues(const Axis& axis, double min, double max, double step) {
    // Steps of 28 days or more fall on month starts. The month count is rounded, so 91.3 days
    // gives 3 months and at least 1 is used.
    if (axis.dateTime && step >= 28.0)
        return monthValues(min, max, std::max(1, static_cast<int>(std::lround(step / daysPerMonth))));
    return stepValues(min, max, step);
}

bool labelsOverlap(const AxisLayout& layout, const std::vector<Tick>& ticks, const QFontMetricsF& fm,
                   double gap) {
    const bool vertical = isVertical(layout.id);
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        // Vertical labels need one line height plus half a gap. Horizontal labels are centred on
        // their ticks, so each neighbour takes half its width plus a full gap.
        const double distance = std::fabs(ticks[i].position - ticks[i - 1].position);
        const double needed =
            vertical
                ? fm.height() + gap * 0.5
                : (fm.horizontalAdvance(ticks[i].label) + fm.horizontalAdvance(ticks[i - 1].label)) / 2.0 +
                      gap;
        if (distance < needed)
            return true;
    }
    return false;
}

// Bars' labels stand under their bars; a label that would run into the one before is left out.
bool textTicks(const Chart& chart, AxisLayout& layout, const QFontMetricsF& fm, double gap) {
    std::vector<Tick> ticks;
    for (const auto& s : chart.series()) {
        if (!s.visible || s.kind != SeriesKind::Bar || s.horizontalAxis != layout.id)
            continue;
        for (const auto& p : s.points)
            if (!p.label.isEmpty())
                ticks.push_back({p.x, layout.toPixel(p.x), p.label});
    }
    if (ticks.empty())
        return false;
    // Sorting by value makes neighbouring labels the ones compared.
    std::sort(ticks.begin(), ticks.end(), [](const Tick& a, const Tick& b) { return a.value < b.value; });
    layout.ticks.clear();
    for (auto& t : ticks) {
        // A half-pixel slack keeps labels that sit exactly on the plot edges.
        if (t.position < std::min(layout.start, layout.end) - 0.5 ||
            t.position > std::max(layout.start, layout.end) + 0.5)
            continue;
        if (!layout.ticks.empty()) {
            // Each label is compared only with the last one kept, so a skipped label never blocks
            // the next.
            std::vector<Tick> pair{layout.ticks.back(), t};
            if (labelsOverlap(layout, pair, fm, gap))
                continue;
        }
        layout.ticks.push_back(t);
    }
    // Step 0 marks text ticks; valueTicks is not run, so no minor ticks are drawn.
    layout.step = 0.0;
    return true;
}

void valueTicks(const Axis& axis, AxisLayout& layout, const QFontMetricsF& fm, double gap) {
    layout.ticks.clear();
    layout.minorTicks.clear();
    const double span = layout.maximum - layout.minimum;
    const double length = std::fabs(layout.end - layout.start);
    // A horizontal label is estimated at three average characters; this gives StepSequence only a
    // rough count.
    const double perLabel = isVertical(layout.id) ? fm.height() + gap * 0.5 : fm.averageCharWidth() * 3 + gap;
    StepSequence steps(axis, span, length / std::max(perLabel, 1.0));
    // No step can fit more labels than the axis has room for its narrowest label: steps below that are
    // skipped without making their labels (thousands of date texts otherwise).
    const double narrowest = isVertical(layout.id) ? fm.height() + gap * 0.5
                             : axis.dateTime
                                 ? fm.horizontalAdvance(axisValueText(axis, layout.minimum)) * 0.8 + gap
                                 : fm.horizontalAdvance(QLatin1Char('0')) + gap;
    // The +1 counts the label at each end, and the result never exceeds maxTicks.
    const double mostLabels = std::min(double(maxTicks), length / std::max(narrowest, 1.0) + 1);
    std::vector<Tick> ticks;
    double step = 0.0;
    // At most 64 steps are tried.
    for (int attempt = 0; attempt < 64; ++attempt) {
        step = steps.next();
        // !(step > 0) also rejects NaN. Steps that would give more labels than mostLabels are
        // skipped before any text is formatted.
        if (!(step > 0) || span / step > mostLabels)
            continue;
        ticks.clear();
        for (double v : tickValues(axis, layout.minimum, layout.maximum, step))
            ticks.push_back({v, layout.toPixel(v), axisValueText(axis, v)});
        if (!labelsOverlap(layout, ticks, fm, gap))
            break;
    }
    layout.ticks = std::move(ticks);
    layout.step = step;

    if (axis.minorTickCount <= 0 || !(step > 0))
        return;
    // Example: step 10 with 4 minor ticks gives minorStep 2, so minor ticks fall at 2, 4, 6 and 8,
    // and 10 is left to its label.
    const double minorStep = step / (axis.minorTickCount + 1);
    for (double v : stepValues(layout.minimum, layout.maximum, minorStep)) {
        const double k = v / step;
        // Compares in step units with a tolerance, because the minor values carry rounding.
        if (std::fabs(k - std::round(k)) < 1e-6)
            continue; // a labelled tick
        layout.minorTicks.push_back(layout.toPixel(v));
    }
}

void zeroSpanTicks(const Axis& axis, AxisLayout& layout, double value) {
    layout.ticks = {{value, layout.toPixel(value), axisValueText(axis, value)}};
    layout.minorTicks.clear();
    layout.step = 0.0;
}

// The range to map: a zero span opens up around its value so the value sits in the middle.
void setMappedRange(const Axis& axis, AxisLayout& layout, double min, double max) {
    // Reversed manual limits are accepted.
    if (min > max)
        std::swap(min, max);
    layout.logarithmic = axis.logarithmic;
    if (axis.logarithmic)
        std::tie(min, max) = positiveRange(min, max);
    if (max == min) {
        if (axis.logarithmic) {
            // Example: a log axis at 10 opens to 5..20.
            min /= 2.0;
            max *= 2.0;
        } else {
            // A date axis opens by an hour: a tenth of the days since 1899 would span centuries.
            const double half = axis.dateTime ? 1.0 / 24.0 : min == 0.0 ? 1.0 : std::fabs(min) * 0.1;
            min -= half;
            max += half;
        }
    }
    layout.minimum = min;
    layout.maximum = max;
}

void computeTicks(const Chart& chart, AxisLayout& layout, double rangeMin, double rangeMax,
                  const QFontMetricsF& fm, double scale) {
    const Axis& axis = chart.axis(layout.id);
    const double gap = labelGap * scale;
    // A horizontal axis carrying labelled bars shows those labels instead of value ticks.
    if (!isVertical(layout.id) && textTicks(chart, layout, fm, gap))
        return;
    // The raw range is normalised the same way setMappedRange does, only to decide whether the
    // span is zero. valueTicks reads the already widened layout.minimum and layout.maximum.
    if (rangeMin > rangeMax)
        std::swap(rangeMin, rangeMax);
    if (axis.logarithmic)
        std::tie(rangeMin, rangeMax) = positiveRange(rangeMin, rangeMax);
    if (rangeMax == rangeMin)
        zeroSpanTicks(axis, layout, rangeMin);
    else
        valueTicks(axis, layout, fm, gap);
}

// An automatic axis of bars leaves room over the highest bar and under the lowest for their value marks,
// and keeps lines at the ends of its range (limits) off the frame. Bars that only stand up from zero still
// stand on the frame.
void leaveRoomForBars(const Chart& chart, AxisId id, std::pair<double, double>& range, double length,
                      const QFontMetricsF& fm, double scale) {
    const Axis& axis = chart.axis(id);
    // Manual and logarithmic axes keep their ranges, and so does an empty or inverted range.
    if (!axis.automatic || axis.logarithmic || !(range.second > range.first))
        return;
    bool bars = false, marks = false;
    for (const auto& s : chart.series())
        if (s.visible && s.kind == SeriesKind::Bar && s.verticalAxis == id && !s.points.empty()) {
            bars = true;
            marks = marks || s.showMarks;
        }
    if (!bars)
        return;
    // Half a line for the end label, plus a line and a gap for value marks.
    const double pad = fm.height() / 2 + (marks ? fm.height() + textGap * scale : 0.0);
    // Only a side where values lie away from zero is padded, so bars that only stand up from zero
    // still stand on the frame.
    const double top = range.second > 0 ? pad : 0.0;
    const double bottom = range.first < 0 ? pad : 0.0;
    const double room = length - top - bottom;
    if (room < length / 2)
        return; // too small a chart: the bars keep their size
    // Example: range 0..100 over 400 px with a 20 px top pad leaves 380 px, about 0.263 per pixel,
    // so the range becomes 0..105.26.
    const double perPixel = (range.second - range.first) / room;
    range = {range.first - bottom * perPixel, range.second + top * perPixel};
}

double maxLabelWidth(const AxisLayout& layout, const QFontMetricsF& fm) {
    double width = 0.0;
    for (const auto& t : layout.ticks)
        width = std::max(width, fm.horizontalAdvance(t.label));
    return width;
}

double titleHeight(const Axis& axis, const AxisLayout& layout, const QPaintDevice* device) {
    return axis.title.isEmpty() ? 0.0 : metricsFor(layout.titleFont, device).height();
}

void layoutLegend(const Chart& chart, ChartLayout& out, QRectF& free, const QPaintDevice* device) {
    if (!chart.legend.visible)
        return;
    const QFontMetricsF fm = metricsFor(chart.legend.font, device);
    const double s = out.scale;
    std::vector<LegendEntry> entries;
    const auto& series = chart.series();
    for (int i = 0; i < static_cast<int>(series.size()); ++i) {
        const Series& sr = series[static_cast<std::size_t>(i)];
        if (!sr.visible || !sr.showInLegend || (!chart.legend.showEmptySeries && sr.points.empty()))
            continue;
        entries.push_back({i, QRectF(), sr.legendText()});
    }
    if (entries.empty())
        return;
    const double lineHeight = fm.height() + 2 * s;
    const double pad = 4 * s;
    auto entryWidth = [&](const LegendEntry& e) {
        return legendSymbol * s + textGap * s + fm.horizontalAdvance(e.text) + pad;
    };
    const bool side =
        chart.legend.position == LegendPosition::Right || chart.legend.position == LegendPosition::Left;
    if (side) {
        double width = 0.0;
        for (const auto& e : entries)
            width = std::max(width, entryWidth(e));
        width += pad;
        const double height = lineHeight * double(entries.size()) + 2 * pad;
        const double x = chart.legend.position == LegendPosition::Right ? free.right() - width : free.left();
        out.legendArea = QRectF(x, free.top(), width, std::min(height, free.height()));
        double y = free.top() + pad;
        for (auto& e : entries) {
            e.rect = QRectF(x + pad, y, width - 2 * pad, lineHeight);
            y += lineHeight;
        }
        if (chart.legend.position == LegendPosition::Right)
            free.setRight(x - outerMargin * s);
        else
            free.setLeft(x + width + outerMargin * s);
    } else {
        // Entries flow left to right and wrap onto further rows.
        double x = free.left() + pad;
        double y = pad;
        for (auto& e : entries) {
            const double w = entryWidth(e);
            if (x + w > free.right() - pad && x > free.left() + pad) {
                x = free.left() + pad;
                y += lineHeight;
            }
            e.rect = QRectF(x, y, w, lineHeight);
            x += w + pad;
        }
        const double height = y + lineHeight + pad;
        const double top = chart.legend.position == LegendPosition::Top ? free.top() : free.bottom() - height;
        for (auto& e : entries)
            e.rect.translate(0, top);
        out.legendArea = QRectF(free.left(), top, free.width(), height);
        if (chart.legend.position == LegendPosition::Top)
            free.setTop(top + height + outerMargin * s);
        else
            free.setBottom(top - outerMargin * s);
    }
    out.legendEntries = std::move(entries);
}

} // namespace

QFont fitFont(const QFont& font, const QStringList& lines, double room, const QPaintDevice* device) {
    constexpr double smallest = 4.0; // points
    QFont fitted = font;
    const bool inPixels = font.pointSizeF() <= 0;
    // A pixel-sized font is converted to points first, so 16 px at 96 dpi becomes 12 pt.
    const double points = inPixels ? font.pixelSize() * 72.0 / (device ? device->logicalDpiY() : 96) : 0.0;
    double size = inPixels ? points : font.pointSizeF();
    // Stops when the lines fit, at 4 pt, or after 64 tries; a font that fits at once keeps its
    // original size setting.
    for (int attempt = 0; attempt < 64 && size > smallest; ++attempt) {
        const QFontMetricsF fm = metricsFor(fitted, device);
        double widest = 0.0;
        for (const QString& line : lines)
            widest = std::max(widest, fm.horizontalAdvance(line));
        if (widest <= room)
            break;
        // Widths follow the size nearly in proportion; hinting may ask for a step more.
        size = std::max(smallest, std::min(size * 0.95, size * room / widest));
        fitted.setPointSizeF(size);
    }
    return fitted;
}

QString axisNumberText(const Axis& axis, double value) {
    const QString pattern = axis.labelFormat.isEmpty() ? QStringLiteral("0.###") : axis.labelFormat;
    return platform::rtl::FormatFloat(pattern, value);
}

QString axisValueText(const Axis& axis, double value) {
    return axis.dateTime ? dateLabel(axis, value) : axisNumberText(axis, value);
}

double AxisLayout::toPixel(double value) const {
    double t;
    if (logarithmic) {
        // Zero or negative values map far below the minimum instead of producing a NaN.
        const double v = value > 0 ? value : minimum * 1e-9;
        // Example: over 1..1000, the value 10 gives t = log 10 / log 1000 = 1/3.
        t = std::log(v / minimum) / std::log(maximum / minimum);
    } else {
        t = (value - minimum) / (maximum - minimum);
    }
    return start + t * (end - start);
}

double AxisLayout::fromPixel(double pixel) const {
    // A zero-length axis maps every pixel to minimum rather than dividing by zero.
    const double t = end == start ? 0.0 : (pixel - start) / (end - start);
    if (logarithmic)
        return minimum * std::pow(maximum / minimum, t);
    return minimum + t * (maximum - minimum);
}

QPointF ChartLayout::map(const Series& series, double x, double y) const {
    return QPointF(axis(series.horizontalAxis).toPixel(x), axis(series.verticalAxis).toPixel(y));
}

std::pair<double, double> axisRange(const Chart& chart, AxisId id) {
    const Axis& axis = chart.axis(id);
    if (!axis.automatic)
        return {axis.minimum, axis.maximum};
    // The infinite start values leave lo above hi when no point counts, which the end turns into
    // 0..0.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const auto& s : chart.series()) {
        if (!s.visible || !isSeriesOn(s, id))
            continue;
        const bool horizontal = s.horizontalAxis == id;
        for (const auto& p : s.points) {
            const double v = horizontal ? p.x : p.y;
            // Non-finite values, and values of 0 or less on a log axis, are left out of the range.
            if (!std::isfinite(v) || (axis.logarithmic && v <= 0))
                continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        if (s.kind == SeriesKind::Bar && !s.points.empty()) {
            // One value unit is a bar's full slot in barRect, so half a unit on each side keeps
            // the outer bars inside.
            if (horizontal) { // room for the outer bars' halves
                lo -= 0.5;
                hi += 0.5;
            } else if (!axis.logarithmic) { // bars stand on zero
                // Bars drawn from zero need zero in the range, for example 5..20 becomes 0..20.
                lo = std::min(lo, 0.0);
                hi = std::max(hi, 0.0);
            }
        }
    }
    if (lo > hi)
        return {0.0, 0.0};
    return {lo, hi};
}

ChartLayout layoutChart(const Chart& chart, const QRectF& bounds, const QPaintDevice* device) {
    ChartLayout out;
    out.bounds = bounds;
    // Example: 144 dpi gives a scale of 1.5.
    out.scale = device ? device->logicalDpiY() / 96.0 : 1.0;
    const double s = out.scale;
    QRectF free = bounds.adjusted(outerMargin * s, outerMargin * s, -outerMargin * s, -outerMargin * s);

    out.titleFont = chart.title.font;
    if (chart.title.visible && !chart.title.lines.isEmpty()) {
        // The title shrinks to fit the free width rather than being cut.
        out.titleFont = fitFont(chart.title.font, chart.title.lines, free.width(), device);
        const QFontMetricsF fm = metricsFor(out.titleFont, device);
        const double h = fm.height() * chart.title.lines.size();
        out.titleArea = QRectF(free.left(), free.top(), free.width(), h);
        free.setTop(free.top() + h + outerMargin * s);
    }
    layoutLegend(chart, out, free, device);

    // The metrics are in AxisId order, Left, Right, Bottom, Top, because both the loops and
    // placeTicks index them by the id's value.
    std::array<QFontMetricsF, AxisCount> fms = {metricsFor(chart.axis(AxisId::Left).labelFont, device),
                                                metricsFor(chart.axis(AxisId::Right).labelFont, device),
                                                metricsFor(chart.axis(AxisId::Bottom).labelFont, device),
                                                metricsFor(chart.axis(AxisId::Top).labelFont, device)};
    std::array<std::pair<double, double>, AxisCount> ranges;
    for (int i = 0; i < AxisCount; ++i) {
        const auto id = static_cast<AxisId>(i);
        AxisLayout& a = out.axes[static_cast<std::size_t>(i)];
        a.id = id;
        const Axis& axis = chart.axis(id);
        a.shown = axis.visible;
        a.titleFont = axis.titleFont;
        auto& range = ranges[static_cast<std::size_t>(i)];
        range = axisRange(chart, id);
        // A manual range that is no number (a failed calculation) shows as an empty axis, not a crash.
        if (!std::isfinite(range.first) || !std::isfinite(range.second))
            range = {0.0, 0.0};
        setMappedRange(axis, a, range.first, range.second);
    }
    auto shownWithLabels = [&](AxisId id) { return chart.axis(id).visible && chart.axis(id).labels; };
    auto outerSpace = [&](AxisId id, double labelExtent) {
        const Axis& axis = chart.axis(id);
        if (!axis.visible)
            return 0.0;
        double space = tickLength * s + textGap * s;
        if (axis.labels)
            space += labelExtent + textGap * s;
        space += titleHeight(axis, out.axis(id), device);
        return space;
    };

    // Horizontal axes need only their label height; vertical ones need their widest label, which
    // depends on the plot's height; horizontal ticks then follow from the plot's final width.
    QRectF plot = free;
    // Labels of vertical axes stand centred on their ticks: half a line sticks out at either end.
    const bool verticalLabels = shownWithLabels(AxisId::Left) || shownWithLabels(AxisId::Right);
    // The half line uses the left axis's font even when only the right axis shows labels.
    const double halfLine = verticalLabels ? fms[0].height() / 2 : 0.0;
    const double bottomSpace = outerSpace(AxisId::Bottom, fms[2].height());
    const double topSpace = outerSpace(AxisId::Top, fms[3].height());
    // Each horizontal side takes the larger of its own space and the half line of the vertical
    // labels.
    plot.setBottom(free.bottom() - std::max(bottomSpace, halfLine));
    plot.setTop(free.top() + std::max(topSpace, halfLine));
    if (plot.height() < 1)
        plot.setHeight(1);
    auto placeTicks = [&](AxisId id, double start, double end) {
        const auto i = static_cast<std::size_t>(id);
        out.axes[i].start = start;
        out.axes[i].end = end;
        computeTicks(chart, out.axes[i], ranges[i].first, ranges[i].second, fms[i], s);
    };
    // A title longer than its side of the plot is drawn smaller rather than cut.
    const auto fitTitle = [&](AxisId id, double room) {
        AxisLayout& a = out.axes[static_cast<std::size_t>(id)];
        const Axis& axis = chart.axis(id);
        if (!axis.title.isEmpty())
            a.titleFont = fitFont(axis.titleFont, {axis.title}, room, device);
    };
    for (AxisId id : {AxisId::Left, AxisId::Right}) {
        const auto i = static_cast<std::size_t>(id);
        // The bar padding depends on the plot height, which is only known now, so the mapped range
        // is set again.
        leaveRoomForBars(chart, id, ranges[i], plot.height(), fms[i], s);
        setMappedRange(chart.axis(id), out.axes[i], ranges[i].first, ranges[i].second);
        fitTitle(id, plot.height());
    }
    // Vertical axes run from the bottom pixel to the top, so larger values lie higher.
    placeTicks(AxisId::Left, plot.bottom(), plot.top());
    placeTicks(AxisId::Right, plot.bottom(), plot.top());
    // The label widths come from the ticks just placed, which is why the vertical axes go first.
    const double leftSpace = outerSpace(AxisId::Left, maxLabelWidth(out.axis(AxisId::Left), fms[0]));
    const double rightSpace = outerSpace(AxisId::Right, maxLabelWidth(out.axis(AxisId::Right), fms[1]));
    // The last bottom label is centred on the right edge: leave it room when no right axis does.
    const double rightRoom = shownWithLabels(AxisId::Bottom) ? fms[2].averageCharWidth() * 3 : 0.0;
    plot.setLeft(free.left() + leftSpace);
    plot.setRight(free.right() - std::max(rightSpace, rightRoom));
    if (plot.width() < 1)
        plot.setWidth(1);
    out.plot = plot;
    fitTitle(AxisId::Bottom, plot.width());
    fitTitle(AxisId::Top, plot.width());
    placeTicks(AxisId::Bottom, plot.left(), plot.right());
    placeTicks(AxisId::Top, plot.left(), plot.right());
    // Each axis title takes the outer edge of its side's space.
    for (int i = 0; i < AxisCount; ++i) {
        const auto id = static_cast<AxisId>(i);
        AxisLayout& a = out.axes[static_cast<std::size_t>(i)];
        const double th = titleHeight(chart.axis(id), a, device);
        if (!a.shown || th == 0.0)
            continue;
        switch (id) {
        case AxisId::Left:
            a.titleArea = QRectF(free.left(), plot.top(), th, plot.height());
            break;
        case AxisId::Right:
            // Placed at the outer end of the right axis's space, not next to the plot.
            a.titleArea = QRectF(plot.right() + rightSpace - th, plot.top(), th, plot.height());
            break;
        case AxisId::Bottom:
            a.titleArea = QRectF(plot.left(), plot.bottom() + bottomSpace - th, plot.width(), th);
            break;
        case AxisId::Top:
            a.titleArea = QRectF(plot.left(), plot.top() - topSpace, plot.width(), th);
            break;
        }
    }
    return out;
}

QRectF barRect(const ChartLayout& layout, const Series& series, const DataPoint& point) {
    const AxisLayout& h = layout.axis(series.horizontalAxis);
    const AxisLayout& v = layout.axis(series.verticalAxis);
    // unit is the pixel width of one value unit; barWidthPercent takes its share of that.
    const double unit = std::fabs(h.toPixel(point.x + 0.5) - h.toPixel(point.x - 0.5));
    const double width = unit * series.barWidthPercent / 100.0;
    const double x = h.toPixel(point.x);
    // A log axis has no zero, so its bars stand on the axis start.
    const double base = v.logarithmic ? v.start : v.toPixel(0.0);
    const double top = v.toPixel(point.y);
    return QRectF(QPointF(x - width / 2, std::min(base, top)), QPointF(x + width / 2, std::max(base, top)));
}

std::optional<Hit> hitTest(const Chart& chart, const ChartLayout& layout, const QPointF& position) {
    // One pixel of slack keeps hits on the frame.
    if (!layout.plot.adjusted(-1, -1, 1, 1).contains(position))
        return std::nullopt;
    const auto& series = chart.series();
    // Searched back to front, so the series and point drawn last, which lie on top, win.
    for (int si = static_cast<int>(series.size()) - 1; si >= 0; --si) {
        const Series& s = series[static_cast<std::size_t>(si)];
        if (!s.visible || (s.kind != SeriesKind::Bar && s.kind != SeriesKind::Point))
            continue;
        for (int pi = static_cast<int>(s.points.size()) - 1; pi >= 0; --pi) {
            const DataPoint& p = s.points[static_cast<std::size_t>(pi)];
            QRectF area;
            if (s.kind == SeriesKind::Bar) {
                area = barRect(layout, s, p);
            } else {
                const QPointF c = layout.map(s, p.x, p.y);
                // Half the scaled point size plus 2 px makes small markers easier to hit.
                const double w = s.pointWidth * layout.scale / 2 + 2,
                             hh = s.pointHeight * layout.scale / 2 + 2;
                area = QRectF(c.x() - w, c.y() - hh, 2 * w, 2 * hh);
            }
            if (area.contains(position))
                return Hit{si, pi};
        }
    }
    return std::nullopt;
}

} // namespace platform::chart
