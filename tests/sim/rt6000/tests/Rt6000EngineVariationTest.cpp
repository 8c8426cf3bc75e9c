// The simulated engine varies from one measurement run to the next as a real engine does: the same runs for
// the same seed, runs that differ by a few per cent, the boxes playing the engine, speed and readings of
// each run, and no variation at all unless a scenario asks for it.

#include "tests/sim/rt6000/Rt6000Boxes.h"
#include "tests/sim/rt6000/Rt6000EngineModel.h"
#include "tests/sim/rt6000/Rt6000Scenario.h"

#include <gtest/gtest.h>

#include <QList>
#include <algorithm>
#include <cmath>

namespace ventrix::sim::test {

namespace {

EngineModel threeCylinders() {
    EngineModel model;
    model.cylinders = {EngineCylinder{20.0}, EngineCylinder{140.0, 0.985, 0.3, 0.98},
                       EngineCylinder{260.0, 1.012, -0.2, 1.01}};
    return model;
}

TEST(EngineVariation, RunsOfOneSeedComeAgainAndDifferByAFewPerCent) {
    const EngineModel model = threeCylinders();
    const EngineCurves base(model);
    const EngineVariation variation{7};
    QList<double> loads;
    for (int run = 1; run <= 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const EngineRun r = varyEngine(model, variation, run);
        // The same seed and run: the same engine, to the last digit.
        const EngineRun again = varyEngine(model, variation, run);
        EXPECT_EQ(r.load, again.load);
        ASSERT_EQ(r.engine.cylinders.size(), 3u);
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_EQ(r.engine.cylinders[c].heatScale, again.engine.cylinders[c].heatScale);

        // The load within 3 %; the fuel and the air follow it, the injection pressure at half its swing, the
        // speed as its cube root (the power a propeller takes grows with the cube of its speed).
        EXPECT_NEAR(r.load, 1.0, 0.03);
        EXPECT_DOUBLE_EQ(r.engine.heatRelease, model.heatRelease * r.load);
        EXPECT_DOUBLE_EQ(r.engine.scavengePressure, model.scavengePressure * r.load);
        EXPECT_DOUBLE_EQ(r.engine.injectionPeak, model.injectionPeak * (1.0 + (r.load - 1.0) / 2.0));
        EXPECT_NEAR(r.speed * r.speed * r.speed, r.load, 1e-12);
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_NEAR(r.engine.cylinders[c].heatScale / model.cylinders[c].heatScale, 1.0, 0.01);
            // Everything else of a cylinder is its own.
            EXPECT_EQ(r.engine.cylinders[c].tdcAngle, model.cylinders[c].tdcAngle);
            EXPECT_EQ(r.engine.cylinders[c].ignitionShift, model.cylinders[c].ignitionShift);
        }
        // What a measurement sees: pressures within a few per cent of the model's.
        const EngineCurves curves(r.engine);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(curves.facts(c).peak / base.facts(c).peak, 1.0, 0.05);
            EXPECT_NEAR(curves.facts(c).compression / base.facts(c).compression, 1.0, 0.04);
            EXPECT_NEAR(curves.facts(c).pmi / base.facts(c).pmi, 1.0, 0.05);
        }
        loads << r.load;
    }
    // The runs spread over the range rather than repeating one load.
    const auto [low, high] = std::minmax_element(loads.begin(), loads.end());
    EXPECT_GT(*high - *low, 0.03);
    // Another seed gives other runs; run 0, before any run, is the model itself.
    EXPECT_NE(varyEngine(model, EngineVariation{8}, 1).load, loads[0]);
    const EngineRun none = varyEngine(model, variation, 0);
    EXPECT_EQ(none.load, 1.0);
    EXPECT_EQ(none.engine.heatRelease, model.heatRelease);
    // Amplitudes of 0 vary nothing.
    const EngineRun still = varyEngine(model, EngineVariation{7, 0.0, 0.0}, 3);
    EXPECT_EQ(still.load, 1.0);
    EXPECT_EQ(still.engine.cylinders[1].heatScale, model.cylinders[1].heatScale);
}

// The reply's fields after the command and the echoed ones.
QList<QByteArray> fieldsOf(const std::vector<Outgoing>& out, int skip) {
    if (out.size() != 1)
        return {};
    const QByteArray body = out.front().bytes.mid(1, out.front().bytes.indexOf('*') - 1);
    return body.split(',').mid(skip);
}

