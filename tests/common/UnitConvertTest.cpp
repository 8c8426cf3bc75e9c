// Unit conversion through the library's C entry points, with UnitsConfig.DB in a real data folder.

#include "common/Corvel_DM.h"
#include "tests/common/UnitTestEnv.h"

#include <cmath>
#include <limits>

#include <ostream>

namespace corvel::test {
namespace {

using ventrix::test::ScriptedResponder;

enum class Direction { ToSI, FromSI };

// A case runs one conversion with one kTestUnits row; name becomes the test's name through the
// instantiation's lambda.
struct ConvertCase {
    const char* name;
    const char* unit;
    Direction direction;
    double value;
    double expected;
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const ConvertCase& c, std::ostream* os) {
    *os << c.name;
}

class ConvertTest : public UnitEnv, public ::testing::WithParamInterface<ConvertCase> {};

TEST_P(ConvertTest, ByNameWithoutRow) {
    const ConvertCase& c = GetParam();
    bool ok = false;
    const QString unit = QString::fromLatin1(c.unit);
    // From SI the value is multiplied by a factor and the offset added; to SI the offset is taken
    // off and the rest divided, so degC to SI maps 273.15 to (273.15 - 273.15) / 1 = 0.
    const double got = c.direction == Direction::ToSI ? toSI(unit, c.value, &ok) : fromSI(unit, c.value, &ok);
    EXPECT_NEAR(got, c.expected, 1e-9);
    EXPECT_TRUE(ok);
    // A successful conversion must leave ErrLog empty.
    EXPECT_TRUE(errRows().isEmpty()) << errRows().join("\n").toStdString();
}

// The fast routines give the same values with the record of the unit.
TEST_P(ConvertTest, FastWithRecord) {
    const ConvertCase& c = GetParam();
    const ShortString name = toShortString(QString::fromLatin1(c.unit));
    TUnitConvertInfo info{};
    // The record is filled from the unit's row once; the fast routines then take it by value and
    // look nothing up.
    ASSERT_TRUE(SetFastUnitConvertInfo(&name, &info));
    bool ok = false;
    const double got = c.direction == Direction::ToSI ? FastConvertToSI(info, c.value, &ok)
                                                      : FastConvertFromSI(info, c.value, &ok);
    EXPECT_NEAR(got, c.expected, 1e-9);
    EXPECT_TRUE(ok);
}

// Worked through: twofour from SI takes FactorNeg 4 for -1, giving -4, and FactorPos 2 for 1; degC
// has FactorNeg 0 yet converts -5 with FactorPos 1 to 268.15; offneg to SI at 6 gives (6 - 10) / 4
// = -1 and at 14 gives (14 - 10) / 2 = 2; zeroneg at -1 gives (-1 - 5) / 3 = -2.
INSTANTIATE_TEST_SUITE_P(
    Units, ConvertTest,
    ::testing::Values(ConvertCase{"HundredthsFrom", "pct", Direction::FromSI, 250, 2.5},
                      ConvertCase{"HundredthsTo", "pct", Direction::ToSI, 2.5, 250},
                      ConvertCase{"OffsetTo", "degC", Direction::ToSI, 273.15, 0},
                      ConvertCase{"OffsetFromNegative", "degC", Direction::FromSI, -5, 268.15},
                      ConvertCase{"FactorNegFrom", "twofour", Direction::FromSI, -1, -4},
                      ConvertCase{"FactorPosFrom", "twofour", Direction::FromSI, 1, 2},
                      ConvertCase{"FactorNegTo", "twofour", Direction::ToSI, -4, -1},
                      ConvertCase{"FactorPosTo", "twofour", Direction::ToSI, 2, 1},
                      ConvertCase{"ZeroSI", "twofour", Direction::FromSI, 0, 0},
                      // The sign of value - Offset, not of the value, picks the factor.
                      ConvertCase{"OffsetBelowTo", "offneg", Direction::ToSI, 6, -1},
                      ConvertCase{"OffsetAboveTo", "offneg", Direction::ToSI, 14, 2},
                      ConvertCase{"OffsetNegFrom", "offneg", Direction::FromSI, -1, 6},
                      // A zero FactorPos is not needed below the offset when FactorNeg serves.
                      ConvertCase{"ZeroPosNegServes", "zeroneg", Direction::ToSI, -1, -2},
                      // From SI a zero factor simply gives the offset.
                      ConvertCase{"ZeroFactorFrom", "zero", Direction::FromSI, 42, 5},
                      // Only the first ten characters of a name count.
                      ConvertCase{"LongNameTo", "DegCelsiusXY", Direction::ToSI, 20, 293.15},
                      ConvertCase{"LongNameFrom", "DegCelsius, of air", Direction::FromSI, 273.15, 0},
                      // No unit: the value stays as it is.
                      ConvertCase{"EmptyTo", "", Direction::ToSI, 7.5, 7.5},
                      ConvertCase{"EmptyFrom", "", Direction::FromSI, -7.5, -7.5}),
    [](const ::testing::TestParamInfo<ConvertCase>& info) { return std::string(info.param.name); });

// Conversions back and forth give the value again for every unit with factors.
TEST_F(UnitEnv, RoundTripsForEveryUnitWithFactors) {
    for (const UnitRow& u : kTestUnits) {
        // The zero and zeroneg rows are skipped because a zero FactorPos makes the way to SI fail;
        // for the others, value - Offset on the way back has the sign of the SI value, so the same
        // factor serves both ways.
        if (u.factorPos == 0)
            continue;
        for (double si : {-300.0, -1.5, 0.0, 0.25, 1234.5}) {
            const QString unit = QString::fromLatin1(u.name);
            EXPECT_NEAR(toSI(unit, fromSI(unit, si)), si, 1e-9) << u.name << " " << si;
        }
    }
}

TEST_F(UnitEnv, GetUnitInfoStandsOnTheRow) {
    // GetUnitInfo leaves Tab_Units on the matching row, and "DegCelsiusXYZ" is cut to its first
    // ten characters before the search, landing on DegCelsius.
    EXPECT_TRUE(unitInfo("twofour"));
    EXPECT_EQ(DM_Corvel()->Tab_Units.FieldByName("UnitName").AsString(), "twofour");
    EXPECT_TRUE(unitInfo("DegCelsiusXYZ"));
    EXPECT_EQ(DM_Corvel()->Tab_Units.FieldByName("UnitName").AsString(), "DegCelsius");
}

TEST_F(UnitEnv, EmptyNameIsNoUnitAndWritesNoRow) {
    // An empty name finds no unit yet logs nothing; the fast record is overwritten from 9, 9, 9 to
    // the identity record 1, 0, 0.
    EXPECT_FALSE(unitInfo(""));
    const ShortString empty = toShortString("");
    TUnitConvertInfo info{9, 9, 9};
    EXPECT_TRUE(SetFastUnitConvertInfo(&empty, &info));
    EXPECT_EQ(info.FactorPos, 1.0);
    EXPECT_EQ(info.FactorNeg, 0.0);
    EXPECT_EQ(info.Offset, 0.0);
    // A null name reads as empty.
    EXPECT_EQ(ConvertToSI(nullptr, 3.25), 3.25);
    EXPECT_TRUE(errRows().isEmpty());
}

// shownName is the unit name as the message and the box carry it, cut to ten characters.
struct UnknownCase {
    const char* name;
    const char* unit;
    Direction direction;
    const char* shownName; // the first ten characters
};

void PrintTo(const UnknownCase& c, std::ostream* os) {
    *os << c.name;
}

class UnknownUnitTest : public UnitEnv, public ::testing::WithParamInterface<UnknownCase> {};

TEST_P(UnknownUnitTest, GivesZeroWithRowAndBox) {
    const UnknownCase& c = GetParam();
    const QString message = QStringLiteral("The specified unit \"%1\" was not found!").arg(c.shownName);
    ScriptedResponder responder;
    QString shown;
    expectSimpleBox(responder, shown);
    // ok starts true so that its false afterwards proves the routine cleared it.
    bool ok = true;
    const QString unit = QString::fromLatin1(c.unit);
    EXPECT_EQ(c.direction == Direction::ToSI ? toSI(unit, 12, &ok) : fromSI(unit, 12, &ok), 0.0);
    EXPECT_FALSE(ok);
    // The row names GetUnitInfo, not the conversion routine that was called, and its criticality 1
    // is what brings up the box.
    EXPECT_EQ(errRows(), QStringList{"CorvelUnit|GetUnitInfo|" + message + "|1"});
    EXPECT_EQ(shown, message);
}

INSTANTIATE_TEST_SUITE_P(
    Names, UnknownUnitTest,
    ::testing::Values(UnknownCase{"To", "furlong", Direction::ToSI, "furlong"},
                      UnknownCase{"From", "furlong", Direction::FromSI, "furlong"},
                      // Letter case counts in the key.
                      UnknownCase{"OtherCase", "PCT", Direction::FromSI, "PCT"},
                      UnknownCase{"LongName", "furlongs per fortnight", Direction::ToSI, "furlongs p"}),
    [](const ::testing::TestParamInfo<UnknownCase>& info) { return std::string(info.param.name); });

// The fast routines report an unknown unit once, when the record is made, and then convert unchanged.
TEST_F(UnitEnv, FastRecordOfUnknownUnitConvertsUnchanged) {
    ScriptedResponder responder;
    responder.expectModal("TFrm_SimpleError", [](QDialog&) { return platform::ui::mrOk; });
    const ShortString name = toShortString("furlong");
    // Starting at 3 shows that the failed lookup still leaves an identity record, since 17.5
    // passes through both ways.
    TUnitConvertInfo info{3, 3, 3};
    EXPECT_FALSE(SetFastUnitConvertInfo(&name, &info));
    EXPECT_EQ(FastConvertToSI(info, 17.5), 17.5);
    EXPECT_EQ(FastConvertFromSI(info, -17.5), -17.5);
    // One row in all: only the making of the record reported, not the two conversions.
    EXPECT_EQ(errRows().size(), 1);
}

struct ZeroFactorCase {
    const char* name;
    bool fast;
    const char* routine;
};

void PrintTo(const ZeroFactorCase& c, std::ostream* os) {
    *os << c.name;
}

class ZeroFactorTest : public UnitEnv, public ::testing::WithParamInterface<ZeroFactorCase> {};

TEST_P(ZeroFactorTest, ToSIGivesZeroWithRow) {
    const ZeroFactorCase& c = GetParam();
    ScriptedResponder responder;
    // Each route logs a criticality-1 row and so shows the simple error box once, which is
    // answered with Ok.
    responder.expectModal("TFrm_SimpleError", [](QDialog&) { return platform::ui::mrOk; });
    bool ok = true;
    double got = -1;
    if (c.fast)
        got = FastConvertToSI(TUnitConvertInfo{0, 0, 5}, 10, &ok);
    else
        got = toSI("zero", 10, &ok);
    EXPECT_EQ(got, 0.0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(
        errRows(),
        QStringList{
            QStringLiteral("CorvelUnit|%1|Division by zero handling - FactorPos is zero|1").arg(c.routine)});
}

INSTANTIATE_TEST_SUITE_P(Routines, ZeroFactorTest,
                         ::testing::Values(ZeroFactorCase{"ByName", false, "ConvertToSI"},
                                           ZeroFactorCase{"Fast", true, "FastConvertToSI"}),
                         [](const ::testing::TestParamInfo<ZeroFactorCase>& info) {
                             return std::string(info.param.name);
                         });

// A value that is not a number never comes back as a result; the fault is logged, not shown.
TEST_F(UnitEnv, NotANumberFailsWithLoggedRow) {
    bool ok = true;
    EXPECT_EQ(toSI("pct", std::numeric_limits<double>::quiet_NaN(), &ok), 0.0);
    EXPECT_FALSE(ok);
    ok = true;
    // From SI this is 1e300 * 1e300, which overflows a double to infinity and is refused like NaN.
    EXPECT_EQ(FastConvertFromSI(TUnitConvertInfo{1e300, 0, 0}, 1e300, &ok), 0.0);
    EXPECT_FALSE(ok);
    const QStringList rows = errRows();
    // Two rows, one per refused conversion, in call order.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].startsWith("CorvelUnit|ConvertToSI|")) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].endsWith("|3"));
    EXPECT_TRUE(rows[1].startsWith("CorvelUnit|FastConvertFromSI|")) << rows[1].toStdString();
}

// Without the units table the by-name routines fail (logged) while the fast ones still work.
TEST_F(UnitEnv, WithoutUnitsTableByNameFails) {
    // 255 is no mode here but a marker: the first pass recreates the data module with
    // dmModuleOnly, the second frees it entirely.
    for (uint8_t mode : {uint8_t(dmModuleOnly), uint8_t(255)}) {
        if (mode == 255)
            CorvelFreeDM();
        else
            ASSERT_TRUE(CorvelCreateDM(mode));
        bool ok = true;
        EXPECT_EQ(fromSI("pct", 250, &ok), 0.0);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(unitInfo("pct"));
        const ShortString name = toShortString("pct");
        TUnitConvertInfo info{};
        EXPECT_FALSE(SetFastUnitConvertInfo(&name, &info));
        // info was zero-filled, so this 1 shows that a failed record is still set to identity.
        EXPECT_EQ(info.FactorPos, 1.0);
        // A hand-made record needs no table: 250 * 0.01 = 2.5.
        EXPECT_NEAR(FastConvertFromSI(TUnitConvertInfo{0.01, 0, 0}, 250), 2.5, 1e-12);
    }
}

} // namespace
} // namespace corvel::test
