// The simulator programs' shared command line: what each accepts and what sends it to its usage text.

#include "tests/sim/SimMain.h"

#include <gtest/gtest.h>

namespace ventrix::sim {
namespace {

TEST(SimArguments, ScenarioReportAndTimeScale) {
    struct Case {
        QStringList args;
        bool ok;
        double scale;
        QString scenario, report;
    };
    // Each case gives the arguments, whether they are accepted, and the expected time scale,
    // scenario and report file. These are compared only for accepted cases. The rejections are a
    // missing value, a non-numeric scale, a second scenario file and an unknown option.
    const Case cases[] = {
        {{}, true, 1.0, {}, {}},
        {{"--time-scale", "0.05", "s.json"}, true, 0.05, "s.json", {}},
        {{"--report", "r.json", "s.json"}, true, 1.0, "s.json", "r.json"},
        {{"--time-scale"}, false, 1.0, {}, {}},
        {{"--time-scale", "fast"}, false, 0, {}, {}},
        {{"a.json", "b.json"}, false, 1.0, "a.json", {}},
        {{"--verbose"}, false, 1.0, {}, {}},
    };
    for (const Case& c : cases) {
        SimOptions o;
        EXPECT_EQ(parseSimArguments(c.args, o), c.ok) << c.args.join(' ').toStdString();
        if (c.ok) {
            EXPECT_EQ(o.timeScale, c.scale);
            EXPECT_EQ(o.scenarioFile, c.scenario);
            EXPECT_EQ(o.reportFile, c.report);
        }
    }
}

// --seed N: a whole number from 0; the programs without an engine refuse it.
TEST(SimArguments, SeedOfTheVaryingEngine) {
    // The largest accepted seed is the maximum of std::uint64_t. A negative value, text, or a
    // missing value is refused.
    const struct {
        QStringList args;
        bool ok;
        std::optional<std::uint64_t> seed;
    } cases[] = {
        {{}, true, std::nullopt},
        {{"--seed", "7", "s.json"}, true, 7},
        {{"--seed", "0"}, true, 0},
        {{"--seed", "18446744073709551615"}, true, 18446744073709551615ull},
        {{"--seed", "-1"}, false, std::nullopt},
        {{"--seed", "x"}, false, std::nullopt},
        {{"--seed"}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SimOptions o;
        EXPECT_EQ(parseSimArguments(c.args, o), c.ok) << c.args.join(' ').toStdString();
        if (c.ok) {
            EXPECT_EQ(o.seed, c.seed) << c.args.join(' ').toStdString();
        }
    }
    // A program with takesSeed false refuses even a valid seed.
    SimOptions qxv;
    qxv.takesSeed = false;
    EXPECT_FALSE(parseSimArguments({"--seed", "7"}, qxv));
}

TEST(SimArguments, OwnOptionsAndNoScenario) {
    SimOptions o;
    // This program takes neither a scenario file nor a report file, so both must now be refused.
    o.takesScenario = o.takesReport = false;
    int seen = 0;
    // The program's own option handler returns true when it consumed the argument and takes the
    // value from rest. It sets ok to false when the value is not a number, which makes the whole
    // parse fail. Returning false hands the argument back to the shared options.
    const OwnOption own = [&](const QString& a, QStringList& rest, bool& ok) {
        if (a != QLatin1String("--count") || rest.isEmpty())
            return false;
        seen = rest.takeFirst().toInt(&ok);
        return true;
    };
    // Own and shared options can be mixed in one command line.
    EXPECT_TRUE(parseSimArguments({"--count", "3", "--time-scale", "2"}, o, own));
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(o.timeScale, 2.0);
    EXPECT_FALSE(parseSimArguments({"--count", "x"}, o, own));
    // Refused because takesScenario is false.
    EXPECT_FALSE(parseSimArguments({"s.json"}, o, own)) << "no scenario file for this program";
    EXPECT_FALSE(parseSimArguments({"--report", "r.json"}, o, own));
}

} // namespace
} // namespace ventrix::sim
