// Measurement runs of the first-generation datalogger against its simulator on a pseudo-terminal: a whole
// six-cylinder engine with and without fuel, the preparation's failures, the faults of the datalogger during
// a cylinder, and the way a run ends.

#include "tests/plugins/rt40/Rt40RunFixture.h"

#include "common/CorvelConstants.h"
#include "platform/rtl/LineText.h"
#include "platform/time/Timer.h"
#include "platform/time/Wait.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace rt40::test {
namespace {

using ventrix::sim::Rt40DataString;
using ventrix::sim::Rt40FaultKind;

class Rt40RunTest : public RunFixture {
protected:
    // The words of the last "S1" the datalogger sent for the cylinder (0-based), cylinder samples (even
    // words) or fuel samples (odd words).
    QStringList sentCurve(int cylinder, bool fuelWords) {
        QList<int> words;
        for (const Rt40DataString& d : sim->dataStrings())
            if (d.id == "S1" && d.cylinder == cylinder)
                words = d.words;
        QStringList out;
        for (qsizetype i = fuelWords ? 1 : 0; i < words.size(); i += 2)
            out << QString::number(words[i]).rightJustified(4, u'0');
        return out;
    }
    QStringList stored(int cyl, const char* field) {
        return platform::rtl::lines::read(measured(cyl, field));
    }
};

class Rt40FullRunTest : public Rt40RunTest, public testing::WithParamInterface<bool> {};

TEST_P(Rt40FullRunTest, SixCylindersStoreTheCurvesTheDataloggerSent) {
    const bool fuel = GetParam();
    configure();
    start();
    ASSERT_TRUE(PrepareMeasurement(1, stStatusWindow, fuel)) << rowMessages().join('\n').toStdString();
    ASSERT_NE(statusDisplay(), nullptr);
    EXPECT_EQ(statusDisplay()->engineName(), QStringLiteral("ME1"));
    ASSERT_TRUE(Reset());
    ASSERT_TRUE(MeasureRPM(1)) << rowMessages().join('\n').toStdString();
    for (int cyl = 1; cyl <= 6; ++cyl)
        ASSERT_TRUE(measureOne(cyl, cyl == 1 ? 0 : 2, fuel)) << cyl << rowMessages().join('\n').toStdString();
    EXPECT_TRUE(FinishMeasurement());
    EXPECT_EQ(statusDisplay(), nullptr);

    // What went over the line; the last command may still be on its way to the simulator's thread.
    platform::time::waitUntil(
        [&] {
            return sim->commandTexts().endsWith(QStringLiteral("ACK00")) && sim->commandTexts().size() > 2;
        },
        5000);
    const QStringList commands = sim->commandTexts();
    ASSERT_GE(commands.size(), 8);
    EXPECT_EQ(commands.mid(0, 2), (QStringList{"ACK00", "ACK01"}));
    EXPECT_EQ(commands.last(), QStringLiteral("ACK00")); // the status window's close tells the datalogger
    for (int cyl = 1; cyl <= 6; ++cyl) {
        SCOPED_TRACE(cyl);
        EXPECT_EQ(stored(cyl, "CylinderRAW"), sentCurve(cyl - 1, false));
        EXPECT_EQ(stored(cyl, "CylinderRAW").size(), 360);
        if (fuel)
            EXPECT_EQ(stored(cyl, "FuelRAW"), sentCurve(cyl - 1, true));
        else
            EXPECT_TRUE(measured(cyl, "FuelRAW").isEmpty());
        // 240 s / (ticks x 8.138e-7 s) with ticks = round(240 / (100 rpm x 8.138e-7 s)) = round(2949127.55).
        EXPECT_NEAR(measured(cyl, "RPM").toDouble(), 240.0 / (2949128 * 8.138e-7), 1e-9);
        EXPECT_EQ(measured(cyl, "NumRevsMeasured").toInt(), 10);
        // (1400 / 100 - 4 mA) x 0.25 bar/mA.
        EXPECT_DOUBLE_EQ(measured(cyl, "ScavPress").toDouble(), 2.5);
        EXPECT_DOUBLE_EQ(measured(cyl, "CylinderMult1").toDouble(), 1.0);
        EXPECT_DOUBLE_EQ(measured(cyl, "CylinderMult2").toDouble(), 1000.0 / (10 * 25 * 20));
        EXPECT_DOUBLE_EQ(measured(cyl, "FuelMult1").toDouble(), 0.1);
        EXPECT_DOUBLE_EQ(measured(cyl, "FuelMult2").toDouble(), 62.5);
        EXPECT_DOUBLE_EQ(measured(cyl, "FuelOffset").toDouble(), 4.0);
        EXPECT_DOUBLE_EQ(measured(cyl, "TDCOffset").toDouble(), -180.0);
    }
    // Each cylinder's curve is its own: the peaks differ as the engine's cylinders burn differently.
    EXPECT_NE(stored(1, "CylinderRAW"), stored(2, "CylinderRAW"));
    for (const RunRow& r : rows)
        EXPECT_GE(r.criticality, 3) << r.message.toStdString();
    for (const ventrix::sim::Rt40Command& c : sim->commands())
        EXPECT_FALSE(c.lineFeed);
}

INSTANTIATE_TEST_SUITE_P(Fuel, Rt40FullRunTest, testing::Bool(), [](const testing::TestParamInfo<bool>& i) {
    return i.param ? "WithFuel" : "WithoutFuel";
});

// A fault of the datalogger while one cylinder is measured: the run ends with the good curve stored.
struct CylinderFault {
    const char* name;
    const char* answer;
    Rt40FaultKind kind;
    int delayMs;
};

class Rt40CylinderFaultTest : public Rt40RunTest, public testing::WithParamInterface<CylinderFault> {};

TEST_P(Rt40CylinderFaultTest, FaultIsOvercomeAndTheGoodCurveStored) {
    configure();
    ventrix::sim::Rt40Scenario s = quickScenario();
    s.faults.push_back({QString::fromLatin1(GetParam().answer), 1, GetParam().kind, GetParam().delayMs, {}});
    start(s);
    ASSERT_TRUE(PrepareMeasurement(1, stStatusWindow, true));
    ASSERT_TRUE(Reset());
    ASSERT_TRUE(MeasureRPM(1)) << rowMessages().join('\n').toStdString();
    ASSERT_TRUE(measureOne(1, 0, true)) << rowMessages().join('\n').toStdString();
    EXPECT_TRUE(FinishMeasurement());
    EXPECT_EQ(stored(1, "CylinderRAW"), sentCurve(0, false));
    EXPECT_EQ(stored(1, "FuelRAW"), sentCurve(0, true));
    for (const RunRow& r : rows)
        EXPECT_TRUE(r.criticality >= 3 || r.message.startsWith("Timeout - nothing received within"))
            << r.message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Rt40CylinderFaultTest,
    testing::Values(CylinderFault{"S1BadChecksum", "S1", Rt40FaultKind::BadChecksum, 0},
                    CylinderFault{"S1ChecksumText", "S1", Rt40FaultKind::ChecksumText, 0},
                    CylinderFault{"S1WrongId", "S1", Rt40FaultKind::WrongId, 0},
                    CylinderFault{"S1NonNumeric", "S1", Rt40FaultKind::NonNumeric, 0},
                    CylinderFault{"S1Silence", "S1", Rt40FaultKind::Silence, 0},
                    CylinderFault{"S1CrLf", "S1", Rt40FaultKind::CrLf, 0},
                    CylinderFault{"S0Short", "S0", Rt40FaultKind::ShortWords, 0},
                    CylinderFault{"S0Noise", "S0", Rt40FaultKind::Noise, 0},
                    CylinderFault{"S3BadChecksum", "S3", Rt40FaultKind::BadChecksum, 0},
                    CylinderFault{"Rdy2Late", "RDY2?", Rt40FaultKind::Late, 3000},
                    CylinderFault{"Rdy2Silence", "RDY2?", Rt40FaultKind::Silence, 0},
                    CylinderFault{"Rdy1WrongId", "RDY1?", Rt40FaultKind::WrongId, 0},
                    CylinderFault{"S4Silence", "S4", Rt40FaultKind::Silence, 0},
                    CylinderFault{"Rdy0AfterSpeedSilenceOnReset", "RDY0?", Rt40FaultKind::Silence, 0}),
    [](const testing::TestParamInfo<CylinderFault>& i) { return std::string(i.param.name); });

TEST_F(Rt40RunTest, HangUpDuringACylinderEndsTheRunWithoutStoringIt) {
    configure();
    ventrix::sim::Rt40Scenario s = quickScenario();
    s.faults.push_back({QStringLiteral("S1"), 1, Rt40FaultKind::HangUp, 0, {}});
    start(s);
    ASSERT_TRUE(PrepareMeasurement(1, stStatusWindow, false));
    ASSERT_TRUE(Reset());
    ASSERT_TRUE(MeasureRPM(1));
    EXPECT_FALSE(measureOne(1, 0, false));
    EXPECT_TRUE(measured(1, "CylinderRAW").isEmpty());
    const qsizetype sent = sim->commands().size();
    EXPECT_FALSE(Reset());
    EXPECT_FALSE(CheckSensorConnection(2, 2, false));
    EXPECT_EQ(sim->commands().size(), sent) << "nothing is sent once the run is aborted";
    EXPECT_TRUE(FinishMeasurement());
    EXPECT_TRUE(rowMessages().filter("The serial line to the datalogger failed").size() == 1)
        << rowMessages().join('\n').toStdString();
}

TEST_F(Rt40RunTest, SilenceAfterTheSpeedTestEndsTheStepInsteadOfWaitingForEver) {
    configure();
    ventrix::sim::Rt40Scenario s = quickScenario();
    s.faults.push_back({QStringLiteral("RDY0?"), 2, Rt40FaultKind::Silence, 0, {}});
    start(s);
    ASSERT_TRUE(PrepareMeasurement(1, stStatusWindow, false));
    ASSERT_TRUE(Reset());
    EXPECT_FALSE(MeasureRPM(1));
    EXPECT_EQ(rowMessages().filter("did not report ready (RDY0?) within 10 sec").size(), 1);
    EXPECT_TRUE(FinishMeasurement());
}

// The "S1" words of one cycle: the cylinder samples rise by step a degree to the middle and fall again, the
// fuel samples are fuel.
QByteArray curveWords(int fuel, int step = 40) {
    QStringList words;
    for (int i = 0; i < 360; ++i)
        words << QString::number(100 + step * (i < 180 ? i : 360 - i)) << QString::number(fuel);
    return words.join(u',').toLatin1();
}

// Data no measurement of the engine can give fail the cylinder with a row that names what came, and nothing
// is stored: an "S1" of other than one cycle at one sample a crank degree (720 words), an "S0" whose speed
// is not above 0 and at most 120 % of the rated speed (10000 rpm without one), or whose revolutions are
// none or more than the engine turns in the 90 s the measurement may take, and curves no sensor gives. The
// sim's engine turns 100 rpm: 45, 0, 8 are its ticks.
TEST_F(Rt40RunTest, ImpossibleDeviceDataFailsTheCylinder) {
    struct Case {
        const char* name;
        std::function<void(ventrix::sim::Rt40Scenario&)> change;
        const char* row;
        bool fuel = false;
        double mcrRpm = 0;
    };
    const auto fault = [](const char* answer, Rt40FaultKind kind, QByteArray text = {}) {
        return [=](ventrix::sim::Rt40Scenario& s) { s.faults.push_back({answer, 0, kind, 0, text}); };
    };
    const Case cases[] = {
        {"S1 of 12 words", [](ventrix::sim::Rt40Scenario& s) { s.samplesPerRevolution = 6; },
         "The datalogger sent 12 words of curves where one working cycle has 720"},
        {"S1 of 719 words", fault("S1", Rt40FaultKind::ShortWords),
         "The datalogger sent 719 words of curves"},
        {"S0 of one tick", fault("S0", Rt40FaultKind::Words, "0,0,1,1400,1400,10"),
         "an engine speed of 2.94913e+08 rpm, above 10000 rpm"},
        {"S0 without ticks", [](ventrix::sim::Rt40Scenario& s) { s.zeroAuxTicks = true; },
         "an engine speed of 0 rpm, where a running engine turns above 0 rpm"},
        {"S0 above the rated speed", fault("S0", Rt40FaultKind::Words, "45,0,8,1400,1400,10"),
         "an engine speed of 100 rpm, above 96 rpm, 120 % of the engine type's rated speed of 80 rpm", false,
         80},
        {"S0 of 0 revolutions", fault("S0", Rt40FaultKind::Words, "45,0,8,1400,1400,0"),
         "0 revolutions, where a measurement turns the engine 1 to 15000 times"},
        {"S0 of more revolutions than the engine turns",
         fault("S0", Rt40FaultKind::Words, "45,0,8,1400,1400,200"),
         "200 revolutions, where a measurement turns the engine 1 to 180 times", false, 100},
        {"a flat curve", fault("S1", Rt40FaultKind::Words, QStringList(720, "0500").join(u',').toLatin1()),
         "every sample of the cylinder pressure curve reads 0500"},
        {"a fuel curve of 0", fault("S1", Rt40FaultKind::Words, curveWords(0)),
         "sample 1 of the fuel pressure curve reads 0000, which is 0 mA, outside the 3.6 to 21 mA", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure();
        ventrix::sim::Rt40Scenario s = quickScenario();
        c.change(s);
        start(s);
        qvnw::TDM_QVNW& dm = *mainDataModule();
        platform::db::editAndPost(dm.TBL_EngineTypes, [&] { set(dm.TBL_EngineTypes, "MCRRpm", c.mcrRpm); });
        platform::db::Table& chain = DM_Datalogger()->TBL_Datalogging;
        platform::db::editAndPost(chain, [&] { set(chain, "FuelSensorMultUnit", "bar/mA"); });
        ASSERT_TRUE(PrepareMeasurement(1, stStatusWindow, c.fuel));
        ASSERT_TRUE(Reset());
        ASSERT_TRUE(MeasureRPM(1)) << rowMessages().join('\n').toStdString();
        EXPECT_FALSE(measureOne(1, 0, c.fuel));
        EXPECT_TRUE(rowMessages().join('\n').contains(QLatin1String(c.row)))
            << rowMessages().join('\n').toStdString();
        EXPECT_TRUE(measured(1, "CylinderRAW").isEmpty());
        EXPECT_TRUE(measured(1, "RPM").isEmpty());
        EXPECT_TRUE(FinishMeasurement());
        freePlugin();
        sim.reset();
        QDir(dataDir()).removeRecursively();
        QDir().mkpath(dataDir());
        rows.clear();
    }
}

// The same measurement with curves a working sensor gives, at a speed within the rating, is stored.
TEST_F(Rt40RunTest, CurvesAndAuxiliaryDataTheEngineCanGiveAreStored) {
    configure();
    ventrix::sim::Rt40Scenario s = quickScenario();
    s.faults.push_back({"S1", 0, Rt40FaultKind::Words, 0, curveWords(1000)});
    start(s);
    qvnw::TDM_QVNW& dm = *mainDataModule();
    platform::db::editAndPost(dm.TBL_EngineTypes, [&] { set(dm.TBL_EngineTypes, "MCRRpm", 84.0); });
    platform::db::Table& chain = DM_Datalogger()->TBL_Datalogging;
    platform::db::editAndPost(chain, [&] { set(chain, "FuelSensorMultUnit", "bar/mA"); });
    ASSERT_TRUE(PrepareMeasurement(1, stStatusWindow, true));
    ASSERT_TRUE(Reset());
    ASSERT_TRUE(MeasureRPM(1));
    ASSERT_TRUE(measureOne(1, 0, true)) << rowMessages().join('\n').toStdString();
    EXPECT_EQ(stored(1, "CylinderRAW").size(), 360);
    EXPECT_NEAR(measured(1, "RPM").toDouble(), 100, 0.01);
    EXPECT_EQ(measured(1, "NumRevsMeasured"), "10");
    EXPECT_TRUE(FinishMeasurement());
}

// A cylinder whose sensor passed the connection test and whose summed curve then rises less than the start
// threshold (a cylinder that misfired on some revolutions) is a measurement: stored, with a warning row.
// The chain gives 1000 / (10 x 25 x 20) = 0.2 bar a count; the curve rises 2 x 180 = 360 counts over 10
// revolutions: 7.2 bar, below the 180 x 10 % = 18 bar of the threshold.
TEST_F(Rt40RunTest, CurveThatRisesLessThanTheStartThresholdIsStoredWithAWarning) {
    configure();
    ventrix::sim::Rt40Scenario s = quickScenario();
    s.faults.push_back({"S1", 0, Rt40FaultKind::Words, 0, curveWords(0, 2)});
    start(s);
    ASSERT_TRUE(PrepareMeasurement(1, stStatusWindow, false));
    ASSERT_TRUE(Reset());
    ASSERT_TRUE(MeasureRPM(1));
    ASSERT_TRUE(measureOne(1, 0, false)) << rowMessages().join('\n').toStdString();
    EXPECT_EQ(stored(1, "CylinderRAW").size(), 360);
    EXPECT_EQ(stored(1, "CylinderRAW").value(180), "0460");
    ASSERT_EQ(rows.size(), 1u) << rowMessages().join('\n').toStdString();
    EXPECT_EQ(rows[0].routine, "Datalogger_MeasureCylinder");
    EXPECT_EQ(rows[0].criticality, corvel::errBeep);
    EXPECT_EQ(
        rows[0].message,
        "Cylinder #1 is stored, though the cylinder pressure curve rises only 7.2 bar, below the 18 bar "
        "start threshold (PmaxAbs x CylMeasureStartLimit %) its sensor passed: it may misfire, or its "
        "load changed while measured. Check the cylinder.");
    EXPECT_TRUE(FinishMeasurement());
}

// The datalogger sends only cylinder samples of a four-stroke engine: a run with fuel would wait for a fuel
// sensor it can never see. It is refused before the port opens, with a box that says why.
TEST_F(Rt40RunTest, FourStrokeEngineWithFuelIsRefusedBeforeTheRun) {
    configure();
    start();
    qvnw::TDM_QVNW& dm = *mainDataModule();
    platform::db::editAndPost(dm.TBL_EngineTypes, [&] { set(dm.TBL_EngineTypes, "Stroke", 4); });
    EXPECT_FALSE(PrepareMeasurement(1, stStatusWindow, true));
    ASSERT_EQ(rows.size(), 1u) << rowMessages().join('\n').toStdString();
    EXPECT_EQ(rows[0].unit, "QVN_RT40");
    EXPECT_EQ(rows[0].routine, "DataLogger_PrepareMeasurement");
    EXPECT_EQ(rows[0].criticality, corvel::errSimpleBox);
    EXPECT_EQ(
        rows[0].message,
        "Engine \"ME1\" is four-stroke: the RT40 datalogger measures fuel-injection pressure on "
        "two-stroke engines only. Measure it \"WITHOUT fuel\", or switch off \"Measure fuel\" for it in "
        "system set-up.");
    EXPECT_FALSE(DM_Datalogger()->Link.isOpen());
    EXPECT_TRUE(FinishMeasurement());
    EXPECT_TRUE(sim->commandTexts().isEmpty());
    // Without fuel the same engine is measured.
    rows.clear();
    ASSERT_TRUE(PrepareMeasurement(1, stStatusWindow, false)) << rowMessages().join('\n').toStdString();
    ASSERT_TRUE(Reset());
    ASSERT_TRUE(MeasureRPM(1)) << rowMessages().join('\n').toStdString();
    ASSERT_TRUE(measureOne(1, 0, false)) << rowMessages().join('\n').toStdString();
    EXPECT_EQ(stored(1, "CylinderRAW").size(), 720);
    EXPECT_TRUE(FinishMeasurement());
}

// A datalogger that sends a damaged speed test every time is asked again at the pace of the link's polls
// (not at once, thousands of times a minute) until the user aborts, and the log says so once with the count.
TEST_F(Rt40RunTest, DamagedSpeedTestAgainAndAgainIsAskedForAtAPaceAndLoggedOnce) {
    configure();
    ventrix::sim::Rt40Scenario s = quickScenario();
    s.faults.push_back({QStringLiteral("S4"), 0, Rt40FaultKind::BadChecksum, 0, {}});
    start(s);
    ASSERT_TRUE(PrepareMeasurement(1, stStatusWindow, false));
    ASSERT_TRUE(Reset());
    const auto asked = [this] { return sim->commandTexts().count(QStringLiteral("ACK01")); };
    QElapsedTimer real;
    real.start();
    platform::time::Timer abort([&] {
        if (asked() >= 20 || real.hasExpired(60000))
            DM_Datalogger()->Link.UserAbort = true;
    });
    abort.start(20);
    const qint64 start = platform::time::tickMs();
    EXPECT_FALSE(MeasureRPM(1));
    const qint64 took = platform::time::tickMs() - start;
    abort.stop();
    const qsizetype n = asked();
    EXPECT_GE(n, 20);
    EXPECT_GE(took, (n - 1) * kPollMs) << n << " requests in " << took << " ms";
    const QStringList repeated = rowMessages().filter("times in a row with a string that cannot be used");
    ASSERT_EQ(repeated.size(), 1) << rowMessages().join('\n').toStdString();
    EXPECT_TRUE(repeated[0].startsWith("The datalogger answered \"ACK01\" ")) << repeated[0].toStdString();
    EXPECT_TRUE(repeated[0].contains("(a checksum error)")) << repeated[0].toStdString();
    EXPECT_TRUE(FinishMeasurement());
}

// The status window is code of the plug-in: it must be gone when the run's finish (or the end of the data
// module) returns, not when the event loop runs next, which may be after the library was unloaded.
TEST_F(Rt40RunTest, StatusWindowIsGoneWhenTheFinishReturns) {
    const auto windows = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->windowTitle() == QLatin1String("QVN40 Datalogger");
        return n;
    };
    configure();
    start();
    ASSERT_TRUE(PrepareMeasurement(1, stStatusWindow, false));
    ASSERT_NE(statusWindow(), nullptr);
    EXPECT_EQ(windows(), 1);
    EXPECT_TRUE(FinishMeasurement());
    EXPECT_EQ(windows(), 0) << "the window waits for the event loop";
    // A run that the end of the data module ends.
    ASSERT_TRUE(PrepareMeasurement(1, stStatusWindow, false));
    EXPECT_EQ(windows(), 1);
    freePlugin();
    EXPECT_EQ(windows(), 0) << "the window waits for the event loop";
}

// ---- the preparation ----

TEST_F(Rt40RunTest, UnknownParityIsShownAndNoneUsed) {
    Plant plant;
    plant.parity = QStringLiteral("even");
    configure(plant);
    start();
    ventrix::test::ScriptedResponder boxes;
    boxes.expectMessage(QStringLiteral("Unknown parity: \"even. Using default None"));
    EXPECT_TRUE(PrepareMeasurement(1, 2, false));
    EXPECT_EQ(boxes.texts().value(0), QStringLiteral("Unknown parity: \"even. Using default None"));
    EXPECT_TRUE(FinishMeasurement());
}

TEST_F(Rt40RunTest, MissingChainFailsThePreparationWithARow) {
    Plant plant;
    plant.engineChain = QStringLiteral("Elsewhere");
    configure(plant);
    start();
    EXPECT_FALSE(PrepareMeasurement(1, stStatusWindow, false));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().criticality, 1);
    EXPECT_TRUE(rows.back().message.contains("\"Elsewhere\""));
    EXPECT_TRUE(sim->commands().empty());
    EXPECT_FALSE(Reset()) << "a failed preparation ends the run";
    EXPECT_TRUE(FinishMeasurement());
}