// Every set-up "CNF" begins a run: the boxes report its speed, send its engine's curves and read the engine
// box's inputs as its load moves them. Without a variation every run is the scenario's.
TEST(EngineVariation, BoxesPlayTheEngineOfEachRun) {
    for (const bool varies : {true, false}) {
        SCOPED_TRACE(varies ? "seed 11" : "no variation");
        Scenario scenario;
        scenario.portable.rpm = 100.0;
        scenario.portable.connectAfterTests = -1;
        scenario.portable.disconnectAfterChecks = -1;
        scenario.engineBoxes = {EngineBox{"1234", {7}, {{1.0, 2.0, 3.0, 4.0, 5.0, 12000.0}}}};
        scenario.engine = threeCylinders();
        if (varies)
            scenario.variation = EngineVariation{11};
        Rt6000Boxes boxes(scenario);
        QList<double> speeds, peaks;
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            ASSERT_EQ(boxes.handle("AC,CNF,2,128,60,50,0", 0).size(), 1u);
            EXPECT_EQ(boxes.runs(), run);
            const EngineRun expected =
                varies ? varyEngine(*scenario.engine, *scenario.variation, run) : EngineRun{*scenario.engine};
            const double rpm = fieldsOf(boxes.handle("AC,RPM", 0), 2).value(0).toDouble();
            EXPECT_NEAR(rpm, 100.0 * expected.speed, 0.0501);
            const QList<QByteArray> inputs = fieldsOf(boxes.handle("AB,ANA,1234", 0), 3);
            ASSERT_EQ(inputs.size(), 6);
            const double follow = 1.0 + (expected.load - 1.0) / 2.0;
            EXPECT_NEAR(inputs[1].toDouble(), 2.0 * follow, 0.0006);
            EXPECT_NEAR(inputs[5].toDouble(), 12000.0 * follow, 0.0006);

            boxes.setSensors(true, true);
            ASSERT_FALSE(boxes.handle("AC,MSR,4,32", 0).empty());
            const QList<QByteArray> curve = fieldsOf(boxes.handle("AC,DTC", 0), 2);
            boxes.setSensors(false, false);
            const int n = 34 * 60;
            ASSERT_EQ(curve.size(), n);
            const EngineCurves curves(expected.engine);
            for (int i = 0; i < n; i += 60)
                ASSERT_NEAR(curve[i].toDouble(), curves.cylinderVolts(0, i * 360.0 / n), 0.00005) << i;
            speeds << rpm;
            peaks << curves.facts(0).peak;
        }
        if (varies) {
            EXPECT_NE(speeds[0], speeds[1]);
            EXPECT_NE(peaks[1], peaks[2]);
        } else {
            EXPECT_EQ(speeds, QList<double>({100.0, 100.0, 100.0}));
            EXPECT_EQ(peaks[0], EngineCurves(*scenario.engine).facts(0).peak);
        }
    }
}

TEST(EngineVariation, ScenarioFileTurnsItOnWithItsSeedAndRange) {
    EXPECT_FALSE(Scenario::fromJson("{}").variation);
    const Scenario s = Scenario::fromJson(R"({"variation": {"seed": 42, "load": 0.05}})");
    ASSERT_TRUE(s.variation);
    EXPECT_EQ(s.variation->seed, 42u);
    EXPECT_EQ(s.variation->load, 0.05);
    EXPECT_EQ(s.variation->cylinders, EngineVariation{}.cylinders);
    EXPECT_EQ(Scenario::fromJson(R"({"variation": {}})").variation->seed, 0u);
    const struct {
        const char* json;
        const char* complaint;
    } refused[] = {
        {R"({"variation": {"seed": -1}})", "whole number"},
        {R"({"variation": {"seed": 1.5}})", "whole number"},
        {R"({"variation": {"load": 0.5}})", "from 0 to 0.2"},
        {R"({"variation": {"cylinders": -0.01}})", "from 0 to 0.2"},
        {R"({"variation": {"speed": 0.01}})", "unknown key \"speed\""},
        {R"({"variation": 7})", "must be an object"},
    };
    for (const auto& c : refused) {
        try {
            Scenario::fromJson(c.json);
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const ScenarioError& e) {
            EXPECT_NE(std::string(e.what()).find(c.complaint), std::string::npos) << e.what();
        }
    }
}

} // namespace

} // namespace ventrix::sim::test
