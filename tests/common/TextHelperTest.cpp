// The small text helpers and the list fillers through the library's C entry points, and the exact export
// names of the raw-channel entry points.

#include "common/CorvelInterface.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace corvel::test {
namespace {

// Each case gives the sentence handed in, the field expected back, and what the sentence must hold
// once that field is taken off.
struct NmeaCase {
    const char* sentence;
    const char* field;
    const char* rest;
};

TEST(ExtractNMEAString, TakesFirstFieldAndRemovesIt) {
    // The field ends at the first comma, else at the first asterisk, else at a line end, and that
    // separator is dropped: "12\r\n" gives "12" and leaves "\n", "12\n" leaves nothing, and ",x"
    // yields an empty field.
    const NmeaCase cases[] = {
        {"12.5*3A", "12.5", "3A"},
        {"A,B*C", "A", "B*C"},
        {"A*B,C", "A*B", "C"}, // a comma anywhere comes
                               // first
        {"12\r\n", "12", "\n"},
        {"12\n", "12", ""},
        {"last", "last", ""},
        {"", "", ""},
        {",x", "", "x"},
    };
    for (const NmeaCase& c : cases) {
        // Kept in a variable because ExtractNMEAString shortens the sentence it is pointed at.
        ShortString sentence = toShortString(QString::fromLatin1(c.sentence));
        const ShortString field = ExtractNMEAString(&sentence);
        EXPECT_EQ(fromShortString(field), QString::fromLatin1(c.field)) << c.sentence;
        EXPECT_EQ(fromShortString(sentence), QString::fromLatin1(c.rest)) << c.sentence;
    }
}

struct HexCase {
    const char* text;
    long double value;
    int32_t errorPosition;
};

TEST(HexToDec, ReadsDigitsOrPointsAtTheRightmostBadOne) {
    // A position of 0 means every character was a digit; otherwise the value is 0 and the position
    // is the 1-based index of the rightmost bad character, so "G1H" reports 3 for the H and "12 "
    // reports 3 for its space.
    const HexCase cases[] = {
        {"1f", 31, 0},
        {"1F", 31, 0},
        {"", 0, 0},
        {"1G2", 0, 2},
        {"G1H", 0, 3},
        {"00FF", 255, 0},
        // 64 bits held exactly.
        {"FFFFFFFFFFFFFFFF", 18446744073709551615.0L, 0},
        {"12 ", 0, 3},
    };
    for (const HexCase& c : cases) {
        const ShortString text = toShortString(QString::fromLatin1(c.text));
        // Starts at -7 so that even the 0 of a clean read proves HexToDec wrote the position.
        int32_t position = -7;
        EXPECT_EQ(HexToDec(&text, &position), c.value) << c.text;
        EXPECT_EQ(position, c.errorPosition) << c.text;
    }
}

struct DecCase {
    int32_t value;
    uint8_t digits;
    const char* text;
};

TEST(DecToHex, UpperCaseDigitsPaddedToMinimum) {
    // The width is only a minimum: 48879 at width 2 still gives all four digits "BEEF", and -1
    // comes out as its 32-bit pattern "FFFFFFFF".
    const DecCase cases[] = {
        {255, 4, "00FF"},    {255, 0, "FF"},     {0, 0, "0"},
        {0, 3, "000"},       {48879, 2, "BEEF"}, {2147483647, 1, "7FFFFFFF"},
        {-1, 2, "FFFFFFFF"},
    };
    for (const DecCase& c : cases)
        EXPECT_EQ(fromShortString(DecToHex(c.value, c.digits)), QString::fromLatin1(c.text)) << c.value;
    EXPECT_EQ(fromShortString(DecToHex(1, 255)), QString(254, u'0') + u'1');
}

TEST(ListFillers, ReplaceTheCallersList) {
    // Starting with "old" shows that each filler clears the list before filling it.
    QStringList list{"old"};
    FillAnalogSignalType(&list);
    EXPECT_EQ(list, (QStringList{"N/A", "4-20mA"}));
    FillEngineChDisplayType(&list);
    EXPECT_EQ(list, (QStringList{"True", "False"}));
    FillEngineChChannelType(&list);
    EXPECT_EQ(list, (QStringList{"True", "False"}));
}

// Callers bind by these names, letter case included.
TEST(Exports, RawChannelEntryPointsByExactName) {
    // With RTLD_NOLOAD the handle is found only if the test process already loaded the library;
    // dlclose drops the reference taken here.
    void* corvel = dlopen("libCorvel.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(corvel, nullptr) << dlerror();
    for (const char* name :
         {"ConvertAnalogData", "ConvertCounterData", "FillAnalogSignalType", "FillEngineChDisplayType",
          "FillEngineChChannelType", "ExtractNMEAString", "HexToDec", "DecToHex"})
        EXPECT_NE(dlsym(corvel, name), nullptr) << name;
    dlclose(corvel);
}

} // namespace
} // namespace corvel::test
