// The stepping orders: every crank, measuring order and display order, forwards and backwards.

#include "tests/base/cylinders/CylinderTestTypes.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace ventrix::cylinders::test {
namespace {

// n steps from cylinder 0; a bank change is written as a negative number ("2" after a change is -2).
std::vector<int> walk(const EngineTypeNumbering& type, uint8_t mode, int n, bool forward) {
    std::vector<int> seen;
    int cyl = 0;
    for (int i = 0; i < n; ++i) {
        const CylinderStep s = forward ? GetNextCylinder(type, cyl, mode) : GetPrevCylinder(type, cyl, mode);
        cyl = s.cyl;
        seen.push_back(s.bankChange ? -cyl : cyl);
    }
    return seen;
}

struct WalkCase {
    const char* name;
    EngineTypeNumbering type;
    uint8_t mode;
    bool forward;
    std::vector<int> expected; // from 0, negative where BankChange is set
};

void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name;
}

class StepWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(StepWalkTest, FromZero) {
    const WalkCase& c = GetParam();
    EXPECT_EQ(walk(c.type, c.mode, int(c.expected.size()), c.forward), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, StepWalkTest,
    ::testing::Values(
        // Measuring order of a vee: odd crank numbers, the bank change, the even ones; a ninth step gives 2
        // again.
        WalkCase{"VeeMeasuring", vee(8, "ContCrank"), stepMeasuring, true, {1, 3, 5, 7, -2, 4, 6, 8, -2, 4}},
        WalkCase{
            "VeeMeasuringBack", vee(8, "ContCrank"), stepMeasuring, false, {8, 6, 4, 2, -7, 5, 3, 1, -7}},
        WalkCase{"VeeTwelveMeasuring",
                 vee(12, "SepBank"),
                 stepMeasuring,
                 true,
                 {1, 3, 5, 7, 9, 11, -2, 4, 6, 8, 10, 12, -2}},
        // Every step along the crank shaft changes bank on a vee.
        WalkCase{"VeeEveryCrank", vee(6, "ContBank"), stepEveryCrank, true, {1, -2, -3, -4, -5, -6}},
        WalkCase{"VeeEveryCrankBack", vee(6, "ContBank"), stepEveryCrank, false, {6, -5, -4, -3, -2, -1}},
        WalkCase{"DisplayContCrank", vee(6, "ContCrank"), stepDisplay, true, {1, -2, -3, -4, -5, -6}},
        WalkCase{"DisplayContBank", vee(6, "ContBank"), stepDisplay, true, {1, 3, 5, -2, 4, 6, -2}},
        WalkCase{"DisplaySepBank", vee(6, "SepBank"), stepDisplay, true, {1, 3, 5, -2, 4, 6, -2}},
        WalkCase{
            "DisplaySepBankBack", vee(6, "SepBank", "Right"), stepDisplay, false, {6, 4, 2, -5, 3, 1, -5}},
        // An unknown mode leaves the cylinder where it is, once it has left 0.
        WalkCase{"VeeUnknownMode", vee(6, "ContBank"), 3, true, {1, 1, 1}},
        // In-line: mode and scheme play no part, BankChange is never set.
        WalkCase{"InLineEveryCrank", inLine(6), stepEveryCrank, true, {1, 2, 3, 4, 5, 6}},
        WalkCase{"InLineMeasuring", inLine(6), stepMeasuring, true, {1, 2, 3, 4, 5, 6}},
        WalkCase{"InLineDisplay", inLine(6), stepDisplay, true, {1, 2, 3, 4, 5, 6}},
        WalkCase{"InLineOtherMode", inLine(6), 7, true, {1, 2, 3}},
        WalkCase{"InLineBack", inLine(6), stepMeasuring, false, {-1, -2}}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

struct SingleCase {
    const char* name;
    EngineTypeNumbering type;
    int from;
    uint8_t mode;
    bool forward;
    CylinderStep expected;
};

void PrintTo(const SingleCase& c, std::ostream* os) {
    *os << c.name;
}

class StepSingleTest : public ::testing::TestWithParam<SingleCase> {};

TEST_P(StepSingleTest, OneStep) {
    const SingleCase& c = GetParam();
    NumberingFault fault;
    const CylinderStep got = c.forward ? GetNextCylinder(c.type, c.from, c.mode, &fault)
                                       : GetPrevCylinder(c.type, c.from, c.mode, &fault);
    EXPECT_EQ(got.cyl, c.expected.cyl);
    EXPECT_EQ(got.bankChange, c.expected.bankChange);
    EXPECT_FALSE(fault.isSet()) << fault.message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Wraps, StepSingleTest,
    ::testing::Values(
        // Back from the first even cylinder to the last odd one.
        SingleCase{"BackFromTwo", vee(8, "ContCrank"), 2, stepMeasuring, false, {7, true}},
        // Back from crank cylinder 1 the order goes to the last odd cylinder as well, not to N.
        SingleCase{"BackFromOne", vee(8, "ContCrank"), 1, stepMeasuring, false, {7, true}},
        SingleCase{"NextFromLastOdd", vee(8, "ContCrank"), 7, stepMeasuring, true, {2, true}},
        SingleCase{"NextFromLast", vee(8, "ContCrank"), 8, stepMeasuring, true, {2, true}},
        SingleCase{"DisplayNextFromLast", vee(12, "ContBank"), 12, stepDisplay, true, {2, true}},
        SingleCase{"DisplayBackFromOne", vee(12, "SepBank"), 1, stepDisplay, false, {11, true}},
        // Zero starts every mode on a vee, unknown modes included.
        SingleCase{"VeeZeroOtherMode", vee(8, "ContBank"), 0, 5, true, {1, false}},
        SingleCase{"VeeZeroBackOtherMode", vee(8, "ContBank"), 0, 5, false, {8, false}},
        SingleCase{"VeeOtherModeStays", vee(8, "ContBank"), 4, 5, false, {4, false}},
        SingleCase{"InLinePastLastCounts", inLine(6), 6, stepMeasuring, true, {7, false}}),
    [](const ::testing::TestParamInfo<SingleCase>& info) { return std::string(info.param.name); });

struct FaultCase {
    const char* name;
    EngineTypeNumbering type;
    uint8_t mode;
    bool forward;
    CylinderStep expected; // from cylinder 3
    const char* routine;
    const char* message;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class StepFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(StepFaultTest, CountsPlainlyAndReports) {
    const FaultCase& c = GetParam();
    NumberingFault fault;
    const CylinderStep got =
        c.forward ? GetNextCylinder(c.type, 3, c.mode, &fault) : GetPrevCylinder(c.type, 3, c.mode, &fault);
    EXPECT_EQ(got.cyl, c.expected.cyl);
    EXPECT_EQ(got.bankChange, c.expected.bankChange);
    EXPECT_EQ(fault.routine, QString::fromLatin1(c.routine));
    EXPECT_EQ(fault.message, QString::fromLatin1(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    UnknownTypes, StepFaultTest,
    ::testing::Values(FaultCase{"LayoutNext",
                                unknownLayout(8),
                                stepMeasuring,
                                true,
                                {4, true},
                                "GetNextCylinder",
                                "Unknown engine layout. Please check sofware engine setup."},
                      FaultCase{"LayoutPrev",
                                unknownLayout(8),
                                stepEveryCrank,
                                false,
                                {2, true},
                                "GetPrevCylinder",
                                "Unknown engine layout. Please check sofware engine setup."},
                      FaultCase{"SchemeNext",
                                vee(8, "Zigzag"),
                                stepDisplay,
                                true,
                                {4, true},
                                "GetNextCylinder",
                                "Unknown number scheme for V-engine."},
                      FaultCase{"SchemePrev",
                                vee(8, "Zigzag"),
                                stepDisplay,
                                false,
                                {2, true},
                                "GetPrevCylinder",
                                "Unknown number scheme for V-engine."}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// The scheme matters only to the display order: the measuring order of an unknown scheme is not a fault.
TEST(StepFault, MeasuringOrderIgnoresScheme) {
    NumberingFault fault;
    EXPECT_EQ(GetNextCylinder(vee(8, "Zigzag"), 7, stepMeasuring, &fault), (CylinderStep{2, true}));
    EXPECT_FALSE(fault.isSet());
}

// The display order lists the identifiers in their own order: "1" .. "N", or each bank in turn.
TEST(StepDisplayOrder, FollowsIdentifiers) {
    const EngineTypeNumbering contBank = vee(12, "ContBank");
    QStringList ids;
    int cyl = 0;
    for (int i = 0; i < 12; ++i) {
        cyl = GetNextCylinder(contBank, cyl, stepDisplay).cyl;
        ids << CylNoCrankToCylDisplayID(contBank, cyl);
    }
    EXPECT_EQ(ids, QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
}

} // namespace
} // namespace ventrix::cylinders::test
