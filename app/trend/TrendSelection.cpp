/*
 * Holds the trend dialog's choices for one engine and keeps the count of data sets they pick.
 * chooseEngine comes first: it reads the engine's number, cylinder count and whether it has stored
 * sets, then sets up a period from the earliest set to today using the engine's load ranges. Each
 * setter stores its value and recounts, but the count changes only while period criteria are
 * active and a condition is chosen. selection() turns this state into the selection that the trend
 * query takes.
 */
#include "app/trend/TrendSelection.h"

#include "base/schema/TableNames.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/time/Clock.h"
#include "shared/datamodule/QVNW_DataModule.h"

namespace qvnw {

namespace {

QString dataAlias() {
    return QString::fromLatin1(ventrix::schema::kDataAlias);
}

QVariant scalar(TDM_QVNW& dm, const QString& sql, const QVariantList& params) {
    platform::db::Query q(dm.QVNSession, dataAlias());
    q.setSQL(sql);
    q.setParams(params);
    q.Open();
    // With no row the result is an invalid QVariant, and callers fall back to defaults.
    return q.RecordCount() == 0 ? QVariant() : q.Fields(0).value();
}

} // namespace

// Today's date is taken once here, so every later clamp uses that same day.
TrendSelectionModel::TrendSelectionModel(TDM_QVNW& dm) : dm_(dm), today_(platform::time::today()) {
    platform::db::Query q(dm_.QVNSession, dataAlias());
    q.setSQL(QStringLiteral("SELECT Name FROM Engines ORDER BY IDNumber"));
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        engines_ << q.Fields(0).AsString();
}

bool TrendSelectionModel::chooseEngine(const QString& name) {
    engineName_ = name;
    criteria_ = Criteria::None;
    // The previous engine's count no longer applies.
    count_.reset();
    const QVariant id = scalar(dm_, QStringLiteral("SELECT IDNumber FROM Engines WHERE Name = ?"), {name});
    // An unknown name gives engine number 0.
    engineNo_ = id.isValid() ? id.toInt() : 0;
    // An engine whose type is gone has no cylinder rows in its grid.
    const QVariant n = scalar(dm_,
                              QStringLiteral("SELECT T.NoOfCylinders FROM Engines E JOIN EngineTypes T "
                                             "ON T.Name = E.EngineType WHERE E.Name = ?"),
                              {name});
    cylinders_ = n.isValid() ? n.toInt() : 0;
    hasDataSets_ = scalar(dm_,
                          QStringLiteral("SELECT EXISTS(SELECT 1 FROM MeanData WHERE EngineNo = ? "
                                         "AND MeasureKey > 0)"),
                          {engineNo_})
                       .toBool();
    // With no stored sets the criteria stay None and no period is set up.
    if (!hasDataSets_)
        return false;
    choosePeriod();
    return true;
}

void TrendSelectionModel::choosePeriod() {
    criteria_ = Criteria::Period;
    to_ = today_;
    rangeType_ = QStringLiteral("Power");
    condition_.reset();
    const QVariant first = scalar(
        dm_, QStringLiteral("SELECT MIN(MeasureDate) FROM MeanData WHERE EngineNo = ? AND MeasureKey > 0"),
        {engineNo_});
    // MeasureDate is read as ISO text. A missing date, one that fails to parse, or one later than
    // yesterday gives yesterday, so the period spans at least one day; sets measured only today
    // give from = yesterday and to = today.
    QDate earliest = first.isValid() ? QDate::fromString(first.toString(), Qt::ISODate) : today_;
    if (!earliest.isValid() || earliest > today_.addDays(-1))
        earliest = today_.addDays(-1);
    earliestFrom_ = earliest;
    from_ = earliest;
    ranges_ = loadRangesOf(dm_.QVNSession, dataAlias(), engineNo_);
    rangeTypes_ = {QStringLiteral("Power")};
    if (rpmRangesOffered(ranges_))
        rangeTypes_ << QStringLiteral("RPM");
}

void TrendSelectionModel::chooseTicked() {
    criteria_ = Criteria::Ticked;
}

QList<int> TrendSelectionModel::conditions() const {
    QList<int> out;
    for (const LoadRange& r : ranges_)
        out << r.condition;
    return out;
}

void TrendSelectionModel::setFrom(const QDate& date) {
    // A future date is clamped to the day taken at construction; from is not checked against to.
    from_ = date > today_ ? today_ : date;
    recount();
}

void TrendSelectionModel::setTo(const QDate& date) {
    to_ = date > today_ ? today_ : date;
    recount();
}

void TrendSelectionModel::setRangeType(const QString& type) {
    rangeType_ = type;
    recount();
}

void TrendSelectionModel::setCondition(std::optional<int> condition) {
    condition_ = condition;
    recount();
}

void TrendSelectionModel::setMargin(int percent) {
    margin_ = percent;
    recount();
}

std::optional<PeriodSelection> TrendSelectionModel::period() const {
    // Without a range type or a condition there is no period, so recount leaves the count as it
    // was.
    if (rangeType_.isEmpty() || !condition_)
        return std::nullopt;
    PeriodSelection s;
    s.engineNo = engineNo_;
    s.from = from_;
    s.to = to_;
    // Any type other than "RPM" counts as power.
    s.kind = rangeType_ == QLatin1String("RPM") ? LoadRangeKind::Rpm : LoadRangeKind::Power;
    s.marginPercent = margin_;
    // A condition the engine has no row for gives a range without values, which picks nothing.
    s.range.condition = *condition_;
    for (const LoadRange& r : ranges_)
        if (r.condition == *condition_) {
            s.range = r;
            break;
        }
    return s;
}

void TrendSelectionModel::recount() {
    const std::optional<PeriodSelection> s = period();
    // While the ticked criteria are active, only closeTickedList updates the count.
    if (criteria_ != Criteria::Period || !s)
        return;
    try {
        // A failing query is logged and counts 0 instead of passing the exception to the caller.
        count_ = countDataSets(dm_.QVNSession, dataAlias(), countSql(*s));
    } catch (const std::exception& e) {
        corvel::logError(QStringLiteral("QVNW_ViewTrendAndAnalyzes"), QStringLiteral("FindNumberOfDatasets"),
                         QString::fromUtf8(e.what()), corvel::errBeep);
        count_ = 0;
    }
}

platform::db::Table& TrendSelectionModel::openTickedList() {
    platform::db::Table& mean = dm_.TBL_Mean;
    // The list shows every whole-engine stored set, ticked or not; only the count below uses the
    // IncludeAnalyze test in tickedWhere.
    mean.setFilter(QStringLiteral("EngineNo = %1 and MeasureKey > 0 and Cylinders = '1..%2'")
                       .arg(engineNo_)
                       .arg(cylinders_));
    mean.setFiltered(true);
    mean.First();
    return mean;
}

void TrendSelectionModel::closeTickedList(bool ok) {
    // The filter is always lifted, so a call must follow each openTickedList; the count changes
    // only when the list was accepted.
    dm_.TBL_Mean.setFiltered(false);
    if (ok)
        count_ = countDataSets(dm_.QVNSession, dataAlias(), countSql(TickedSelection{engineNo_, cylinders_}));
}

std::optional<TrendSetSelection> TrendSelectionModel::selection() const {
    // Ticked criteria win over any period still stored.
    if (criteria_ == Criteria::Ticked)
        return TickedSelection{engineNo_, cylinders_};
    if (const std::optional<PeriodSelection> s = period())
        return *s;
    return std::nullopt;
}

} // namespace qvnw
