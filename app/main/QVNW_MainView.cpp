// The main window's View menu: the panels of the views of the open data set, SwitchView and the view
// actions, the curve views with the tool window's chooser on their curves, and the load diagram. What each
// view shows is decided by its model (NumericSummary, QVNW_Diagrams, PressureDiagram, LoadDiagram,
// ViewRules); this file presents it.

#include "app/main/MainFailure.h"
#include "app/main/MainWindowCommon.h"
#include "app/main/QVNW_Main.h"
#include "app/views/DiagnosticText.h"
#include "app/views/LoadDiagram.h"
#include "app/views/NumericGridView.h"
#include "app/views/NumericSummary.h"
#include "app/views/PressureChartRules.h"
#include "app/views/PressureDiagramReader.h"
#include "app/views/PressureSeriesLists.h"
#include "app/views/QVNW_Diagrams.h"
#include "app/views/QVNW_ToolBox.h"
#include "app/views/RefDataList.h"
#include "app/views/ViewRules.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/chart/ChartWidget.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QTextEdit>
#include <QToolTip>

namespace qvnw {

using platform::db::Table;
using namespace mainwindow;

namespace {

// Gives a chart whose only change from the default is a hidden title; the pressure and load charts
// start from it, and showPressureView resets the pressure chart to it.
platform::chart::Chart emptyCurveChart() {
    platform::chart::Chart chart;
    chart.title.visible = false; // the title bar names the view
    return chart;
}

} // namespace

// Builds the numeric panel as a grid of five caption and value label pairs in rows 0 to 4, with
// the numeric grid below them. The balance chart, RPM chart and analysis editor are built here
// too. Every panel starts hidden in the view area's layout.
void TFRM_QVNMain::buildViewPanels() {
    numericPanel_ = new QWidget(viewArea_);
    numericPanel_->setObjectName("PAN_Numeric");
    auto* layout = new QGridLayout(numericPanel_);
    const char* captions[] = {
        "Indicated power:", "Engine speed:", "Shaft power:", "Shaft speed:", "Mech. efficiency:"};
    const char* names[] = {"LBL_IndPower", "LBL_EngineSpeed", "LBL_ShaftPower", "LBL_ShaftSpeed",
                           "LBL_MechEff"};
    // The count of 5 matches both name arrays and the five fields that ACT_ViewNumericExecute
    // fills in the same order.
    for (int i = 0; i < 5; ++i) {
        auto* caption = new QLabel(QString::fromLatin1(captions[i]), numericPanel_);
        // Each caption is named after its value label plus "Caption". ACT_ViewNumericExecute finds
        // the caption by that name to hide or show it with its value.
        caption->setObjectName(QString::fromLatin1(names[i]) + QStringLiteral("Caption"));
        auto* value = new QLabel(numericPanel_);
        value->setObjectName(QString::fromLatin1(names[i]));
        layout->addWidget(caption, i, 0);
        layout->addWidget(value, i, 1);
        numericFields_[std::size_t(i)] = value;
    }
    numericGrid_ = new qvnw::NumericGridView(numericPanel_);
    // The grid spans columns 0 to 2 in row 5. Row 6 and column 2 take all spare space, so the
    // labels and grid stay packed at the top left.
    layout->addWidget(numericGrid_, 5, 0, 1, 3, Qt::AlignLeft | Qt::AlignTop);
    layout->setRowStretch(6, 1);
    layout->setColumnStretch(2, 1);

    balanceChart_ = new platform::chart::ChartWidget(viewArea_);
    balanceChart_->setObjectName("Chart_Balance");
    balanceChart_->setChart(qvnw::makeBalanceChart());
    // Mouse tracking lets hoverChanged reach showBalanceHint while the pointer only moves, with no
    // button pressed.
    balanceChart_->setMouseTracking(true);
    connect(balanceChart_, &platform::chart::ChartWidget::hoverChanged, this, &TFRM_QVNMain::showBalanceHint);

    rpmChart_ = new platform::chart::ChartWidget(viewArea_);
    rpmChart_->setObjectName("Chart_RPMAngles");
    rpmChart_->setChart(qvnw::makeRpmAnglesChart());

    analysisEditor_ = new QTextEdit(viewArea_);
    analysisEditor_->setObjectName("RE_Analysis");
    analysisEditor_->setReadOnly(true);
    // Its context menu offers only Copy (and Select All) on a read-only editor.
    for (QWidget* panel :
         std::initializer_list<QWidget*>{numericPanel_, balanceChart_, rpmChart_, analysisEditor_}) {
        panel->hide();
        viewArea_->layout()->addWidget(panel);
    }
}

// Gives an empty string while the title label is hidden, so a kept title is never stale hidden
// text.
QString TFRM_QVNMain::viewTitle() const {
    return viewTitle_->isVisible() ? viewTitle_->text() : QString();
}

// Takes the title, help context and tool page from viewInfo. When the TDC-adjust page is active
// and the view keeps its title during TDC adjustment, the current title stays and the tool page is
// not switched. The tool window then stays on the TDC-adjust page.
void TFRM_QVNMain::switchView(MainView view, QWidget* panel) {
    const qvnw::ViewInfo info = qvnw::viewInfo(view);
    const bool tdcAdjust = toolBox_ && toolBox_->isTDCAdjustPageActive();
    const bool keep = tdcAdjust && qvnw::keepsTitleDuringTDCAdjust(view);
    setView(view, keep ? viewTitle() : info.title, info.helpContext, panel);
    if (toolBox_ && !keep)
        toolBox_->showPage(info.page);
}

// Counts cylinder rows only when a data set is open (OpenMeasureKey not 0) and TBL_Measure is
// active; otherwise it counts 0. viewHasData decides from the action, key and count. When there is
// no data, it logs the error as a simple box and clears the view to None.
bool TFRM_QVNMain::viewDataCheck(MainAction a) {
    int rows = 0;
    if (dm_ && dm_->OpenMeasureKey != 0 && dm_->TBL_Measure.Active())
        rows = dm_->TBL_Measure.RecordCount();
    if (dm_ && qvnw::viewHasData(a, dm_->OpenMeasureKey, rows))
        return true;
    corvel::logError(kUnit, qvnw::viewRoutine(a), QStringLiteral("No data to display!"),
                     corvel::errSimpleBox);
    setView(MainView::None, QString(), kContentsHelpContext);
    return false;
}

// With the TDC-adjust page active, the summary is built for the current cylinder; otherwise 0 is
// passed as the cylinder.
void TFRM_QVNMain::ACT_ViewNumericExecute() {
    if (!viewDataCheck(MainAction::ViewNumeric))
        return;
    switchView(MainView::Numeric, numericPanel_);
    const bool tdc = toolBox_ && toolBox_->isTDCAdjustPageActive();
    const qvnw::NumericSummary summary =
        qvnw::buildNumericSummary(*dm_, qvnw::channelValueReader(*dm_), tdc ? dm_->CurrentCylinder : 0);
    const QString fields[] = {summary.indicatedPower, summary.engineSpeed, summary.shaftPower,
                              summary.shaftSpeed, summary.mechEff};
    for (std::size_t i = 0; i < 5; ++i) {
        numericFields_[i]->setText(fields[i]);
        // Indicated power and speed always show; the shaft values only when measured.
        const bool shown = i < 2 || !fields[i].isEmpty();
        numericFields_[i]->setVisible(shown);
        numericPanel_->findChild<QLabel*>(numericFields_[i]->objectName() + QStringLiteral("Caption"))
            ->setVisible(shown);
    }
    numericGrid_->present(summary);
}

void TFRM_QVNMain::ACT_ViewBalanceExecute(bool fromToolBox) {
    if (!viewDataCheck(MainAction::ViewBalance))
        return;
    // A call from the tool window redraws the chart without switching the view or the tool page.
    if (!fromToolBox)
        switchView(MainView::Balance, balanceChart_);
    // The kind comes from the tool window's balance choice, or is 1 without a tool window.
    const int kind = toolBox_ ? qvnw::balanceKindOf(toolBox_->balanceChoice()) : 1;
    // The unit kind returned is kept so that showBalanceHint can format the hovered bar's value.
    balanceUnitKind_ = qvnw::BalanceUpdateGraphics(*dm_, kind, balanceChart_->chart());
    balanceChart_->chartChanged();
    const QStringList title = balanceChart_->chart().title.lines;
    // The title is only rewritten while Balance is the current view, using the first line of the
    // chart's own title.
    if (!title.isEmpty() && currentView_ == MainView::Balance) {
        viewTitle_->setText(QStringLiteral("Engine Balance - ") + title.first());
        viewTitle_->show();
    }
}

// A negative series or point means nothing is hovered. That, a series whose name lacks "BarsOK",
// or a missing data module clears the tooltip. Otherwise the tooltip shows the point's label and
// its y value, formatted with the unit kind saved by ACT_ViewBalanceExecute.
void TFRM_QVNMain::showBalanceHint(int series, int point) {
    const platform::chart::Chart& chart = balanceChart_->chart();
    if (series < 0 || point < 0 ||
        !chart.series()[std::size_t(series)].name.contains(QStringLiteral("BarsOK")) || !dm_) {
        balanceChart_->setToolTip(QString());
        return;
    }
    const platform::chart::DataPoint& p = chart.series()[std::size_t(series)].points[std::size_t(point)];
    QString value;
    // The bars are converted already.
    dm_->FormatValueWithUnit(static_cast<qvnw::TUnitKind>(balanceUnitKind_), false, p.y, true, value);
    balanceChart_->setToolTip(p.label + QStringLiteral(": ") + value);
}

void TFRM_QVNMain::ACT_ViewAnalysisExecute() {
    if (!viewDataCheck(MainAction::ViewDiagnostics))
        return;
    switchView(MainView::Diagnostics, analysisEditor_);
    try {
        // The analysis is written straight into the editor's document.
        qvnw::GenerateAnalysis(*dm_, *analysisEditor_->document());
    } catch (const std::exception& e) {
        // What was written stays in view; the stored text is the one before.
        tellFailure(QStringLiteral("ACT_ViewAnalysisExecute"),
                    QStringLiteral("The diagnostic text could not be stored: "), e,
                    QStringLiteral("Check that the data folder can be written and show the view again."));
    }
}

void TFRM_QVNMain::ACT_ViewCommentsExecute() {
    if (!viewDataCheck(MainAction::ViewComments))
        return;
    switchView(MainView::Comments, commentEditor_);
    commentEditor_->setFocus();
    // The cursor goes to the start so the comments open at their top, whatever was selected
    // before.
    QTextCursor start = commentEditor_->textCursor();
    start.movePosition(QTextCursor::Start);
    commentEditor_->setTextCursor(start);
}

void TFRM_QVNMain::ACT_ViewRPMAnglesExecute() {
    if (!viewDataCheck(MainAction::ViewRPMAngles))
        return;
    try {
        // No panel is given yet. The RPM chart is handed to setView only after it has been drawn,
        // with the fixed title.
        switchView(MainView::RPMAngles, nullptr);
        const std::optional<qvnw::RpmAnglesView> view = qvnw::buildRpmAnglesView(*dm_);
        if (!view)
            return; // the previous chart stays hidden
        if (toolBox_)
            toolBox_->showRpmPulses(view->expectedPulses, view->actualPulses, view->meanRpm);
        // The point count is the number of data entries. Values are labelled only when the tool
        // window asks for them.
        qvnw::RPMAnglesUpdateGraphics(view->data, rpmChart_->chart(), int(view->data.size()), view->tolerance,
                                      toolBox_ && toolBox_->rpmShowValues());
        rpmChart_->chartChanged();
        setView(MainView::RPMAngles, QStringLiteral("Engine RPM angles"),
                qvnw::viewInfo(MainView::RPMAngles).helpContext, rpmChart_);
    } catch (const std::exception& e) {
        // A failure only sounds a beep and is logged; no box is shown.
        corvel::logError(kUnit, QStringLiteral("ACT_ViewRPMAnglesExecute"), QString::fromUtf8(e.what()),
                         corvel::errBeep);
    }
}

// Builds the reference-data list from the reference curves of all engines. The tool window's
// reference hint is updated even when the list could not be built.
void TFRM_QVNMain::refreshReferenceData() {
    if (!dm_)
        return;
    try {
        qvnw::BuildRefDataList(*dm_, qvnw::refCurvesFromAllEngines(*dm_));
    } catch (const std::exception& e) {
        tellFailure(QStringLiteral("BuildRefDataList"),
                    QStringLiteral("The list of reference data sets could not be built: "), e,
                    QStringLiteral("Check the data folder, then open the data set again."));
    }
    if (toolBox_)
        toolBox_->UpdateRefCurveHint(qvnw::selectedReference(*dm_));
}

void TFRM_QVNMain::buildCurveViewPanels() {
    pressureChart_ = new platform::chart::ChartWidget(viewArea_);
    pressureChart_->setObjectName("Chart_Pressure");
    pressureChart_->setChart(emptyCurveChart());
    // Only the pressure chart gets the pressure chart rules; the load chart stays a plain chart.
    qvnw::installPressureChartRules(*pressureChart_);
    loadChart_ = new platform::chart::ChartWidget(viewArea_);
    loadChart_->setObjectName("Chart_LoadDiagram");
    loadChart_->setChart(emptyCurveChart());
    for (QWidget* panel : {static_cast<QWidget*>(pressureChart_), static_cast<QWidget*>(loadChart_)}) {
        panel->hide();
        viewArea_->layout()->addWidget(panel);
    }
}

void TFRM_QVNMain::ACT_ViewPressureAngleExecute() {
    showPressureView(MainView::PressureAngle, MainAction::ViewPressureAngle, 3, 1);
}

void TFRM_QVNMain::ACT_ViewPressureVolumeExecute() {
    showPressureView(MainView::PressureVolume, MainAction::ViewPressureVolume, 4, 4);
}

void TFRM_QVNMain::ACT_ViewPressureLightSpringExecute() {
    showPressureView(MainView::LightSpring, MainAction::ViewLightSpring, 5, 5);
}

// The chart is reset to empty when the view changes, and always for light spring. Otherwise the
// existing chart is drawn into again. kind is used for a normal draw and tdcKind while the
// TDC-adjust page is active. That draw covers only the current cylinder and leaves the tool
// window's chart lists as they were.
void TFRM_QVNMain::showPressureView(MainView view, MainAction action, uint8_t kind, uint8_t tdcKind) {
    if (!viewDataCheck(action))
        return;
    const bool changed = currentView_ != view;
    switchView(view, pressureChart_);
    if (changed || view == MainView::LightSpring)
        pressureChart_->setChart(emptyCurveChart());
    platform::chart::Chart& chart = pressureChart_->chart();
    try {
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
        // With exactly one cylinder row, only that cylinder is drawn. For example, a single row
        // for cylinder 3 gives first = last = 3 instead of 1 to NoOfCylinders.
        if (meas.RecordCount() == 1) {
            meas.First();
            first = last = meas.FieldByName(QStringLiteral("CylinderNo")).AsInteger();
        }
        qvnw::PressureCurvesUpdateGraphics(*dm_, static_cast<qvnw::PressureKind>(kind), chart, first, last,
                                           true, false);
        pressureChart_->chartChanged();
        if (!toolBox_)
            return;
        const bool volume = view == MainView::PressureVolume;
        const bool withFuel = dm_->TBL_Mean.FieldByName(QStringLiteral("WithFuel")).AsBoolean();
        // Maps each series' crank cylinder number to its display ID for the list labels.
        const qvnw::PressureSeriesLists lists = qvnw::sortPressureSeries(chart, volume, [this](int crankNo) {
            QString id;
            dm_->CylNoCrankToCylDisplayID(crankNo, id);
            return id;
        });
        // Fuel lists are offered only for a set measured with fuel and never in the
        // pressure-volume view.
        toolBox_->fillChartLists(lists, withFuel && !volume, volume);
    } catch (const std::exception& e) {
        corvel::logError(
            kUnit, qvnw::viewRoutine(action),
            QStringLiteral("The pressure diagram cannot be drawn: ") + QString::fromUtf8(e.what()) +
                QStringLiteral(". Recalculate the data set, or check the engine type in system set-up."),
            corvel::errSimpleBox);
    }
}

// Sets each pressure series' visibility from the tool window's lists of series indices (per
// cylinder, per fuel entry, engine mean, reference) and the chooser's flags. Indices outside the
// chart's series are skipped, so lists made for an earlier chart cannot index past its end.
// value() yields a default entry past the chooser's end rather than reading out of range.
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

// Resetting currentView_ to None makes the next showPressureView see a changed view and start from
// an empty chart. The chooser is reset and the reference hint reread from the reference row before
// that.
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

// Counts rows as viewDataCheck does, but reports missing data in its own warning box with a Help
// button instead of logging it. It also clears the view to None.
void TFRM_QVNMain::ACT_ViewEngineLoadDiagramExecute() {
    const int rows =
        dm_ && dm_->OpenMeasureKey != 0 && dm_->TBL_Measure.Active() ? dm_->TBL_Measure.RecordCount() : 0;
    if (!dm_ || !qvnw::viewHasData(MainAction::ViewLoadDiagram, dm_->OpenMeasureKey, rows)) {
        using namespace platform::ui;
        MessageDlg(QStringLiteral("No data to display!"), DialogType::Warning, Buttons::OK.withHelp(),
                   kContentsHelpContext);
        setView(MainView::None, QString(), kContentsHelpContext);
        return;
    }
    switchView(MainView::LoadDiagram, loadChart_);
    qvnw::LoadDiagramUpdateGraphics(*dm_, loadChart_->chart());
    loadChart_->chartChanged();
}

} // namespace qvnw
