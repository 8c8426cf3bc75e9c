/*
 * Drives the trend view. open stores the engine and set selection, reads the engine's cylinder
 * count and ISO setting, offers the included performance variables, then fills the grid for the
 * current variable and draws it as trend lines. Each grid comes from one query that
 * trendGridFromQuery turns into per-set columns, with texts from GridText. sets_ keeps each
 * column's key, date and time in the same order, so the chart can place columns on its date axis.
 * Choosing overlay curves loads those sets into the overlay combos and draws pressure curves of
 * the chosen records. After every drawing the chart list is rebuilt and every item checked.
 */
#include "app/trend/TrendAnalysis.h"

#include "app/views/PressureDiagramReader.h"
#include "base/schema/TableNames.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/Query.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/Errors.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QHash>
#include <cmath>

namespace qvnw {

using platform::db::Query;

namespace {

// The unit and routine names passed to corvel::logError; each user action logs under its own
// routine name.
const QString kToolBoxUnit = QStringLiteral("FRM_ToolBox");
const QString kVariableRoutine = QStringLiteral("CheckListBox_TandA_VarsNumericClickCheck");
const QString kCurvesRoutine = QStringLiteral("GroupBox_TandA_TrueRelClick");
const QString kOkRoutine = QStringLiteral("Cmd_OKClick");

QString dataAlias() {
    return QString::fromLatin1(ventrix::schema::kDataAlias);
}

// The three ISO-corrected variables, which offerVariables keeps only for an engine whose ISO
// correction is on.
bool isCorrected(const QString& varName) {
    return varName == QLatin1String("PcompCorr") || varName == QLatin1String("PCylMaxCorr") ||
           varName == QLatin1String("ScavPressCorr");
}

// A number of the result, or none: a blank, a text that is no number, or a value no engine gives
// (infinity) is a gap in the grid, never a failure of the whole view.
std::optional<double> numberOf(const platform::db::QueryField& f) {
    if (f.IsNull())
        return std::nullopt;
    try {
        const double v = f.AsFloat();
        // NaN and infinity both fail isfinite, so neither reaches a format call or the grid's
        // number parsing.
        return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
    } catch (const platform::EConvertError&) {
        return std::nullopt;
    }
}

// The date or time of the result, or invalid for a blank or text that is neither.
template <typename T>
T readOrInvalid(const platform::db::QueryField& f, T (platform::db::QueryField::*read)() const) {
    try {
        return (f.*read)();
    } catch (const platform::EConvertError&) {
        // One helper serves both AsDate and AsTime through the member pointer; a default QDate or
        // QTime is invalid, which callers test with isValid.
        return T();
    }
}

// Caps the per-column cache of formatted values: past 4096 distinct values each new one is still
// formatted but no longer stored.
constexpr qsizetype kFormattedValuesKept = 4096;

// The grid's texts of the result fields: dates and times as the platform writes them, speed and power in
// their display units, the variable's columns as FormatVariableValue shows them (each column's unit looked
// up once).
class GridText {
public:
    // The speed and power conversions are read once per grid rather than once per cell.
    explicit GridText(TDM_QVNW& dm) : dm_(dm) {
        dm.GetUnitConversion(ukRotSpeed, rpmFactor_, rpmFormat_);
        dm.GetUnitConversion(ukPower, powerFactor_, powerFormat_);
    }
    // Returns one closure per result field; trendGridFromQuery asks once per query, so captured
    // state (the last date, the value cache) lives across all rows of that query.
    TrendGridText::CellText cellText(const QString& field) {
        using platform::db::QueryField;
        using platform::rtl::FormatDateTime;
        // Sets in a row are often of one day: the text of the last date is kept.
        if (field == QLatin1String("MeasureDate"))
            return [last = QDate(), text = QString()](const QueryField& f) mutable {
                const QDate date = readOrInvalid(f, &QueryField::AsDate);
                // An unreadable first date equals the initial invalid date and keeps the empty
                // text; each change of date formats anew.
                if (date != last) {
                    last = date;
                    text = date.isValid() ? FormatDateTime(QStringLiteral("ddddd"), date) : QString();
                }
                return text;
            };
        if (field == QLatin1String("MeasureTime"))
            return [](const QueryField& f) {
                const QTime time = readOrInvalid(f, &QueryField::AsTime);
                return time.isValid() ? FormatDateTime(QStringLiteral("tt"), time) : QString();
            };
        // Converts the stored value into the display unit before formatting: with a factor of 2, a
        // stored 60 is written as 120 in the given format.
        const auto scaled = [](double factor, const QString& format) {
            return [factor, format](const QueryField& f) {
                const std::optional<double> v = numberOf(f);
                return v ? platform::rtl::FormatFloat(format, *v * factor) : QString();
            };
        };
        if (field == QLatin1String("MeanRPM"))
            return scaled(rpmFactor_, rpmFormat_);
        if (field == QLatin1String("MeanPindACC"))
            return scaled(powerFactor_, powerFormat_);
        QString unit;
        // Readings repeat (a pressure to a tenth of a bar): each value is formatted once.
        return [formatter = dm_.FormatVariableColumn(field, unit),
                texts = QHash<double, QString>()](const QueryField& f) mutable {
            const std::optional<double> v = numberOf(f);
            if (!v)
                return QString();
            // Doubles hash by value, so an equal reading in any later row of the column reuses its
            // text.
            const auto known = texts.constFind(*v);
            if (known != texts.constEnd())
                return *known;
            const QString text = formatter(v);
            // Once the cache is full, new values are formatted on every call but not stored; texts
            // already cached stay in use.
            if (texts.size() < kFormattedValuesKept)
                texts.insert(*v, text);
            return text;
        };
    }

private:
    TDM_QVNW& dm_;
    double rpmFactor_ = 1.0, powerFactor_ = 1.0;
    QString rpmFormat_, powerFormat_;
};

} // namespace

TrendAnalysisModel::TrendAnalysisModel(TDM_QVNW& dm, ShopTestReference& reference)
    : dm_(dm), reference_(reference) {
    // The title stays hidden: each drawing method hides it again after drawing.
    chart_.title.visible = false;
}

void TrendAnalysisModel::open(const QString& engineName, const TrendSetSelection& selection) {
    engineName_ = engineName;
    selection_ = selection;
    // Both tables' filters are switched off before anything of this view reads them.
    dm_.TBL_Mean.setFiltered(false);
    dm_.TBL_Measure.setFiltered(false);
    // locateEngine must come first: offerVariables reads isoCorrection_, and fillGrid sizes the
    // grid by cylinders_.
    locateEngine(engineName);
    offerVariables();
    // The trend table's columns are read once per open and reused by every fillGrid.
    columns_ = trendTableColumns(dm_.QVNSession, dataAlias());
    label_ = QStringLiteral("Pmi");
    current_ = PerformanceVariable{QStringLiteral("Pmi"), QString(), QStringLiteral("Pmi")};
    Query q(dm_.QVNSession, dataAlias());
    q.setSQL(QStringLiteral("SELECT Description FROM PerformanceVariables WHERE VarName = ? ORDER BY rowid"));
    q.setParams({current_.varName});
    // Pmi's description comes from its first row by rowid; with no row it stays empty, and so does
    // the status text.
    q.Open();
    if (q.RecordCount() > 0)
        current_.description = q.Fields(0).AsString();
    positionVariableRow();
    fillGrid();
    // Set before drawTrend, which reads it to choose true lines.
    curves_ = Curves::True;
    drawTrend(kOkRoutine);
    // Reads sets_, which fillGrid has just rebuilt.
    logUndatedSets();
}

void TrendAnalysisModel::logUndatedSets() const {
    // At most 20 keys are named: with 23 undated sets the count reads 23 and the list names 20
    // keys, then "...".
    constexpr int kKeysNamed = 20;
    QStringList keys;
    int undated = 0;
    // The increment runs only for an undated set, by short-circuit, so the count covers undated
    // sets alone.
    for (const SetTime& s : sets_)
        if (!s.date.isValid() && ++undated <= kKeysNamed)
            keys << QString::number(s.key);
    if (undated == 0)
        return;
    if (undated > kKeysNamed)
        keys << QStringLiteral("...");
    // Once per view: the grid shows the sets, the chart has no place for them.
    corvel::logError(kToolBoxUnit, kOkRoutine,
                     QStringLiteral("%1 data set(s) without a date (MeasureKey %2) are left out of the trend "
                                    "chart; the grid and the report show them.")
                         .arg(undated)
                         .arg(keys.join(QStringLiteral(", "))),
                     corvel::errLogOnly);
}

void TrendAnalysisModel::locateEngine(const QString& engineName) {
    platform::db::Table& engines = dm_.TBL_Engines;
    engines.setFiltered(false);
    // Reset before the lookup, so an unknown engine keeps no cylinders or ISO correction from the
    // previous one.
    cylinders_ = 0;
    isoCorrection_ = false;
    if (!engines.Locate(QStringLiteral("Name"), engineName))
        return;
    isoCorrection_ = engines.FieldByName(QStringLiteral("ISOCorrectionActivated")).AsBoolean();
    platform::db::Table& types = dm_.TBL_EngineTypes;
    types.setFiltered(false);
    // An engine whose type is gone has no cylinder rows.
    if (types.FindKey({engines.FieldByName(QStringLiteral("EngineType")).AsString()}))
        cylinders_ = int(types.FieldByName(QStringLiteral("NoOfCylinders")).AsInteger());
}

void TrendAnalysisModel::offerVariables() {
    offered_.clear();
    Query q(dm_.QVNSession, dataAlias());
    q.setSQL(QStringLiteral("SELECT VarName, Description, DisplayedName FROM PerformanceVariables "
                            "WHERE Included = 1 ORDER BY rowid"));
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const PerformanceVariable v{q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsString()};
        // A corrected variable is kept only when the engine corrects to ISO; every other included
        // variable is kept.
        if (!isCorrected(v.varName) || isoCorrection_)
            offered_ << v;
    }
}

