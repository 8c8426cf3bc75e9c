// Raw channel conversion through the library's C entry points, on real channel tables.

#include "base/schema/TableNames.h"
#include "common/CorvelConvert.h"
#include "common/Corvel_DM.h"
#include "platform/db/Table.h"
#include "tests/common/ConvertTestEnv.h"

#include <cmath>
#include <limits>
#include <ostream>

namespace corvel::test {
namespace {

using platform::db::Table;
using ventrix::test::ScriptedResponder;

// The channel number used for AnalogConfig rows. Its wired channel name is "Ana3".
constexpr int kChannel = 3;
// The text put into the error buffer before a call. Finding it unchanged afterwards means the call
// left the buffer alone.
constexpr char kUntouched[] = "untouched";
// The four result columns, in the order stored() returns them and the cases list them.
const QStringList kAnalogResults = {"Number", "ADVoltage", "SensorSignal", "MeasuredValue"};

// A voltage handed in directly.
AnalogReading volts(double v, double shunt = 0) {
    // Sets only voltage and shunt. Every other field keeps AnalogReading's defaults.
    AnalogReading r;
    r.voltage = v;
    r.shunt = shunt;
    return r;
}

// A Pt100 bridge whose resistance is (1e6 + 2e4 v) / (1e4 - 200 v).
AnalogReading bridge(double v, double k = 100) {
    // Worked: with k = 100 and v = 8.069802039149387, (1e6 + 161396.04) / (1e4 - 1613.96) gives
    // 138.4916 ohm. At v = 45 it gives 1.9e6 / 1000 = 1900 ohm, and the curve has no real
    // temperature for that. With k = 0, k3 is 0 too.
    AnalogReading r = volts(v);
    r.k0 = r.k1 = r.k2 = k;
    r.k3 = k == 0 ? 0 : 1;
    return r;
}

// The expectations show the count mapped linearly between the two count ends. For CountedVoltage,
// 2 + (3000 - 1000) * (10 - 2) / (5000 - 1000) = 6 V, and 60 on a 0-100 range. In
// CountProductBeyond32Bits, 50000 * 100000 = 5e9 is above the 32-bit limit of about 2.1e9, yet
// 50000 V is expected.
AnalogReading counted(int32_t count, int32_t lowCount, int32_t highCount, int32_t lowVoltage,
                      int32_t highVoltage) {
    AnalogReading r;
    r.count = count;
    r.lowCount = lowCount;
    r.highCount = highCount;
    r.lowVoltage = lowVoltage;
    r.highVoltage = highVoltage;
    return r;
}

// One AnalogConfig row. The defaults give a 0 to 100 range, slope 1 and offset 0. Worked: 5 V on
// 0-10V is 50, and slope 2 with offset 3 gives 103. When MinRange equals MaxRange (42), the value
// is 42 and is not divided by the measured span.
struct Config {
    const char* type;
    double tolerance = 0;
    double minRange = 0;
    double maxRange = 100;
    double slope = 1;
    double offset = 0;
    const char* rangeUnit = "";
};

// Cases name their test.
template <typename Case> std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    // The parameter's name becomes the gtest case name, so every name must be unique and a valid
    // identifier.
    return info.param.name;
}

// An analog case holds the channel setup, the wired variable, the reading, and what the call must
// return, leave in the text, store and log.
struct AnalogCase {
    const char* name;
    Config config;
    const char* varType; // the wired variable's VarType; nullptr: no variable on the channel
    AnalogReading reading;
    bool result;
    const char* errorText; // kUntouched: the caller's text stays
    // Number, ADVoltage, SensorSignal, MeasuredValue after the call (kUnset where nothing is stored).
    double number, voltage, signal, value;
    const char* logged = nullptr; // the message of a criticality-0 error-log row, when one is written
};

// gtest prints a failing parameter through PrintTo, and this shows only the case's name.
void PrintTo(const AnalogCase& c, std::ostream* os) {
    *os << c.name;
}

class AnalogConvertTest : public ConvertEnv, public ::testing::WithParamInterface<AnalogCase> {
protected:
    // Adds the kChannel row for serial 1234. The four result columns start at 99, so columns a
    // call does not write keep that preset.
    void addChannel(const Config& c) const {
        run(ventrix::schema::kAnalogConfigTable,
            "INSERT INTO AnalogConfig (SerialNo, Channel, MinRange, MaxRange, RangeUnit, Type, Error, Slope, "
            "\"Offset\", Number, ADVoltage, SensorSignal, MeasuredValue) "
            "VALUES (1234, ?, ?, ?, ?, ?, ?, ?, ?, 99, 99, 99, 99)",
            {kChannel, c.minRange, c.maxRange, QString::fromLatin1(c.rangeUnit), QString::fromLatin1(c.type),
             c.tolerance, c.slope, c.offset});
    }
};

// Calls a conversion with errorText in its error-text buffer and reads the buffer back.
template <typename Call> bool withErrorText(QString& errorText, Call call) {
    // The text goes to the call and back through ShortString, so the QString shows exactly what
    // the call left in the buffer.
    ShortString text = toShortString(errorText);
    const bool done = call(&text);
    errorText = fromShortString(text);
    return done;
}

// capacity is the buffer size given to ConvertAnalogData. ErrorTextIsCutToCapacity passes 10.
bool convert(int channel, const AnalogReading& r, QString& errorText, uint8_t capacity = 255) {
    const ShortString source = toShortString(QString::fromLatin1(kSource));
    return withErrorText(errorText, [&](ShortString* text) {
        return ConvertAnalogData(&source, uint8_t(channel), r.count, r.voltage, r.lowCount, r.highCount,
                                 r.lowVoltage, r.highVoltage, r.shunt, r.k0, r.k1, r.k2, r.k3, text,
                                 capacity);
    });
}

// For each case, set up and wire the channel, convert, then check the return value, the text, the
// four stored columns and the error log.
TEST_P(AnalogConvertTest, StoresSignalAndValue) {
    const AnalogCase& c = GetParam();
    addChannel(c.config);
    wire("Ana3", c.varType);
    ScriptedResponder responder;
    QString text = QString::fromLatin1(kUntouched);
    EXPECT_EQ(convert(kChannel, c.reading, text), c.result);
    EXPECT_EQ(text, QString::fromLatin1(c.errorText));
    const QList<double> got =
        stored(ventrix::schema::kAnalogConfigTable, "Channel", kChannel, kAnalogResults);
    const double expected[] = {c.number, c.voltage, c.signal, c.value};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got.value(i), expected[i], 1e-9) << kAnalogResults[i].toStdString();
    const QStringList rows = errRows();
    // A logged case writes exactly one criticality-0 row from CorvelMisc|ConvertAnalogData and
    // beeps once. Every other case leaves the log empty.
    if (c.logged) {
        EXPECT_EQ(rows, QStringList{QStringLiteral("CorvelMisc|ConvertAnalogData|%1|0").arg(c.logged)});
        EXPECT_EQ(responder.beeps(), 1);
    } else {
        EXPECT_TRUE(rows.isEmpty()) << rows.join("\n").toStdString();
    }
}

