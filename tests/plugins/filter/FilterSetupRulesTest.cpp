// The set-up dialog's validations on what was typed.

#include "plugins/QVNFilter/QVNFilter_SetupRules.h"

#include <gtest/gtest.h>

namespace qvnfilter::test {
namespace {

// The typed order is made even and at least two. Negative input counts by its magnitude (-5 → 4),
// a fraction is cut down (9.9 → 8), text that is not a number gives 20, and a huge value is capped
// at 32766.
TEST(FilterSetupRules, OrderBecomesEvenAndAtLeastTwo) {
    struct Case {
        const char* typed;
        const char* shown;
    };
    for (const Case c : {Case{"7", "6"},
                         {"1", "2"},
                         {"-5", "4"},
                         {"20", "20"},
                         {"9.9", "8"},
                         {"abc", "20"},
                         {"0", "2"},
                         {"1e300", "32766"}})
        EXPECT_EQ(ValidateFilterOrder(c.typed), c.shown) << c.typed;
}

TEST(FilterSetupRules, PassbandStaysBetweenHundredAndTheTestBlocksLimit) {
    // The upper limit is half the bins times 100/60 Hz, about 1706.67 Hz for a two-stroke block of
    // 2048, so 5000 is cut to "1706".
    const double twoStroke2048 = 1024 * 100.0 / 60.0; // N/2 bins of 100/60 Hz
    struct Case {
        const char* typed;
        const char* shown;
    };
    for (const Case c :
         {Case{"50", "100"}, {"5000", "1706"}, {"abc", "300"}, {"250.5", "250.5"}, {"300", "300"}})
        EXPECT_EQ(ValidatePassbandHigh(c.typed, twoStroke2048), c.shown) << c.typed;
}

TEST(FilterSetupRules, RangeIsBroughtIntoOneWorkingCycle) {
    struct Case {
        const char *from, *to;
        int degrees;
        const char *shownFrom, *shownTo;
        bool changed;
    };
    // Angles are moved by whole cycles until the pair fits into one cycle: 200 → -160 and 400 → 40
    // in 360°, -300 → 60, and an equal pair becomes ±half the cycle. Only the already valid pair
    // reports no change.
    for (const Case c : {Case{"200", "45", 360, "-160.0", "45.0", true},
                         {"30", "30", 720, "-360.0", "360.0", true},
                         {"-20.0", "45.0", 360, "-20.0", "45.0", false},
                         {"400", "45", 360, "40.0", "45.0", true},
                         {"-300", "300", 360, "60.0", "300.0", true},
                         {"1e300", "45", 360, "", "", true}}) {
        const FilterRange r = ValidateFilterRange(c.from, c.to, c.degrees);
        EXPECT_FALSE(r.invalid) << c.from << " " << c.to;
        EXPECT_EQ(r.changed, c.changed) << c.from << " " << c.to;
        // For 1e300 the shown texts are left unchecked; only invalid and changed are asserted.
        if (*c.shownFrom) {
            EXPECT_EQ(r.from, c.shownFrom) << c.from << " " << c.to;
            EXPECT_EQ(r.to, c.shownTo) << c.from << " " << c.to;
        }
    }
}

TEST(FilterSetupRules, WithoutTestDataEachAngleGoesIntoHalfATurn) {
    struct Case {
        const char *from, *to, *shownFrom, *shownTo;
    };
    // Each angle is wrapped into ±180 on its own: -200 → 160, 900 → 180, -900 → -180. An equal
    // pair becomes -180..180, and a "to" that is not a number becomes 45.
    for (const Case c : {Case{"200", "45", "-160.0", "45.0"},
                         {"30", "30", "-180.0", "180.0"},
                         {"-20", "45", "-20.0", "45.0"},
                         {"-200", "abc", "160.0", "45.0"},
                         {"900", "-900", "180.0", "-180.0"}}) {
        const FilterRange r = SimpleValidateFilterRange(c.from, c.to);
        EXPECT_EQ(r.from, c.shownFrom) << c.from;
        EXPECT_EQ(r.to, c.shownTo) << c.to;
        // This version always reports a change, even when the typed values were already in range.
        EXPECT_TRUE(r.changed);
    }
}

TEST(FilterSetupRules, CylinderRangeOfADataSet) {
    struct Case {
        const char* text;
        int first, last;
    };
    // A missing or unreadable bound becomes 1, so "2.." gives the range 2..1, with last below
    // first.
    for (const Case c : {Case{"1..6", 1, 6}, {"3", 3, 3}, {"x..4", 1, 4}, {"abc", 1, 1}, {"2..", 2, 1}})
        EXPECT_EQ(GetCylinderRange(c.text), std::make_pair(c.first, c.last)) << c.text;
}

} // namespace
} // namespace qvnfilter::test