int TrendAnalysisModel::currentItem() const {
    // Matches by displayed name; checkVariable sets the label to the chosen displayed name, so the
    // match follows the last change.
    for (int i = 0; i < offered_.size(); ++i)
        if (offered_[i].displayedName == label_)
            return i;
    return -1;
}

void TrendAnalysisModel::positionVariableRow() {
    // The status bar reads the description from the table's current row.
    platform::db::Table& variables = dm_.TBL_PerformanceVariables;
    // With the table closed, Locate is skipped and its row stays where it was.
    if (variables.Active())
        variables.Locate(QStringLiteral("VarName"), current_.varName);
}

void TrendAnalysisModel::fillGrid() {
    // Until open has stored a selection, nothing is queried and the grid stays as it was.
    if (!selection_)
        return;
    Query q(dm_.QVNSession, dataAlias());
    // One query returns the selected sets' rows for the current variable and the trend columns.
    openTrendQuery(q, trendSql(*selection_, trendSelectList(current_.varName, columns_)));
    QString unit;
    // Only the unit text is wanted here, for the captions of the mean and cylinder rows.
    dm_.FormatVariableColumn(current_.varName, unit);
    QString speedUnit, powerUnit;
    dm_.GetUnitDisplayString(ukRotSpeed, speedUnit);
    dm_.GetUnitDisplayString(ukPower, powerUnit);
    const int n = cylinders_;
    GridText text(dm_);
    // The captions and cell texts capture locals by reference; trendGridFromQuery uses them before
    // this method returns.
    const TrendGridText gridText{[&](int row) {
                                     if (row == TrendGrid::dateRow())
                                         return QStringLiteral("Date");
                                     if (row == TrendGrid::timeRow())
                                         return QStringLiteral("Time");
                                     if (row == TrendGrid::speedRow())
                                         return QStringLiteral("Rev/min (") + speedUnit + u')';
                                     if (row == TrendGrid::powerRow())
                                         return QStringLiteral("Power (") + powerUnit + u')';
                                     // Rows after the four fixed ones count cylinders: with 6
                                     // cylinders, row 4 is "Cyl #1", row 9 "Cyl #6" and row 10 (n
                                     // + 4) the mean.
                                     if (row == n + 4)
                                         return QStringLiteral("Mean (") + unit + u')';
                                     return QStringLiteral("Cyl #%1 (").arg(row - 3) + unit + u')';
                                 },
                                 [&](const QString& field) { return text.cellText(field); }};
    // A variable with a VarConfig row counts as configured, which changes where placeOf puts its
    // plain field and its "_1" field.
    const bool configured =
        dm_.TBL_VarConfig.Active() &&
        dm_.TBL_VarConfig.Lookup(QStringLiteral("VarName"), {current_.varName}, QStringLiteral("VarName"))
            .isValid();
    const TrendVariable variable{current_.varName, configured, dm_.FirstGenDatalogger};
    // An empty result leaves the grid as it was.
    if (std::optional<TrendGrid> grid = trendGridFromQuery(q, n, variable, gridText))
        grid_ = std::move(*grid);
    else if (grid_.columns() > 0)
        return;
    // Reached with a new grid, or with no result and no earlier grid, in which case the empty
    // query adds no set.
    sets_.clear();
    const auto keyField = q.FindField(QStringLiteral("MeasureKey"));
    const auto dateField = q.FindField(QStringLiteral("MeasureDate"));
    const auto timeField = q.FindField(QStringLiteral("MeasureTime"));
    using platform::db::QueryField;
    // One entry per run of equal MeasureKey, counted as trendGridFromQuery counts columns, so
    // sets_[i] describes grid column i + 1; without a key field no set is listed.
    for (q.First(); keyField && !q.Eof(); q.Next()) {
        const int32_t key = int32_t(keyField->AsInteger());
        if (!sets_.isEmpty() && sets_.last().key == key)
            continue;
        // A missing date or time field gives an invalid value, as an unreadable one does; the
        // chart then leaves that set off its date axis.
        sets_ << SetTime{key, dateField ? readOrInvalid(*dateField, &QueryField::AsDate) : QDate(),
                         timeField ? readOrInvalid(*timeField, &QueryField::AsTime) : QTime()};
    }
}

