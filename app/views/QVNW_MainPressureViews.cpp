// The main window's curve views of the open data set: pressure against crank angle, against cylinder
// volume and the light spring, with the tool window's chooser on their curves, and the load diagram. What
// they draw is decided by PressureDiagram.h and LoadDiagram.h; this file presents it.

#include "app/QVNW_Main.h"
#include "app/views/LoadDiagram.h"
#include "app/views/PressureChartRules.h"
#include "app/views/PressureDiagramReader.h"
#include "app/views/PressureSeriesLists.h"
#include "app/views/QVNW_ToolBox.h"
#include "app/views/ViewRules.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/chart/ChartWidget.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QLayout>

namespace qvnw {

using platform::db::Table;

namespace {
// Help context handed to the no-data message and to the emptied view when the load diagram has
// nothing to show.
constexpr int kEmptyHelpContext = 10;

// A default chart with its title hidden; setChart with it replaces whatever the curve view held,
// so the next drawing starts from it.
platform::chart::Chart emptyCurveChart() {
    platform::chart::Chart chart;
    chart.title.visible = false; // the title bar names the view
    return chart;
}
} // namespace

// Both curve panels are created hidden and added to the view area's layout, and the view actions
// later pass them to switchView; only the pressure chart gets the pressure chart rules installed.
void TFRM_QVNMain::buildCurveViewPanels() {
    pressureChart_ = new platform::chart::ChartWidget(viewArea_);
    pressureChart_->setObjectName("Chart_Pressure");
    pressureChart_->setChart(emptyCurveChart());
    qvnw::installPressureChartRules(*pressureChart_);
    loadChart_ = new platform::chart::ChartWidget(viewArea_);
    loadChart_->setObjectName("Chart_LoadDiagram");
    loadChart_->setChart(emptyCurveChart());
    for (QWidget* panel : {static_cast<QWidget*>(pressureChart_), static_cast<QWidget*>(loadChart_)}) {
        panel->hide();
        viewArea_->layout()->addWidget(panel);
    }
}

// Kind 3 is drawn normally, and kind 1 while the tool window's TDC-adjust page is active.
void TFRM_QVNMain::ACT_ViewPressureAngleExecute() {
    showPressureView(MainView::PressureAngle, MainAction::ViewPressureAngle, 3, 1);
}

void TFRM_QVNMain::ACT_ViewPressureVolumeExecute() {
    showPressureView(MainView::PressureVolume, MainAction::ViewPressureVolume, 4, 4);
}

void TFRM_QVNMain::ACT_ViewPressureLightSpringExecute() {
    showPressureView(MainView::LightSpring, MainAction::ViewLightSpring, 5, 5);
}

// Checks the data, switches to the view, then draws either the one cylinder being adjusted or the
// set's cylinder range, and refills the tool window's series lists only in the second case.
void TFRM_QVNMain::showPressureView(MainView view, MainAction action, uint8_t kind, uint8_t tdcKind) {
    if (!viewDataCheck(action))
        return;
    const bool changed = currentView_ != view;
    switchView(view, pressureChart_);
    // Only a change of view, or the light-spring view on every call, starts from an empty chart;
    // otherwise the chart already shown is handed to the drawing again.
    if (changed || view == MainView::LightSpring)
        pressureChart_->setChart(emptyCurveChart());
    platform::chart::Chart& chart = pressureChart_->chart();
    try {
        // During TDC adjustment the cylinder being adjusted is both first and last, and the tool
        // window's lists are left as they are.
        if (toolBox_ && toolBox_->isTDCAdjustPageActive()) {
            const int cyl = dm_->CurrentCylinder;
            qvnw::PressureCurvesUpdateGraphics(*dm_, static_cast<qvnw::PressureKind>(tdcKind), chart, cyl,
                                               cyl, true, true);
            pressureChart_->chartChanged();
            return;
        }
        Table& meas = dm_->TBL_Measure;
        int first = 1;
        // Every cylinder of the engine in display order; one without a row is left out.
        int last = dm_->TBL_EngineTypes.FieldByName(QStringLiteral("NoOfCylinders")).AsInteger();
        // A set with a single measure row, such as a calibration of cylinder 3 alone, narrows the
        // range to that row's cylinder: first = last = 3.
        if (meas.RecordCount() == 1) {
            meas.First();
            first = last = meas.FieldByName(QStringLiteral("CylinderNo")).AsInteger();
        }
        qvnw::PressureCurvesUpdateGraphics(*dm_, static_cast<qvnw::PressureKind>(kind), chart, first, last,
                                           true, false);
        pressureChart_->chartChanged();
        if (!toolBox_)
            return;
        // Fuel series are offered only on the non-volume views and only when the mean row says
        // WithFuel.
        const bool volume = view == MainView::PressureVolume;
        const bool withFuel = dm_->TBL_Mean.FieldByName(QStringLiteral("WithFuel")).AsBoolean();
        // The sorter names each cylinder list through this mapping from crank number to display
        // ID.
        const qvnw::PressureSeriesLists lists = qvnw::sortPressureSeries(chart, volume, [this](int crankNo) {
            QString id;
            dm_->CylNoCrankToCylDisplayID(crankNo, id);
            return id;
        });
        toolBox_->fillChartLists(lists, withFuel && !volume, volume);
    } catch (const std::exception& e) {
        corvel::logError(
            QStringLiteral("FRM_QVNMain"), qvnw::viewRoutine(action),
            QStringLiteral("The pressure diagram cannot be drawn: ") + QString::fromUtf8(e.what()) +
                QStringLiteral(". Recalculate the data set, or check the engine type in system set-up."),
            corvel::errSimpleBox);
    }
}

// Sets each series' visibility from the chooser for the indices the tool window's lists name; an
// index outside the chart's series is skipped, so a list built for another chart cannot reach past
// its end.
void TFRM_QVNMain::applyChartChoice() {
    if (!toolBox_)
        return;
    auto& series = pressureChart_->chart().series();
    const qvnw::PressureSeriesLists& lists = toolBox_->chartLists();
    const qvnw::CylinderChooser& choice = toolBox_->chooser();
    const auto show = [&series](const std::vector<int>& indices, bool visible) {
        for (int i : indices)
            if (i >= 0 && i < int(series.size()))
                series[std::size_t(i)].visible = visible;
    };
    for (int i = 0; i < lists.cylinders.size(); ++i)
        show(lists.cylinders[i].series, choice.cylVisible.value(i));
    for (int i = 0; i < lists.fuel.size(); ++i)
        show(lists.fuel[i].series, choice.fuelSeriesVisible.value(i));
    show(lists.engineMean, choice.engineMean);
    show(lists.reference, choice.reference);
    pressureChart_->chartChanged();
}

// Resetting the view to None makes the following angle view count as changed, so it starts from an
// empty chart; the chooser is reset before anything is drawn.
void TFRM_QVNMain::showOpenedDataSet() {
    currentView_ = MainView::None;
    if (toolBox_) {
        toolBox_->UpdateRefCurveHint(qvnw::readReferenceRow(*dm_));
        toolBox_->chooser().manoeuvre(qvnw::CylinderChooser::Move::Reset);
        toolBox_->presentChooser();
    }
    // A set without cylinder rows has no curves to show.
    if (dm_->TBL_Measure.Active() && dm_->TBL_Measure.RecordCount() > 0)
        ACT_ViewPressureAngleExecute();
}

void TFRM_QVNMain::ACT_ViewEngineLoadDiagramExecute() {
    // Rows are counted only for an open set whose measure table is active, and are 0 otherwise, so
    // viewHasData sees 0 for a closed set.
    const int rows =
        dm_ && dm_->OpenMeasureKey != 0 && dm_->TBL_Measure.Active() ? dm_->TBL_Measure.RecordCount() : 0;
    if (!dm_ || !qvnw::viewHasData(MainAction::ViewLoadDiagram, dm_->OpenMeasureKey, rows)) {
        using namespace platform::ui;
        MessageDlg(QStringLiteral("No data to display!"), DialogType::Warning, Buttons::OK.withHelp(),
                   kEmptyHelpContext);
        setView(MainView::None, QString(), kEmptyHelpContext);
        return;
    }
    switchView(MainView::LoadDiagram, loadChart_);
    qvnw::LoadDiagramUpdateGraphics(*dm_, loadChart_->chart());
    loadChart_->chartChanged();
}

} // namespace qvnw
