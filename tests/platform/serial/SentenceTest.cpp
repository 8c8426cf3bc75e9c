/*
 * Checks the sentence helpers. frameSentence adds a missing '$', adds a "*XX" checksum when none
 * is there, and adds CR LF. checksum gives the XOR of the bytes between '$' and '*' as two
 * upper-case hex digits, and checksumMatches accepts only a sentence that ends in exactly those
 * digits. Each parameterized case is named from its text by caseName.
 */
#include "platform/serial/Sentence.h"

#include <cctype>
#include <gtest/gtest.h>
#include <string>

using namespace platform::serial;

namespace {

// A test name from a case's text: its letters and digits, and the case's place in the table.
std::string caseName(const char* text, std::size_t index) {
    std::string name;
    for (const char* c = text; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    // The index keeps names unique and non-empty: "AC,STS" and "$AC,STS" both strip to "ACSTS" and
    // become ACSTS_0 and ACSTS_1, and the empty text becomes "_4".
    return name + "_" + std::to_string(index);
}

struct FrameCase {
    const char* text;
    const char* framed;
};

class FrameSentenceTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameSentenceTest, AddsDollarChecksumAndLineEnd) {
    EXPECT_EQ(frameSentence(GetParam().text), QByteArray(GetParam().framed));
}

INSTANTIATE_TEST_SUITE_P(Sentences, FrameSentenceTest,
                         ::testing::Values(FrameCase{"$AC,STS", "$AC,STS*7A\r\n"},
                                           // Without "$" (the measurement start passes it so).
                                           FrameCase{"AC,MSR,10,32", "$AC,MSR,10,32*62\r\n"},
                                           // A sentence that has its digits keeps them.
                                           FrameCase{"$AC,STS*00", "$AC,STS*00\r\n"},
                                           FrameCase{"$AB,DOF,00000", "$AB,DOF,00000*7E\r\n"}),
                         [](const auto& info) { return caseName(info.param.text, info.index); });

struct ChecksumCase {
    const char* text;
    const char* digits;
};

class ChecksumTest : public ::testing::TestWithParam<ChecksumCase> {};

// Worked values: "A" XORs to 0x41 and gives "41", the empty text gives "00", and any digits
// already after '*' are left out of the sum.
TEST_P(ChecksumTest, XorOfTheBytesBetweenDollarAndStar) {
    EXPECT_EQ(checksum(GetParam().text), QByteArray(GetParam().digits));
}

INSTANTIATE_TEST_SUITE_P(Texts, ChecksumTest,
                         ::testing::Values(ChecksumCase{"AC,STS", "7A"}, ChecksumCase{"$AC,STS", "7A"},
                                           ChecksumCase{"$AC,STS*99", "7A"},
                                           ChecksumCase{"$CA,STS,1001*", "56"}, ChecksumCase{"", "00"},
                                           ChecksumCase{"A", "41"},
                                           // Two leading hex digits, both letters, upper case.
                                           ChecksumCase{"\xAB", "AB"}),
                         [](const auto& info) { return caseName(info.param.text, info.index); });

TEST(ChecksumMatchesTest, OnlyExactUpperCaseDigitsMatch) {
    EXPECT_TRUE(checksumMatches("$AC,STS*7A"));
    EXPECT_FALSE(checksumMatches("$AC,STS*7a"));
    EXPECT_FALSE(checksumMatches("$AC,STS*7B"));
    EXPECT_FALSE(checksumMatches("$AC,STS"));
    // The digits must be the last two characters: a trailing CR, lower-case digits or no '*' at
    // all make the check fail.
    EXPECT_FALSE(checksumMatches("$AC,STS*7A\r"));
}

} // namespace
