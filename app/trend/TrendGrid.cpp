/*
 * Turns a trend query's rows into a text grid (column 0 captions, one column per data set; rows
 * for date, time, speed, power, each cylinder and the mean) and derives the chart's lines and axis
 * range from it. trendGridFromQuery first counts columns by runs of MeasureKey, then decides once
 * per field which row it fills, then writes each result row into its set's column. trendLines
 * reads the texts back as numbers, with unreadable cells as NaN gaps; minMaxOf and paddedAxisRange
 * give the extent and axis range.
 */
#include "app/trend/TrendGrid.h"

#include "platform/rtl/NumberText.h"

#include <cmath>
#include <limits>

namespace qvnw {

// One extra column for captions and five rows beyond the cylinders; 6 cylinders and 3 sets give 4
// columns of 11 rows, 44 cells, with every reference flag false.
TrendGrid::TrendGrid(int cylinders, int dataSets)
    : cylinders_(cylinders), columns_(dataSets + 1), cells_(std::size_t((dataSets + 1) * (cylinders + 5))),
      reference_(dataSets + 1, false) {}

namespace {

// The grid column of each result row: a data set's rows come together, the first set in column 1.
QList<int> columnsOfRows(platform::db::Query& query) {
    QList<int> columns;
    columns.reserve(query.RecordCount());
    qint64 previous = 0;
    const platform::db::QueryField keyField = query.FieldByName(QStringLiteral("MeasureKey"));
    // The scan leaves the cursor at the end; trendGridFromQuery rewinds with First before its own
    // pass.
    for (query.First(); !query.Eof(); query.Next()) {
        const qint64 key = keyField.AsInteger();
        // Keys 7, 7, 9, 9, 7 give columns 1, 1, 2, 2, 3: only a change from the row before opens a
        // column, so a key met again later gets a new one.
        columns << (columns.isEmpty() ? 1 : columns.last() + (key != previous ? 1 : 0));
        previous = key;
    }
    return columns;
}

// Where a result field goes: a fixed row, the cylinder's row, the mean row, or nowhere.
enum class FieldPlace { Fixed, Cylinder, Mean, None };
struct Placement {
    FieldPlace place = FieldPlace::None;
    int row = -1; // FieldPlace::Fixed
};

// The place of a result field for the variable, decided once per query, not per row.
Placement placeOf(const QString& field, const TrendVariable& v) {
    if (field == QLatin1String("MeasureDate"))
        return {FieldPlace::Fixed, TrendGrid::dateRow()};
    if (field == QLatin1String("MeasureTime"))
        return {FieldPlace::Fixed, TrendGrid::timeRow()};
    if (field == QLatin1String("MeanRPM"))
        return {FieldPlace::Fixed, TrendGrid::speedRow()};
    if (field == QLatin1String("MeanPindACC"))
        return {FieldPlace::Fixed, TrendGrid::powerRow()};
    // For the variable "Pmi", a "MeanPmi" field fills the mean row.
    if (field == QLatin1String("Mean") + v.name)
        return {FieldPlace::Mean};
    // A configured variable's plain field holds the mean unless the datalogger is
    // first-generation; then, as for an unconfigured one, it holds the cylinder's value.
    if (field == v.name)
        return {v.configured && !v.firstGenDatalogger ? FieldPlace::Mean : FieldPlace::Cylinder};
    // "Pmi_1" counts as the cylinder field only for a configured variable; any other field is left
    // out.
    if (v.configured && field == v.name + QLatin1String("_1"))
        return {FieldPlace::Cylinder};
    return {};
}

// The cell's number, or NaN (a gap) for a cell without one.
double numberOrGap(const QString& text) {
    double value = 0.0;
    // An empty or non-numeric cell gives NaN, which minMaxOf skips and which leaves a gap in the
    // line.
    return platform::rtl::TryStrToFloat(text, value) ? value : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

std::optional<TrendGrid> trendGridFromQuery(platform::db::Query& query, int cylinders,
                                            const TrendVariable& variable, const TrendGridText& text) {
    // No rows gives no grid, so the caller can keep its previous one.
    if (query.RecordCount() == 0)
        return std::nullopt;
    const QList<int> columns = columnsOfRows(query);
    // columns.last() is the number of data sets; a negative cylinder count is taken as none.
    TrendGrid grid(std::max(cylinders, 0), columns.last());
    for (int row = 0; row < grid.rows(); ++row)
        grid.setCell(0, row, text.caption(row));
    const QStringList fields = query.fieldNames();
    QList<Placement> places;
    QList<TrendGridText::CellText> cellTexts;
    for (const QString& field : fields) {
        places << placeOf(field, variable);
        // Unplaced fields get no closure, so no text is formatted for them.
        cellTexts << (places.last().place == FieldPlace::None ? TrendGridText::CellText()
                                                              : text.cellText(field));
    }
    const auto cylinderField = query.FindField(QStringLiteral("CylinderNo"));
    const auto referenceField = query.FindField(QStringLiteral("Reference"));
    int resultRow = 0;
    for (query.First(); !query.Eof(); query.Next()) {
        const int column = columns[resultRow];
        // The set's own values come with each of its cylinders' rows: the first row writes them.
        const bool setsFirstRow = resultRow == 0 || columns[resultRow - 1] != column;
        ++resultRow;
        // A missing or null CylinderNo gives 0, which no cylinder row takes; cylinders above the
        // engine's count are dropped as well.
        const int cylinder = cylinderField && !cylinderField->IsNull() ? int(cylinderField->AsInteger()) : 0;
        const bool cylinderShown = cylinder >= 1 && cylinder <= grid.cylinders();
        for (int f = 0; f < fields.size(); ++f) {
            int row = -1;
            // Cylinder fields are written from every row whose cylinder is shown, fixed and mean
            // fields only from the set's first row.
            switch (places[f].place) {
            case FieldPlace::Fixed:
                row = setsFirstRow ? places[f].row : -1;
                break;
            case FieldPlace::Mean:
                row = setsFirstRow ? grid.meanRow() : -1;
                break;
            case FieldPlace::Cylinder:
                row = cylinderShown ? TrendGrid::cylinderRow(cylinder) : -1;
                break;
            case FieldPlace::None:
                break;
            }
            if (row >= 0)
                grid.setCell(column, row, cellTexts[f](query.Fields(f)));
        }
        // The reference flag also comes from the set's first row; without a Reference field it is
        // false.
        if (setsFirstRow)
            grid.setReference(column, referenceField && referenceField->AsBoolean());
    }
    return grid;
}

std::optional<std::pair<double, double>> paddedAxisRange(double min, double max) {
    // A bound of exactly zero gives no range, and the caller lets the axis scale itself.
    if (min == 0.0 || max == 0.0)
        return std::nullopt;
    // The range is widened outward by 3 % above 100, 4 % above 10, otherwise 5 %: min 20 and max
    // 150 give 19.2 and 154.5; min -50 gives -52.
    const auto share = [](double x) { return x > 100.0 ? 0.03 : x > 10.0 ? 0.04 : 0.05; };
    const double low = min >= 0.0 ? min - min * share(min) : min + min * share(std::abs(min));
    const double high = max >= 0.0 ? max + max * share(max) : max - max * share(std::abs(max));
    return std::make_pair(low, high);
}

std::pair<double, double> minMaxOf(const QList<double>& values) {
    // As the data module's GetMinMaxValues starts: a list without a number gives (2147483647, 0).
    double min = 2147483647.0, max = 0.0;
    // Because max starts at 0, all-negative values give a max of 0: {-3, -1} gives (-3, 0).
    for (double v : values) {
        if (std::isnan(v))
            continue;
        max = std::max(max, v);
        min = std::min(min, v);
    }
    return {min, max};
}

TrendLines trendLines(const TrendGrid& grid, bool relative, int first, int last) {
    TrendLines out;
    const auto line = [&](const QString& name, int number, int row) {
        TrendLine l{name, number, {}, {}};
        l.labels.reserve(grid.columns());
        l.values.reserve(grid.columns());
        // A relative value is the cell minus the set's mean; a gap in either gives a gap.
        for (int c = 1; c < grid.columns(); ++c) {
            l.labels << grid.cell(c, TrendGrid::dateRow());
            l.values << (relative ? numberOrGap(grid.cell(c, row)) - numberOrGap(grid.cell(c, grid.meanRow()))
                                  : numberOrGap(grid.cell(c, row)));
        }
        return l;
    };
    for (int i = first; i <= last; ++i) {
        // Cylinder lines are named "Cyl_" with their number, which trendChartItems recognises by
        // its "Cyl" part.
        TrendLine l = line(QStringLiteral("Cyl_%1").arg(i), i, TrendGrid::cylinderRow(i));
        const auto [lineMin, lineMax] = minMaxOf(l.values);
        // The first line's extent starts the totals; later lines only widen them.
        out.min = i == first ? lineMin : std::min(out.min, lineMin);
        out.max = i == first ? lineMax : std::max(out.max, lineMax);
        out.lines << l;
    }
    // With no cylinder in range the extent is 0 to 0, so paddedAxisRange gives no axis range.
    if (first > last)
        out.min = out.max = 0.0;
    // The mean line comes only with true curves, numbered one past the last cylinder.
    if (!relative)
        out.lines << line(QStringLiteral("Mean"), last + 1, grid.meanRow());
    out.axis = paddedAxisRange(out.min, out.max);
    return out;
}

} // namespace qvnw