const char kBelowMinimum[] = "Sensorsignal: 3.80 for ExhTemp in 1234 is less than allowed minimum. "
                             "(Malfunctioning sensor or damaged cable)";
// AboveTolerance: 5.2 V is 0.2 over 5, beyond the 0.1 tolerance, so this text is written and the
// value is 0. With tolerance 0.5 the signal clamps to 5 and the value to 100.
const char kAboveMaximum[] = "Sensorsignal: 5.20 for ExhTemp in 1234 is greater than allowed maximum. "
                             "(Malfunctioning sensor)";
// With channel 3 in the text. MissingRowNamesChannelAndStoresNothing swaps in the channel it asks
// for.
const char kMissingRow[] =
    "Tab_Analog_Config.FindKey failed for channel 3 of source 1234 (AnalogConfig.DB has "
    "no row for it: set the channel up) in Corvel";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Channels, AnalogConvertTest, ::testing::Values(
    // 0.95 V over 250 ohm: 3.8 mA, inside the tolerance of 0.5, so the range's low end.
    AnalogCase{"CurrentClampedToMinimum", {"4-20mA", 0.5, 10, 110}, "On-Line", volts(0.95, 250),
               true, kUntouched, -1, 0.95, 4, 10},
    AnalogCase{"CurrentBelowTolerance", {"4-20mA", 0.1, 10, 110}, "On-Line", volts(0.95, 250),
               false, kBelowMinimum, -1, 0.95, 3.8, 0},
    // Not live: no fault, and the results are 0.
    AnalogCase{"OffLineBelowTolerance", {"4-20mA", 0.1, 10, 110}, "Off-Line", volts(0.95, 250),
               true, kUntouched, -1, 0.95, 0, 0},
    AnalogCase{"NoVariableWired", {"0-10V"}, nullptr, volts(5), true, kUntouched, -1, 5, 0, 0},
    AnalogCase{"NoShuntNoCurrent", {"0-20mA"}, "On-Line", volts(0.95), true, kUntouched, -1, 0.95, 0, 0},
    AnalogCase{"VoltageScaled", {"0-10V"}, "On-Line", volts(5), true, kUntouched, -1, 5, 5, 50},
    AnalogCase{"SlopeAndOffset", {"0-10V", 0, 0, 100, 2, 3}, "On-Line", volts(5),
               true, kUntouched, -1, 5, 5, 103},
    AnalogCase{"RangeUnitToSI", {"0-10V", 0, 0, 100, 1, 0, "pct"}, "On-Line", volts(5),
               true, kUntouched, -1, 5, 5, 5000},
    // The signal range decides whether it scales, not the measured range.
    AnalogCase{"EqualMeasuredRange", {"0-5V", 0, 42, 42}, "On-Line", volts(2.5),
               true, kUntouched, -1, 2.5, 2.5, 42},
    AnalogCase{"AboveTolerance", {"0-5V", 0.1}, "On-Line", volts(5.2), false, kAboveMaximum, -1, 5.2, 5.2, 0},
    AnalogCase{"AboveWithinTolerance", {"0-5V", 0.5}, "On-Line", volts(5.2), true, kUntouched, -1, 5.2, 5, 100},
    AnalogCase{"UnknownTypeLive", {"0-7V"}, "On-Line", volts(5),
               false, "Cannot find signaltype (LV_SignalType = 0-7V)", -1, 5, 0, 0},
    AnalogCase{"UnknownTypeOffLine", {"0-7V"}, "Off-Line", volts(5), false, kUntouched, -1, 5, 0, 0},
    // Only Number and ADVoltage for a channel that is not converted.
    AnalogCase{"NotConverted", {"N/A"}, "On-Line", volts(5), true, kUntouched, -1, 5, kUnset, kUnset},
    AnalogCase{"Pt100", {"Pt100"}, "On-Line", bridge(8.069802039149387),
               true, kUntouched, -1, 8.069802039149387, 138.4916, 100.0},
    AnalogCase{"Pt100OffLine", {"Pt100"}, "Off-Line", bridge(8.069802039149387),
               true, kUntouched, -1, 8.069802039149387, 0, 0},
    // Failed calculations store nothing.
    AnalogCase{"Pt100ZeroConstants", {"Pt100"}, "On-Line", bridge(8, 0),
               false, kUntouched, kUnset, kUnset, kUnset, kUnset, "Floating point division by zero"},
    AnalogCase{"Pt100NegativeRoot", {"Pt100"}, "On-Line", bridge(45),
               false, kUntouched, kUnset, kUnset, kUnset, kUnset, "Invalid floating point operation"},
    AnalogCase{"ZeroCountSpan", {"0-10V"}, "On-Line", counted(5, 7, 7, 0, 10),
               false, kUntouched, kUnset, kUnset, kUnset, kUnset, "Floating point division by zero"},
    AnalogCase{"CountedVoltage", {"0-10V"}, "On-Line", counted(3000, 1000, 5000, 2, 10),
               true, kUntouched, 3000, 6, 6, 60},
    // 100000 x 50000 overflows 32 bits.
    AnalogCase{"CountProductBeyond32Bits", {"N/A"}, "On-Line", counted(50000, 0, 100000, 0, 100000),
               true, kUntouched, 50000, 50000, kUnset, kUnset}),
    caseName<AnalogCase>);
