#pragma once
// The trend-and-analysis grid and the trend lines drawn from it, without widgets. The grid has one column
// per data set after the captions' column, and rows: date, time, speed, power, one per cylinder and the
// mean of the variable. The lines are read back from the grid's texts, as the report reads them too.

#include "platform/db/Query.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace qvnw {

class TrendGrid {
public:
    TrendGrid() = default;
    TrendGrid(int cylinders, int dataSets);

    int cylinders() const { return cylinders_; }
    int dataSets() const { return columns() - 1; }
    int rows() const { return cylinders_ + 5; }
    int columns() const { return columns_; }
    static int dateRow() { return 0; }
    static int timeRow() { return 1; }
    static int speedRow() { return 2; }
    static int powerRow() { return 3; }
    static int cylinderRow(int cylinder) { return 3 + cylinder; }
    int meanRow() const { return cylinders_ + 4; }

    const QString& cell(int column, int row) const { return cells_[std::size_t(column * rows() + row)]; }
    void setCell(int column, int row, const QString& text) {
        cells_[std::size_t(column * rows() + row)] = text;
    }
    bool isReference(int column) const { return reference_[column]; }
    void setReference(int column, bool reference) { reference_[column] = reference; }

private:
    int cylinders_ = 0;
    int columns_ = 0;
    std::vector<QString> cells_; // a column's rows after each other: one block for the whole grid
    QList<bool> reference_;
};

// Texts of the grid. caption: the first column's caption of a row (by row number); cellText: how the
// values of a result field (by its name in the result) become the grid's texts, asked once per field (the
// speed, power and variable in their display units).
struct TrendGridText {
    using CellText = std::function<QString(const platform::db::QueryField& value)>;
    std::function<QString(int row)> caption;
    std::function<CellText(const QString& field)> cellText;
};

// How the result names the variable's values.
struct TrendVariable {
    QString name;                   // VarName: the cylinder table's column, "Mean" + name the mean table's
    bool configured = false;        // VarConfig.DB lists it: the cylinder value may come as name + "_1"
    bool firstGenDatalogger = true; // otherwise a configured variable's plain column holds the set's mean
};

// Fills the grid from the open trend query (one row per cylinder, a data set's rows together). An empty
// result gives no grid. Cylinder numbers outside 1..cylinders are passed over.
std::optional<TrendGrid> trendGridFromQuery(platform::db::Query& query, int cylinders,
                                            const TrendVariable& variable, const TrendGridText& text);

// One trend line: the values over the data sets' dates (the date row's texts). A cell without a number (a
// cylinder the set lacks) is a gap, NaN: a 0 there would draw a value nobody measured.
struct TrendLine {
    QString name; // "Cyl_" + number, "Mean"
    int number = 0;
    QStringList labels;
    QList<double> values;
};

struct TrendLines {
    QList<TrendLine> lines;
    // The smallest and largest value of the cylinders' lines (not the mean's); both 0 without any.
    double min = 0.0;
    double max = 0.0;
    // The left axis: a fixed padded range, or none when it scales itself.
    std::optional<std::pair<double, double>> axis;
};

// The lines of cylinders first..last, true (with the mean line) or relative to the mean (a gap where either
// cell has no number). A gap does not move the axis range.
TrendLines trendLines(const TrendGrid& grid, bool relative, int first, int last);

// The smallest and largest number of the values, gaps passed over; (2147483647, 0) without any, as the
// trend has always started its range.
std::pair<double, double> minMaxOf(const QList<double>& values);

// The axis range around min and max: each moved outwards by 3 % (above 100), 4 % (above 10) or 5 % of its
// size; none when either is 0.
std::optional<std::pair<double, double>> paddedAxisRange(double min, double max);

} // namespace qvnw
