// Wait cursor, event pumping and the main-thread rule.
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "tests/support/ScriptedResponder.h"

#include "tests/support/QtPrinters.h"
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>

#include <gtest/gtest.h>
#include <thread>

namespace platform::ui {
namespace {

TEST(WaitCursor, NestsAndRestoresOnlyAtTheOutermost) {
    // Depth is a process-wide count, so the test first checks that no earlier test left a wait
    // cursor pushed.
    EXPECT_EQ(WaitCursor::depth(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        WaitCursor outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            WaitCursor inner;
            // Two live objects give depth 2, yet only one override cursor is in force for the
            // whole nest.
            EXPECT_EQ(WaitCursor::depth(), 2);
        }
        // Destroying the inner object only lowers the count; the wait cursor stays until the
        // outermost object goes.
        EXPECT_EQ(WaitCursor::depth(), 1);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(WaitCursor::depth(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(WaitCursor, SurvivesAnException) {
    try {
        WaitCursor cursor;
        // Unwinding runs the destructor, so the count returns to 0 and the override is removed
        // even when a step throws.
        throw std::runtime_error("step failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(WaitCursor::depth(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(WaitCursor, DoesNothingOffTheMainThread) {
    std::thread worker([] {
        // On a worker thread the object does nothing: depth stays 0 and no cursor is pushed,
        // because Qt's cursor calls belong to the GUI thread.
        WaitCursor cursor;
        EXPECT_EQ(WaitCursor::depth(), 0);
    });
    worker.join();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(Beep, FromAnotherThreadArrivesThroughTheMainThread) {
    ventrix::test::ScriptedResponder script;
    std::thread worker([] { Beep(); });
    worker.join();
    // A beep from a worker is queued for the main thread, so the responder counts nothing until
    // that queue is drained.
    EXPECT_EQ(script.beeps(), 0); // not yet: the main thread has not run its events
    ProcessMessages();
    EXPECT_EQ(script.beeps(), 1);
}

TEST(ProcessMessages, RunsPostedEvents) {
    int ran = 0;
    QObject target;
    // A queued invocation posts the lambda as an event to the target's thread, so `ran` changes
    // only when events are processed.
    QMetaObject::invokeMethod(
        &target, [&] { ++ran; }, Qt::QueuedConnection);
    EXPECT_EQ(ran, 0);
    ProcessMessages();
    EXPECT_EQ(ran, 1);
}

TEST(MainThreadRule, PromptsFromAnotherThreadAreRefused) {
    ventrix::test::ScriptedResponder script;
    QString error;
    std::thread worker([&] {
        // The worker expects `ShowMessage` to throw `UiError`; the message must name the
        // main-thread rule and carry the refused text.
        try {
            ShowMessage("from a worker");
        } catch (const UiError& e) {
            error = e.message();
        }
    });
    worker.join();
    EXPECT_TRUE(error.contains("outside the main thread")) << error.toStdString();
    EXPECT_TRUE(error.contains("from a worker")) << error.toStdString();
    // The refused prompt never reaches the responder.
    EXPECT_TRUE(script.prompts().empty());
}

} // namespace
} // namespace platform::ui
