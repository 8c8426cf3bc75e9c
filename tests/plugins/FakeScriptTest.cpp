// The script of the fake plug-ins: successive answers, defaults, faults on request, and lines it refuses.

#include "plugins/fakes/FakeScript.h"

#include <gtest/gtest.h>

namespace ventrix::fakes {
namespace {

// Tests FakeScript, the parsed script that tells a fake plug-in what its entry points answer.
// parse reads "Name = answer" lines and skips comment and blank lines; each read takes the next
// answer for that name, the last one then repeating, and an unscripted name falls back to the
// caller's default. An answer of throw raises ScriptedFault, and callLine formats the trace line
// of one call.
TEST(FakeScriptTest, SuccessiveAnswersThenTheLastRepeats) {
    // Spaces around name and answer are trimmed, so the indented line is the second answer.
    FakeScript script = FakeScript::parse("# a run that fails at the third check\n"
                                          "DataLogger_CheckSensorConnection = true\n"
                                          "\n"
                                          "  DataLogger_CheckSensorConnection=true  \n"
                                          "DataLogger_CheckSensorConnection = false\n");
    std::vector<bool> answers;
    for (int i = 0; i < 5; ++i)
        answers.push_back(script.answerBool("DataLogger_CheckSensorConnection", true));
    // Three answers for five reads: reads four and five repeat the last one, false.
    EXPECT_EQ(answers, (std::vector<bool>{true, true, false, false, false}));
}

TEST(FakeScriptTest, UnscriptedEntryTakesItsDefault) {
    FakeScript script = FakeScript::parse("DataLogger_Reset = false\n");
    // next gives no value for an unscripted name, so answerBool and answer return their defaults.
    EXPECT_FALSE(script.next("DataLogger_MeasureRPM").has_value());
    EXPECT_TRUE(script.answerBool("DataLogger_MeasureRPM", true));
    EXPECT_EQ(script.answer("SP_StopMeasure", "0 0"), "0 0");
    EXPECT_FALSE(script.answerBool("DataLogger_Reset", true));
}

TEST(FakeScriptTest, AnswerKeepsEverythingAfterTheFirstEquals) {
    FakeScript script = FakeScript::parse("SP_StartMeasure = fault a=b\n");
    // Only the first "=" separates the name; later ones stay in the answer.
    EXPECT_EQ(script.answer("SP_StartMeasure", "ok"), "fault a=b");
}

TEST(FakeScriptTest, ThrowRaisesAScriptedFault) {
    FakeScript script = FakeScript::parse("DataLogger_Reset = throw\n");
    EXPECT_THROW(script.answerBool("DataLogger_Reset", true), ScriptedFault);
}

TEST(FakeScriptTest, BadLinesAndAnswersAreRefusedByName) {
    try {
        FakeScript::parse("DataLogger_Reset = true\nDataLogger_Reset true\n");
        FAIL() << "a line without \"=\" was taken";
    } catch (const std::invalid_argument& e) {
        // parse refuses the whole script and names the bad line by its number.
        EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
    }
    FakeScript script = FakeScript::parse("DataLogger_Reset = yes\n");
    // An answer other than true or false passes parse and is refused only when read as a bool.
    EXPECT_THROW(script.answerBool("DataLogger_Reset", true), std::invalid_argument);
}

TEST(FakeScriptTest, CallLineNamesEntryArgumentsAndResult) {
    EXPECT_EQ(callLine("DataLogger_MeasureRPM", {"2", "3"}, "true"), "DataLogger_MeasureRPM(2, 3) -> true");
    EXPECT_EQ(callLine("DataLogger_Reset", {}, "false"), "DataLogger_Reset() -> false");
}

} // namespace
} // namespace ventrix::fakes
