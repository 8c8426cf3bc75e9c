// The main window's action table: what each menu item and tool button runs, the checks an action makes
// before it closes the open data set, and the guard every handler runs in. A failure inside a handler is told
// in the error box and kept in the error log under the handler's name; it never leaves the handler, so
// nothing a user clicks can end the program.

#include "app/main/MainWindowCommon.h"
#include "app/main/QVNW_Main.h"
#include "app/views/QVNW_ToolBox.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <new>

namespace qvnw {

using namespace mainwindow;

namespace {

QString failureText(const QString& what, const QString& reason) {
    return what + QStringLiteral(":\r") + reason +
           QStringLiteral("\r\rVentrix goes on; what the step had not done yet stays undone. Correct what "
                          "the message names and try again.");
}

} // namespace

QString notAvailableText(MainAction action) {
    return QStringLiteral("\"%1\" is not available in this version yet.").arg(plainCaption(action));
}

const std::array<TFRM_QVNMain::ActionEntry, kMainActionCount>& TFRM_QVNMain::actionTable() {
    using A = MainAction;
    using W = TFRM_QVNMain;
    // Menus and the divider run nothing; an entry without a handler runs the window a later layer supplies
    // (setActionHandler) after the action's checks. An out-of-memory failure of the four windows that name
    // a routine is also kept in the error log under "ViewMenu".
    static constexpr std::array<ActionEntry, kMainActionCount> table = {{
        {A::SelectShip, [](W& w) { w.selectShip(); }, nullptr},
        {A::ImportData, nullptr, nullptr},
        {A::ConfigureShips, nullptr, nullptr},
        {A::OfficeDivider, nullptr, nullptr},
        {A::Open, [](W& w) { w.ACT_OpenExecute(); }, nullptr},
        {A::Close, [](W& w) { w.ACT_CloseExecute(); }, nullptr},
        {A::ExportData, nullptr, nullptr},
        {A::PrinterSetup, nullptr, nullptr},
        {A::PrintReport, [](W& w) { w.ACT_PrintReportExecute(); }, nullptr},
        {A::SetOnlineOffline, [](W&) { ::ShowSystemScreen(1, ""); }, nullptr},
        {A::SetManualInputs, [](W&) { ::ShowSystemScreen(0, ""); }, nullptr},
        {A::Options, nullptr, nullptr},
        {A::SensorTest, [](W& w) { w.ACT_SensorTestExecute(); }, nullptr},
        {A::ErrorLog, nullptr, "ViewErrLog"},
        {A::Exit, [](W& w) { w.close(); }, nullptr},
        {A::MeasureMenu, nullptr, nullptr},
        {A::MeasureEngine, [](W& w) { w.ACT_MeasureEngineExecute(); }, nullptr},
        {A::ViewNumeric, [](W& w) { w.ACT_ViewNumericExecute(); }, nullptr},
        {A::ViewBalance, [](W& w) { w.ACT_ViewBalanceExecute(); }, nullptr},
        {A::ViewDiagnostics, [](W& w) { w.ACT_ViewAnalysisExecute(); }, nullptr},
        {A::ViewPressureAngle, [](W& w) { w.ACT_ViewPressureAngleExecute(); }, nullptr},
        {A::ViewPressureVolume, [](W& w) { w.ACT_ViewPressureVolumeExecute(); }, nullptr},
        {A::ViewLightSpring, [](W& w) { w.ACT_ViewPressureLightSpringExecute(); }, nullptr},
        {A::ViewLoadDiagram, [](W& w) { w.ACT_ViewEngineLoadDiagramExecute(); }, nullptr},
        {A::ViewComments, [](W& w) { w.ACT_ViewCommentsExecute(); }, nullptr},
        {A::ViewRPMAngles, [](W& w) { w.ACT_ViewRPMAnglesExecute(); }, nullptr},
        {A::TrendAndAnalysis, nullptr, "ViewViewTrendandAnalyzes"},
        {A::AdministrationMenu, nullptr, nullptr},
        {A::Variables, nullptr, nullptr},
        {A::Units, nullptr, nullptr},
        {A::ReportSetupMenu, nullptr, nullptr},
        {A::DynamicVariables, nullptr, nullptr},
        {A::SystemSetup, nullptr, nullptr},
        {A::ScreenSetupMenu, nullptr, nullptr},
        {A::ScreenSetupOnlineOffline, [](W&) { ::ShowSystemScreenSetup(1); }, nullptr},
        {A::ScreenSetupManualInput, [](W&) { ::ShowSystemScreenSetup(0); }, nullptr},
        {A::PerformanceVariableSetup, nullptr, "ViewPerformanceVariablesConfig"},
        {A::TrendAnalysisRangeSetup, nullptr, "ViewTrendandAnalyzeSetup"},
        {A::TDCCalibration, [](W& w) { w.ACT_TDCCalibrationExecute(); }, nullptr},
        {A::ViewInternalData, nullptr, nullptr},
        {A::RecalculateData, nullptr, nullptr},
        {A::ExtendedMenus, [](W& w) { w.ACT_ExtendedMenusExecute(); }, nullptr},
        {A::HelpContents, [](W&) { openContents(); }, nullptr},
        {A::About, [](W& w) { w.showAbout(); }, nullptr},
    }};
    static_assert(
        [] {
            for (std::size_t i = 0; i < table.size(); ++i)
                if (table[i].action != static_cast<MainAction>(i))
                    return false;
            return true;
        }(),
        "the action table lists the actions in their order");
    return table;
}

bool TFRM_QVNMain::isMenuOrDivider(MainAction a) {
    using A = MainAction;
    return a == A::OfficeDivider || a == A::MeasureMenu || a == A::AdministrationMenu ||
           a == A::ReportSetupMenu || a == A::ScreenSetupMenu;
}

QString TFRM_QVNMain::actionRoutine(MainAction a) {
    return QString::fromLatin1(qvnw::mainActionText(a).objectName) + QStringLiteral("Execute");
}

void TFRM_QVNMain::trigger(MainAction a) {
    if (isMenuOrDivider(a))
        return;
    const ActionEntry& entry = actionTable()[static_cast<std::size_t>(a)];
    runGuarded(
        actionRoutine(a), QStringLiteral("\"%1\" could not be completed").arg(plainCaption(a)),
        [this, &entry, a] {
            if (entry.run)
                entry.run(*this);
            else
                runSupplied(a);
        },
        entry.outOfMemoryRoutine);
}

void TFRM_QVNMain::runSupplied(MainAction a) {
    const std::function<void()>& handler = handlers_[static_cast<std::size_t>(a)];
    if (!handler) {
        // Asked before anything is closed: nothing would follow the question.
        showNotAvailable(a);
        return;
    }
    const qvnw::ActionGuard guard = qvnw::actionGuard(a);
    if (guard.tdcCheck && !tdcCheck())
        return;
    if (!guard.askClose.isEmpty() && !askToClose(guard.askClose))
        return;
    handler();
    UpdateCaption();
    applyActionStates();
}

void TFRM_QVNMain::runGuarded(const QString& routine, const QString& what, const std::function<void()>& body,
                              const char* outOfMemoryRoutine) {
    const auto tell = [&](const QString& reason) {
        corvel::logError(kUnit, routine, failureText(what, reason), corvel::errSimpleBox);
    };
    try {
        if (handlerProbe_)
            handlerProbe_(routine);
        body();
        return;
    } catch (const std::bad_alloc& e) {
        if (outOfMemoryRoutine)
            corvel::logError(QStringLiteral("ViewMenu"), QString::fromLatin1(outOfMemoryRoutine),
                             QString::fromUtf8(e.what()), corvel::errLogOnly);
        tell(QStringLiteral("There was not enough memory (%1). Close other programs and windows.")
                 .arg(QString::fromUtf8(e.what())));
    } catch (...) {
        tell(platform::exceptionReason(std::current_exception()));
    }
    // What the handler had changed before it failed shows in the items.
    try {
        applyActionStates();
    } catch (const std::exception& e) {
        corvel::logError(kUnit, routine, QString::fromUtf8(e.what()), corvel::errLogOnly);
    }
}

bool TFRM_QVNMain::tdcCheck() {
    return !toolBox_ || CheckTDCOffsetSaved(*toolBox_);
}

bool TFRM_QVNMain::askToClose(const QString& question) {
    if (!dm_ || dm_->OpenMeasureKey == 0)
        return true;
    using namespace platform::ui;
    if (MessageDlg(question, DialogType::Confirmation, Buttons::OKCancel.withHelp(), kContentsHelpContext) !=
        mrOk)
        return false;
    // A refused close (its TDC check cancelled) stops the action that asked.
    return ACT_CloseExecute();
}

void TFRM_QVNMain::showNotAvailable(MainAction a) {
    platform::ui::MessageDlg(notAvailableText(a), platform::ui::DialogType::Information,
                             platform::ui::Buttons::OK);
}

} // namespace qvnw
