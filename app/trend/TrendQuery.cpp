/*
 * Builds the trend's SQL as text lines plus positional parameters. periodWhere and tickedWhere
 * write the WHERE clause and append its values in "?" order; countSql and trendSql wrap that
 * clause in a COUNT or in the select list, join and ordering. countDataSets and openTrendQuery run
 * the result. loadRangesOf and trendTableColumns read the ranges and column names that the
 * selection and trendSelectList build on.
 */
#include "app/trend/TrendQuery.h"

#include "platform/db/Filter.h"

#include <algorithm>
#include <cmath>

namespace qvnw {

namespace {

// A speed bound as the range gives it, rounded to whole revolutions (halves to even).
QVariant wholeRpm(const std::optional<double>& v) {
    // nearbyint follows the current rounding mode, which by default rounds halves to even: 1499.5
    // and 1500.5 both give 1500. An absent bound binds NULL, and a comparison with NULL is never
    // true.
    return v ? QVariant(std::nearbyint(*v)) : QVariant();
}

// The unary plus keeps SQLite off the primary index for "MeasureKey > 0" (which holds for nearly every row),
// so that the date range walks DateTimeSort and the rows come already in time order.
const QString kStoredSetsOnly = QStringLiteral("+N.MeasureKey > 0");

// The WHERE line of a period selection, its values appended to params.
QString periodWhere(const PeriodSelection& s, QVariantList& params) {
    // The parameter order must follow these conditions: engine, from, to, then the two bounds
    // appended below.
    QStringList conditions{QStringLiteral("N.EngineNo = ?"), QStringLiteral("N.MeasureDate >= ?"),
                           QStringLiteral("N.MeasureDate <= ?"), kStoredSetsOnly};
    params << s.engineNo << s.from << s.to;
    if (s.kind == LoadRangeKind::Power) {
        conditions << QStringLiteral("N.MeanPindACC >= ?") << QStringLiteral("N.MeanPindACC <= ?");
        if (s.range.power) {
            const auto [low, high] = powerBounds(*s.range.power, s.marginPercent);
            // For example, power 10000 with a margin of 3 gives delta 300 and bounds of 9700 to
            // 10300.
            params << low << high;
        } else {
            params << QVariant() << QVariant(); // no power: nothing compares equal to a blank
        }
    } else {
        conditions << QStringLiteral("N.Cylinders LIKE '1..%'") << QStringLiteral("N.MeanRPM >= ?")
                   << QStringLiteral("N.MeanRPM <= ?");
        params << wholeRpm(s.range.fromRpm) << wholeRpm(s.range.toRpm);
    }
    return QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND "));
}

QString tickedWhere(const TickedSelection& s, QVariantList& params) {
    // With 6 cylinders the text is "1..6", which must match exactly, unlike the period's LIKE.
    params << s.engineNo << QStringLiteral("1..%1").arg(s.cylinders);
    return QStringLiteral("WHERE N.IncludeAnalyze = 1 AND ") + kStoredSetsOnly +
           QStringLiteral(" AND N.EngineNo = ? AND N.Cylinders = ?");
}

// The outer join keeps a set that has no cylinder rows, as one row whose S columns are NULL.
const QString kJoinedRows = QStringLiteral("LEFT OUTER JOIN MeasData S ON (N.MeasureKey = S.MeasureKey)");
// Two sets measured at the same date and time keep their cylinders' rows together: the grid opens a
// column whenever the key changes.
const QString kTimeAndCylinderOrder =
    QStringLiteral("ORDER BY N.MeasureDate, N.MeasureTime, N.MeasureKey, S.CylinderNo");

} // namespace

QList<LoadRange> loadRangesOf(platform::db::Session& session, const QString& database, int engineNo) {
    platform::db::Query q(session, database);
    q.setSQL(QStringLiteral("SELECT Condition, Power, FromRPM, ToRPM FROM AnalyzeRangeSetup "
                            "WHERE EngineNo = ? ORDER BY rowid"));
    q.setParams({engineNo});
    q.Open();
    QList<LoadRange> ranges;
    for (q.First(); !q.Eof(); q.Next()) {
        LoadRange r;
        // NULL fields stay unset in the optionals, and power is read as a whole number.
        r.condition = int(q.Fields(0).AsInteger());
        if (!q.Fields(1).IsNull())
            r.power = q.Fields(1).AsInteger();
        if (!q.Fields(2).IsNull())
            r.fromRpm = q.Fields(2).AsFloat();
        if (!q.Fields(3).IsNull())
            r.toRpm = q.Fields(3).AsFloat();
        ranges << r;
    }
    return ranges;
}

bool rpmRangesOffered(const QList<LoadRange>& ranges) {
    // Only the first range decides, and an empty list offers power only.
    return !ranges.isEmpty() && ranges.first().fromRpm.has_value();
}

std::pair<double, double> powerBounds(qint64 power, int marginPercent) {
    const double p = double(power);
    const double delta = marginPercent * p / 100.0;
    return {p - delta, p + delta};
}

TrendSql countSql(const PeriodSelection& selection) {
    TrendSql out;
    out.lines << QStringLiteral("SELECT COUNT(*) FROM MeanData N");
    out.lines << periodWhere(selection, out.params);
    return out;
}

TrendTableColumns trendTableColumns(platform::db::Session& session, const QString& database) {
    const auto columnsOf = [&](const QString& table) {
        platform::db::Query q(session, database);
        // "WHERE 0" returns no rows but still gives the table's field names.
        q.setSQL(QStringLiteral("SELECT * FROM %1 WHERE 0").arg(table));
        q.Open();
        return q.fieldNames();
    };
    return {columnsOf(QStringLiteral("MeanData")), columnsOf(QStringLiteral("MeasData"))};
}

QString trendSelectList(const QString& variable, const TrendTableColumns& have) {
    QStringList out, names;
    // The column as the table names it (letter case ignored), under the result name.
    const auto add = [&](const QString& alias, const QStringList& columns, const QString& column,
                         const QString& resultName) {
        const auto found = std::find_if(columns.begin(), columns.end(), [&column](const QString& c) {
            return c.compare(column, Qt::CaseInsensitive) == 0;
        });
        // A column the table lacks, or a result name already used (letter case ignored), adds
        // nothing and returns false.
        if (found == columns.end() || names.contains(resultName, Qt::CaseInsensitive))
            return false;
        out << alias + u'.' + platform::db::quoteSqlIdentifier(*found) + QStringLiteral(" AS ") +
                   platform::db::quoteSqlIdentifier(resultName);
        names << resultName;
        return true;
    };
    for (const char* column :
         {"MeasureKey", "MeasureDate", "MeasureTime", "MeanRPM", "MeanPindACC", "Reference"})
        add(QStringLiteral("N"), have.mean, QLatin1String(column), QLatin1String(column));
    add(QStringLiteral("S"), have.meas, QStringLiteral("CylinderNo"), QStringLiteral("CylinderNo"));
    // For a variable X: N."MeanX" AS "MeanX". If MeanData has X, N."X" AS "X" and S."X" AS "X_1"
    // are added; otherwise S."X" AS "X". A variable whose name matches a fixed column is skipped
    // by the name check.
    if (!variable.isEmpty()) {
        add(QStringLiteral("N"), have.mean, QStringLiteral("Mean") + variable,
            QStringLiteral("Mean") + variable);
        const bool setHasIt = add(QStringLiteral("N"), have.mean, variable, variable);
        add(QStringLiteral("S"), have.meas, variable, setHasIt ? variable + QStringLiteral("_1") : variable);
    }
    return out.join(QStringLiteral(", "));
}

TrendSql trendSql(const PeriodSelection& selection, const QString& selectList) {
    TrendSql out;
    // The lines run select, join, WHERE, then ORDER BY, and the parameters follow the WHERE's "?"
    // marks.
    out.lines << QStringLiteral("SELECT ") + selectList + QStringLiteral(" FROM MeanData N") << kJoinedRows;
    out.lines << periodWhere(selection, out.params) << kTimeAndCylinderOrder;
    return out;
}

TrendSql trendSql(const TickedSelection& selection, const QString& selectList) {
    TrendSql out;
    out.lines << QStringLiteral("SELECT ") + selectList + QStringLiteral(" FROM MeanData N") << kJoinedRows;
    out.lines << tickedWhere(selection, out.params) << kTimeAndCylinderOrder;
    return out;
}

TrendSql countSql(const TickedSelection& selection) {
    TrendSql out;
    out.lines << QStringLiteral("SELECT COUNT(*) FROM MeanData N");
    out.lines << tickedWhere(selection, out.params);
    return out;
}

TrendSql trendSql(const TrendSetSelection& selection, const QString& selectList) {
    // std::visit calls the overload for whichever selection the variant holds.
    return std::visit([&selectList](const auto& s) { return trendSql(s, selectList); }, selection);
}

int countDataSets(platform::db::Session& session, const QString& database, const TrendSql& sql) {
    platform::db::Query q(session, database);
    q.setSQL(sql.lines);
    q.setParams(sql.params);
    q.Open();
    // COUNT(*) always returns exactly one row.
    return int(q.Fields(0).AsInteger());
}

void openTrendQuery(platform::db::Query& query, const TrendSql& sql) {
    query.setSQL(sql.lines);
    query.setParams(sql.params);
    query.Open();
}

} // namespace qvnw
