// Every handler of the main window, its action table and the tool window's requests, made to fail through
// the handler probe: each failure ends in the error box and an error-log row under the handler's name, the
// window goes on, and an out-of-memory failure of the four windows that name one keeps its "ViewMenu" row.

#include "app/views/NumericGridView.h"
#include "platform/rtl/Exception.h"
#include "tests/app/views/MainViewsEnv.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>
#include <new>

namespace {

using qvnw::MainAction;
using qvnw::apptest::MainViewsTest;
using ventrix::test::ScriptedResponder;

class HandlerFailureTest : public MainViewsTest {
protected:
    struct Row {
        QString unit, routine, message, criticality;
    };
    // The query joins unit, function, criticality and message with '|'. Taking the message as
    // section 3 onward keeps any '|' inside it intact.
    QList<Row> errorRows() {
        QList<Row> rows;
        for (const QString& c :
             sql(ventrix::schema::kErrLogTable,
                 "SELECT UnitName || '|' || FunctionName || '|' || Critial || '|' || MessageStr FROM ErrLog"))
            rows << Row{c.section(u'|', 0, 0), c.section(u'|', 1, 1), c.section(u'|', 3),
                        c.section(u'|', 2, 2)};
        return rows;
    }
    // The probe throws inside the one handler named.
    void failIn(const QString& routine, std::function<void()> raise) {
        // The window calls the probe with the name of each handler it runs. Only the matching
        // handler throws, and each call replaces the previous probe.
        window_->setHandlerProbe([routine, raise](const QString& running) {
            if (running == routine)
                raise();
        });
    }
    static QString caption(MainAction a) {
        // The '&' accelerator markers are stripped so the caption matches the text in the error
        // message.
        return QString::fromLatin1(qvnw::mainActionText(a).caption).remove(u'&');
    }
    static QString routineOf(MainAction a) {
        return QString::fromLatin1(qvnw::mainActionText(a).objectName) + "Execute";
    }
    // These five actions run no handler, which is why the first test expects kMainActionCount - 5
    // failures.
    static bool runsNothing(MainAction a) {
        return a == MainAction::OfficeDivider || a == MainAction::MeasureMenu ||
               a == MainAction::AdministrationMenu || a == MainAction::ReportSetupMenu ||
               a == MainAction::ScreenSetupMenu;
    }
};

TEST_F(HandlerFailureTest, EveryActionOfTheMenusAndToolBarThatFailsEndsInAnErrorBoxAndARow) {
    ScriptedResponder responder;
    createWindow(responder);
    openSet(5);
    QList<MainAction> failed;
    for (int i = 0; i < qvnw::kMainActionCount; ++i) {
        const auto a = static_cast<MainAction>(i);
        if (runsNothing(a))
            continue;
        SCOPED_TRACE(caption(a).toStdString());
        const QString fault = QStringLiteral("fault in %1").arg(routineOf(a));
        failIn(routineOf(a), [fault] { throw platform::Exception(fault); });
        // Clicked as a user would, whatever the mode would show.
        QAction* act = window_->action(a);
        // Making the action visible and enabled ensures trigger reaches the handler in any mode.
        act->setVisible(true);
        act->setEnabled(true);
        // The error box is expected before triggering. verifyAllUsed then checks that it was
        // shown.
        expectErrorBox(responder, fault);
        act->trigger();
        responder.verifyAllUsed();
        failed << a;
    }
    ASSERT_EQ(failed.size(), qvnw::kMainActionCount - 5);
    const QList<Row> rows = errorRows();
    ASSERT_EQ(rows.size(), failed.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].unit, "FRM_QVNMain");
        // The log keeps only the first 25 characters of the routine name.
        EXPECT_EQ(rows[i].routine, routineOf(failed[i]).left(25));
        EXPECT_TRUE(rows[i].message.contains("\"" + caption(failed[i]) + "\" could not be completed"))
            << rows[i].message.toStdString();
        EXPECT_EQ(rows[i].criticality, "1");
    }

    // The window goes on: the handlers run again once nothing fails.
    window_->setHandlerProbe({});
    // With the probe cleared, the action states are reapplied before a handler runs again.
    window_->applyActionStates();
    run(MainAction::ViewNumeric);
    EXPECT_EQ(window_->CurrentView(), int(qvnw::MainView::Numeric));
    EXPECT_EQ(window_->numericGrid()->rowCount(), 9);
}

