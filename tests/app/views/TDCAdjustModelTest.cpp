// The TDC page's arithmetic without its widget: the spinners with their wrap, Enter in the offset field,
// the number test, the cylinder buttons' moves and what the adjustment draws again per view.

#include "app/views/TDCAdjustModel.h"
#include "platform/rtl/Errors.h"

#include <gtest/gtest.h>

namespace {

using qvnw::SpinDirection;

// A spinner case: the field's text, the step, the direction, and the text expected after one
// click.
struct SpinCase {
    const char* field;
    double step;
    SpinDirection direction;
    const char* expected;
};

class TDCSpinner : public testing::TestWithParam<SpinCase> {};

TEST_P(TDCSpinner, MovesByTheStepWithinARevolution) {
    const SpinCase& c = GetParam();
    // The cases show how the wrap works. A result above 360 loses 360 and one below 0 gains 360,
    // once only. 360 and 0 themselves are kept. The text comes back without trailing zeros
    // ("12.30" minus 0.1 gives "12.2").
    EXPECT_EQ(qvnw::spunTDCOffset(c.field, c.step, c.direction), c.expected);
}

// The cases imply a fine step of 0.1 and a coarse step of 2 degrees: "12.3" coarse left gives
// "10.3".
constexpr double kFine = qvnw::kTDCFineStep;
constexpr double kCoarse = qvnw::kTDCCoarseStep;
INSTANTIATE_TEST_SUITE_P(
    Cases, TDCSpinner,
    testing::Values(SpinCase{"359.95", kCoarse, SpinDirection::Right, "1.95"}, // 361.95 - 360
                    SpinCase{"0.05", kFine, SpinDirection::Left, "359.95"},    // -0.05 + 360
                    SpinCase{"358", kCoarse, SpinDirection::Right, "360"},     // 360 itself stays
                    SpinCase{"12.3", kFine, SpinDirection::Right, "12.4"},
                    SpinCase{"12.30", kFine, SpinDirection::Left, "12.2"},
                    SpinCase{"12.3", kCoarse, SpinDirection::Left, "10.3"},
                    SpinCase{"0", kFine, SpinDirection::Left, "359.9"},
                    SpinCase{"360", kFine, SpinDirection::Right, "0.1"},
                    SpinCase{"1", kCoarse, SpinDirection::Left, "359"},
                    SpinCase{"-361", kFine, SpinDirection::Right, "-0.9"})); // -360.9 + 360: one wrap only

// Only a decimal point is accepted, so "12,5" fails the same way as letters.
TEST(TDCSpinnerTest, TextThatIsNoNumberRaisesTheConversionError) {
    EXPECT_THROW(qvnw::spunTDCOffset("abc", kFine, SpinDirection::Right), platform::EConvertError);
    EXPECT_THROW(qvnw::spunTDCOffset("12,5", kFine, SpinDirection::Left), platform::EConvertError);
}

// An Enter case: the list's line before, the typed text, whether the list changed, and the line
// afterwards.
struct EnterCase {
    const char* line;
    const char* field;
    bool changed;
    const char* after;
};

class TDCEnter : public testing::TestWithParam<EnterCase> {};

TEST_P(TDCEnter, ADifferentTextBecomesTheLineWithTwoDecimals) {
    const EnterCase& c = GetParam();
    QStringList offsets{"1.00", c.line, "3.00"};
    // Cylinder 2 is the list's second line. The texts are compared as they are typed, so "12.3"
    // against "12.30" counts as a change and is written with two decimals. An equal text leaves
    // the line untouched, even one with one decimal.
    EXPECT_EQ(qvnw::enterTDCOffset(offsets, 2, c.field), c.changed);
    EXPECT_EQ(offsets, (QStringList{"1.00", c.after, "3.00"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, TDCEnter,
                         testing::Values(EnterCase{"12.30", "12.3", true, "12.30"}, // the texts differ
                                         EnterCase{"12.30", "12.30", false, "12.30"},
                                         EnterCase{"12.3", "12.3", false, "12.3"},
                                         EnterCase{"5", "7", true, "7.00"},
                                         EnterCase{"5", "-3.456", true, "-3.46"},
                                         EnterCase{"5", "1E2", true, "100.00"}));

// Both the letters and the empty text throw before the list is touched.
TEST(TDCEnterTest, TextThatIsNoNumberRaisesAndLeavesTheList) {
    QStringList offsets{"1.00", "2.00"};
    EXPECT_THROW(qvnw::enterTDCOffset(offsets, 2, "abc"), platform::EConvertError);
    EXPECT_THROW(qvnw::enterTDCOffset(offsets, 2, ""), platform::EConvertError);
    EXPECT_EQ(offsets, (QStringList{"1.00", "2.00"}));
}

// A list shorter than the cylinder number is padded with empty lines up to that cylinder.
TEST(TDCEnterTest, AMissingLineIsAdded) {
    QStringList offsets{"1.00"};
    EXPECT_TRUE(qvnw::enterTDCOffset(offsets, 3, "4.5"));
    EXPECT_EQ(offsets, (QStringList{"1.00", "", "4.50"}));
}

// Integers, negatives and exponent forms count as numbers. A comma, an empty text or a second
// point do not.
TEST(IsFloatTextTest, OnlyNumbersWithAPointAreNumbers) {
    const std::pair<const char*, bool> cases[] = {{"12.5", true}, {"12", true},    {"-0.5", true},
                                                  {"1E3", true},  {"12,5", false}, {"", false},
                                                  {"abc", false}, {"1.2.3", false}};
    for (const auto& [text, number] : cases)
        EXPECT_EQ(qvnw::IsFloatText(text), number) << text;
}

TEST(TDCCylinderMoveTest, FirstAndLastJumpAndTheOthersStepInDisplayOrder) {
    using M = qvnw::TDCCylinderMove;
    // A display order that is not the crank order: 1, 4, 2, 5, 3, 6.
    const QList<int> order{1, 4, 2, 5, 3, 6};
    // QList::value returns its default for an index outside the list. So previous of the first
    // cylinder and next of the last one give the same cylinder back.
    const auto previous = [&](int c) { return order.value(order.indexOf(c) - 1, c); };
    const auto next = [&](int c) { return order.value(order.indexOf(c) + 1, c); };
    // First and Last give 1 and 6 here. These are both the display order's ends and the lowest and
    // highest crank numbers, so these two cases cannot tell one from the other.
    EXPECT_EQ(qvnw::movedTDCCylinder(M::First, 5, 6, previous, next), 1);
    EXPECT_EQ(qvnw::movedTDCCylinder(M::Last, 5, 6, previous, next), 6);
    // From 4, which stands second in the display order, Next gives 2 and Previous gives 1. These
    // are its neighbours in that order, not in crank numbering.
    EXPECT_EQ(qvnw::movedTDCCylinder(M::Next, 4, 6, previous, next), 2);
    EXPECT_EQ(qvnw::movedTDCCylinder(M::Previous, 4, 6, previous, next), 1);
}

TEST(TDCRedrawTest, EachViewDrawsWhatTheAdjustmentShows) {
    using qvnw::MainView;
    using R = qvnw::TDCRedraw;
    // No view draws the pressure-angle curve and Comments draws nothing. The views from
    // Diagnostics on are Undefined, for which the adjustment tells the user it cannot draw them.
    const std::pair<MainView, R> cases[] = {{MainView::None, R::PressureAngle},
                                            {MainView::PressureAngle, R::PressureAngle},
                                            {MainView::Numeric, R::Numeric},
                                            {MainView::Balance, R::Balance},
                                            {MainView::PressureVolume, R::PressureVolume},
                                            {MainView::Comments, R::Nothing},
                                            {MainView::Diagnostics, R::Undefined},
                                            {MainView::LoadDiagram, R::Undefined},
                                            {MainView::LightSpring, R::Undefined},
                                            {MainView::RPMAngles, R::Undefined},
                                            {MainView::TrendAndAnalysis, R::Undefined}};
    for (const auto& [view, redraw] : cases)
        EXPECT_EQ(qvnw::tdcRedrawOf(view), redraw) << int(view);
}

} // namespace