QString TrendAnalysisModel::displayId(int crank) const {
    QString id;
    // Turns a crank number into the identifier shown in chart captions and list items.
    dm_.CylNoCrankToCylDisplayID(crank, id);
    return id;
}

void TrendAnalysisModel::drawTrend(const QString& routine) {
    TrendChartInput input;
    // Relative curves draw each cylinder minus its set's mean and no mean line, as trendLines
    // builds them.
    input.relative = curves_ == Curves::Relative;
    // times is indexed like the trend lines' values (grid column 1 first), since sets_ follows the
    // column order.
    for (const SetTime& s : sets_)
        input.times << platform::chart::chartDateOf(s.date, s.time);
    dm_.FormatVariableColumn(current_.varName, input.unitText);
    input.displayId = [this](int crank) { return displayId(crank); };
    // Only variables with a shop-test entry point get a reference line.
    if (const std::optional<QString> entry = shopTestEntryPoint(current_.varName)) {
        const ShopTestLine line = askShopTest(reference_, *entry, grid_);
        if (line.failure.isEmpty())
            input.shopTest = line.values;
        else
            // Once per drawing, and no reference line: the trend itself is whole without it.
            corvel::logError(kToolBoxUnit, routine, line.failure, corvel::errLogOnly);
    }
    // Cylinders 1 to cylinders_ are drawn; with no cylinders only the mean line of true curves
    // remains.
    drawTrendChart(grid_, 1, cylinders_, input, chart_);
    chart_.title.visible = false;
    // 6 marks a trend; drawOverlays stores its diagram kind instead.
    lastDrawingKind_ = kTrendDrawingKind;
    // Chart items are derived from the series just drawn, then all are checked and shown.
    chartItems_ = trendChartItems(chart_, input.displayId);
    checkAll();
}

