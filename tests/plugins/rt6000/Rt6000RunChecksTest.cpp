// The checks of the engine-speed step on values alone, and the conversion of the portable datalogger's
// inputs with its sensor settings.

#include "platform/db/Table.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Checks.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_DataModule.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_RunSupport.h"
#include "plugins/dataloggerkit/DataloggerRows.h"
#include "tests/common/DataFolderEnv.h"

#include <gtest/gtest.h>
#include <vector>

namespace rt6000::test {
namespace {

using ventrix::dataloggerkit::Row;

// Returns n copies of angle; n of 0 or less gives an empty list.
QStringList repeated(const char* angle, int n) {
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << angle;
    return out;
}

// 60 pulses per revolution, index pulse at 50 %, tolerance 1 degree: normal gaps are 6 degrees, the two
// halves of the index gap 3 degrees.
TEST(Rt6000PulseCheck, CountsAndVerdicts) {
    // One case per angle pattern: the counts expected from it and whether the pulse check passes.
    struct Case {
        const char* name;
        QStringList angles;
        int pulses;
        PulseAngleCount expected;
        bool passes;
    };
    // With 60 pulses a normal gap is 360/60 = 6 degrees. A gap is normal only when it is less than
    // 1 degree off: 6.99 is normal, but 7 is counted abnormal, 59 times. With 1 pulse the single
    // 180-degree angle is the index gap, and {0, 1, 0} passes.
    const Case cases[] = {
        {"59 normal and the index gap", repeated("6", 59) + QStringList{"3", "3"}, 60, {59, 2, 0}, true},
        {"one normal pulse missed", repeated("6", 58) + QStringList{"3", "9"}, 60, {58, 1, 1}, false},
        {"no index pulse", repeated("6", 60), 60, {60, 0, 0}, false},
        {"near the tolerance", repeated("6.99", 59) + QStringList{"2.01", "3.99"}, 60, {59, 2, 0}, true},
        {"at the tolerance", repeated("7", 59) + QStringList{"3", "3"}, 60, {0, 2, 59}, false},
        {"one pulse a revolution", {"180"}, 1, {0, 1, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PulseAngleCount count = CountPulseAngles(c.angles, c.pulses, 50, 1);
        EXPECT_EQ(count.normal, c.expected.normal);
        EXPECT_EQ(count.index, c.expected.index);
        EXPECT_EQ(count.abnormal, c.expected.abnormal);
        // The verdict uses only the counts and the pulse count.
        EXPECT_EQ(PulseAnglesPass(count, c.pulses), c.passes);
    }
}

// The message is the head, the three counts, an optional hint and the tail. The expected 59 and 2
// come from 60 pulses.
TEST(Rt6000PulseCheck, MessageCarriesTheCountsAndOneHint) {
    const QString head =
        "Error in rpm measuring chain.\rRefer to section \"Error in rpm measuring chain\" in "
        "manual.\r\r";
    const auto counts = [](int normal, int index, int abnormal) {
        return QStringLiteral("    No. of normal pulse angles: Expected 59, Found %1\r"
                              "    No. of index pulse angles: Expected 2, Found %2\r"
                              "    No. of abnormal pulse angles: Expected 0, Found %3\r")
            .arg(normal)
            .arg(index)
            .arg(abnormal);
    };
    const QString tail = "\r\rMeasurement will be aborted";
    struct Case {
        PulseAngleCount count;
        const char* hint; // nullptr: none
    };
    // The hint depends on the counts alone: {58, 1, 1} gets none, and {57, 3, 0} and {57, 2, 1}
    // get the same hint.
    const Case cases[] = {
        {{58, 1, 1}, nullptr},
        {{60, 0, 0}, "Datalogger seems unable to detect index pulse."},
        {{50, 0, 3}, "Multiple errors are detected in rpm measurements."},
        {{57, 3, 0}, "It seems like one of the normal pulses is not detected properly."},
        {{57, 0, 2}, "Index pulse is not detected in correct position."},
        {{57, 2, 1}, "It seems like one of the normal pulses is not detected properly."},
    };
    for (const Case& c : cases) {
        // When there is a hint, it is set off by a \r before the tail.
        const QString hint = c.hint ? "\r" + QString::fromLatin1(c.hint) : QString();
        EXPECT_EQ(PulseCheckMessage(c.count, 60),
                  head + counts(c.count.normal, c.count.index, c.count.abnormal) + hint + tail);
    }
}

TEST(Rt6000SupplyCheck, ScalingAndLimits) {
    struct Case {
        TCBoxAnalogValues values;
        std::vector<bool> inLimits; // 24 V, 5 V, -5 V
    };
    // The 24 V reading is input 3 times 11 (2.2 gives 24.2, 1.9 gives 20.9), and the 5 V reading
    // is input 5 times 2.2 (2.0 gives 4.4). With the 10% limit, 27.5 V and 20.9 V fail and 4.4 V
    // fails.
    const Case cases[] = {
        {{0, 0, 0, 2.2, 0, 2.2727, 0.4545, 0}, {true, true, true}},
        {{0, 0, 0, 2.0, 0, 2.2727, 0.4545, 0}, {true, true, true}},  // 22.0 V
        {{0, 0, 0, 2.5, 0, 2.2727, 0.4545, 0}, {false, true, true}}, // 27.5 V
        {{0, 0, 0, 1.9, 0, 2.0, 0.4545, 0}, {false, false, false}},  // 20.9 V, 4.4 V, and -5 V off with it
        {{0, 0, 0, 2.39, 0, 2.49, 0.55, 0}, {true, true, true}},     // 26.29 V, 5.478 V and -5.39 V
    };
    for (const Case& c : cases) {
        const std::array<SupplyReading, 3> supplies = ScaleSupplies(c.values);
        std::vector<bool> verdicts;
        for (const SupplyReading& s : supplies)
            verdicts.push_back(SupplyInLimits(s));
        EXPECT_EQ(verdicts, c.inLimits) << c.values[3] << " " << c.values[5] << " " << c.values[6];
    }
    // Nominal inputs: 24.2 V exact, and ±5 V to within 1 mV.
    const std::array<SupplyReading, 3> normal = ScaleSupplies({0, 0, 0, 2.2, 0, 2.2727, 0.4545, 0});
    EXPECT_NEAR(normal[0].volts, 24.2, 1e-9);
    EXPECT_NEAR(normal[1].volts, 5.0, 1e-3);
    EXPECT_NEAR(normal[2].volts, -5.0, 1e-3);
    EXPECT_EQ(
        SupplyLimitMessage(ScaleSupplies({0, 0, 0, 2.5, 0, 2.2727, 0.4545, 0})[0]),
        "Value on Analog channel 3 (24V channel).\ris outside limit. The value is 27.5\rThe deviation limit "
        "is 10%.\rPlease quit and check protable datalogger and restart program");
    // The supplies are named by their input index: 3 for 24 V, 6 for -5 V.
    EXPECT_TRUE(SupplyLimitMessage(normal[2]).startsWith("Value on Analog channel 6 (-5V channel).\r"));
}

// Rows go to a local list, and the data module is created without the main data module, so only
// the C-box table is used.
class ConvertCBoxValueTest : public corvel::test::DataFolderEnv {
protected:
    void SetUp() override {
        DataFolderEnv::SetUp();
        ventrix::dataloggerkit::setRowSink([this](const Row& row) { rows.push_back(row); });
        createDatamodule(false);
    }
    void TearDown() override {
        freeDatamodule(false);
        ventrix::dataloggerkit::setRowSink({});
        DataFolderEnv::TearDown();
    }
    // Writes C-box 1001, with the same sensitivity, offset and conversion for the cylinder and
    // fuel sensors, so one row serves both inputs.
    void portable(const QString& unit, double sensitivity, double offset, double conversion) {
        platform::db::Table& c = DM_Datalogger()->TBL_CBoxes;
        platform::db::appendAndPost(c, [&] {
            c.FieldByName("SerialNo").setAsInteger(1001);
            c.FieldByName("CylSensorSensitivityUnit").setAsString(unit);
            c.FieldByName("CylSensorSensitivity").setAsFloat(sensitivity);
            c.FieldByName("CylSensorOffset").setAsFloat(offset);
            c.FieldByName("CylSensorSignalConv").setAsFloat(conversion);
            c.FieldByName("FuelSensorSensitivity").setAsFloat(sensitivity);
            c.FieldByName("FuelSensorOffset").setAsFloat(offset);
            c.FieldByName("FuelSensorSignalConv").setAsFloat(conversion);
        });
    }
    std::vector<Row> rows;
};

TEST_F(ConvertCBoxValueTest, ConvertsBySensorSettings) {
    struct Case {
        const char* name;
        const char* unit;
        double sensitivity, offset, conversion, input;
        int index;
        double expected;
    };
    // Traced: 3.0 divided by conversion 2 gives 1.5, minus offset 0.5 gives 1.0. For mV/bar that
    // is 1.0 / 10 × 1000 = 100; for bar/mA, 1.0 × 10 = 10. With conversion 0 the input is not
    // divided: (3.0 − 0.5) × 10 = 25. Results below the offset give 0.
    const Case cases[] = {
        {"mV/bar divides", "mV/bar", 10, 0.5, 2, 3.0, 0, (1.5 - 0.5) / 10 * 1000},
        {"bar/mA multiplies", "bar/mA", 10, 0.5, 2, 3.0, 0, (1.5 - 0.5) * 10},
        {"fuel always multiplies", "mV/bar", 10, 0.5, 2, 3.0, 1, (1.5 - 0.5) * 10},
        {"a gain of 0 counts as 1", "bar/mA", 10, 0.5, 0, 3.0, 0, (3.0 - 0.5) * 10},
        {"far below the offset", "bar/mA", 10, 2.0, 1, 1.4, 0, 0},
        {"slightly below the offset", "bar/mA", 10, 2.0, 1, 1.6, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is emptied so each case has exactly one box 1001.
        DM_Datalogger()->TBL_CBoxes.EmptyTable();
        portable(c.unit, c.sensitivity, c.offset, c.conversion);
        TCBoxAnalogValues values{};
        values[size_t(c.index)] = c.input;
        EXPECT_NEAR(ConvertCBoxValue(values, c.index, "1001"), c.expected, 1e-9);
    }
    EXPECT_TRUE(rows.empty());
}

TEST_F(ConvertCBoxValueTest, UnusableSettingsGiveZeroWithARow) {
    TCBoxAnalogValues values{3, 3, 3, 0, 0, 0, 0, 0};
    EXPECT_EQ(ConvertCBoxValue(values, 0, ""), 0); // no box chosen: nothing to say
    EXPECT_TRUE(rows.empty());

    // For an unknown serial the serial is appended to the message without a space, and the result
    // is 0.
    EXPECT_EQ(ConvertCBoxValue(values, 0, "77"), 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].unit, "QVNW_RT_6000_Sensortest");
    EXPECT_EQ(rows[0].routine, "RunRPMSensorTest");
    EXPECT_EQ(rows[0].message, "An error Occured, Could not find datalogger77");
    EXPECT_EQ(rows[0].criticality, 1);

    // Divided by (a cylinder sensor in mV/bar) a sensitivity must be above 0; multiplied by (bar/mA, fuel,
    // temperature) only a negative one is a mistake.
    struct Case {
        const char* unit;
        double sensitivity;
        int index;
    } mistakes[] = {{"mV/bar", 0.0, 0}, {"mV/bar", -2.0, 0}, {"bar/mA", -2.0, 0}, {"mV/bar", -2.0, 1}};
    for (const Case& c : mistakes) {
        SCOPED_TRACE(std::string(c.unit) + " " + std::to_string(c.sensitivity) + " " +
                     std::to_string(c.index));
        rows.clear();
        DM_Datalogger()->TBL_CBoxes.EmptyTable();
        portable(c.unit, c.sensitivity, 0, 1);
        EXPECT_EQ(ConvertCBoxValue(values, c.index, "1001"), 0);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].criticality, 0);
        EXPECT_TRUE(rows[0].message.contains("must be above 0")) << rows[0].message.toStdString();
    }
}

TEST_F(ConvertCBoxValueTest, ASensorOfSensitivityZeroThatIsMultipliedGivesZeroWithoutARow) {
    // As the demo vessel's temperature input: no sensor fitted, sensitivity 0.
    TCBoxAnalogValues values{3, 3, 3, 0, 0, 0, 0, 0};
    for (const char* unit : {"bar/mA", "mV/bar"})
        for (int index : {0, 1, 2}) {
            // Index 0 in mV/bar is divided by the sensitivity, which gives a row.
            if (index == 0 && QString(unit) == "mV/bar")
                continue; // divided by: the case above
            SCOPED_TRACE(std::string(unit) + " input " + std::to_string(index));
            DM_Datalogger()->TBL_CBoxes.EmptyTable();
            portable(unit, 0, 0.5, 1);
            EXPECT_EQ(ConvertCBoxValue(values, index, "1001"), 0);
        }
    // The streamed message is evaluated only when the check fails, that is when rows is not empty,
    // so front() is then valid.
    EXPECT_TRUE(rows.empty()) << rows.front().message.toStdString();
}

} // namespace
} // namespace rt6000::test