TEST_F(Rt40RunTest, EngineWithoutChainUsesTheOnlyOneAndSaysSo) {
    Plant plant;
    plant.engineChain = QString();
    configure(plant);
    start();
    EXPECT_TRUE(PrepareMeasurement(1, stStatusWindow, false));
    EXPECT_EQ(rowMessages().filter("names no datalogger chain; the only chain \"Chain1\" is used").size(), 1);
    EXPECT_TRUE(Reset());
    EXPECT_TRUE(FinishMeasurement());
}

TEST_F(Rt40RunTest, MissingPortFailsWithItsRow) {
    configure();
    start();
    platform::os::Registry(QStringLiteral("SerialPorts"))
        .writeString(QStringLiteral("COM2"), root_.filePath("no-such-port"));
    EXPECT_FALSE(PrepareMeasurement(1, stStatusWindow, false));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().unit, QStringLiteral("QVN_RT40"));
    EXPECT_EQ(rows.back().message, QStringLiteral("Cannot open COM port (COM2)"));
    EXPECT_TRUE(FinishMeasurement()) << "finishing a run whose port never opened is harmless";
}

// ---- the engine-speed checks ----

TEST_F(Rt40RunTest, OneUnknownFlywheelGapAbortsWithItsMessage) {
    configure();
    ventrix::sim::Rt40Scenario s = quickScenario();
    for (int j = 0; j < 31; ++j)
        s.gaps << (j == 5 ? 7.0 : j == 6 ? 9.0 : 12.0); // the 3-degree gap seen as 7 degrees
    start(s);
    ASSERT_TRUE(PrepareMeasurement(1, stStatusWindow, false));
    ASSERT_TRUE(Reset());
    ventrix::test::ScriptedResponder boxes;
    boxes.expectMessage(QStringLiteral("No. of unknowns: Expected   0, Found 1"));
    EXPECT_FALSE(MeasureRPM(1));
    const QString text = boxes.texts().value(0);
    EXPECT_TRUE(text.contains(QStringLiteral("No. of   3\u00b0 pulses: Expected   1, Found 0")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("Found 1\r\rMeasurement will be aborted")))
        << text.toStdString();
    EXPECT_EQ(statusDisplay()->light(Light::RPMScavAir), LightState::Failed);
    EXPECT_TRUE(FinishMeasurement());
}