void TrendAnalysisModel::checkVariable(int item, bool checked) {
    const int current = currentItem();
    // These returns keep the list's single check: unchecking, re-clicking the current item, or an
    // index outside offered_ changes no state.
    if (item < 0 || item >= offered_.size() || item == current || !checked)
        return;
    const QString name = offered_[item].displayedName;
    try {
        Query q(dm_.QVNSession, dataAlias());
        q.setSQL(QStringLiteral(
            "SELECT VarName, Description FROM PerformanceVariables WHERE DisplayedName = ? ORDER BY rowid"));
        q.setParams({name});
        q.Open();
        // With no row of that name, the error is logged with a beep, and current_, label_ and the
        // grid stay as they were.
        if (q.RecordCount() == 0) {
            corvel::logError(kToolBoxUnit, kVariableRoutine,
                             QStringLiteral("An error has occured while changing to variable: ") + name +
                                 QStringLiteral("\rPlease check varname."),
                             corvel::errBeep);
            return;
        }
        current_ = PerformanceVariable{q.Fields(0).AsString(), q.Fields(1).AsString(), name};
        // currentItem matches this displayed name, so the clicked item becomes the checked one.
        label_ = name;
        positionVariableRow();
        fillGrid();
        // With overlays shown the grid follows the variable, but the chart keeps its pressure
        // curves.
        if (!overlaysShown())
            drawTrend(kVariableRoutine);
        // Re-checks every item of whichever drawing is shown.
        checkAll();
    } catch (const std::exception& e) {
        // Any std::exception from the query or drawing is logged with a beep; state assigned
        // before the throw stays.
        corvel::logError(kToolBoxUnit, kVariableRoutine,
                         QStringLiteral("An error has occured: ") + QString::fromUtf8(e.what()),
                         corvel::errBeep);
    }
}

