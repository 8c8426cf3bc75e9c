// A termination signal ends the program also while a box waits for an answer: the box closes with its cancel
// answer, later boxes are not shown, and the start can see the request before any event loop has run.

#include "app/TerminationSignals.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"

#include <QApplication>
#include <QTimer>
#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using platform::ui::Buttons;
using platform::ui::DialogType;

class TerminationSignalsTest : public ::testing::Test {
protected:
    TerminationSignalsTest() {
        platform::ui::setUnshownLog([this](const QString& line) { logged << line; });
    }
    ~TerminationSignalsTest() override {
        platform::ui::setUnshownLog({});
        platform::ui::resumePrompts();
    }

    // Someone could answer: the boxes are real, and only the signal can end them.
    platform::ui::WidgetResponder widgets;
    platform::ui::ScopedResponder use{widgets};
    QStringList logged;
};

TEST_F(TerminationSignalsTest, SignalWhileABoxIsOpenClosesItAndEndsLaterBoxes) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        platform::ui::resumePrompts();
        logged.clear();
        int calls = 0;
        const qvnw::TerminationSignals handlers([&calls] { ++calls; });
        EXPECT_FALSE(qvnw::TerminationSignals::requested());
        bool sent = false;
        QTimer whenShown;
        QObject::connect(&whenShown, &QTimer::timeout, [&] {
            if (!sent && QApplication::activeModalWidget()) {
                sent = true;
                ::kill(::getpid(), sig);
            }
        });
        whenShown.start(10);
        // Were the box left open, the test's modal watchdog would close it after a few seconds and fail.
        EXPECT_EQ(
            platform::ui::MessageDlg("Could not find the directory\r   /data/\rCreating new, empty directory",
                                     DialogType::Confirmation, Buttons::YesNo),
            platform::ui::mrNo);
        EXPECT_TRUE(sent);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(qvnw::TerminationSignals::requested());
        EXPECT_TRUE(platform::ui::promptsEnded());

        EXPECT_EQ(platform::ui::MessageDlg("Save changes ?", DialogType::Confirmation, Buttons::YesNoCancel),
                  platform::ui::mrYes);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        ASSERT_EQ(logged.size(), 1);
        EXPECT_TRUE(logged[0].startsWith("The program is ending: the message \"Save changes ?\""))
            << logged[0].toStdString();
    }
}

TEST_F(TerminationSignalsTest, RequestIsSeenBeforeAnyEventLoopRuns) {
    int calls = 0;
    const qvnw::TerminationSignals handlers([&calls] { ++calls; });
    ::kill(::getpid(), SIGTERM);
    EXPECT_TRUE(qvnw::TerminationSignals::requested()) << "a start that runs no events still sees it";
    EXPECT_EQ(calls, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
}

TEST_F(TerminationSignalsTest, HandlersGoWithTheObject) {
    {
        const qvnw::TerminationSignals handlers([] {});
    }
    struct sigaction now {};
    ::sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(TerminationSignalsTest, SecondSignalEndsTheProgramAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const qvnw::TerminationSignals handlers([] {});
            ::kill(::getpid(), SIGTERM); // served later, by the event loop
            ::kill(::getpid(), SIGTERM); // the program did not end meanwhile: it ends now
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

} // namespace
