#include "app/trend/TrendGrid.h"

#include "shared/datamodule/QVNW_DataModule.h"

#include "platform/rtl/NumberText.h"

#include <cmath>
#include <limits>

namespace qvnw {

TrendGrid::TrendGrid(int cylinders, int dataSets)
    : cylinders_(cylinders), cells_(dataSets + 1, QStringList(cylinders + 5)),
      reference_(dataSets + 1, false) {}

namespace {

// The grid column of each result row: a data set's rows come together, the first set in column 1.
QList<int> columnsOfRows(platform::db::Query& query) {
    QList<int> columns;
    qint64 previous = 0;
    for (query.First(); !query.Eof(); query.Next()) {
        const qint64 key = query.FieldByName(QStringLiteral("MeasureKey")).AsInteger();
        columns << (columns.isEmpty() ? 1 : columns.last() + (key != previous ? 1 : 0));
        previous = key;
    }
    return columns;
}

// The grid row of a result field for the variable; -1 for a field the grid does not show.
int rowOf(const QString& field, const TrendVariable& v, int cylinderRow, int meanRow) {
    if (field == QLatin1String("MeasureDate"))
        return TrendGrid::dateRow();
    if (field == QLatin1String("MeasureTime"))
        return TrendGrid::timeRow();
    if (field == QLatin1String("MeanRPM"))
        return TrendGrid::speedRow();
    if (field == QLatin1String("MeanPindACC"))
        return TrendGrid::powerRow();
    if (field == QLatin1String("Mean") + v.name)
        return meanRow;
    if (field == v.name)
        return v.configured && !v.firstGenDatalogger ? meanRow : cylinderRow;
    if (v.configured && field == v.name + QLatin1String("_1"))
        return cylinderRow;
    return -1;
}

// The cell's number, or NaN (a gap) for a cell without one.
double numberOrGap(const QString& text) {
    double value = 0.0;
    return platform::rtl::TryStrToFloat(text, value) ? value : std::numeric_limits<double>::quiet_NaN();
}

QString generalNumber(double value) {
    return QString::number(value, 'g', 15);
}

} // namespace

std::optional<TrendGrid> trendGridFromQuery(platform::db::Query& query, int cylinders,
                                            const TrendVariable& variable, const TrendGridText& text) {
    if (query.RecordCount() == 0)
        return std::nullopt;
    const QList<int> columns = columnsOfRows(query);
    TrendGrid grid(std::max(cylinders, 0), columns.last());
    for (int row = 0; row < grid.rows(); ++row)
        grid.setCell(0, row, text.caption(row));
    const QStringList fields = query.fieldNames();
    const auto cylinderField = query.FindField(QStringLiteral("CylinderNo"));
    int resultRow = 0;
    for (query.First(); !query.Eof(); query.Next()) {
        const int column = columns[resultRow++];
        const int cylinder = cylinderField && !cylinderField->IsNull() ? int(cylinderField->AsInteger()) : 0;
        const bool cylinderShown = cylinder >= 1 && cylinder <= grid.cylinders();
        for (int f = 0; f < fields.size(); ++f) {
            const int row = rowOf(fields[f], variable, TrendGrid::cylinderRow(cylinder), grid.meanRow());
            if (row < 0 || (row == TrendGrid::cylinderRow(cylinder) && !cylinderShown))
                continue;
            grid.setCell(column, row, text.value(fields[f], query.Fields(f)));
        }
        grid.setReference(column, query.FieldByName(QStringLiteral("Reference")).AsBoolean());
    }
    return grid;
}

std::optional<std::pair<double, double>> paddedAxisRange(double min, double max) {
    if (min == 0.0 || max == 0.0)
        return std::nullopt;
    const auto share = [](double x) { return x > 100.0 ? 0.03 : x > 10.0 ? 0.04 : 0.05; };
    const double low = min >= 0.0 ? min - min * share(min) : min + min * share(std::abs(min));
    const double high = max >= 0.0 ? max + max * share(max) : max - max * share(std::abs(max));
    return std::make_pair(low, high);
}

TrendLines trendLines(const TrendGrid& grid, bool relative, int first, int last) {
    TrendLines out;
    const auto line = [&](const QString& name, int number, int row) {
        TrendLine l{name, number, {}, {}};
        QStringList texts;
        for (int c = 1; c < grid.columns(); ++c) {
            l.labels << grid.cell(c, TrendGrid::dateRow());
            const double value =
                relative ? numberOrGap(grid.cell(c, row)) - numberOrGap(grid.cell(c, grid.meanRow()))
                         : numberOrGap(grid.cell(c, row));
            l.values << value;
            texts << (std::isnan(value) ? QString() : generalNumber(value));
        }
        return std::make_pair(l, texts);
    };
    bool any = false;
    for (int i = first; i <= last; ++i) {
        auto [l, texts] = line(QStringLiteral("Cyl_%1").arg(i), i, TrendGrid::cylinderRow(i));
        double lineMin = 0.0, lineMax = 0.0;
        TDM_QVNW::GetMinMaxValues(texts, lineMin, lineMax);
        if (i == first) {
            out.min = lineMin;
            out.max = lineMax;
        } else {
            out.min = std::min(out.min, lineMin);
            out.max = std::max(out.max, lineMax);
        }
        any = true;
        out.lines << l;
    }
    if (!any)
        out.min = out.max = 0.0;
    if (!relative)
        out.lines << line(QStringLiteral("Mean"), last + 1, grid.meanRow()).first;
    out.axis = paddedAxisRange(out.min, out.max);
    return out;
}

} // namespace qvnw