void TrendAnalysisModel::chooseCurves(Curves curves) {
    curves_ = curves;
    // True and Relative redraw the trend from the current grid; every other choice is an overlay
    // kind.
    if (!overlaysShown()) {
        drawTrend(kCurvesRoutine);
        return;
    }
    QList<TMeasureKeyData> entries;
    // Every set of the grid becomes an overlay entry, none selected and without a colour.
    for (const SetTime& s : sets_)
        entries << TMeasureKeyData{s.key, s.date, s.time, false, QColor()};
    overlays_.load(entries);
    // A new overlay drawing starts at cylinder 1.
    overlayCylinder_ = 1;
    drawOverlays();
}

void TrendAnalysisModel::drawOverlays() {
    // FuelAngle and CylVolume choose their diagrams; every other overlay choice draws pressure
    // over angle.
    const PressureKind kind = curves_ == Curves::FuelAngle   ? PressureKind::Fuel
                              : curves_ == Curves::CylVolume ? PressureKind::Volume
                                                             : PressureKind::Angle;
    QList<OverlayRequest> requests;
    const QList<TMeasureKeyData>& entries = overlays_.entries();
    // Only selected entries are requested, each with its entry index, key and legend date.
    for (int d = 0; d < entries.size(); ++d)
        if (entries[d].selected)
            requests << OverlayRequest{d, entries[d].measureKey, overlays_.legendDate(d)};
    const OverlayInput input = readOverlayInput(dm_, requests);
    // Kept for listOverlayCylinder, which lists later cylinders' items in this order.
    order_ = input.order;
    const std::unique_ptr<calc::ErrorSink> log = drawingErrorSink();
    const PressureDrawing drawing = drawOverlayCurves(kind, input.common, order_, input.sets, chart_, *log);
    chart_.title.visible = false;
    // The pressure kind's value takes the place of 6 as the last drawing kind.
    lastDrawingKind_ = int(kind);
    listOverlayCylinder();
    // The message comes after the chart and its list are complete.
    if (drawing.missingFilteredData)
        platform::ui::ShowMessage(QStringLiteral("No filtered data - Recalculation Needed"));
}