// clang-format on

// The cases' zero-span reading also fails as 0 / 0.
TEST_F(AnalogConvertTest, ZeroOverZeroSpanIsLoggedAndStoresNothing) {
    addChannel({"0-10V"});
    wire("Ana3", "On-Line");
    ScriptedResponder responder;
    QString text = QString::fromLatin1(kUntouched);
    // count, lowCount and highCount are all 7, so a zero difference is divided by a zero span.
    // This is logged as an invalid operation, not as division by zero, and nothing is stored.
    EXPECT_FALSE(convert(kChannel, counted(7, 7, 7, 0, 10), text));
    EXPECT_EQ(text, QString::fromLatin1(kUntouched));
    EXPECT_EQ(stored(ventrix::schema::kAnalogConfigTable, "Channel", kChannel, kAnalogResults),
              (QList<double>{kUnset, kUnset, kUnset, kUnset}));
    EXPECT_EQ(errRows(), QStringList{"CorvelMisc|ConvertAnalogData|Invalid floating point operation|0"});
}

TEST_F(AnalogConvertTest, MissingRowNamesChannelAndStoresNothing) {
    addChannel({"0-10V"});
    wire("Ana3", "On-Line");
    ScriptedResponder responder;
    QString text = QString::fromLatin1(kUntouched);
    // Channel 4 has no row. The text names channel 4 and nothing is stored. Unlike the counter
    // case, no row is logged and there is no beep.
    EXPECT_FALSE(convert(4, volts(5), text));
    EXPECT_EQ(text, QString::fromLatin1(kMissingRow).replace("channel 3", "channel 4"));
    EXPECT_EQ(stored(ventrix::schema::kAnalogConfigTable, "Channel", kChannel, kAnalogResults),
              (QList<double>{kUnset, kUnset, kUnset, kUnset}));
    EXPECT_TRUE(errRows().isEmpty());
    EXPECT_EQ(responder.beeps(), 0);
}

