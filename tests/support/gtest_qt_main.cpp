#include "tests/support/ModalWatchdog.h"
#include "tests/support/ScriptedResponder.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Tests never open a real window; the offscreen platform also works without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest does it before every run) needs no application: it stays quick and quiet.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    // Nothing scripted: a prompt in a test that did not script it fails that test at once.
    ventrix::test::ScriptedResponder strict;
    // A real modal window that bypasses the seam is closed after a few seconds and fails its test.
    ventrix::test::ModalWatchdog watchdog;
    return RUN_ALL_TESTS();
}