TEST_F(Rt40RunTest, LowScavengingAirTakesTheManualValueIntoTheComments) {
    Plant plant;
    plant.scavMult = 1000; // 1400 / 1000 = 1.4 mA, below the 4 mA offset
    configure(plant);
    start();
    ASSERT_TRUE(PrepareMeasurement(1, stStatusWindow, false));
    ASSERT_TRUE(Reset());
    {
        ventrix::test::ScriptedResponder boxes;
        boxes.expectMessage(QStringLiteral("Scavenging air sensor error (Sensor #1)"), platform::ui::mrOk);
        boxes.expectInput(QStringLiteral("Please enter scavenging air pressure (bar)"),
                          QStringLiteral("5.01"));
        boxes.expectMessage(
            QStringLiteral("Manual scavenging air value out of range\rValid range is 0-5 bar"));
        boxes.expectInput(QStringLiteral("Please enter scavenging air pressure (bar)"),
                          QStringLiteral("2.25"));
        ASSERT_TRUE(MeasureRPM(1)) << rowMessages().join('\n').toStdString();
    }
    ASSERT_TRUE(measureOne(1, 0, false));
    EXPECT_DOUBLE_EQ(measured(1, "ScavPress").toDouble(), 2.25);
    platform::db::Table& mean = mainDataModule()->TBL_Mean;
    mean.Refresh();
    EXPECT_TRUE(mean.Lookup("MeasureKey", {kMeasureKey}, "Comments")
                    .toString()
                    .contains("The program has used the manually entered value of: 2.25 bar."));
    EXPECT_TRUE(FinishMeasurement());
}

