// The simulated engine's pressures: physically plausible curves, per-cylinder differences, the sensors'
// scaling as the plug-in converts it back, and the portable box playing them cylinder by cylinder.

#include "tests/sim/rt6000/Rt6000EngineModel.h"
#include "tests/sim/rt6000/Rt6000Boxes.h"
#include "tests/sim/rt6000/Rt6000Scenario.h"

#include <gtest/gtest.h>

#include <QList>
#include <algorithm>
#include <cmath>

namespace ventrix::sim::test {

namespace {

TEST(EngineModel, CompressionRisesSteadilyFromExhaustClosingToCombustion) {
    const EngineModel model;
    const EngineCurves curves(model);
    // At exhaust closing the cylinder still holds the scavenging pressure. From there, every
    // half-degree step up to combustion must raise the pressure.
    EXPECT_NEAR(curves.cylinderPressure(0, model.exhaustCloses), model.scavengePressure, 0.01);
    double previous = 0.0;
    for (double a = model.exhaustCloses; a < model.combustionStart; a += 0.5) {
        const double p = curves.cylinderPressure(0, a);
        ASSERT_GT(p, previous) << "at " << a << " degrees";
        previous = p;
    }
    // A polytropic compression: the pressure follows the volume ratio to the power n.
    const double ratio = curves.volume(model.exhaustCloses) / curves.volume(-20.0);
    EXPECT_NEAR(curves.cylinderPressure(0, -20.0), model.scavengePressure * std::pow(ratio, model.polytropic),
                0.5);
}

TEST(EngineModel, PeakLiesAFewDegreesAfterTopDeadCentreAtAPlausiblePressure) {
    const EngineModel model;
    const EngineCurves curves(model);
    const CylinderFacts f = curves.facts(0);
    EXPECT_GT(f.peakAngle, 3.0);
    EXPECT_LT(f.peakAngle, 16.0);
    EXPECT_GT(f.peak, 100.0);
    EXPECT_LT(f.peak, 180.0);
    // Combustion lifts the peak well above the compression pressure of a motored engine.
    EngineModel motored = model;
    // Setting heatRelease to 0 leaves a motored cycle. Its peak must sit within 0.2 degrees of top
    // dead centre, and combustion must add more than 15 bar to it.
    motored.heatRelease = 0.0;
    const EngineCurves motoredCurves(motored);
    const CylinderFacts m = motoredCurves.facts(0);
    EXPECT_NEAR(m.peakAngle, 0.0, 0.2);
    EXPECT_GT(f.peak - m.peak, 15.0);
    // Part load of a slow-speed engine; a motored engine does no work.
    EXPECT_GT(f.pmi, 9.0);
    EXPECT_LT(f.pmi, 20.0);
    EXPECT_NEAR(m.pmi, 0.0, 0.05);
    // The compression pressure is the motored cycle's pressure at top dead centre, the polytropic end of
    // the compression from exhaust closing.
    EXPECT_NEAR(f.compression, m.peak, 0.01);
    const double ratio = curves.volume(model.exhaustCloses) / curves.volume(0.0);
    EXPECT_NEAR(f.compression, model.scavengePressure * std::pow(ratio, model.polytropic), 0.2);
}

TEST(EngineModel, ExpansionFallsAndBlowDownReachesScavengingPressure) {
    const EngineModel model;
    const EngineCurves curves(model);
    const CylinderFacts f = curves.facts(0);
    double previous = f.peak;
    // From the peak to bottom dead centre (180), the pressure never rises between half-degree
    // steps.
    for (double a = f.peakAngle + 0.5; a < 180.0; a += 0.5) {
        const double p = curves.cylinderPressure(0, a);
        ASSERT_LE(p, previous) << "at " << a << " degrees";
        previous = p;
    }
    // Just before the exhaust opens, the pressure is still more than twice the scavenging
    // pressure; blow-down brings it back to that pressure by 180 degrees.
    EXPECT_GT(curves.cylinderPressure(0, model.exhaustOpens - 1.0), 2.0 * model.scavengePressure);
    EXPECT_NEAR(curves.cylinderPressure(0, 180.0), model.scavengePressure, 0.05);
    // The cycle closes on itself: no step across bottom dead centre.
    EXPECT_NEAR(curves.cylinderPressure(0, 179.9), curves.cylinderPressure(0, -179.9), 0.01);
}

TEST(EngineModel, CylindersDifferAsTheirCombustionDoes) {
    EngineModel model;
    // The second cylinder differs only in its second value (1.03) and is expected to burn richer.
    // The third differs in its third and fourth values (1.0, 0.95) and is expected to peak later
    // and lower, with less fuel pressure at 2.8 degrees.
    model.cylinders = {EngineCylinder{0.0, 1.0, 0.0, 1.0}, EngineCylinder{60.0, 1.03, 0.0, 1.0},
                       EngineCylinder{120.0, 1.0, 1.0, 0.95}};
    const EngineCurves curves(model);
    const CylinderFacts base = curves.facts(0);
    const CylinderFacts richer = curves.facts(1);
    const CylinderFacts later = curves.facts(2);
    EXPECT_GT(richer.peak, base.peak);
    EXPECT_GT(richer.pmi, base.pmi);
    EXPECT_LT(richer.peak - base.peak, 6.0) << "a small difference, as between healthy cylinders";
    EXPECT_GT(later.peakAngle, base.peakAngle);
    EXPECT_LT(later.peak, base.peak);
    EXPECT_LT(curves.fuelPressure(2, 2.8), curves.fuelPressure(0, 2.8));
    // Cylinder numbers past the last wrap around.
    EXPECT_DOUBLE_EQ(curves.cylinderPressure(3, 10.0), curves.cylinderPressure(0, 10.0));
}

TEST(EngineModel, FuelInjectionIsOnePulseAroundTopDeadCentre) {
    const EngineModel model;
    const EngineCurves curves(model);
    const CylinderFacts f = curves.facts(0);
    double peak = 0.0;
    double peakAngle = 0.0;
    // The scan covers the whole cycle in 0.1-degree steps. Outside the injection window, the fuel
    // pressure must equal injectionBase exactly.
    for (double a = -180.0; a < 180.0; a += 0.1) {
        const double p = curves.fuelPressure(0, a);
        if (p > peak) {
            peak = p;
            peakAngle = a;
        }
        if (a < model.injectionStart || a > model.injectionEnd) {
            ASSERT_DOUBLE_EQ(p, model.injectionBase) << "at " << a << " degrees";
        }
    }
    EXPECT_NEAR(peak, model.injectionPeak, 1.0);
    EXPECT_GT(peakAngle, model.injectionStart);
    EXPECT_LT(peakAngle, model.injectionEnd);
    // The pump's pressure peaks 45 % into the injection.
    EXPECT_NEAR(f.fuelPeak, model.injectionPeak, 1e-6);
    // For example, a window from -4 to 6 degrees puts the peak at -4 + 0.45 × 10 = 0.5 degrees.
    EXPECT_NEAR(f.fuelPeakAngle, model.injectionStart + 0.45 * (model.injectionEnd - model.injectionStart),
                0.1);
}

TEST(EngineModel, SensorVoltsConvertBackToPressureAtTheCylindersCrankAngle) {
    EngineModel model;
    model.cylinderSensor = {25.0, 0.05, 1.1};
    model.fuelSensor = {50.0, 4.0, 0.25};
    model.cylinders = {EngineCylinder{20.0}, EngineCylinder{80.0}};
    const EngineCurves curves(model);
    for (int cylinder = 0; cylinder < 2; ++cylinder) {
        const double tdc = model.cylinders[std::size_t(cylinder)].tdcAngle;
        for (const double fromTdc : {-90.0, 0.0, 10.0, 60.0}) {
            // The volts are taken at the absolute crank angle (tdc + fromTdc), the pressure at
            // fromTdc. So each cylinder's curve is shifted by its own tdcAngle.
            const double volts = curves.cylinderVolts(cylinder, tdc + fromTdc);
            // The plug-in's reading of an "mV/bar" sensor.
            const double bar = (volts / 1.1 - 0.05) * 1000.0 / 25.0;
            EXPECT_NEAR(bar, curves.cylinderPressure(cylinder, fromTdc), 1e-9);
            // And of a "bar/mA" fuel sensor.
            const double fuel = (curves.fuelVolts(cylinder, tdc + fromTdc) / 0.25 - 4.0) * 50.0;
            EXPECT_NEAR(fuel, curves.fuelPressure(cylinder, fromTdc), 1e-9);
        }
    }
}

// The samples of an "AC,TST,0,1,points,scan" reply: cylinder and fuel interleaved.
QList<double> cylinderSamples(Rt6000Boxes& boxes, int points) {
    const std::vector<Outgoing> out = boxes.handle("AC,TST,0,1," + QByteArray::number(points) + ",586", 0);
    QList<double> samples;
    if (out.size() != 1)
        return samples;
    // The body is the text between the leading "$" and the "*" before the checksum.
    const QByteArray body = out.front().bytes.mid(1, out.front().bytes.indexOf('*') - 1);
    const QList<QByteArray> fields = body.split(',');
    // Field 4 is the first sample. With channels 0 and 1 interleaved, every second field from
    // there belongs to the cylinder channel.
    for (qsizetype i = 4; i < fields.size(); i += 2)
        samples << fields[i].toDouble();
    return samples;
}

// Returns the first index of the largest sample; an empty list gives 0.
int indexOfMaximum(const QList<double>& samples) {
    int best = 0;
    for (int i = 1; i < samples.size(); ++i)
        if (samples[i] > samples[best])
            best = i;
    return best;
}

TEST(EngineModel, PortableBoxPlaysTheMountedCylinderInCrankOrder) {
    Scenario scenario;
    scenario.portable.connectAfterTests = -1;
    scenario.portable.disconnectAfterChecks = -1;
    // The test expects an unmounted cylinder channel to read 0.02, and a mounted one to peak at
    // the cylinder's peak bar × 0.02.
    scenario.portable.cylinder = {0.02, 0.0};
    EngineModel model;
    model.cylinders = {EngineCylinder{20.0}, EngineCylinder{200.0}};
    scenario.engine = model;
    Rt6000Boxes boxes(scenario);
    const int points = 720;

    // Sensors off: the level of an unmounted sensor.
    const QList<double> off = cylinderSamples(boxes, points);
    ASSERT_EQ(off.size(), points);
    EXPECT_EQ(*std::max_element(off.begin(), off.end()), 0.02);

    const EngineCurves curves(model);
    const double peakFromTdc = curves.facts(0).peakAngle;
    // Each mounting moves to the next cylinder in crank order. With two cylinders, the rounds
    // measure 0, 1, 0.
    for (int round = 0; round < 3; ++round) {
        boxes.setSensors(true, true);
        const int cylinder = round % 2;
        EXPECT_EQ(boxes.measuredCylinder(), cylinder);
        const QList<double> on = cylinderSamples(boxes, points);
        ASSERT_EQ(on.size(), points);
        const double expectedAngle = model.cylinders[std::size_t(cylinder)].tdcAngle + peakFromTdc;
        // 720 samples over 360 degrees are 0.5 degrees each. The peak must lie within 1 degree of
        // the cylinder's tdcAngle plus the peak angle after top dead centre.
        EXPECT_NEAR(indexOfMaximum(on) * 360.0 / points, expectedAngle, 1.0) << "round " << round;
        EXPECT_NEAR(on[indexOfMaximum(on)], curves.facts(cylinder).peak * 0.02, 0.01);
        boxes.setSensors(false, false);
    }
}

// Each run (begun by the set-up "CNF") starts again at the first cylinder it asks for, so a run of cylinder
// 1 after another run measures cylinder 1; mountOrder names the cylinders a run asks for.
TEST(EngineModel, EveryRunMountsTheCylindersItAsksForFromItsFirst) {
    // A two-stroke set-up with 60 pulses. Each time it is sent, a new run begins.
    const QByteArray setup = "AC,CNF,2,128,60,50,1";
    const struct {
        const char* name;
        std::vector<int> order;
        std::vector<std::vector<int>> runs; // per run, the cylinders (0-based) of its mountings
    } cases[] = {
        {"crank order", {}, {{0, 1, 2, 0}, {0}, {0, 1}}},
        {"cylinder 3 alone", {3}, {{2, 2}, {2}}},
        {"an order of its own", {2, 1}, {{1, 0, 1}, {1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario scenario;
        scenario.portable.connectAfterTests = -1;
        scenario.portable.disconnectAfterChecks = -1;
        scenario.portable.mountOrder = c.order;
        EngineModel model;
        model.cylinders = {EngineCylinder{20.0}, EngineCylinder{140.0}, EngineCylinder{260.0}};
        scenario.engine = model;
        Rt6000Boxes boxes(scenario);
        for (const std::vector<int>& run : c.runs) {
            ASSERT_EQ(boxes.handle(setup, 0).size(), 1u);
            for (const int cylinder : run) {
                boxes.setSensors(true, true);
                EXPECT_EQ(boxes.measuredCylinder(), cylinder);
                boxes.setSensors(false, false);
            }
        }
        // Sensors left on across runs stay on their cylinder.
        boxes.setSensors(true, true);
        const int mounted = boxes.measuredCylinder();
        ASSERT_EQ(boxes.handle(setup, 0).size(), 1u);
        // A set-up that arrives while the sensors are on does not move them to the run's first
        // cylinder.
        EXPECT_EQ(boxes.measuredCylinder(), mounted);
    }
}

TEST(EngineModel, ScenarioFileNamesTheCylindersARunAsksFor) {
    // The file names cylinders from 1 and keeps them as written. 0, a fraction and a string are
    // all refused.
    EXPECT_EQ(Scenario::fromJson(R"({"portable": {"mountOrder": [3, 1]}})").portable.mountOrder,
              (std::vector<int>{3, 1}));
    for (const char* bad : {R"({"portable": {"mountOrder": [0]}})", R"({"portable": {"mountOrder": [1.5]}})",
                            R"({"portable": {"mountOrder": ["2"]}})"})
        EXPECT_THROW(Scenario::fromJson(bad), ScenarioError) << bad;
}

// The samples of a transfer ("AC,DTC" or "AC,DTF") after a measurement.
QList<double> transferred(Rt6000Boxes& boxes, const QByteArray& command) {
    const std::vector<Outgoing> out = boxes.handle(command, 0);
    QList<double> samples;
    if (out.size() != 1)
        return samples;
    const QByteArray body = out.front().bytes.mid(1, out.front().bytes.indexOf('*') - 1);
    const QList<QByteArray> fields = body.split(',');
    // Field 2 is the first sample, after "CA" and "DTC" or "DTF".
    for (qsizetype i = 2; i < fields.size(); ++i)
        samples << fields[i].toDouble();
    return samples;
}

// The engine's portable box at 60 pulses a revolution, its sensors mounted and taken off by the test.
Scenario mountedByHand(const EngineModel& model) {
    Scenario scenario;
    // With -1 in both, this test's own setSensors calls move the sensors.
    scenario.portable.connectAfterTests = -1;
    scenario.portable.disconnectAfterChecks = -1;
    scenario.portable.pulsesPerRev = 60;
    scenario.engine = model;
    return scenario;
}

// Four revolutions measured come as one revolution of the two-stroke cycle, each sample at its crank angle
// from the index pulse: the average of identical revolutions is that revolution.
TEST(EngineModel, TransferIsTheMeasuredCylindersCycleFromTheIndexPulse) {
    EngineModel model;
    model.cylinders = {EngineCylinder{20.0}, EngineCylinder{260.0, 0.985, 0.3, 0.98}};
    Rt6000Boxes boxes(mountedByHand(model));
    const EngineCurves curves(model);
    boxes.setSensors(true, true);
    boxes.setSensors(false, false);
    // On, off, on again: the second mounting moves to the second cylinder.
    boxes.setSensors(true, true); // the second cylinder
    ASSERT_EQ(boxes.handle("AC,CNF,2,100,60,50,0", 0).size(), 1u);
    // Measures 4 revolutions; the reply only has to be non-empty here.
    ASSERT_FALSE(boxes.handle("AC,MSR,4,32", 0).empty());
    const QList<double> cylinder = transferred(boxes, "AC,DTC");
    const QList<double> fuel = transferred(boxes, "AC,DTF");
    // 34 samples per pulse segment × 60 pulses = 2040, one revolution of the two-stroke cycle.
    const int n = 34 * 60;
    ASSERT_EQ(cylinder.size(), n);
    ASSERT_EQ(fuel.size(), n);
    for (int i = 0; i < n; i += 17) {
        // Every 17th sample is 17 × 360 / 2040 = 3 degrees from the index pulse. The expected
        // volts are read at that absolute angle.
        const double angle = i * 360.0 / n;
        ASSERT_NEAR(cylinder[i], curves.cylinderVolts(1, angle), 0.00005) << "sample " << i;
        ASSERT_NEAR(fuel[i], curves.fuelVolts(1, angle), 0.00005) << "sample " << i;
    }
    const CylinderFacts f = curves.facts(1);
    // The second cylinder's tdcAngle is 260, so its peak is expected at 260 degrees plus its peak
    // angle after top dead centre.
    EXPECT_NEAR(indexOfMaximum(cylinder) * 360.0 / n, 260.0 + f.peakAngle, 0.5);
    EXPECT_NEAR(cylinder[indexOfMaximum(cylinder)], f.peak * 0.02, 0.001);
}

// A cylinder that misfires on some of the revolutions a measurement averages: the test sampling sees its
// whole cycle, the transfer the cycle with what lies above the scavenging air scaled (0.4 here).
TEST(EngineModel, AveragedCurveOfAWeakCylinderIsItsCycleScaledAboveTheScavengingAir) {
    EngineModel model;
    model.cylinders = {EngineCylinder{20.0}};
    // A scale of 0.4 leaves the test sampling untouched but shrinks the transferred curve. Only
    // the part above 2.5 bar is scaled: for example, 140 bar becomes 2.5 + 0.4 × 137.5 = 57.5 bar,
    // which is 1.15 V at 0.02.
    model.cylinders[0].averagedScale = 0.4;
    Rt6000Boxes boxes(mountedByHand(model));
    const EngineCurves curves(model);
    boxes.setSensors(true, false);
    ASSERT_EQ(boxes.handle("AC,CNF,2,100,60,50,0", 0).size(), 1u);
    // The test sampling must still show the unscaled peak.
    const std::vector<Outgoing> test = boxes.handle("AC,TST,0,0,1024,586", 0);
    ASSERT_EQ(test.size(), 1u);
    const QByteArray body = test.front().bytes.mid(1, test.front().bytes.indexOf('*') - 1);
    double testPeak = 0.0;
    for (const QByteArray& field : body.split(',').mid(4))
        testPeak = std::max(testPeak, field.toDouble());
    const CylinderFacts f = curves.facts(0);
    // 20 mV/bar: the whole cycle's peak.
    EXPECT_NEAR(testPeak, f.peak * 0.02, 0.01);

    ASSERT_FALSE(boxes.handle("AC,MSR,4,32", 0).empty());
    const QList<double> cylinder = transferred(boxes, "AC,DTC");
    const int n = 34 * 60;
    ASSERT_EQ(cylinder.size(), n);
    for (int i = 0; i < n; i += 17) {
        const double angle = i * 360.0 / n;
        // The cylinder's tdcAngle is 20, so the absolute angle minus 20 gives the angle from top
        // dead centre.
        const double bar = 2.5 + 0.4 * (curves.cylinderPressure(0, angle - 20.0) - 2.5);
        ASSERT_NEAR(cylinder[i], bar * 0.02, 0.00005) << "sample " << i;
    }
    EXPECT_NEAR(cylinder[indexOfMaximum(cylinder)], (2.5 + 0.4 * (f.peak - 2.5)) * 0.02, 0.001);
    EXPECT_DOUBLE_EQ(Scenario::fromJson(R"({"engine": {"cylinders": [{"averagedScale": 0.4}]}})")
                         .engine->cylinders[0]
                         .averagedScale,
                     0.4);
}

struct BadEngineCase {
    const char* name;
    const char* engine;
    const char* complaint;
};

class EngineScenarioRefused : public ::testing::TestWithParam<BadEngineCase> {};

TEST_P(EngineScenarioRefused, SaysWhatIsWrong) {
    // Each case is wrapped as {"engine": ...}. The check only asks that the complaint text appear
    // somewhere in what().
    const QByteArray json = QByteArray("{\"engine\": ") + GetParam().engine + "}";
    try {
        Scenario::fromJson(json);
        FAIL() << "accepted " << json.constData();
    } catch (const ScenarioError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().complaint), std::string::npos) << e.what();
    }
}

// Each case needs a complaint that names the fault: an unknown key at either level, an empty
// cylinder list, a rod too short for the stroke, exhaust timings in the wrong order, or a zero
// sensitivity.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineScenarioRefused,
    ::testing::Values(
        BadEngineCase{"UnknownKey", R"({"bores": 500})", "unknown key \"bores\""},
        BadEngineCase{"NoCylinders", R"({"cylinders": []})", "at least one cylinder"},
        BadEngineCase{"ShortRod", R"({"stroke": 2000, "connectingRod": 900})", "connecting rod"},
        BadEngineCase{"ExhaustOrder", R"({"exhaustCloses": 120, "exhaustOpens": 110})", "exhaust to close"},
        BadEngineCase{"ZeroSensitivity", R"({"cylinderSensor": {"sensitivity": 0}})",
                      "engine cylinderSensor"},
        BadEngineCase{"UnknownCylinderKey", R"({"cylinders": [{"tdc": 20}]})", "unknown key \"tdc\""}),
    [](const ::testing::TestParamInfo<BadEngineCase>& info) { return std::string(info.param.name); });

TEST(EngineScenario, ReadsTheEngineFromJson) {
    const Scenario s = Scenario::fromJson(R"({"engine": {"bore": 600, "heatRelease": 1200,
        "fuelSensor": {"sensitivity": 40}, "cylinders": [{"tdcAngle": 20, "heatScale": 0.98},
        {"tdcAngle": 80, "ignitionShift": 0.5}]}})");
    ASSERT_TRUE(s.engine);
    EXPECT_EQ(s.engine->bore, 600.0);
    EXPECT_EQ(s.engine->heatRelease, 1200.0);
    EXPECT_EQ(s.engine->fuelSensor.sensitivity, 40.0);
    // A sensor key that is not given keeps its default, as offset does here.
    EXPECT_EQ(s.engine->fuelSensor.offset, FuelSensorScale{}.offset);
    ASSERT_EQ(s.engine->cylinders.size(), 2u);
    EXPECT_EQ(s.engine->cylinders[0].heatScale, 0.98);
    EXPECT_EQ(s.engine->cylinders[1].tdcAngle, 80.0);
    EXPECT_EQ(s.engine->cylinders[1].ignitionShift, 0.5);
    // Without an "engine" key, the scenario has no engine at all.
    EXPECT_FALSE(Scenario::fromJson("{}").engine);
}

} // namespace

} // namespace ventrix::sim::test