TEST_F(AnalogConvertTest, ErrorTextIsCutToCapacity) {
    addChannel({"0-7V"});
    wire("Ana3", "On-Line");
    QString text;
    // A capacity of 10 keeps only the first 10 characters of the unknown-type text.
    EXPECT_FALSE(convert(kChannel, volts(5), text, 10));
    EXPECT_EQ(text, QStringLiteral("Cannot fin"));
}

// A unit that UnitsConfig.DB lacks: ConvertToSI shows its box, and the channel does not pass as converted.
TEST_F(AnalogConvertTest, UnknownRangeUnitFailsLiveChannel) {
    // "furlong" is missing from UnitsConfig.DB, so the simple box appears and the call returns
    // false.
    addChannel({"0-10V", 0, 0, 100, 1, 0, "furlong"});
    wire("Ana3", "On-Line");
    ScriptedResponder responder;
    QString shown;
    expectSimpleBox(responder, shown);
    QString text;
    EXPECT_FALSE(convert(kChannel, volts(5), text));
    EXPECT_EQ(text, QStringLiteral("The value for ExhTemp in 1234 could not be converted from the unit "
                                   "\"furlong\" to SI. Add the unit to UnitsConfig.DB or correct the "
                                   "channel's unit."));
    // The signal of 5 is still stored, while MeasuredValue is 0.
    EXPECT_EQ(stored(ventrix::schema::kAnalogConfigTable, "Channel", kChannel, kAnalogResults),
              (QList<double>{-1, 5, 5, 0}));
}

