/*
 * Implements the chart model: a cyclic colour palette, chart date numbers, adding points to
 * series, and the chart's series list and fonts. A chart date number counts days from 1899-12-30,
 * and its fraction is the time of day. Bars are placed at consecutive x values. XY points stay in
 * x order when the series keeps x sorted. Series get palette colours by their position in the
 * chart.
 */
#include "platform/chart/ChartModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::chart {

const std::array<QColor, 22>& palette() {
    static const std::array<QColor, 22> colours = {
        QColor(255, 0, 0),     QColor(0, 0, 0),     QColor(128, 128, 128), QColor(0, 255, 128),
        QColor(255, 0, 255),   QColor(0, 255, 255), QColor(128, 0, 0),     QColor(0, 128, 0),
        QColor(0, 0, 128),     QColor(128, 128, 0), QColor(128, 0, 128),   QColor(0, 128, 128),
        QColor(255, 128, 0),   QColor(255, 0, 128), QColor(128, 255, 0),   QColor(128, 0, 255),
        QColor(0, 128, 255),   QColor(0, 255, 128), QColor(255, 128, 128), QColor(128, 255, 128),
        QColor(128, 128, 255), QColor(255, 50, 50)};
    return colours;
}

QColor paletteColour(int index) {
    const auto& colours = palette();
    const int n = static_cast<int>(colours.size());
    // The double modulo keeps negative indices in range: index -1 with 22 colours gives ((-1 % 22)
    // + 22) % 22 = 21, the last colour.
    return colours[static_cast<std::size_t>(((index % n) + n) % n)];
}

namespace {
const QDate zeroDay(1899, 12, 30);
constexpr double msPerDay = 86400000.0;
} // namespace

double toChartDate(const QDateTime& value) {
    const double days = static_cast<double>(zeroDay.daysTo(value.date()));
    return days + value.time().msecsSinceStartOfDay() / msPerDay;
}

double chartDateOf(const QDate& date, const QTime& time) {
    if (!date.isValid())
        return std::numeric_limits<double>::quiet_NaN();
    const double days = static_cast<double>(zeroDay.daysTo(date));
    // An invalid time counts as midnight, so the result is the whole day number.
    return time.isValid() ? days + time.msecsSinceStartOfDay() / msPerDay : days;
}

QDateTime fromChartDate(double value) {
    // Flooring rather than truncating handles values before the zero day: -0.25 gives day -1 and
    // fraction 0.75, that is 1899-12-29 18:00.
    const double day = std::floor(value);
    qint64 ms = std::llround((value - day) * msPerDay);
    QDate date = zeroDay.addDays(static_cast<qint64>(day));
    if (ms >= static_cast<qint64>(msPerDay)) { // a fraction that rounds up to the next midnight
        date = date.addDays(1);
        ms = 0;
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)), Qt::UTC);
}

void Series::addBar(double value, const QString& label, const QColor& colour) {
    // A bar's x is its index in the series, so the first bar sits at 0, the second at 1.
    points.push_back({static_cast<double>(points.size()), value, label, colour});
}

void Series::addXY(double x, double y, const QString& label, const QColor& colour) {
    DataPoint p{x, y, label, colour};
    if (sortedX && !points.empty() && x < points.back().x) {
        // After the last point with the same x, so equal x values keep the order they came in.
        auto at = std::upper_bound(points.begin(), points.end(), x,
                                   [](double v, const DataPoint& q) { return v < q.x; });
        points.insert(at, std::move(p));
        return;
    }
    points.push_back(std::move(p));
}

Chart::Chart() {
    // Only the left and bottom axes show on a new chart.
    axis(AxisId::Right).visible = false;
    axis(AxisId::Top).visible = false;
    setFonts(QFont(QStringLiteral("Arial"), 8));
}

Series& Chart::addSeries(SeriesKind kind, const QString& name, const QString& seriesTitle) {
    Series s;
    s.kind = kind;
    s.name = name;
    s.title = seriesTitle;
    // The colour follows the series' position: the third series added gets palette colour 2.
    s.colour = paletteColour(static_cast<int>(series_.size()));
    // Only line series keep their points sorted by x.
    s.sortedX = kind == SeriesKind::Line;
    series_.push_back(std::move(s));
    return series_.back();
}

Series* Chart::findSeries(const QString& name) {
    for (auto& s : series_)
        if (s.name == name)
            return &s;
    return nullptr;
}

Series* Chart::findSeriesContaining(const QString& namePart) {
    for (auto& s : series_)
        if (s.name.contains(namePart))
            return &s;
    return nullptr;
}

void Chart::removeAllSeries() {
    series_.clear();
}

void Chart::setFonts(const QFont& font) {
    for (auto& a : axes_) {
        a.labelFont = font;
        a.titleFont = font;
    }
    legend.font = font;
    title.font = font;
    // The title is two units larger in whichever unit the font was set in, so 8 points gives a
    // 10-point title.
    if (font.pixelSize() > 0)
        title.font.setPixelSize(font.pixelSize() + 2);
    else if (font.pointSizeF() > 0)
        title.font.setPointSizeF(font.pointSizeF() + 2);
}

} // namespace platform::chart
