/*
 * Checks how a program mode's registry number maps to a ProgramMode: the name programModeName
 * gives for programModeFromNumber's result and its office, pro and measuring predicates, one
 * parameterized case per number. Numbers 6, 7, 255 and -1 all come back as "Unknown mode" with
 * every predicate false. A separate test sends 0 to 5 through programModeNumber to see each come
 * back unchanged.
 */
#include "base/programmode/ProgramMode.h"

#include <gtest/gtest.h>

#include <string>

namespace qvnw {
namespace {

// The registry number, the name the about box shows, and what each mode may do.
struct ModeCase {
    int number;
    const char* name;
    bool office;
    bool pro;
    bool measuring;
};

class ProgramModeTest : public testing::TestWithParam<ModeCase> {};

// Each flag is checked on its own, so a case fails on exactly the predicate that disagrees with
// its row.
TEST_P(ProgramModeTest, NameAndPredicatesFollowTheNumber) {
    const ModeCase& c = GetParam();
    const ProgramMode mode = programModeFromNumber(c.number);
    EXPECT_EQ(programModeName(mode), QString::fromLatin1(c.name));
    EXPECT_EQ(isOfficeMode(mode), c.office);
    EXPECT_EQ(isProMode(mode), c.pro);
    EXPECT_EQ(isMeasuringMode(mode), c.measuring);
}

INSTANTIATE_TEST_SUITE_P(Modes, ProgramModeTest,
                         testing::Values(ModeCase{0, "Normal mode", false, false, true},
                                         ModeCase{1, "Browse mode", false, false, false},
                                         ModeCase{2, "Office mode", true, false, false},
                                         ModeCase{3, "Pro mode", false, true, true},
                                         ModeCase{4, "Office mode (pro)", true, true, false},
                                         ModeCase{5, "Browse mode (pro)", false, true, false},
                                         ModeCase{6, "Unknown mode", false, false, false},
                                         ModeCase{7, "Unknown mode", false, false, false},
                                         ModeCase{255, "Unknown mode", false, false, false},
                                         ModeCase{-1, "Unknown mode", false, false, false}),
                         [](const testing::TestParamInfo<ModeCase>& info) {
                             // gtest test names may hold only letters, digits and underscores, so
                             // -1 cannot keep its sign and is named Minus1.
                             return info.param.number < 0 ? std::string("Minus1")
                                                          : "Mode" + std::to_string(info.param.number);
                         });

TEST(ProgramModeTest, NumbersRoundTrip) {
    // Only the six known numbers are sent round; the unknown numbers are left out.
    for (int number = 0; number <= 5; ++number)
        EXPECT_EQ(programModeNumber(programModeFromNumber(number)), number);
}

} // namespace
} // namespace qvnw