// The filter for the channel stays on the shared table for the next caller.
TEST_F(AnalogConvertTest, ChannelFilterStays) {
    addChannel({"0-10V"});
    wire("Ana3", "On-Line");
    // A second channel of the same source, so the filter has a row to leave out.
    run(ventrix::schema::kEngineChannelsTable,
        "INSERT INTO EngineChannels (Source, Channel, Variable) VALUES ('1234', 'Ana4', 'X')", {});
    QString text;
    EXPECT_TRUE(convert(kChannel, volts(5), text));
    Table& channels = DM_Corvel()->Tab_Engine_Channels;
    // The filter used for the lookup stays on the shared Tab_Engine_Channels after the call and
    // still matches one row.
    EXPECT_TRUE(channels.Filtered());
    EXPECT_EQ(channels.Filter(), QStringLiteral("Source = '1234' and Channel = 'Ana3'"));
    EXPECT_EQ(channels.RecordCount(), 1);
}

TEST_F(AnalogConvertTest, WithoutChannelTablesIsLogged) {
    CorvelFreeDM();
    // dmErrorLogAndUnits opens no channel tables. The call fails, logs a criticality-0 row and
    // leaves the text as it was.
    ASSERT_TRUE(CorvelCreateDM(dmErrorLogAndUnits));
    ScriptedResponder responder;
    QString text = QString::fromLatin1(kUntouched);
    EXPECT_FALSE(convert(kChannel, volts(5), text));
    EXPECT_EQ(text, QString::fromLatin1(kUntouched));
    const QStringList rows = errRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith("CorvelMisc|ConvertAnalogData|ConvertAnalogData needs the channel tables"))
        << rows[0].toStdString();
    EXPECT_TRUE(rows[0].endsWith("|0"));
}

TEST(Pt100, TemperatureInvertsTheCurve) {
    // R = 100 (1 + A T + B T^2) at a few temperatures.
    for (const double t : {-50.0, 0.0, 100.0, 400.0}) {
        // At t = 100 this gives 138.4916 ohm, the Pt100 case's signal. pt100Temperature must
        // return t within 1e-6 from -50 to 400.
        const double r = 100 * (1 + 0.003907 * t - 5.784e-7 * t * t);
        EXPECT_NEAR(pt100Temperature(r), t, 1e-6) << t;
    }
}

// ---- counters ----

constexpr int kCounter = 1;
// CounterConfig's result columns, in the order stored() returns them.
const QStringList kCounterResults = {"IncNumber", "InstantValue"};

// unit applies to the instant value and instUnit to MaxInst. Worked: 50 pulses / 4 = 12.5, and in
// pct 1250. A MaxInst of 12.5 still passes. A MaxInst of 0.1 pct is 10 in SI, below 12.5, so the
// call fails with the increment count stored and instant 0.
struct CounterConfig {
    double pulsesPerUnit;
    double maxInst = 0;
    const char* unit = "";
    const char* instUnit = "";
};

// A counter case: setup, wired variable type, increments, expected return, text, and the two
// stored columns.
struct CounterCase {
    const char* name;
    CounterConfig config;
    const char* varType;
    int32_t increments;
    bool result;
    const char* errorText;
    double incNumber, instant; // kUnset where nothing is stored
};

void PrintTo(const CounterCase& c, std::ostream* os) {
    *os << c.name;
}

class CounterConvertTest : public ConvertEnv, public ::testing::WithParamInterface<CounterCase> {
protected:
    // Adds counter kCounter for serial 1234 with both result columns preset to 99.
    void addCounter(const CounterConfig& c) const {
        run(ventrix::schema::kCounterConfigTable,
            "INSERT INTO CounterConfig (SerialNo, Counter, \"Pulses/Unit\", MaxInst, Unit, InstUnit, "
            "IncNumber, "
            "InstantValue) VALUES (1234, ?, ?, ?, ?, ?, 99, 99)",
            {kCounter, c.pulsesPerUnit, c.maxInst, QString::fromLatin1(c.unit),
             QString::fromLatin1(c.instUnit)});
    }
};

// Gives the call a 255-character buffer and returns what it left in errorText.
bool convertCounter(int counter, int32_t increments, QString& errorText) {
    const ShortString source = toShortString(QString::fromLatin1(kSource));
    return withErrorText(errorText, [&](ShortString* text) {
        return ConvertCounterData(&source, uint8_t(counter), increments, text, 255);
    });
}

