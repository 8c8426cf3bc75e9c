/*
 * Tests the start-up progress window, built from a program file path. The caption takes the file's
 * version. The bar covers a fixed range, and both stepIt and setPosition keep the position inside
 * it. The tests read the bar and the status label as child widgets, so the window's accessors and
 * its widgets are checked to agree.
 */
#include "app/QVNW_Progress.h"
#include "tests/app/AppFormTestEnv.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using qvnw::apptest::FileWithoutBlock;
using qvnw::apptest::programFile;
using qvnw::apptest::programFileVersion;

TEST(ProgressWindowTest, CaptionCarriesTheProgramsFileVersion) {
    qvnw::TFRM_Progress progress(programFile());
    EXPECT_EQ(progress.windowTitle(), "Ventrix ver. " + programFileVersion());
    EXPECT_EQ(progress.objectName(), "FRM_Progress");
}

// A file without a version block leaves only the fixed caption prefix, trailing space included.
TEST(ProgressWindowTest, FileWithoutBlockLeavesTheCaptionsPrefix) {
    FileWithoutBlock file;
    ASSERT_TRUE(file.isValid());
    qvnw::TFRM_Progress progress(file.path());
    EXPECT_EQ(progress.windowTitle(), "Ventrix ver. ");
}

// The accessors and the named QProgressBar child must report the same range, so they are checked
// together.
TEST(ProgressWindowTest, BarRunsFromZeroToFiveInStepsOfOne) {
    qvnw::TFRM_Progress progress(programFile());
    EXPECT_EQ(progress.minimum(), 0);
    EXPECT_EQ(progress.maximum(), 5);
    EXPECT_EQ(progress.step(), 1);
    EXPECT_EQ(progress.position(), 0);
    const auto* bar = progress.findChild<QProgressBar*>("ProgressBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 5);
}

TEST(ProgressWindowTest, StatusBarTellsTheSystemIsLoading) {
    qvnw::TFRM_Progress progress(programFile());
    EXPECT_EQ(progress.statusText(), "System is loading please wait....");
    const auto* status = progress.findChild<QStatusBar*>("StatusBar");
    ASSERT_NE(status, nullptr);
    const auto* text = status->findChild<QLabel*>("StatusText");
    ASSERT_NE(text, nullptr) << "the text belongs to the status bar";
    EXPECT_EQ(text->text(), "System is loading please wait....");
}

// Six steps on a bar of five: the sixth stepIt stays at 5, and the bar widget tracks the position
// at every step.
TEST(ProgressWindowTest, StepsOfTheStartUpFillTheBarAndStopAtItsEnd) {
    qvnw::TFRM_Progress progress(programFile());
    progress.show();
    const auto* bar = progress.findChild<QProgressBar*>("ProgressBar");
    for (int expected : {1, 2, 3, 4, 5, 5}) {
        progress.stepIt();
        EXPECT_EQ(progress.position(), expected);
        EXPECT_EQ(bar->value(), expected);
    }
}

// A value given to setPosition and the position expected after clamping to 0..5.
struct PositionCase {
    int set;
    int expected;
};

class ProgressPositionTest : public testing::TestWithParam<PositionCase> {};

TEST_P(ProgressPositionTest, PositionStaysInTheRange) {
    qvnw::TFRM_Progress progress(programFile());
    progress.setPosition(GetParam().set);
    EXPECT_EQ(progress.position(), GetParam().expected);
}

// Values below the range become 0, and values above it, even far above like 100, become 5.
INSTANTIATE_TEST_SUITE_P(Positions, ProgressPositionTest,
                         testing::Values(PositionCase{0, 0}, PositionCase{3, 3}, PositionCase{5, 5},
                                         PositionCase{6, 5}, PositionCase{-1, 0}, PositionCase{100, 5}));

// stepIt continues from a set position: 3 plus one step gives 4.
TEST(ProgressWindowTest, StepAfterSetPositionGoesOnFromThere) {
    qvnw::TFRM_Progress progress(programFile());
    progress.setPosition(3);
    progress.stepIt();
    EXPECT_EQ(progress.position(), 4);
}

// CustomizeWindowHint lets the default title-bar buttons be left out, so only the system menu
// remains.
TEST(ProgressWindowTest, BorderHasOnlyTheSystemMenu) {
    qvnw::TFRM_Progress progress(programFile());
    const Qt::WindowFlags flags = progress.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
}

// F1 on this window reports help context 36.
TEST(ProgressWindowTest, F1AsksForHelpContext36) {
    qvnw::apptest::RecordedHelp help;
    qvnw::TFRM_Progress progress(programFile());
    QTest::keyClick(&progress, Qt::Key_F1);
    EXPECT_EQ(qvnw::apptest::RecordedHelp::contexts(), std::vector<int>{36});
}

} // namespace
