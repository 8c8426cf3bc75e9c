// The main window's views of the open data set: their panels, SwitchView and the view actions. What each
// view shows is decided by its model (NumericSummary, QVNW_Diagrams, ViewRules); this file presents it.

#include "app/QVNW_Main.h"
#include "app/views/DiagnosticText.h"
#include "app/views/MainFailure.h"
#include "app/views/NumericExport.h"
#include "app/views/NumericGridView.h"
#include "app/views/NumericSummary.h"
#include "app/views/QVNW_Diagrams.h"
#include "app/views/QVNW_RefDataSelection.h"
#include "app/views/QVNW_ToolBox.h"
#include "app/views/ViewRules.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/chart/ChartWidget.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QTextEdit>
#include <QToolTip>

namespace qvnw {

namespace {
// Unit name under which this file's errors are logged.
const QString kUnit = QStringLiteral("FRM_QVNMain");
constexpr int kEmptyHelpContext = 10;
} // namespace

// The logged and shown text is what + the exception's text + "\r" + advice, so advice always
// starts on a new line.
void tellFailure(const QString& routine, const QString& what, const std::exception& e,
                 const QString& advice) {
    corvel::logError(kUnit, routine, what + QString::fromUtf8(e.what()) + QStringLiteral("\r") + advice,
                     corvel::errSimpleBox);
}

// Five caption and value label pairs fill rows 0 to 4; each caption is named after its value label
// plus "Caption", and ACT_ViewNumericExecute finds it by that name. The grid spans three columns
// on row 5, and the stretch on row 6 and column 2 keeps everything at the top left.
void TFRM_QVNMain::buildViewPanels() {
    numericPanel_ = new QWidget(viewArea_);
    numericPanel_->setObjectName("PAN_Numeric");
    auto* layout = new QGridLayout(numericPanel_);
    const char* captions[] = {
        "Indicated power:", "Engine speed:", "Shaft power:", "Shaft speed:", "Mech. efficiency:"};
    const char* names[] = {"LBL_IndPower", "LBL_EngineSpeed", "LBL_ShaftPower", "LBL_ShaftSpeed",
                           "LBL_MechEff"};
    for (int i = 0; i < 5; ++i) {
        auto* caption = new QLabel(QString::fromLatin1(captions[i]), numericPanel_);
        caption->setObjectName(QString::fromLatin1(names[i]) + QStringLiteral("Caption"));
        auto* value = new QLabel(numericPanel_);
        value->setObjectName(QString::fromLatin1(names[i]));
        layout->addWidget(caption, i, 0);
        layout->addWidget(value, i, 1);
        numericFields_[std::size_t(i)] = value;
    }
    numericGrid_ = new qvnw::NumericGridView(numericPanel_);
    layout->addWidget(numericGrid_, 5, 0, 1, 3, Qt::AlignLeft | Qt::AlignTop);
    layout->setRowStretch(6, 1);
    layout->setColumnStretch(2, 1);

    balanceChart_ = new platform::chart::ChartWidget(viewArea_);
    balanceChart_->setObjectName("Chart_Balance");
    balanceChart_->setChart(qvnw::makeBalanceChart());
    balanceChart_->setMouseTracking(true);
    // Mouse tracking lets hoverChanged fire without a button held, and it feeds showBalanceHint.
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

QString TFRM_QVNMain::viewTitle() const {
    // Empty when the title bar is hidden, so switchView keeps no stale title.
    return viewTitle_->isVisible() ? viewTitle_->text() : QString();
}

// While TDC adjustment is active, a view that keepsTitleDuringTDCAdjust accepts keeps the current
// title and the tool window's page; otherwise both come from the view's info.
void TFRM_QVNMain::switchView(MainView view, QWidget* panel) {
    const qvnw::ViewInfo info = qvnw::viewInfo(view);
    const bool tdcAdjust = toolBox_ && toolBox_->isTDCAdjustPageActive();
    const bool keep = tdcAdjust && qvnw::keepsTitleDuringTDCAdjust(view);
    setView(view, keep ? viewTitle() : info.title, info.helpContext, panel);
    if (toolBox_ && !keep)
        toolBox_->showPage(info.page);
}

// Rows are counted only for an open set with an active measure table. On failure it logs with a
// message box, empties the view with help context 10 and returns false, so callers stop.
bool TFRM_QVNMain::viewDataCheck(MainAction a) {
    int rows = 0;
    if (dm_ && dm_->OpenMeasureKey != 0 && dm_->TBL_Measure.Active())
        rows = dm_->TBL_Measure.RecordCount();
    if (dm_ && qvnw::viewHasData(a, dm_->OpenMeasureKey, rows))
        return true;
    corvel::logError(kUnit, qvnw::viewRoutine(a), QStringLiteral("No data to display!"),
                     corvel::errSimpleBox);
    setView(MainView::None, QString(), kEmptyHelpContext);
    return false;
}

void TFRM_QVNMain::ACT_ViewNumericExecute() {
    if (!viewDataCheck(MainAction::ViewNumeric))
        return;
    switchView(MainView::Numeric, numericPanel_);
    const bool tdc = toolBox_ && toolBox_->isTDCAdjustPageActive();
    // During TDC adjustment the summary is built for the current cylinder; 0 is passed otherwise.
    const qvnw::NumericSummary summary =
        qvnw::buildNumericSummary(*dm_, qvnw::channelValueReader(*dm_), tdc ? dm_->CurrentCylinder : 0);
    const QString fields[] = {summary.indicatedPower, summary.engineSpeed, summary.shaftPower,
                              summary.shaftSpeed, summary.mechEff};
    for (std::size_t i = 0; i < 5; ++i) {
        numericFields_[i]->setText(fields[i]);
        // Indicated power and speed always show; the shaft values only when measured.
        const bool shown = i < 2 || !fields[i].isEmpty();
        numericFields_[i]->setVisible(shown);
        // The caption is found by the name buildViewPanels gave it, the value label's name plus
        // "Caption".
        numericPanel_->findChild<QLabel*>(numericFields_[i]->objectName() + QStringLiteral("Caption"))
            ->setVisible(shown);
    }
    numericGrid_->present(summary);
}

// fromToolBox redraws the chart without switching view. Without a tool window kind 1 is drawn, and
// the returned unit kind is kept for the hover hints.
void TFRM_QVNMain::ACT_ViewBalanceExecute(bool fromToolBox) {
    if (!viewDataCheck(MainAction::ViewBalance))
        return;
    if (!fromToolBox)
        switchView(MainView::Balance, balanceChart_);
    const int kind = toolBox_ ? qvnw::balanceKindOf(toolBox_->balanceChoice()) : 1;
    balanceUnitKind_ = qvnw::BalanceUpdateGraphics(*dm_, kind, balanceChart_->chart());
    balanceChart_->chartChanged();
    const QStringList title = balanceChart_->chart().title.lines;
    // The title bar is renamed only when the balance view is the one shown, taking the first line
    // of the chart's title.
    if (!title.isEmpty() && currentView_ == MainView::Balance) {
        viewTitle_->setText(QStringLiteral("Engine Balance - ") + title.first());
        viewTitle_->show();
    }
}

// A tooltip shows only over a point of a series whose name contains "BarsOK", matched as the chart
// builders match names; negative indices, or no data module, clear it.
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
    QTextCursor start = commentEditor_->textCursor();
    start.movePosition(QTextCursor::Start);
    commentEditor_->setTextCursor(start);
}

// The view is switched with no panel first; the RPM chart is shown by setView only once it has
// been drawn, with every entry of the data drawn.
void TFRM_QVNMain::ACT_ViewRPMAnglesExecute() {
    if (!viewDataCheck(MainAction::ViewRPMAngles))
        return;
    try {
        switchView(MainView::RPMAngles, nullptr);
        const std::optional<qvnw::RpmAnglesView> view = qvnw::buildRpmAnglesView(*dm_);
        if (!view)
            return; // the previous chart stays hidden
        if (toolBox_)
            toolBox_->showRpmPulses(view->expectedPulses, view->actualPulses, view->meanRpm);
        qvnw::RPMAnglesUpdateGraphics(view->data, rpmChart_->chart(), int(view->data.size()), view->tolerance,
                                      toolBox_ && toolBox_->rpmShowValues());
        rpmChart_->chartChanged();
        setView(MainView::RPMAngles, QStringLiteral("Engine RPM angles"),
                qvnw::viewInfo(MainView::RPMAngles).helpContext, rpmChart_);
    } catch (const std::exception& e) {
        // Errors are logged with a beep only, and leave the view as switchView left it.
        corvel::logError(kUnit, QStringLiteral("ACT_ViewRPMAnglesExecute"), QString::fromUtf8(e.what()),
                         corvel::errBeep);
    }
}

// The reference hint is refreshed even when building the list failed.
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

void TFRM_QVNMain::selectReferenceData() {
    if (!dm_ || dm_->OpenMeasureKey == 0)
        return;
    bool chosen = false;
    try {
        chosen = qvnw::runRefDataSelection(*dm_, this);
    } catch (const std::exception& e) {
        tellFailure(QStringLiteral("BTN_RefSelectClick"),
                    QStringLiteral("The reference data could not be selected: "), e,
                    QStringLiteral("Check the data folder and select again."));
    }
    // The hint is refreshed even after a failed selection; only a choice that was made emits the
    // signal and redraws the curve view in sight.
    if (toolBox_)
        toolBox_->UpdateRefCurveHint(qvnw::selectedReference(*dm_));
    if (!chosen)
        return;
    emit referenceSelected();
    // The curve view in sight draws the new reference.
    if (currentView_ == MainView::PressureAngle)
        ACT_ViewPressureAngleExecute();
    else if (currentView_ == MainView::PressureVolume)
        ACT_ViewPressureVolumeExecute();
    else if (currentView_ == MainView::LightSpring)
        ACT_ViewPressureLightSpringExecute();
}

void TFRM_QVNMain::exportNumeric() {
    using namespace platform::ui;
    // An empty path means the dialog was cancelled, and nothing is written.
    const QString path =
        GetSaveFileName(QString(), QString(), qvnw::kSpreadsheetFilter, QStringLiteral("xlsx"));
    if (path.isEmpty())
        return;
    QList<QStringList> rows;
    // The grid is copied cell by cell as text, with an empty string for a cell that has no item,
    // so every row has columnCount entries.
    for (int r = 0; r < numericGrid_->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < numericGrid_->columnCount(); ++c) {
            const QTableWidgetItem* item = numericGrid_->item(r, c);
            row << (item ? item->text() : QString());
        }
        rows << row;
    }
    // A non-empty returned text is the failure, and it is shown as an error.
    const QString failure = qvnw::exportGridToXlsx(rows, path);
    if (!failure.isEmpty())
        MessageDlg(failure, DialogType::Error, Buttons::OK);
}

TFRM_ToolBox* TFRM_QVNMain::toolBox() const {
    return toolBox_;
}

} // namespace qvnw