// The text starts as "stale". Success cases expect it emptied, and failures expect the
// out-of-range text. No case logs a row, failing ones included.
TEST_P(CounterConvertTest, StoresInstantValue) {
    const CounterCase& c = GetParam();
    addCounter(c.config);
    wire("Pulse1", c.varType);
    ScriptedResponder responder;
    QString text = QStringLiteral("stale");
    EXPECT_EQ(convertCounter(kCounter, c.increments, text), c.result);
    EXPECT_EQ(text, QString::fromLatin1(c.errorText));
    EXPECT_EQ(stored(ventrix::schema::kCounterConfigTable, "Counter", kCounter, kCounterResults),
              (QList<double>{c.incNumber, c.instant}));
    EXPECT_TRUE(errRows().isEmpty()) << errRows().join("\n").toStdString();
}

// LV_Inc shows the increments passed in. The Negative case writes -50 in the same place.
const char kOutOfRange[] = "Counter out of range (LV_Inc=50) for ExhTemp in driver 1234";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Counters, CounterConvertTest, ::testing::Values(
    CounterCase{"Converted", {4}, "On-Line", 50, true, "", 50, 12.5},
    CounterCase{"UnitToSI", {4, 0, "pct"}, "On-Line", 50, true, "", 50, 1250},
    CounterCase{"AtMaximum", {4, 12.5}, "On-Line", 50, true, "", 50, 12.5},
    // MaxInst in its own unit: 0.1 pct is 10 in SI.
    CounterCase{"AboveMaximum", {4, 0.1, "", "pct"}, "On-Line", 50, false, kOutOfRange, 50, 0},
    CounterCase{"Negative", {4}, "On-Line", -50,
                false, "Counter out of range (LV_Inc=-50) for ExhTemp in driver 1234", -50, 0},
    CounterCase{"NoPulsesPerUnit", {0}, "On-Line", 50, true, "", kUnset, kUnset},
    CounterCase{"OffLine", {4}, "Off-Line", 50, true, "", kUnset, kUnset},
    CounterCase{"NoVariableWired", {4}, nullptr, 50, true, "", kUnset, kUnset}),
    caseName<CounterCase>);
// clang-format on

TEST_F(CounterConvertTest, MissingRowIsLoggedAndNamed) {
    addCounter({4});
    wire("Pulse1", "On-Line");
    ScriptedResponder responder;
    QString text = QStringLiteral("stale");
    // Counter 2 has no row. Unlike the analog case, the same text is both returned and logged at
    // criticality 0, with one beep, and nothing is stored.
    EXPECT_FALSE(convertCounter(2, 50, text));
    const QString expected =
        QStringLiteral("Tab_Counter_Config.FindKey failed for counter 2 of source 1234 "
                       "(CounterConfig.DB has no row for it: set the counter up) in Corvel.");
    EXPECT_EQ(text, expected);
    EXPECT_EQ(errRows(), QStringList{"CorvelMisc|ConvertCounterData|" + expected + "|0"});
    EXPECT_EQ(responder.beeps(), 1);
    EXPECT_EQ(stored(ventrix::schema::kCounterConfigTable, "Counter", kCounter, kCounterResults),
              (QList<double>{kUnset, kUnset}));
}

TEST_F(CounterConvertTest, NonNumericSourceIsLoggedAndEmptiesText) {
    addCounter({4});
    ScriptedResponder responder;
    // "box A" is not a number. The call logs a row naming it, beeps once and leaves the text
    // empty.
    const ShortString source = toShortString(QStringLiteral("box A"));
    ShortString text = toShortString(QStringLiteral("stale"));
    EXPECT_FALSE(ConvertCounterData(&source, kCounter, 50, &text, 255));
    EXPECT_EQ(fromShortString(text), QString());
    const QStringList rows = errRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith("CorvelMisc|ConvertCounterData|")) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].contains("box A")) << rows[0].toStdString();
    EXPECT_EQ(responder.beeps(), 1);
}

} // namespace
} // namespace corvel::test