TEST_F(HandlerFailureTest, EveryRequestOfTheToolWindowThatFailsEndsInAnErrorBoxAndARow) {
    ScriptedResponder responder;
    createWindow(responder);
    openSet(5);
    run(MainAction::ViewNumeric);
    qvnw::TFRM_ToolBox& tools = *toolBox_;
    // Buttons are clicked as a user would. The other requests are the tool window's signals,
    // emitted directly.
    const auto click = [&tools](const char* button) { tools.control<QPushButton>(button)->click(); };
    const std::pair<QString, std::function<void()>> requests[] = {
        {"RG_BalanceClick", [&] { emit tools.balanceChoiceClicked(); }},
        {"CheckListBox_DiagramsClick", [&] { emit tools.chooserChanged(); }},
        {"Image_ApprovedDblClick", [&] { emit tools.approvalRequested(true); }},
        {"BTN_LoadTemplateClick", [&] { click("BTN_LoadTemplate"); }},
        {"BTN_PrintClick", [&] { click("BTN_Print"); }},
        {"BTN_ZoomOutClick", [&] { emit tools.zoomFullClicked(); }},
        {"SBTN_TDCAdjustClick", [&] { emit tools.tdcCylinderChosen(); }},
        {"Edit_TDCOffsetKeyPress", [&] { emit tools.tdcOffsetEntered(); }},
        {"ChkBox_ShowValuesClick",
         [&] { tools.control<QCheckBox>("ChkBox_RPMAngles_ShowValues")->toggle(); }},
        {"BTN_RefSelectClick", [&] { click("BTN_RefSelect"); }},
        {"BitBtn_Export_NumericClick", [&] { click("BitBtn_Export_Numeric"); }},
    };
    for (const auto& [routine, request] : requests) {
        SCOPED_TRACE(routine.toStdString());
        const QString fault = "fault in " + routine;
        // A std::runtime_error, not platform::Exception, is thrown here, and its text must still
        // reach the box and the log.
        failIn(routine, [fault] { throw std::runtime_error(fault.toStdString()); });
        expectErrorBox(responder, fault);
        request();
        responder.verifyAllUsed();
    }
    const QList<Row> rows = errorRows();
    // There is one row per request, in the order the requests ran.
    ASSERT_EQ(rows.size(), qsizetype(std::size(requests)));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].unit, "FRM_QVNMain");
        EXPECT_EQ(rows[i].routine, requests[i].first.left(25));
        EXPECT_TRUE(rows[i].message.contains("fault in " + requests[i].first))
            << rows[i].message.toStdString();
    }
}

// The four windows whose out-of-memory failure the error log keeps under "ViewMenu" keep that row too; the
// user is told all the same.
TEST_F(HandlerFailureTest, OutOfMemoryInTheFourViewMenuWindowsAddsItsOwnRow) {
    ScriptedResponder responder;
    createWindow(responder);
    const std::pair<MainAction, QString> windows[] = {
        {MainAction::ErrorLog, "ViewErrLog"},
        {MainAction::TrendAndAnalysis, "ViewViewTrendandAnalyzes"},
        {MainAction::PerformanceVariableSetup, "ViewPerformanceVariablesConfig"},
        {MainAction::TrendAnalysisRangeSetup, "ViewTrendandAnalyzeSetup"},
    };
    for (const auto& [a, viewMenuRoutine] : windows) {
        // Replacing the handler itself makes it throw std::bad_alloc. The box text is then "not
        // enough memory" and not the exception's own text.
        window_->setActionHandler(a, [] { throw std::bad_alloc(); });
        expectErrorBox(responder, "not enough memory");
        window_->trigger(a);
        responder.verifyAllUsed();
    }
    // Another failure of theirs gets no such row.
    window_->setActionHandler(MainAction::ErrorLog, [] { throw platform::Exception("table missing"); });
    expectErrorBox(responder, "table missing");
    window_->trigger(MainAction::ErrorLog);

    const QList<Row> rows = errorRows();
    // Nine rows: four out-of-memory pairs, each with the ViewMenu row (criticality 3) before the
    // main window's row, plus the last failure's single row.
    ASSERT_EQ(rows.size(), 9);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[2 * i].unit, "ViewMenu");
        EXPECT_EQ(rows[2 * i].routine, windows[i].second.left(25));
        EXPECT_EQ(rows[2 * i].criticality, "3");
        EXPECT_EQ(rows[2 * i + 1].unit, "FRM_QVNMain");
        EXPECT_EQ(rows[2 * i + 1].routine, routineOf(windows[i].first).left(25));
    }
    EXPECT_EQ(rows[8].unit, "FRM_QVNMain");
}

// The chord of the extended menus asks for the password from a key handler: a failure there is told too.
TEST_F(HandlerFailureTest, TheExtendedMenusChordThatFailsEndsInAnErrorBoxAndARow) {
    ScriptedResponder responder;
    createWindow(responder);
    failIn("FormKeyUp", [] { throw platform::Exception("no password file"); });
    expectErrorBox(responder, "no password file");
    // Shift+Alt+F9 on key release is the chord the window handles in FormKeyUp.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F9, Qt::ShiftModifier | Qt::AltModifier);
    QCoreApplication::sendEvent(window_.get(), &release);
    responder.verifyAllUsed();
    const QList<Row> rows = errorRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].routine, "FormKeyUp");
    EXPECT_TRUE(rows[0].message.contains("The extended menus could not be switched"));
    // After the failure the extended menus stay off.
    EXPECT_FALSE(dm().ExtendedMenus);
}

} // namespace
