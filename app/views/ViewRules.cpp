/*
 * Maps the main window's views and actions to plain values: title, help context and tool-window
 * page, the data a view action requires, and a balance choice's kind number. Two functions read
 * the open data set through the data module. One builds the RPM-angle view from the engine,
 * engine-type and mean rows, logging and returning none when nothing can be drawn. The other
 * gathers the measured cranks by stepping the cylinder order, which moves the measure table's
 * cursor.
 */
#include "app/views/ViewRules.h"

#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/rtl/NumberText.h"
#include "shared/datamodule/QVNW_DataModule.h"

namespace qvnw {

namespace {
const QString kUnit = QStringLiteral("FRM_QVNMain");
const QString kRpmRoutine = QStringLiteral("ACT_ViewRPMAnglesExecute");
} // namespace

// None and the two trend views fall through to an empty title, help context 10 and Unchanged, so
// the tool window keeps its page. PressureAngle and LightSpring share one entry; RPMAngles reuses
// Balance's help context 203.
ViewInfo viewInfo(MainView view) {
    switch (view) {
    case MainView::Numeric:
        return {QStringLiteral("Measured values"), 202, ToolPage::Numeric};
    case MainView::Balance:
        return {QStringLiteral("Engine Balance"), 203, ToolPage::Balance};
    case MainView::Diagnostics:
        return {QStringLiteral("Diagnostics"), 204, ToolPage::Analysis};
    case MainView::PressureAngle:
    case MainView::LightSpring:
        return {QStringLiteral("Cylinder/Fuel Pressure vs. Crank Angle"), 205, ToolPage::Chart};
    case MainView::PressureVolume:
        return {QStringLiteral("Cylinder Pressure vs. Cylinder Volume"), 206, ToolPage::Chart};
    case MainView::LoadDiagram:
        return {QStringLiteral("Engine load diagram"), 10, ToolPage::Analysis};
    case MainView::Comments:
        return {QStringLiteral("Comments"), 207, ToolPage::Comments};
    case MainView::RPMAngles:
        return {QStringLiteral("Engine RPMAngles"), 203, ToolPage::RPMAngles};
    case MainView::None:
    case MainView::TrendAndAnalysis:
    case MainView::Trend:
        break;
    }
    return {QString(), 10, ToolPage::Unchanged};
}

bool keepsTitleDuringTDCAdjust(MainView view) {
    switch (view) {
    case MainView::Numeric:
    case MainView::PressureAngle:
    case MainView::PressureVolume:
    case MainView::LoadDiagram:
    case MainView::Comments:
    case MainView::LightSpring:
        return true;
    default:
        return false;
    }
}

// Diagnostics needs a positive key. The curve, load-diagram and RPM-angle actions need a nonzero
// key and at least one measured row. Any other action needs only a nonzero key, so a negative key
// passes. Example: key 7 with 0 rows passes Diagnostics and fails PressureAngle.
bool viewHasData(MainAction action, int32_t openMeasureKey, int measRows) {
    switch (action) {
    case MainAction::ViewDiagnostics:
        return openMeasureKey > 0;
    case MainAction::ViewPressureAngle:
    case MainAction::ViewPressureVolume:
    case MainAction::ViewLightSpring:
    case MainAction::ViewLoadDiagram:
    case MainAction::ViewRPMAngles:
        return openMeasureKey != 0 && measRows >= 1;
    default:
        return openMeasureKey != 0;
    }
}

QString viewRoutine(MainAction action) {
    return QString::fromLatin1(mainActionText(action).objectName) + QStringLiteral("Execute");
}

// The last two kinds are not in enum order: PCylPos is 9 and PmaxPcomp 8. A value outside the enum
// falls past the switch and gets kind 1.
int balanceKindOf(BalanceChoice choice) {
    switch (choice) {
    case BalanceChoice::PmiRel:
        return 1;
    case BalanceChoice::PmaxRel:
        return 2;
    case BalanceChoice::PcompRel:
        return 3;
    case BalanceChoice::PexpRel:
        return 4;
    case BalanceChoice::IgnRel:
        return 5;
    case BalanceChoice::PmiAbs:
        return 6;
    case BalanceChoice::PmaxAbs:
        return 7;
    case BalanceChoice::PCylPos:
        return 9;
    case BalanceChoice::PmaxPcomp:
        return 8;
    }
    return 1;
}

std::optional<RpmAnglesView> buildRpmAnglesView(TDM_QVNW& dm) {
    RpmAnglesView view;
    const platform::db::Field& pulses = dm.TBL_Engines.FieldByName(QStringLiteral("RpmPulsesPerRev"));
    // A null pulses field reads as 0, which the check below refuses.
    view.expectedPulses = pulses.IsNull() ? 0 : pulses.AsInteger();
    view.tolerance = dm.TBL_EngineTypes.FieldByName(QStringLiteral("FlywheelTolrence")).AsFloat();
    // Trimming also removes a carriage return before each newline. Only empty lines at the end are
    // dropped, so an empty line between values still counts as a pulse.
    QStringList lines = dm.TBL_Mean.FieldByName(QStringLiteral("MeanRPMAngles")).AsString().split(u'\n');
    for (QString& line : lines)
        line = line.trimmed();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Checked first, so a mean row without angles reports missing data even when the pulses are
    // unset too.
    if (lines.isEmpty()) {
        corvel::logError(kUnit, kRpmRoutine,
                         QStringLiteral("No data to display.\rMeasurement has probably been done without "
                                        "option\rfor reading of RPM angles included."),
                         corvel::errSimpleBox);
        return std::nullopt;
    }
    // Without the pulses of a revolution there is no nominal angle to compare with.
    if (view.expectedPulses <= 0) {
        corvel::logError(kUnit, kRpmRoutine,
                         QStringLiteral("No RPM angles can be shown: the engine's RPM pulses per revolution "
                                        "is %1.\rSet it in the engine's set-up.")
                             .arg(pulses.IsNull() ? QStringLiteral("empty") : pulses.AsString()),
                         corvel::errSimpleBox);
        return std::nullopt;
    }
    view.actualPulses = int(lines.size());
    view.meanRpm = platform::rtl::FormatFloat(QStringLiteral("0.0"),
                                              dm.TBL_Mean.FieldByName(QStringLiteral("MeanRPM")).AsFloat());
    view.data = buildRpmTestData(view.expectedPulses, lines, view.tolerance);
    return view;
}

QList<int> measuredCranksInDisplayOrder(TDM_QVNW& dm) {
    platform::db::Table& measure = dm.TBL_Measure;
    QList<int> cranks;
    if (measure.RecordCount() == 1) {
        measure.First();
        cranks << measure.FieldByName(QStringLiteral("CylinderNo")).AsInteger();
        return cranks;
    }
    // Steps as many times as the engine type has cylinders, starting from 0. Only the cylinders
    // that Locate finds a row for are kept, in step order.
    const int count = dm.TBL_EngineTypes.FieldByName(QStringLiteral("NoOfCylinders")).AsInteger();
    int cyl = 0;
    bool bankChange = false;
    for (int i = 0; i < count; ++i) {
        dm.GetNextCylinder(cyl, 2, bankChange);
        if (measure.Locate(QStringLiteral("CylinderNo"), cyl))
            cranks << cyl;
    }
    return cranks;
}

} // namespace qvnw
