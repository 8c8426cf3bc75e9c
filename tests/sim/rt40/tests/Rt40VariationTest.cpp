// The first-generation datalogger's engine varies from run to run as the RT6000 simulator's does: each
// engine-speed test begins a run, which plays what a datalogger fixed on that run's engine, speed and
// scavenging-air readings plays. Without a variation every run is the scenario's.

#include "tests/sim/rt40/Rt40Device.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ventrix::sim::test {
namespace {

// The data strings of one cylinder's measurement after a speed test: speed test, test array (the sensors
// come on), the two status words, the curves and the auxiliary data.
std::vector<Rt40DataString> measureOneCylinder(Rt40Device& device) {
    for (const char* command : {"ACK01", "ACK21", "ACK21", "ACK21", "ACK21", "ACK21"})
        device.handle(command, 0);
    return device.dataStrings();
}

Rt40Scenario scenario() {
    Rt40Scenario s;
    s.connectAfterArrays = 0;
    s.scavRaw[0] = 1400;
    s.scavRaw[1] = 1300;
    return s;
}

TEST(Rt40Variation, EachRunPlaysTheEngineSpeedAndReadingsOfThatRun) {
    for (const bool varies : {true, false}) {
        SCOPED_TRACE(varies ? "seed 3" : "no variation");
        Rt40Scenario s = scenario();
        if (varies)
            s.variation = EngineVariation{3};
        Rt40Device device(s);
        std::vector<QList<int>> curves;
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            const std::size_t before = device.dataStrings().size();
            const std::vector<Rt40DataString> sent = measureOneCylinder(device);
            EXPECT_EQ(device.runs(), run);

            // What a datalogger that stays on the run's engine plays.
            Rt40Scenario fixed = scenario();
            if (varies) {
                const EngineRun r = varyEngine(s.engine, *s.variation, run);
                fixed.engine = r.engine;
                fixed.rpm = s.rpm * r.speed;
                for (int i = 0; i < 2; ++i)
                    fixed.scavRaw[i] = int(std::lround(s.scavRaw[i] * (1.0 + (r.load - 1.0) / 2.0)));
            }
            Rt40Device reference(fixed);
            // It goes through the same steps as the varying one did, so its sensors are where those are.
            std::vector<Rt40DataString> expected;
            for (int mounting = 0; mounting < run; ++mounting)
                expected = measureOneCylinder(reference);
            ASSERT_EQ(sent.size() - before, 4u);
            for (std::size_t i = 0; i < 4; ++i) {
                const Rt40DataString& got = sent[before + i];
                const Rt40DataString& want = expected[expected.size() - 4 + i];
                EXPECT_EQ(got.id, want.id);
                EXPECT_EQ(got.words, want.words) << got.id.constData();
            }
            curves.push_back(sent[before + 2].words);
        }
        if (varies) {
            EXPECT_NE(curves[0], curves[1]);
        }
    }
}

TEST(Rt40Variation, ScenarioFileTurnsItOn) {
    EXPECT_FALSE(Rt40Scenario::fromJson("{}").variation);
    const Rt40Scenario s = Rt40Scenario::fromJson(R"({"variation": {"seed": 9, "cylinders": 0.02}})");
    ASSERT_TRUE(s.variation);
    EXPECT_EQ(s.variation->seed, 9u);
    EXPECT_EQ(s.variation->cylinders, 0.02);
    EXPECT_THROW(Rt40Scenario::fromJson(R"({"variation": {"load": 1}})"), Rt40ScenarioError);
}

} // namespace
} // namespace ventrix::sim::test
