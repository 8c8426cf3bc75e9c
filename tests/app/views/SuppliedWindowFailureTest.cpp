// A failure inside an action of the main window ends in the error box and an error-log row that name the
// action; it never leaves the action, so nothing a user clicks can end the program. The windows that later
// layers supply are made to fail through their seams.

#include "app/GuardedApplication.h"
#include "base/schema/TableNames.h"
#include "common/CorvelErrorFallback.h"
#include "platform/rtl/Exception.h"
#include "tests/app/views/MainViewsEnv.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <stdexcept>

namespace {

using platform::ui::mrNone;
using qvnw::MainAction;
using ventrix::test::ScriptedResponder;

class SuppliedWindowFailureTest : public qvnw::apptest::MainViewsTest {
protected:
    struct Row {
        QString unit, routine, message;
    };
    QList<Row> errorRows() {
        const QStringList cells =
            sql(ventrix::schema::kErrLogTable, "SELECT UnitName || '|' || FunctionName || '|' || MessageStr "
                                               "FROM ErrLog");
        QList<Row> rows;
        for (const QString& c : cells)
            rows << Row{c.section(u'|', 0, 0), c.section(u'|', 1, 1), c.section(u'|', 2)};
        return rows;
    }

    static QString caption(MainAction a) {
        return QString::fromLatin1(qvnw::mainActionText(a).caption).remove(u'&');
    }
    // The handler's name as the error log keeps it (its routine column holds 25 characters).
    static QString routine(MainAction a) {
        return (QString::fromLatin1(qvnw::mainActionText(a).objectName) + "Execute").left(25);
    }
};

// The set-up, maintenance, office and report windows come from the layers above the window; a failure in
// any of them, of whatever kind, is told and logged, and the window goes on.
TEST_F(SuppliedWindowFailureTest, ASuppliedWindowThatFailsEndsInAnErrorBoxAndARow) {
    ScriptedResponder responder;
    qvnw::TFRM_QVNMain& window = createWindow(responder);
    const MainAction supplied[] = {MainAction::ImportData,
                                   MainAction::ConfigureShips,
                                   MainAction::ExportData,
                                   MainAction::PrinterSetup,
                                   MainAction::Options,
                                   MainAction::ErrorLog,
                                   MainAction::TrendAndAnalysis,
                                   MainAction::Variables,
                                   MainAction::Units,
                                   MainAction::DynamicVariables,
                                   MainAction::SystemSetup,
                                   MainAction::PerformanceVariableSetup,
                                   MainAction::TrendAnalysisRangeSetup,
                                   MainAction::ViewInternalData,
                                   MainAction::RecalculateData};
    // The three kinds a window can throw: the program's own, the library's, and one of no known kind.
    const std::function<void(const QString&)> throws[] = {
        [](const QString& fault) { throw platform::Exception(fault); },
        [](const QString& fault) { throw std::runtime_error(fault.toStdString()); },
        [](const QString&) { throw 42; },
    };
    int n = 0;
    QStringList faults;
    for (MainAction a : supplied) {
        SCOPED_TRACE(caption(a).toStdString());
        const auto& raise = throws[n % 3];
        const QString fault = n % 3 == 2 ? QStringLiteral("unknown kind") : QStringLiteral("fault %1").arg(n);
        ++n;
        window.setActionHandler(a, [raise, fault] { raise(fault); });
        expectErrorBox(responder, fault);
        EXPECT_NO_THROW(window.trigger(a));
        responder.verifyAllUsed();
        faults << fault;
    }
    const QList<Row> rows = errorRows();
    ASSERT_EQ(rows.size(), qsizetype(std::size(supplied)));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].unit, "FRM_QVNMain");
        EXPECT_EQ(rows[i].routine, routine(supplied[i]));
        EXPECT_TRUE(rows[i].message.contains(faults[i])) << rows[i].message.toStdString();
        EXPECT_TRUE(rows[i].message.contains("\"" + caption(supplied[i]) + "\" could not be completed"))
            << rows[i].message.toStdString();
    }

    // The window goes on: a set opens and shows its numbers.
    openSet(5);
    run(MainAction::ViewNumeric);
    EXPECT_EQ(window.CurrentView(), int(qvnw::MainView::Numeric));
}

// The report dialog and the ship selection come through seams of their own.
TEST_F(SuppliedWindowFailureTest, TheReportAndTheShipSelectionFailWithABoxAndARow) {
    ScriptedResponder responder;
    qvnw::TFRM_QVNMain& window = createWindow(responder);
    window.setActionHandler(MainAction::PrintReport, [] { throw platform::Exception("no report here"); });
    window.setOfficeShipSelection([](qvnw::TFRM_QVNMain&) { throw std::runtime_error("no ship list"); });
    responder.expectModal("FRM_Password", [](QDialog& d) {
        d.findChild<QLineEdit*>("Edit_Password")->setText("pelmot");
        d.findChild<QPushButton*>("BTN_OK")->click();
        return mrNone;
    });
    ASSERT_TRUE(window.SetExtendedMenus(true));
    const std::pair<MainAction, QString> cases[] = {{MainAction::PrintReport, "no report here"},
                                                    {MainAction::SelectShip, "no ship list"}};
    for (const auto& [a, fault] : cases) {
        expectErrorBox(responder, fault);
        EXPECT_NO_THROW(window.trigger(a));
        responder.verifyAllUsed();
    }
    const QList<Row> rows = errorRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].routine, routine(MainAction::PrintReport));
    EXPECT_EQ(rows[1].routine, routine(MainAction::SelectShip));
}

// A widget of some window whose event handler throws: the program's application object tells it and goes on,
// where Qt's event loop would end the program. The failure passes through Qt's own delivery, as it would.
TEST_F(SuppliedWindowFailureTest, AFailureLeftOutOfAnEventIsToldAndTheProgramGoesOn) {
    class Throwing : public QWidget {
    public:
        bool event(QEvent* e) override {
            if (e->type() == QEvent::User)
                throw platform::Exception("the handler failed");
            return QWidget::event(e);
        }
    };
    Throwing widget;
    widget.setObjectName("BTN_Somewhere");
    ScriptedResponder responder;
    expectErrorBox(responder, "the handler failed");
    QEvent event(QEvent::User);
    bool handled = true;
    EXPECT_NO_THROW(handled = qvnw::deliverGuarded(
                        [&] { return QCoreApplication::sendEvent(&widget, &event); }, &widget));
    EXPECT_FALSE(handled);
    responder.verifyAllUsed();
    ASSERT_EQ(corvel::readFallbackRows().size(), 1) << "no Corvel module yet: the fallback log keeps it";
    EXPECT_TRUE(corvel::readFallbackRows()[0].message.contains("the handler failed"));
    EXPECT_TRUE(corvel::readFallbackRows()[0].message.contains("BTN_Somewhere")) << "names the receiver";

    // An event that goes well is delivered as usual.
    QEvent show(QEvent::Polish);
    EXPECT_TRUE(qvnw::deliverGuarded([&] { return QCoreApplication::sendEvent(&widget, &show); }, &widget));
}

} // namespace
