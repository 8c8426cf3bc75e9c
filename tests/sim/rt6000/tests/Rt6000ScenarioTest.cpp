/*
 * Tests how Scenario reads its JSON format. One document with every key is read field by field,
 * and an empty object gives the default plant. Fault kind names must map back to their kinds. Each
 * bad document in a table must throw ScenarioError whose message contains a given phrase. Reading
 * from a file is checked both on the bundled example and on a path that does not exist.
 */
#include "tests/sim/rt6000/Rt6000Scenario.h"

#include <QFile>
#include <cctype>
#include <gtest/gtest.h>
#include <string>

namespace ventrix::sim {

namespace {

TEST(Rt6000ScenarioTest, ReadsEveryPartOfTheFormat) {
    // The document mixes forms on purpose: the second box's serial is a number, a fault command is
    // lower case and "angles" holds an empty string. The checks below show each form being
    // normalised or kept.
    const Scenario s = Scenario::fromJson(R"({
        "engineBoxes": [
            {"serial": "1234", "donStatus": [3, 7], "analog": [[1, 2, 3, 4, 5, 600], [1.5, 2, 3, 4, 5, 600]]},
            {"serial": 5678}
        ],
        "portable": {
            "serial": "77", "programVersion": "1.01", "statusValue": 3,
            "analog": [[0, 0, 0.5, 2.2, 0, 2.27, 0.45, 0]],
            "rpm": 95.5, "pulsesPerRev": 60, "indexPulsePos": 25, "angles": [6, "", 6],
            "msrDurationMs": 20000, "transferSamples": 4096,
            "cylinder": {"base": 0.15, "peak": 3}, "fuel": {"peak": 1},
            "connectAfterTests": 2, "disconnectAfterChecks": -1, "fuelSensor": false
        },
        "replyDelayMs": 5, "baud": 115200,
        "faults": [{"command": "sts", "occurrence": 2, "kind": "late", "delayMs": 12000},
                   {"command": "*", "kind": "garbage", "text": "##"},
                   {"command": "DTC", "kind": "byteByByte", "delayUs": 0}],
        "unsolicited": [{"atMs": 500, "sentence": "BA,MID,1234,1"}]
    })");
    ASSERT_EQ(s.engineBoxes.size(), 2u);
    EXPECT_EQ(s.engineBoxes[0].donStatus, (std::vector<int>{3, 7}));
    ASSERT_EQ(s.engineBoxes[0].analog.size(), 2u);
    EXPECT_EQ(s.engineBoxes[0].analog[1][0], 1.5);
    // The numeric serial 5678 is read as the string "5678".
    EXPECT_EQ(s.engineBoxes[1].serial, QStringLiteral("5678"));
    // The second box gives no "donStatus", so this shows the default it gets.
    EXPECT_EQ(s.engineBoxes[1].donStatus, (std::vector<int>{7}));
    EXPECT_EQ(s.portable.serial, QStringLiteral("77"));
    EXPECT_EQ(s.portable.programVersion, QStringLiteral("1.01"));
    EXPECT_EQ(s.portable.statusValue, 3.0);
    EXPECT_EQ(s.portable.analog[0][5], 2.27);
    EXPECT_EQ(s.portable.rpm, 95.5);
    EXPECT_EQ(s.portable.indexPulsePos, 25.0);
    EXPECT_EQ(s.portable.angles, QStringList({"6", "", "6"}));
    EXPECT_EQ(s.portable.msrDurationMs, 20000);
    EXPECT_EQ(s.portable.transferSamples, 4096);
    EXPECT_EQ(s.portable.cylinder.base, 0.15);
    EXPECT_EQ(s.portable.cylinder.peak, 3.0);
    EXPECT_EQ(s.portable.fuel.peak, 1.0);
    // "fuel" gives only "peak", so "base" must keep the value a default-constructed PortableBox
    // has.
    EXPECT_EQ(s.portable.fuel.base, PortableBox{}.fuel.base);
    EXPECT_EQ(s.portable.connectAfterTests, 2);
    EXPECT_EQ(s.portable.disconnectAfterChecks, -1);
    EXPECT_FALSE(s.portable.fuelSensor);
    EXPECT_EQ(s.replyDelayMs, 5);
    EXPECT_EQ(s.baud, 115200);
    ASSERT_EQ(s.faults.size(), 3u);
    // The command was written "sts" and is stored upper case.
    EXPECT_EQ(s.faults[0].command, QStringLiteral("STS"));
    EXPECT_EQ(s.faults[0].occurrence, 2);
    EXPECT_EQ(s.faults[0].kind, FaultKind::Late);
    EXPECT_EQ(s.faults[0].delayMs, 12000);
    EXPECT_EQ(s.faults[1].kind, FaultKind::Garbage);
    EXPECT_EQ(s.faults[1].text, QByteArray("##"));
    // This fault gives no "delayUs" and stays empty, while the byteByByte fault below gives 0 and
    // holds 0. An absent delay and a zero delay are kept apart.
    EXPECT_FALSE(s.faults[1].delayUs.has_value());
    EXPECT_EQ(s.faults[2].kind, FaultKind::ByteByByte);
    EXPECT_EQ(s.faults[2].delayUs, std::optional<int>(0));
    ASSERT_EQ(s.unsolicited.size(), 1u);
    EXPECT_EQ(s.unsolicited[0].atMs, 500);
    EXPECT_EQ(s.unsolicited[0].body, QByteArray("BA,MID,1234,1"));
}

TEST(Rt6000ScenarioTest, EmptyObjectGivesTheDefaultPlant) {
    const Scenario s = Scenario::fromJson("{}");
    ASSERT_EQ(s.engineBoxes.size(), 1u);
    EXPECT_EQ(s.engineBoxes[0].serial, QStringLiteral("1234"));
    EXPECT_EQ(s.portable.serial, QStringLiteral("1001"));
    EXPECT_TRUE(s.faults.empty());
    EXPECT_EQ(s.baud, 0); // no line rate: as fast as the pseudo-terminal takes it
}

TEST(Rt6000ScenarioTest, EveryFaultKindHasAName) {
    // Walks every integer from Silence to Fields, casts it to a kind, and checks that name to kind
    // gives back the same integer.
    for (int k = int(FaultKind::Silence); k <= int(FaultKind::Fields); ++k)
        EXPECT_EQ(int(faultKindFromName(faultKindName(FaultKind(k)))), k);
}

// One rejected document and a phrase the error text must contain.
struct BadCase {
    const char* json;
    const char* message;
};

class Rt6000BadScenarioTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(Rt6000BadScenarioTest, SaysWhatIsWrong) {
    try {
        Scenario::fromJson(GetParam().json);
        // Reached only when fromJson accepted the document.
        FAIL() << "accepted " << GetParam().json;
    } catch (const ScenarioError& e) {
        // A substring match, so the message may carry more around the phrase, such as a path or a
        // position.
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

// The cases cover unparsable text, a non-object root, misspelt keys at two levels, a bad fault
// kind, missing required keys, a short analog row, wrong value types, and out-of-range numbers.
INSTANTIATE_TEST_SUITE_P(
    Files, Rt6000BadScenarioTest,
    ::testing::Values(BadCase{"{", "not valid JSON"}, BadCase{"[]", "must be an object"},
                      BadCase{R"({"portabel": {}})", "unknown key \"portabel\""},
                      BadCase{R"({"portable": {"rmp": 90}})", "unknown key \"rmp\""},
                      BadCase{R"({"faults": [{"command": "STS", "kind": "slow"}]})",
                              "unknown fault kind \"slow\""},
                      BadCase{R"({"faults": [{"kind": "err"}]})", "needs a \"command\""},
                      BadCase{R"({"engineBoxes": [{"donStatus": [7]}]})", "needs a \"serial\""},
                      BadCase{R"({"engineBoxes": [{"serial": "1", "analog": [[1, 2]]}]})", "6 numbers"},
                      BadCase{R"({"portable": {"rpm": "fast"}})", "needs a number for \"rpm\""},
                      BadCase{R"({"portable": {"pulsesPerRev": 0}})", "pulsesPerRev"},
                      BadCase{R"({"unsolicited": [{"atMs": 5}]})", "needs a \"sentence\""},
                      BadCase{R"({"baud": -9600})", "needs a \"baud\" of 0"},
                      BadCase{R"({"faults": [{"command": "DTC", "kind": "byteByByte", "delayUs": -1}]})",
                              "needs a \"delayUs\" of 0 or more"}),
    [](const auto& info) {
        // The case name keeps only the letters and digits of the expected phrase. For example,
        // "unknown key \"rmp\"" becomes "unknownkeyrmp", so each phrase must differ in those
        // characters.
        std::string name;
        for (const char* c = info.param.message; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        return name;
    });

TEST(Rt6000ScenarioTest, TheDocumentedExampleReads) {
    // RT6000_EXAMPLE_SCENARIO is the example file's path, supplied at build time.
    const Scenario s = Scenario::fromFile(QStringLiteral(RT6000_EXAMPLE_SCENARIO));
    EXPECT_FALSE(s.engineBoxes.empty());
    EXPECT_FALSE(s.faults.empty());
}

TEST(Rt6000ScenarioTest, AMissingFileIsNamed) {
    try {
        Scenario::fromFile(QStringLiteral("/nonexistent/scenario.json"));
        FAIL();
    } catch (const ScenarioError& e) {
        // The message must name the path that failed to open.
        EXPECT_NE(std::string(e.what()).find("/nonexistent/scenario.json"), std::string::npos);
    }
}

} // namespace

} // namespace ventrix::sim
