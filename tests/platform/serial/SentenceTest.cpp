#include "platform/serial/Sentence.h"

#include <gtest/gtest.h>

using namespace platform::serial;

namespace {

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
                                           FrameCase{"$AB,DOF,00000", "$AB,DOF,00000*7E\r\n"}));

struct ChecksumCase {
    const char* text;
    const char* digits;
};

class ChecksumTest : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(ChecksumTest, XorOfTheBytesBetweenDollarAndStar) {
    EXPECT_EQ(checksum(GetParam().text), QByteArray(GetParam().digits));
}

INSTANTIATE_TEST_SUITE_P(Texts, ChecksumTest,
                         ::testing::Values(ChecksumCase{"AC,STS", "7A"}, ChecksumCase{"$AC,STS", "7A"},
                                           ChecksumCase{"$AC,STS*99", "7A"},
                                           ChecksumCase{"$CA,STS,1001*", "56"}, ChecksumCase{"", "00"},
                                           ChecksumCase{"A", "41"},
                                           // Two leading hex digits, both letters, upper case.
                                           ChecksumCase{"\xAB", "AB"}));

TEST(ChecksumMatchesTest, OnlyExactUpperCaseDigitsMatch) {
    EXPECT_TRUE(checksumMatches("$AC,STS*7A"));
    EXPECT_FALSE(checksumMatches("$AC,STS*7a"));
    EXPECT_FALSE(checksumMatches("$AC,STS*7B"));
    EXPECT_FALSE(checksumMatches("$AC,STS"));
    EXPECT_FALSE(checksumMatches("$AC,STS*7A\r"));
}

} // namespace
