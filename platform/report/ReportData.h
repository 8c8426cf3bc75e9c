#pragma once
// The report-data tables a report template may read (MeasureReportData.DB: the units row with CylinderNo 0
// and one row per cylinder; MeanReportData.DB: the engine means), read once into memory by one SELECT on the
// table file's shared connection, so a template page reads the values of one moment and writes nothing.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <vector>

namespace platform::report {

inline constexpr char kMeasureReportDataTable[] = "MeasureReportData.DB";
inline constexpr char kMeanReportDataTable[] = "MeanReportData.DB";
// More rows than any data set has cylinders: a table beyond it is not report data.
inline constexpr int kMaxReportDataRows = 512;

// "MeasureReportData.DB" or "MeanReportData.DB" for a spelling of either (letter case ignored, with or
// without ".DB"); empty for any other name.
QString reportDataTableName(const QString& name);

struct ReportDataTable {
    QString name;                   // its file name as above
    QStringList columns;            // as the file has them
    std::vector<QVariantList> rows; // values in the columns' order, in the file's order

    // The column's place, letter case ignored; -1 when the table lacks it.
    int column(const QString& name) const;
    bool hasColumn(const QString& name) const { return column(name) >= 0; }
    // A row's value of a column; invalid when either is missing.
    QVariant value(std::size_t row, const QString& column) const;
    // The first row whose CylinderNo is cylinder; -1 when none.
    int rowOfCylinder(int cylinder) const;
};

struct ReportData {
    ReportDataTable measure{QString::fromLatin1(kMeasureReportDataTable), {}, {}};
    ReportDataTable mean{QString::fromLatin1(kMeanReportDataTable), {}, {}};

    // The table of a name reportDataTableName accepts; nullptr for any other.
    const ReportDataTable* table(const QString& name) const;
};

// Both tables of folder as they stand. A table file that does not exist reads as a table without columns
// and rows. Raises ReportError naming the table when one cannot be read or holds more than
// kMaxReportDataRows rows.
ReportData readReportData(const QString& folder);

} // namespace platform::report
