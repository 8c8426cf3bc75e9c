/*
 * Builds a note to append to a message, with a leading space, naming the measure keys that the
 * MeanData and MeasData tables no longer share. A note is made only for a file named as one of
 * those two tables, and the other table is looked up in the same folder. The distinct MeasureKey
 * values of both tables are read in sorted order, compared by binary search, and packed into
 * ranges.
 */
#include "shared/datamodule/RebuildLossNote.h"

#include "base/schema/TableNames.h"
#include "platform/db/TableFile.h"
#include "platform/os/Folders.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace qvnw {

namespace {

// The keys of a table's column, in order.
QList<qint64> keysOf(const QString& path, const QString& table) {
    platform::db::Connection c = platform::db::Connection::open(path);
    platform::db::Statement st =
        c.prepare(QStringLiteral("SELECT DISTINCT MeasureKey FROM \"%1\" ORDER BY MeasureKey").arg(table));
    QList<qint64> keys;
    while (st.next())
        keys << st.text(0).toLongLong();
    return keys;
}

// "2, 5..9, 12": the error log's message column is short, so runs of keys are written as ranges.
QString ranges(const QList<qint64>& keys) {
    QStringList parts;
    // Each pass takes the run that starts at i, and j walks on while the next key is one higher.
    // Keys {2,5,6,7,8,9,12} give "2", then j stops at 9 for "5..9", then "12". An empty list gives
    // an empty string.
    for (qsizetype i = 0; i < keys.size();) {
        qsizetype j = i;
        while (j + 1 < keys.size() && keys[j + 1] == keys[j] + 1)
            ++j;
        parts << (j == i ? QString::number(keys[i]) : QStringLiteral("%1..%2").arg(keys[i]).arg(keys[j]));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

// The keys of `from` that `in` lacks.
QList<qint64> missingIn(const QList<qint64>& from, const QList<qint64>& in) {
    QList<qint64> missing;
    for (qint64 key : from)
        if (!std::binary_search(in.cbegin(), in.cend(), key))
            missing << key;
    return missing;
}

} // namespace

QString rebuildLossNote(const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName();
    // Only the file name counts, compared without case. Any other name gives an empty note.
    const bool cylinders =
        name.compare(QLatin1String(ventrix::schema::kMeasDataTable), Qt::CaseInsensitive) == 0;
    const bool means = name.compare(QLatin1String(ventrix::schema::kMeanDataTable), Qt::CaseInsensitive) == 0;
    if (!cylinders && !means)
        return {};
    const QString folder = QFileInfo(fileName).absolutePath();
    const QString meanPath =
        platform::os::findFileCaseInsensitive(folder, QString::fromLatin1(ventrix::schema::kMeanDataTable));
    const QString measPath =
        platform::os::findFileCaseInsensitive(folder, QString::fromLatin1(ventrix::schema::kMeasDataTable));
    // With either table file absent there is nothing to compare, so there is no note.
    if (meanPath.isEmpty() || measPath.isEmpty())
        return {};
    const QList<qint64> sets = keysOf(meanPath, QStringLiteral("MeanData"));
    const QList<qint64> rows = keysOf(measPath, QStringLiteral("MeasData"));
    // For the cylinder table, the note lists data-set keys that have no cylinder row. For the mean
    // table, it lists cylinder-row keys that have no data set.
    if (cylinders) {
        const QList<qint64> bare = missingIn(sets, rows);
        return bare.isEmpty()
                   ? QString()
                   : QStringLiteral(" Data sets left without their cylinder rows: %1.").arg(ranges(bare));
    }
    const QList<qint64> orphans = missingIn(rows, sets);
    return orphans.isEmpty() ? QString()
                             : QStringLiteral(" Cylinder rows left without their data set: data sets %1.")
                                   .arg(ranges(orphans));
}

} // namespace qvnw
