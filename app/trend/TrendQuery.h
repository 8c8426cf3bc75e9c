#pragma once
// Which data sets of an engine trend and analysis compares, and the query that reads them: either the sets
// the user ticked, or the sets of a period whose load lies in one of the engine's load ranges. Every value
// the user chose goes into the SQL as a bound parameter.
//
// The period's sets are found through the date index of MeanData.DB (DateTimeSort), so the cost follows the
// number of sets in the period, not the number of sets the vessel holds.

#include "platform/db/Query.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace qvnw {

// One AnalyzeRangeSetup.DB row: a load condition in percent of MCR with its power (SI, whole) and an
// optional speed band. A blank stays absent.
struct LoadRange {
    int condition = 0;
    std::optional<qint64> power;
    std::optional<double> fromRpm;
    std::optional<double> toRpm;
};

// The engine's load ranges in table order.
QList<LoadRange> loadRangesOf(platform::db::Session& session, const QString& database, int engineNo);

// "RPM" is offered only when the engine's first range has a speed band.
bool rpmRangesOffered(const QList<LoadRange>& ranges);

enum class LoadRangeKind { Power, Rpm };

// A period and load range: the data sets of the engine measured from..to whose indicated power lies within
// margin percent of the range's power (Power), or whose speed lies in its band (Rpm; only sets of whole
// engines, "1.." cylinder texts).
struct PeriodSelection {
    int engineNo = 0;
    QDate from;
    QDate to;
    LoadRangeKind kind = LoadRangeKind::Power;
    LoadRange range;
    int marginPercent = 3;
};

// The data sets ticked "Include" of the engine, measured on every cylinder 1..cylinders.
struct TickedSelection {
    int engineNo = 0;
    int cylinders = 0;
};

// The SQL lines and their parameter values, in order of the "?" marks.
struct TrendSql {
    QStringList lines;
    QVariantList params;
};

// The power bounds of a range: P - m*P/100 and P + m*P/100.
std::pair<double, double> powerBounds(qint64 power, int marginPercent);

// How many data sets the selection picks.
TrendSql countSql(const PeriodSelection& selection);
TrendSql countSql(const TickedSelection& selection);

// The columns of MeanData.DB and MeasData.DB: besides the declared ones each vessel has its own variable
// columns.
struct TrendTableColumns {
    QStringList mean;
    QStringList meas;
};
TrendTableColumns trendTableColumns(platform::db::Session& session, const QString& database);

// What a trend row reads: the set's MeasureKey, MeasureDate, MeasureTime, MeanRPM, MeanPindACC and
// Reference, the cylinder's CylinderNo, and the variable's columns that the tables have ("Mean" + name and
// name of the set, name of the cylinder), under the names a SELECT * of the join gives them: a name both
// tables have is the cylinder's with "_1". Never a curve or a comment, which would be read through on every
// row. The variable comes from a table: only a column the tables have is named, quoted.
QString trendSelectList(const QString& variable, const TrendTableColumns& have);

// Every picked data set with one row per cylinder (its MeasData.DB rows joined), in time order (sets of one
// date and time by key, each set's rows together) and cylinder order, reading the columns of selectList.
TrendSql trendSql(const PeriodSelection& selection, const QString& selectList);
TrendSql trendSql(const TickedSelection& selection, const QString& selectList);

// The sets trend and analysis shows: a period with its range, or the ticked sets.
using TrendSetSelection = std::variant<PeriodSelection, TickedSelection>;
TrendSql trendSql(const TrendSetSelection& selection, const QString& selectList);

// Runs a countSql on the session's database. A range without the value its kind needs (no power, no
// speed band) picks nothing.
int countDataSets(platform::db::Session& session, const QString& database, const TrendSql& countSql);

// Sets the query's SQL and parameters and opens it.
void openTrendQuery(platform::db::Query& query, const TrendSql& sql);

} // namespace qvnw
