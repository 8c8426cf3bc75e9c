/*
 * Loads the two report-data tables of a folder into memory and answers lookups on them by table
 * name, column name, row and cylinder number. readReportData fills each table through readTable,
 * which leaves a missing file empty and turns any other read failure into a ReportError naming the
 * table. Table and column names are matched with letter case ignored.
 */
#include "platform/report/ReportData.h"

#include "platform/db/Filter.h"
#include "platform/db/Table.h"
#include "platform/db/TableFile.h"
#include "platform/report/ReportRender.h"

namespace platform::report {

namespace {

// Appends to into's columns and rows instead of replacing them, so it expects a table that has
// none yet.
void readTable(const QString& folder, ReportDataTable& into) {
    if (!db::tableFileExists(folder, into.name))
        return;
    try {
        // One pass over the file's rows in their order: the cells as stored, nothing written.
        db::Connection file = db::Connection::open(db::resolveTablePath(folder, into.name));
        db::Statement rows = file.prepare(
            QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(db::quoteSqlIdentifier(file.tableName())));
        for (int i = 0; i < rows.columnCount(); ++i)
            into.columns << rows.columnName(i);
        while (rows.next()) {
            // The check runs before a row is added, so a table of exactly 512 rows reads and the
            // 513th raises.
            if (into.rows.size() >= std::size_t(kMaxReportDataRows))
                throw ReportError(
                    QStringLiteral("The report data table %1 holds more than %2 rows, more than "
                                   "a data set has cylinders.\rPrint the report again: the "
                                   "table is filled anew for each report.")
                        .arg(into.name)
                        .arg(kMaxReportDataRows));
            QVariantList row;
            row.reserve(into.columns.size());
            for (int i = 0; i < rows.columnCount(); ++i)
                row << rows.value(i);
            into.rows.push_back(std::move(row));
        }
    } catch (const ReportError&) {
        throw;
    } catch (const std::exception& e) {
        throw ReportError(QStringLiteral("The report data table %1 could not be read: %2\rCheck the tables "
                                         "(Verify tables) and print the report again.")
                              .arg(into.name, QString::fromUtf8(e.what())));
    }
}

} // namespace

QString reportDataTableName(const QString& name) {
    // A name matches the table's full name or its db::tableBaseName form, letter case ignored; the
    // first table matched wins.
    for (const char* table : {kMeasureReportDataTable, kMeanReportDataTable}) {
        const QString known = QString::fromLatin1(table);
        if (name.compare(known, Qt::CaseInsensitive) == 0 ||
            name.compare(db::tableBaseName(known), Qt::CaseInsensitive) == 0)
            return known;
    }
    return QString();
}

int ReportDataTable::column(const QString& name) const {
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QVariant ReportDataTable::value(std::size_t row, const QString& name) const {
    const int at = column(name);
    // Also guards against a row shorter than the column list, not only a missing column or row.
    if (at < 0 || row >= rows.size() || at >= rows[row].size())
        return QVariant();
    return rows[row][at];
}

int ReportDataTable::rowOfCylinder(int cylinder) const {
    const int at = column(QStringLiteral("CylinderNo"));
    if (at < 0)
        return -1;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (at < rows[i].size() && !rows[i][at].isNull() && rows[i][at].toInt() == cylinder)
            return int(i);
    return -1;
}

const ReportDataTable* ReportData::table(const QString& name) const {
    const QString known = reportDataTableName(name);
    // An unknown name maps to an empty string and so matches neither table.
    if (known == measure.name)
        return &measure;
    if (known == mean.name)
        return &mean;
    return nullptr;
}

ReportData readReportData(const QString& folder) {
    ReportData data;
    readTable(folder, data.measure);
    readTable(folder, data.mean);
    return data;
}

} // namespace platform::report