// ---- the cylinder steps ----

TEST_F(Rt40RunTest, CheckModeAboveThreeIsRefused) {
    configure();
    start();
    ASSERT_TRUE(PrepareMeasurement(1, 2, false));
    EXPECT_FALSE(CheckSensorConnection(1, 4, false));
    EXPECT_TRUE(sim->commands().empty());
    EXPECT_EQ(rowMessages().filter("Unknown check mode 4").size(), 1);
    EXPECT_TRUE(FinishMeasurement());
}

TEST_F(Rt40RunTest, MissingMeasDataRowFailsTheCylinder) {
    configure();
    start();
    ASSERT_TRUE(PrepareMeasurement(1, 2, false));
    EXPECT_FALSE(MeasureCylinder(kMeasureKey, 3, false));
    EXPECT_EQ(rowMessages().filter("Problems with findkey for TBL_Measure").size(), 1);
    EXPECT_TRUE(sim->commands().empty()) << "nothing is measured without a row to store it in";
    EXPECT_FALSE(MeasureRPM(1)) << "the run is over";
    EXPECT_TRUE(FinishMeasurement());
}

TEST_F(Rt40RunTest, ClosingTheStatusWindowAsksAndCountsAsAbort) {
    configure();
    start();
    ASSERT_TRUE(PrepareMeasurement(1, stStatusWindow, false));
    ASSERT_NE(statusWindow(), nullptr);
    {
        ventrix::test::ScriptedResponder boxes;
        boxes.expectMessage(QStringLiteral("Are you sure that you want to abort the measurement ?"),
                            platform::ui::mrYes);
        statusWindow()->close();
    }
    EXPECT_TRUE(statusWindow()->isVisible()) << "the run closes it, not the window manager";
    EXPECT_FALSE(Reset());
    EXPECT_TRUE(sim->commands().empty());
    EXPECT_TRUE(FinishMeasurement());
}

} // namespace
} // namespace rt40::test
