#pragma once
// The views of the main window without widgets: each view's title, help context and tool-window page, what
// a view action needs before it shows, the balance kind of the tool window's choice, and the RPM-angle view
// of the open data set.

#include "app/QVNW_MainRules.h"
#include "app/views/QVNW_Diagrams.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace qvnw {

class TDM_QVNW;

enum class ToolPage : uint8_t {
    Unchanged,
    Numeric,
    Balance,
    Analysis,
    Chart,
    Comments,
    TDCAdjust,
    TrendAndAnalysis,
    RPMAngles,
};

struct ViewInfo {
    QString title;
    int helpContext = 10;
    ToolPage page = ToolPage::Unchanged;
};
ViewInfo viewInfo(MainView view);

// The views whose title and tool-window page stay while the tool window adjusts a TDC offset.
bool keepsTitleDuringTDCAdjust(MainView view);

// What a view action checks first; false writes "No data to display!" and shows the empty view.
bool viewHasData(MainAction action, int32_t openMeasureKey, int measRows);
// The view action's handler name, the routine of its error-log rows.
QString viewRoutine(MainAction action);

// The balance choices of the tool window in the order they are tested, with their kinds.
enum class BalanceChoice : uint8_t {
    PmiRel,
    PmaxRel,
    PcompRel,
    PexpRel,
    IgnRel,
    PmiAbs,
    PmaxAbs,
    PCylPos,
    PmaxPcomp
};
int balanceKindOf(BalanceChoice choice);

// The RPM-angle view of the open data set, or none when there is nothing to draw (the reason is logged).
struct RpmAnglesView {
    TRpmTestData data;
    int expectedPulses = 0;
    int actualPulses = 0;
    QString meanRpm; // "0.0"
    double tolerance = 0.0;
    bool pulsesMatch() const { return expectedPulses == actualPulses; }
};
std::optional<RpmAnglesView> buildRpmAnglesView(TDM_QVNW& dm);

// The crank numbers of the open data set's cylinder rows in display order: a set of one row gives that
// row's cylinder, a larger set the engine type's cylinders that have a row. Moves MeasData.DB.
QList<int> measuredCranksInDisplayOrder(TDM_QVNW& dm);

} // namespace qvnw
