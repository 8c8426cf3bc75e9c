#pragma once
// "Trend and Analysis Selections" without widgets: the engine, then either the data sets ticked "Include"
// or a period with a load range (power within a margin, or a speed band), the count of the sets it picks,
// and the query that reads them for the grid. The tables' cursors are not moved: everything is read by
// query, so Cancel has nothing to put back.

#include "app/trend/TrendQuery.h"

#include <QDate>
#include <QStringList>
#include <optional>

namespace platform::db {
class Table;
}

namespace qvnw {

class TDM_QVNW;

class TrendSelectionModel {
public:
    enum class Criteria { None, Ticked, Period };

    explicit TrendSelectionModel(TDM_QVNW& dm);

    QStringList engineNames() const { return engines_; }
    // Chooses the engine by name. False when it has no stored data set: both criteria then stay off.
    // Otherwise the period criteria are chosen, from the engine's first set (at the latest yesterday) to
    // today, with no range yet.
    bool chooseEngine(const QString& name);
    const QString& engineName() const { return engineName_; }
    int engineNo() const { return engineNo_; }
    int cylinders() const { return cylinders_; }
    bool criteriaEnabled() const { return hasDataSets_; }

    Criteria criteria() const { return criteria_; }
    void choosePeriod();
    void chooseTicked();

    QDate from() const { return from_; }
    QDate to() const { return to_; }
    QDate earliestFrom() const { return earliestFrom_; }
    QDate earliestTo() const { return from_.addDays(1); }
    QDate latest() const { return today_; }
    // A date after today becomes today.
    void setFrom(const QDate& date);
    void setTo(const QDate& date);

    // "Power", and "RPM" when the engine's first range has a speed band; a period starts on "Power".
    QStringList rangeTypes() const { return rangeTypes_; }
    QList<int> conditions() const;
    const QString& rangeType() const { return rangeType_; }
    void setRangeType(const QString& type);
    void setCondition(std::optional<int> condition);
    void setMargin(int percent);
    bool marginEnabled() const { return rangeType_ != QLatin1String("RPM"); }

    // The list to tick sets in: MeanData.DB filtered on the engine's stored sets of every cylinder; a tick
    // is stored at once. Closing switches the filter off; with OK the ticked sets are counted.
    platform::db::Table& openTickedList();
    void closeTickedList(bool ok);

    // The number of selected sets, or none ("--") before anything is counted. A failed count is logged
    // and counts 0.
    std::optional<int> count() const { return count_; }
    bool okEnabled() const { return count_.value_or(0) >= 2; }

    // The sets of the chosen criteria; none when the period has no complete range.
    std::optional<TrendSetSelection> selection() const;

private:
    std::optional<PeriodSelection> period() const;
    void recount();

    TDM_QVNW& dm_;
    QStringList engines_;
    QString engineName_;
    int engineNo_ = 0;
    int cylinders_ = 0;
    bool hasDataSets_ = false;
    Criteria criteria_ = Criteria::None;
    QDate today_;
    QDate from_, to_, earliestFrom_;
    QList<LoadRange> ranges_;
    QStringList rangeTypes_;
    QString rangeType_;
    std::optional<int> condition_;
    int margin_ = 3;
    std::optional<int> count_;
};

} // namespace qvnw
