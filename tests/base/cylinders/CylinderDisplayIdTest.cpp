// Crank numbers against display identifiers, both ways, for every layout and numbering scheme.

#include "platform/rtl/Errors.h"
#include "tests/base/cylinders/CylinderTestTypes.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

namespace ventrix::cylinders::test {
namespace {

// One crank number and its identifier, tested in both directions, with the fault message each
// direction is expected to leave.
struct IdCase {
    const char* name;
    EngineTypeNumbering type;
    int crankNo;
    const char* displayId;
    // The fault each direction reports ("" none); the two routines word the unknown scheme differently.
    const char* toIdFault = "";
    const char* toCrankFault = "";
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const IdCase& c, std::ostream* os) {
    *os << c.name;
}

// Both routines give the same message for an unknown layout; only the unknown-scheme message
// differs, by its trailing period.
const char* const kLayoutFault = "Unknown engine layout. Please check engine setup.";

class DisplayIdTest : public ::testing::TestWithParam<IdCase> {};

// A crank number becomes an identifier. The expected message must match exactly, and the reporting
// routine is checked only when a fault was set.
TEST_P(DisplayIdTest, CrankNumberToIdentifier) {
    const IdCase& c = GetParam();
    NumberingFault fault;
    EXPECT_EQ(CylNoCrankToCylDisplayID(c.type, c.crankNo, &fault), QString::fromLatin1(c.displayId));
    EXPECT_EQ(fault.message, QString::fromLatin1(c.toIdFault));
    if (fault.isSet()) {
        EXPECT_EQ(fault.routine, "CylNoCrankToCylDisplayID");
    }
}

// The reverse direction uses the same cases, so each pair must convert back to the same crank
// number.
TEST_P(DisplayIdTest, IdentifierToCrankNumber) {
    const IdCase& c = GetParam();
    NumberingFault fault;
    EXPECT_EQ(CylDisplayIDToCylNoCrank(c.type, QString::fromLatin1(c.displayId), &fault), c.crankNo);
    EXPECT_EQ(fault.message, QString::fromLatin1(c.toCrankFault));
    if (fault.isSet()) {
        EXPECT_EQ(fault.routine, "CylDisplayIDToCylNoCrank");
    }
}

// ContBank on 12 cylinders numbers odd cranks (c+1)/2 and even cranks 6+c/2, so 11 gives "6" and 2
// gives "7". SepBank with cylinder 1 on "Left" puts odd cranks on the first bank name as (c+1)/2
// and even cranks on the second as c/2, so 12 gives "B6". Any other V_Cyl1Bank swaps the banks.
// Unknown layouts and schemes still echo the crank number and report a fault. Case names become
// test names.
INSTANTIATE_TEST_SUITE_P(
    Schemes, DisplayIdTest,
    ::testing::Values(IdCase{"InLine", inLine(6), 4, "4"},
                      IdCase{"InLineIgnoresScheme",
                             [] {
                                 // A vee type whose Layout is overwritten to In-Line: its SepBank
                                 // scheme is then ignored, so crank 3 stays "3".
                                 EngineTypeNumbering t = vee(6, "SepBank");
                                 t.Layout = QStringLiteral("In-Line");
                                 return t;
                             }(),
                             3, "3"},
                      IdCase{"ContCrank", vee(12, "ContCrank"), 5, "5"},
                      IdCase{"ContBankFirstOdd", vee(12, "ContBank"), 1, "1"},
                      IdCase{"ContBankLastOdd", vee(12, "ContBank"), 11, "6"},
                      IdCase{"ContBankFirstEven", vee(12, "ContBank"), 2, "7"},
                      IdCase{"ContBankLastEven", vee(12, "ContBank"), 12, "12"},
                      IdCase{"SepBankLeftFirst", vee(12, "SepBank"), 1, "A1"},
                      IdCase{"SepBankLeftSecondBank", vee(12, "SepBank"), 2, "B1"},
                      IdCase{"SepBankLeftLastOdd", vee(12, "SepBank"), 11, "A6"},
                      IdCase{"SepBankLeftLastEven", vee(12, "SepBank"), 12, "B6"},
                      IdCase{"SepBankRightOdd", vee(12, "SepBank", "Right"), 1, "B1"},
                      IdCase{"SepBankRightEven", vee(12, "SepBank", "Right"), 2, "A1"},
                      // Any V_Cyl1Bank other than "Left" puts crank cylinder 1 on the right bank.
                      IdCase{"SepBankOtherCyl1Bank", vee(12, "SepBank", "left"), 3, "B2"},
                      IdCase{"SepBankLongNames", vee(8, "SepBank", "Left", "Left", "Right"), 8, "Right4"},
                      // One bank name begins the other: the longer name wins where both fit.
                      IdCase{"PrefixLongerOnEvenBank", vee(12, "SepBank", "Left", "L", "LB"), 6, "LB3"},
                      IdCase{"PrefixShorterOnOddBank", vee(12, "SepBank", "Left", "L", "LB"), 5, "L3"},
                      IdCase{"PrefixLongerOnOddBank", vee(12, "SepBank", "Left", "LB", "L"), 5, "LB3"},
                      IdCase{"PrefixShorterOnEvenBank", vee(12, "SepBank", "Left", "LB", "L"), 6, "L3"},
                      IdCase{"UnknownLayout", unknownLayout(12), 3, "3", kLayoutFault, kLayoutFault},
                      IdCase{"UnknownScheme", vee(12, "Zigzag"), 3, "3",
                             "Unknown number scheme for V-engine.", "Unknown number scheme for V-engine"}),
    [](const ::testing::TestParamInfo<IdCase>& info) { return std::string(info.param.name); });

// Every crank number comes back from its identifier, in every scheme and with either first bank.
TEST(DisplayIdRoundTrip, EveryCylinderOfEveryScheme) {
    // Covers every scheme, both first banks, 16 cylinders and multi-letter bank names.
    const EngineTypeNumbering types[] = {inLine(9),
                                         vee(12, "ContCrank"),
                                         vee(12, "ContBank"),
                                         vee(16, "ContBank"),
                                         vee(12, "SepBank"),
                                         vee(12, "SepBank", "Right"),
                                         vee(20, "SepBank", "Left", "Port", "Stbd")};
    for (const EngineTypeNumbering& type : types) {
        QStringList ids;
        // Each crank number is converted to its identifier and back, and must come out unchanged.
        for (int c = 1; c <= type.NoOfCylinders; ++c) {
            const QString id = CylNoCrankToCylDisplayID(type, c);
            EXPECT_EQ(CylDisplayIDToCylNoCrank(type, id), c) << id.toStdString();
            ids << id;
        }
        // No two cylinders share an identifier.
        ids.removeDuplicates();
        // After duplicates are removed, the list keeps one entry per cylinder only if all
        // identifiers were distinct.
        EXPECT_EQ(ids.size(), type.NoOfCylinders) << type.V_NumberScheme.toStdString();
    }
}

// An identifier that names no cylinder for its type, with no crank number expected.
struct BadIdCase {
    const char* name;
    EngineTypeNumbering type;
    const char* displayId;
};

void PrintTo(const BadIdCase& c, std::ostream* os) {
    *os << c.name;
}

class BadDisplayIdTest : public ::testing::TestWithParam<BadIdCase> {};

// Such identifiers must throw platform::EConvertError rather than return any number.
TEST_P(BadDisplayIdTest, RaisesConversionError) {
    const BadIdCase& c = GetParam();
    EXPECT_THROW(CylDisplayIDToCylNoCrank(c.type, QString::fromLatin1(c.displayId)), platform::EConvertError);
}

// Covers an empty identifier, letters where only digits fit, an unknown bank prefix "C", a number
// without a bank, and a bank without a number.
INSTANTIATE_TEST_SUITE_P(NotCylinders, BadDisplayIdTest,
                         ::testing::Values(BadIdCase{"EmptyInLine", inLine(6), ""},
                                           BadIdCase{"TextInLine", inLine(6), "A1"},
                                           BadIdCase{"TextContBank", vee(12, "ContBank"), "x"},
                                           BadIdCase{"NoBankName", vee(12, "SepBank"), "C3"},
                                           // A bare number names no bank.
                                           BadIdCase{"NumberWithoutBank", vee(12, "SepBank"), "3"},
                                           BadIdCase{"BankWithoutNumber", vee(12, "SepBank"), "A"},
                                           BadIdCase{"EmptySepBank", vee(12, "SepBank"), ""}),
                         [](const ::testing::TestParamInfo<BadIdCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace ventrix::cylinders::test
