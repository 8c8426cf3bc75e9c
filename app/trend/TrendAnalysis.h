#pragma once
// The trend-and-analysis view without widgets: after the selection, one performance variable of the picked
// data sets in the grid (a column per set, a row per cylinder and the mean) and in the chart, as true or
// relative trend lines or as pressure-curve overlays of up to six sets; the tool window's variable list,
// chart list, curve choice, cylinder and record combos; and the status text. The main window and the tool
// window present it and forward the user's clicks.

#include "app/trend/ShopTestReference.h"
#include "app/trend/TrendChart.h"
#include "app/trend/TrendOverlays.h"
#include "app/trend/TrendQuery.h"
#include "app/views/TrendPage.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>

namespace qvnw {

class TDM_QVNW;

// A PerformanceVariables.DB row.
struct PerformanceVariable {
    QString varName;
    QString description;
    QString displayedName;
};

class TrendAnalysisModel {
public:
    using Curves = TrendCurves;

    TrendAnalysisModel(TDM_QVNW& dm, ShopTestReference& reference);

    // The hand-over after the selection's OK: the engine (by name) and its type become the current rows of
    // Engines.DB and EngineTypes.DB, the filters of MeanData.DB and MeasData.DB go off, the variables are
    // offered, and "Pmi" is shown in the grid and as true trend lines with every line checked.
    void open(const QString& engineName, const TrendSetSelection& selection);

    const QString& engineName() const { return engineName_; }
    int cylinders() const { return cylinders_; }
    int dataSets() const { return grid_.columns() > 0 ? grid_.dataSets() : 0; }
    const TrendGrid& grid() const { return grid_; }
    platform::chart::Chart& chart() { return chart_; }
    const platform::chart::Chart& chart() const { return chart_; }
    // 6 for a trend, the overlay's diagram kind (1, 2, 4) after overlays.
    int lastDrawingKind() const { return lastDrawingKind_; }

    // ---- the variable list ("Numeric:") ----
    // PerformanceVariables.DB's rows marked Included, in table order; the three ISO-corrected ones only when
    // the engine corrects to ISO.
    const QList<PerformanceVariable>& variables() const { return offered_; }
    // The item of the current variable, -1 when none of the list is.
    int currentItem() const;
    // The label: the current variable's displayed name.
    const QString& variableLabel() const { return label_; }
    const PerformanceVariable& variable() const { return current_; }
    // What the main window's status bar shows: the current variable's description.
    const QString& statusText() const { return current_.description; }
    // A click on an item's check: another item checked becomes the current variable (its row found by the
    // displayed name; a name without a row is logged and nothing changes); the grid and, for trend curves,
    // the chart follow. Clicking the current one changes nothing: exactly one item stays checked.
    void checkVariable(int item, bool checked);

    // ---- trend and pressure curves ----
    Curves curves() const { return curves_; }
    bool overlaysShown() const { return curves_ != Curves::True && curves_ != Curves::Relative; }
    void chooseCurves(Curves curves);

    // ---- the chart list ----
    const QList<ChartListItem>& chartItems() const { return chartItems_; }
    const QList<bool>& chartChecks() const { return chartChecks_; }
    // Each item's series is shown exactly when the item is checked.
    void setChartItemChecked(int item, bool checked);
    void checkAllChartItems();

    // ---- the overlays' cylinder and record combos ----
    int overlayCylinder() const { return overlayCylinder_; }
    void cylinderUp();
    void cylinderDown();
    const TrendOverlays& overlays() const { return overlays_; }
    void chooseRecord(int combo, int item);

    // The grid by columns, as TempTableTandAReport.DB takes it.
    QList<QStringList> gridColumns() const;

    // What the tool window's page shows.
    TrendPageState pageState() const;

private:
    struct SetTime {
        int32_t key = 0;
        QDate date;
        QTime time;
    };
    void locateEngine(const QString& engineName);
    void offerVariables();
    void fillGrid();
    void logUndatedSets() const;
    void drawTrend(const QString& routine);
    void drawOverlays();
    void listOverlayCylinder();
    void checkAll();
    void showSeries(const ChartListItem& item, bool shown);
    QString displayId(int crank) const;
    void positionVariableRow();

    TDM_QVNW& dm_;
    ShopTestReference& reference_;
    QString engineName_;
    int cylinders_ = 0;
    bool isoCorrection_ = false;
    std::optional<TrendSetSelection> selection_;
    TrendTableColumns columns_;
    QList<PerformanceVariable> offered_;
    PerformanceVariable current_;
    QString label_;
    TrendGrid grid_;
    QList<SetTime> sets_;
    platform::chart::Chart chart_;
    int lastDrawingKind_ = kTrendDrawingKind;
    Curves curves_ = Curves::True;
    QList<ChartListItem> chartItems_;
    QList<bool> chartChecks_;
    TrendOverlays overlays_;
    QList<int> order_;
    int overlayCylinder_ = 1;
};

} // namespace qvnw