void TrendAnalysisModel::listOverlayCylinder() {
    // Lists only the current overlay cylinder's items, then checks and shows them all.
    chartItems_ = overlayChartItems(chart_, overlays_.entries(), order_, overlayCylinder_);
    checkAll();
}

void TrendAnalysisModel::cylinderUp() {
    // Bounded above by cylinders_; with no cylinders the step up never moves.
    if (!overlaysShown() || overlayCylinder_ >= cylinders_)
        return;
    ++overlayCylinder_;
    listOverlayCylinder();
}

void TrendAnalysisModel::cylinderDown() {
    // Never below cylinder 1.
    if (!overlaysShown() || overlayCylinder_ <= 1)
        return;
    --overlayCylinder_;
    listOverlayCylinder();
}

void TrendAnalysisModel::chooseRecord(int combo, int item) {
    // Outside overlays the click is ignored.
    if (!overlaysShown())
        return;
    overlays_.choose(combo, item);
    drawOverlays();
}

void TrendAnalysisModel::showSeries(const ChartListItem& item, bool shown) {
    // Every series the item lists takes the same visibility.
    for (int i : item.series)
        chart_.series()[std::size_t(i)].visible = shown;
}

void TrendAnalysisModel::checkAll() {
    // The checks are rebuilt at the size of the current items, all true, so a new list keeps no
    // old checks.
    chartChecks_ = QList<bool>(chartItems_.size(), true);
    for (const ChartListItem& item : chartItems_)
        showSeries(item, true);
}

void TrendAnalysisModel::setChartItemChecked(int item, bool checked) {
    // An index outside the list is ignored.
    if (item < 0 || item >= chartItems_.size())
        return;
    chartChecks_[item] = checked;
    showSeries(chartItems_[item], checked);
}

void TrendAnalysisModel::checkAllChartItems() {
    checkAll();
}

TrendPageState TrendAnalysisModel::pageState() const {
    TrendPageState p;
    for (const PerformanceVariable& v : offered_)
        p.variables << v.displayedName;
    // -1 when the label matches no offered item.
    p.currentVariable = currentItem();
    p.variableLabel = label_;
    p.curves = curves_;
    for (const ChartListItem& item : chartItems_)
        p.chartItems << item.text;
    p.chartChecks = chartChecks_;
    p.overlays = overlaysShown();
    p.cylinder = overlayCylinder_;
    // Each record combo shows its entries' texts, its current index and its colour.
    for (int i = 0; i < TrendOverlays::kCombos; ++i) {
        const RecordCombo& box = overlays_.combos()[std::size_t(i)];
        TrendPageState::Combo& shown = p.combos[std::size_t(i)];
        for (int entry : box.entries)
            shown.items << overlays_.entryText(entry);
        shown.current = box.current;
        shown.colour = box.colour;
    }
    return p;
}

QList<QStringList> TrendAnalysisModel::gridColumns() const {
    QList<QStringList> columns;
    // Column 0 holds the captions, then one column per data set; each inner list runs down the
    // rows.
    for (int c = 0; c < grid_.columns(); ++c) {
        QStringList column;
        for (int r = 0; r < grid_.rows(); ++r)
            column << grid_.cell(c, r);
        columns << column;
    }
    return columns;
}

} // namespace qvnw
