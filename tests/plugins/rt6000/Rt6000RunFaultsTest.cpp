// Faults of a run against the simulated boxes: engine boxes named oddly or answered for by another box,
// readings the channel tables cannot hold, the abort contract, a line that goes away in a wait, device data
// that cannot be a measurement, and a communication log that a faulty device keeps growing.

#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/os/Folders.h"
#include "platform/time/Clock.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Measure.h"
#include "tests/plugins/rt6000/Rt6000CylinderFixture.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <climits>
#include <gtest/gtest.h>

namespace rt6000::test {
namespace {

class RunFaultsTest : public CylinderRunFixture {
protected:
    // A real-time bound on a step that must end by itself: the abort it raises fails the test's check.
    template <typename Step> bool endsByItself(Step step, bool& aborted) {
        platform::time::Timer guard([&aborted] {
            aborted = true;
            DM_Datalogger()->Comm.UserAbort = true;
        });
        guard.setSingleShot(true);
        guard.start(60000);
        return step();
    }
    // A "bar/mA" fuel sensor of 62.5 bar/mA with its zero at 4 mA across 0.1 V/mA, and a data set with fuel.
    void withFuelSensor() {
        platform::db::Table& cbox = DM_Datalogger()->TBL_CBoxes;
        platform::db::editAndPost(cbox, [&] {
            set(cbox, "FuelSensorType", "Fuel 4-20mA");
            set(cbox, "FuelSensorSensitivityUnit", "bar/mA");
            set(cbox, "FuelSensorSensitivity", 62.5);
            set(cbox, "FuelSensorOffset", 4.0);
            set(cbox, "FuelSensorSignalConv", 0.1);
        });
        platform::db::Table& mean = mainDataModule()->TBL_Mean;
        ASSERT_TRUE(mean.FindKey({5}));
        platform::db::editAndPost(mean, [&] { mean.FieldByName("WithFuel").setAsBoolean(true); });
    }
    bool measValueEmpty() {
        platform::db::Table& meas = mainDataModule()->TBL_Measure;
        meas.Refresh();
        return meas.FindKey({5, 1}) && meas.FieldByName("CylinderRAW").AsString().isEmpty();
    }
    std::vector<RunRow> rowsOfCriticality(uint8_t criticality) const {
        std::vector<RunRow> out;
        for (const RunRow& r : rows)
            if (r.criticality == criticality)
                out.push_back(r);
        return out;
    }
    // The rows whose box the user sees.
    std::vector<RunRow> boxRows() const {
        std::vector<RunRow> out;
        for (const RunRow& r : rows)
            if ((r.criticality == corvel::errSimpleBox || r.criticality == corvel::errSensorBox) &&
                !r.withoutBox)
                out.push_back(r);
        return out;
    }
    // A cylinder run whose engine type measures 1 revolution of 2048 points per revolution at 60 pulses:
    // the cycle of a two-stroke engine is 34 x 60 = 2040 samples.
    void startMeasuring(ventrix::sim::Scenario s) {
        s.portable.msrDurationMs = 200;
        startRun(std::move(s));
        qvnw::TDM_QVNW& dm = *mainDataModule();
        platform::db::editAndPost(dm.TBL_EngineTypes, [&] { set(dm.TBL_EngineTypes, "NumRevs", 1); });
        platform::db::Table& cbox = DM_Datalogger()->TBL_CBoxes;
        platform::db::editAndPost(cbox, [&] { set(cbox, "CylSensorSignalConv", 1.0); });
        platform::db::Table& vars = dm.TBL_VarConfig;
        ASSERT_TRUE(vars.FindKey({QStringLiteral("PScav")}));
        platform::db::deleteOrRaise(vars);
    }
};

// The engine box is asked by its number, whatever leading zeros or blanks the channel rows store.
TEST_F(RunFaultsTest, EngineBoxIsAskedByItsNumber) {
    for (const char* source : {"01234", " 1234", "1234"}) {
        SCOPED_TRACE(source);
        Plant plant;
        plant.source = QString::fromLatin1(source);
        configure(plant);
        start(scenario());
        bool aborted = false;
        EXPECT_TRUE(endsByItself([this] { return prepare(); }, aborted))
            << rowMessages().join('\n').toStdString();
        EXPECT_EQ(sentBodies().filter("AB,DON"), QStringList{"AB,DON,1234"});
        EXPECT_EQ(DM_Datalogger()->Comm.LastBBoxStatus, 7);
        endRun();
    }
}

// A serial number no box can have is refused before it is sent: the preparation fails at once, with one
// row, instead of asking every second until the user aborts.
TEST_F(RunFaultsTest, SerialThatCannotBeSentFailsThePreparationAtOnce) {
    Plant plant;
    plant.boxSerial = 0;
    plant.source = QStringLiteral("0");
    configure(plant);
    start(scenario());
    bool aborted = false;
    EXPECT_FALSE(endsByItself([this] { return prepare(); }, aborted));
    EXPECT_FALSE(aborted) << "the preparation waited for the abort";
    EXPECT_TRUE(sim->received("DON").empty());
    EXPECT_TRUE(sim->received("STS").empty());
    EXPECT_EQ(rowMessages().filter("outside 1 to 32767").size(), 1) << rowMessages().join('\n').toStdString();
    EXPECT_TRUE(DM_Datalogger()->Comm.UserAbort);
}

// A reply naming another box says nothing of the box asked, even with status 7: it is asked again, and the
// finish switches off the lights of a run whose box did report ready.
TEST_F(RunFaultsTest, AnotherBoxesReplyDoesNotEndTheWait) {
    configure();
    ventrix::sim::Scenario s = scenario();
    s.faults.push_back({"DON", 1, ventrix::sim::FaultKind::WrongEcho, 0, {}});
    start(s);
    EXPECT_TRUE(prepare());
    EXPECT_EQ(sim->received("DON").size(), 2u);
    EXPECT_EQ(DM_Datalogger()->Comm.LastBBoxStatus, 7);
    EXPECT_TRUE(FinishMeasurement());
    EXPECT_EQ(sentBodies().mid(sentBodies().size() - 3),
              (QStringList{"AC,LED,2,OFF", "AC,LED,3,OFF", "AB,DOF,00000"}));
}

// A box that answers for another serial number every time keeps the run asking (until status 7 or the
// user's Abort, as the engine box must be found), each time after the pauses of the connection; the log says
// the header error once, with how often it came, when the wait ends.
TEST_F(RunFaultsTest, AnotherBoxAnsweringEveryTimeIsLoggedOnceWithItsCount) {
    configure();
    ventrix::sim::Scenario s = scenario();
    s.faults.push_back({"DON", 0, ventrix::sim::FaultKind::WrongEcho, 0, {}});
    start(s);
    const qint64 start = platform::time::tickMs();
    EXPECT_FALSE(abortAfterSentences("DON", 12, [this] { return prepare(); }));
    const qint64 took = platform::time::tickMs() - start;
    EXPECT_TRUE(FinishMeasurement());
    const std::size_t asked = sim->received("DON").size();
    EXPECT_GE(asked, 12u);
    // A second before each request and a second after each reply that did not say ready.
    EXPECT_GE(took, qint64(asked - 1) * 2000);
    const QStringList header = rowMessages().filter("Header error in received string");
    ASSERT_EQ(header.size(), 1) << rowMessages().join('\n').toStdString();
    const QString prefix =
        QStringLiteral("Header error in received string. instring: $BA,DON,1235,7\r(the same ");
    ASSERT_TRUE(header[0].startsWith(prefix)) << header[0].toStdString();
    // The Abort may end the wait of the last request before its reply came.
    const int counted = header[0].mid(prefix.size()).section(u' ', 0, 0).toInt();
    EXPECT_TRUE(counted == int(asked) || counted == int(asked) - 1) << counted << " of " << asked;
    EXPECT_TRUE(header[0].endsWith(" times in a row)")) << header[0].toStdString();
}

// Every way a preparation fails leaves the abort flag set, so the later steps of the run return at once.
TEST_F(RunFaultsTest, FailedPreparationSetsTheAbortFlag) {
    configure();
    start(scenario());
    EXPECT_FALSE(PrepareMeasurement(99, 0, false, false, 0, 2)); // no such engine
    EXPECT_TRUE(DM_Datalogger()->Comm.UserAbort);
    EXPECT_FALSE(MeasureRPM(1, 2));
    EXPECT_TRUE(sim->received().empty());
}

// While aborted, every measurement entry point returns false at once without a sentence or a box, and the
// reset still reports the datalogger idle.
TEST_F(RunFaultsTest, AbortedRunSendsNothingMore) {
    startMeasuring(mounted());
    DM_Datalogger()->Comm.UserAbort = true;
    const std::size_t before = sim->received().size();
    EXPECT_TRUE(reset());
    EXPECT_FALSE(MeasureRPM(1, 2));
    for (uint8_t mode : {0, 1, 2, 3})
        EXPECT_FALSE(CheckSensorConnection(1, 1, mode, false)) << int(mode);
    EXPECT_FALSE(MeasureCylinder(1, 5, 1, false));
    EXPECT_EQ(sim->received().size(), before) << sentBodies().mid(int(before)).join(' ').toStdString();
    EXPECT_TRUE(rowsOfCriticality(1).empty()) << rowMessages().join('\n').toStdString();
}

// A pulse count beyond the counter's 32 bits, or beyond any whole number a count is rounded to, is a failed
// conversion, never a wrapped small count nor a fault that ends the step; a box's retry count at the integer
// limit is taken as the limit of retries.
struct DamagedPulse {
    const char* name;
    double count;
    const char* valueText; // the reading as the row gives it
};

class PulseBeyondTheCounter : public RunFaultsTest, public ::testing::WithParamInterface<DamagedPulse> {};

TEST_P(PulseBeyondTheCounter, FailsTheConversionAndRetriesAreClamped) {
    Plant plant;
    plant.boxMaxRetries = INT_MAX;
    configureSpeedCounter(plant);
    ASSERT_TRUE(CorvelCreateDM(2));
    ventrix::sim::Scenario s = scenario();
    s.engineBoxes.front().analog = {{1.0, 2.0, 3.0, 4.0, 5.0, GetParam().count}};
    start(s);
    ASSERT_TRUE(prepare());
    rows.clear();
    EXPECT_TRUE(MeasureRPM(1, 2)) << rowMessages().join('\n').toStdString();
    EXPECT_EQ(sentBodies().filter("AB,ANA,1234").size(), kMaxRetriesLimit + 1);
    ASSERT_EQ(rows.size(), 1u) << rowMessages().join('\n').toStdString();
    EXPECT_TRUE(rows[0].message.startsWith("An error occured when converting pulse signals"))
        << rows[0].message.toStdString();
    EXPECT_EQ(rows[0].values, QStringList{GetParam().valueText});
    EXPECT_EQ(varType("Speed"), "Off-Line");
    DM_Datalogger()->TBL_Counters.Refresh();
    EXPECT_NE(DM_Datalogger()->TBL_Counters.Lookup("SerialNo;Counter", {1234, 0}, "InstantValue").toDouble(),
              5.0);
    EXPECT_TRUE(DM_Datalogger()->TBL_Counters.Lookup("SerialNo;Counter", {1234, 0}, "IncNumber").isNull());
    CorvelFreeDM();
}

// 2^32 + 5: cast to 32 bits it would be a count of 5.
INSTANTIATE_TEST_SUITE_P(Counts, PulseBeyondTheCounter,
                         ::testing::Values(DamagedPulse{"Beyond32Bits", 4294967301.0, "4294967301"},
                                           DamagedPulse{"BeyondAWholeNumber", 1e19, "1E19"}),
                         [](const ::testing::TestParamInfo<DamagedPulse>& i) {
                             return std::string(i.param.name);
                         });

// The line goes away while the box measures (after MSR) or while the sensors are to come off: the wait
// ends by itself, the user is told once in a box naming the port, and the link lights go red. A cylinder
// not measured is in the error log too, without a box of its own.
TEST_F(RunFaultsTest, LineLostInAWaitEndsItWithOneBox) {
    struct Case {
        const char* name;
        ventrix::sim::Fault fault;
        std::function<bool()> step;
        QStringList rowsWithoutBox;
    };
    const std::vector<Case> cases = {
        {"completion of the measurement",
         {"MSR", 1, ventrix::sim::FaultKind::HangUpAfter, 50, {}},
         [] { return MeasureCylinder(1, 5, 1, false); },
         {"Unable to measure cylinder. Measurement has been aborted.\rPlease check Error Log for details"}},
        {"disconnection",
         {"DCN", 2, ventrix::sim::FaultKind::HangUp, 0, {}},
         [] { return CheckSensorConnection(1, 1, 3, false); },
         {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ventrix::sim::Scenario s = mounted();
        s.portable.disconnectCodes = {2};
        s.faults.push_back(c.fault);
        startMeasuring(s);
        bool aborted = false;
        EXPECT_FALSE(endsByItself(c.step, aborted));
        EXPECT_FALSE(aborted) << "the wait went on until the abort";
        const std::vector<RunRow> boxes = boxRows();
        ASSERT_EQ(boxes.size(), 1u) << rowMessages().join('\n').toStdString();
        EXPECT_TRUE(boxes[0].message.startsWith(
            QStringLiteral("The connection on COM1 (%1) was lost: ").arg(sim->devicePath())))
            << boxes[0].message.toStdString();
        EXPECT_TRUE(boxes[0].message.endsWith("Check the cable and the device, then start again."));
        QStringList withoutBox;
        for (const RunRow& r : rows)
            if (r.withoutBox)
                withoutBox << r.message;
        EXPECT_EQ(withoutBox, c.rowsWithoutBox);
        EXPECT_EQ(rows.size(), 1u + c.rowsWithoutBox.size()) << rowMessages().join('\n').toStdString();
        EXPECT_EQ(statusDisplay()->light(Light::DataloggerComm), LightState::Red);
        EXPECT_EQ(statusDisplay()->light(Light::EngineInterfaceComm), LightState::Red);
        EXPECT_TRUE(measValueEmpty());
        endRun();
    }
}

// Data no measurement can give fail the cylinder with a row saying what came: a sample count other than the
// one cycle asked for, a speed that is not a finite positive number the engine runs at (at most 120 % of its
// rated speed), or a curve no sensor on the engine gives. The cylinder sensor has 10 mV/bar, so its range on
// this engine (PmaxAbs 150 bar) is -30 to 300 bar, -0.3 to 3 V, and a cycle swings at least the start
// threshold of 150 x 50 % = 75 bar; the fuel sensor is a 4-20 mA loop across 0.1 V/mA: 0.36 to 2.1 V.
TEST_F(RunFaultsTest, ImpossibleDeviceDataFailsTheCylinder) {
    struct Case {
        const char* name;
        std::vector<ventrix::sim::Fault> faults;
        int transferSamples;
        const char* row;
        ventrix::sim::Waveform cylinder{0.3, 2.0};
        ventrix::sim::Waveform fuel{0.4, 1.2};
        bool withFuel = false;
        double mcrRpm = 0;
    };
    const std::vector<Case> cases = {
        {"one sample more",
         {{"DTC", 1, ventrix::sim::FaultKind::ExtraField, 0, {}}},
         0,
         "The datalogger sent 2041 samples of the cylinder pressure curve where the measurement asked for "
         "2040"},
        {"a box holding 60000", {}, 60000, "sent 60000 samples of the cylinder pressure curve"},
        {"speed 1e300",
         {{"MSR", 1, ventrix::sim::FaultKind::CompletionSpeed, 0, "1e300"}},
         0,
         "reported an engine speed of "},
        {"speed -105",
         {{"MSR", 1, ventrix::sim::FaultKind::CompletionSpeed, 0, "-105"}},
         0,
         "reported an engine speed of -105 rpm"},
        {"speed above the rating",
         {},
         0,
         "reported an engine speed of 100 rpm, above 96 rpm, 120 % of the engine type's rated speed of 80 "
         "rpm",
         {0.3, 2.0},
         {0.4, 1.2},
         false,
         80},
        {"a curve of 1e20",
         {},
         0,
         "sample 1 of the cylinder pressure curve reads 100000000000000000000.0000, which is 1e+22 bar, "
         "outside "
         "the -30 to 300 bar",
         {1e20, 0}},
        {"a curve of -5",
         {},
         0,
         "sample 1 of the cylinder pressure curve reads -5.0000, which is -500 bar",
         {-5, 0}},
        {"a curve of 0",
         {},
         0,
         "every sample of the cylinder pressure curve reads 0.0000 (0 bar): the curve shows no compression",
         {0, 0}},
        {"a curve with a spike beyond the range",
         {},
         0,
         "bar, outside the -30 to 300 bar a cylinder pressure sensor measures on this engine (twice the "
         "engine "
         "type's absolute Pmax limit PmaxAbs of 150 bar)",
         {0.3, 3.0}},
        {"a fuel curve of 0",
         {},
         0,
         "sample 1 of the fuel pressure curve reads 0.0000, which is 0 mA, outside the 3.6 to 21 mA",
         {0.3, 2.0},
         {0, 0},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ventrix::sim::Scenario s = mounted();
        s.faults = c.faults;
        s.portable.transferSamples = c.transferSamples;
        s.portable.cylinder = c.cylinder;
        s.portable.fuel = c.fuel;
        startMeasuring(s);
        qvnw::TDM_QVNW& dm = *mainDataModule();
        platform::db::editAndPost(dm.TBL_EngineTypes, [&] { set(dm.TBL_EngineTypes, "MCRRpm", c.mcrRpm); });
        if (c.withFuel)
            withFuelSensor();
        EXPECT_FALSE(MeasureCylinder(1, 5, 1, c.withFuel));
        EXPECT_TRUE(rowMessages().join('\n').contains(QLatin1String(c.row)))
            << rowMessages().join('\n').toStdString();
        EXPECT_TRUE(measValueEmpty());
        endRun();
    }
}

// The same cylinder with the curves a working sensor gives is stored, with fuel too.
TEST_F(RunFaultsTest, CurvesWithinTheSensorsRangesAreStored) {
    ventrix::sim::Scenario s = mounted();
    s.portable.cylinder = {0.3, 2.0};
    s.portable.fuel = {0.4, 1.2};
    startMeasuring(s);
    qvnw::TDM_QVNW& dm = *mainDataModule();
    platform::db::editAndPost(dm.TBL_EngineTypes, [&] { set(dm.TBL_EngineTypes, "MCRRpm", 84.0); });
    withFuelSensor();
    EXPECT_TRUE(MeasureCylinder(1, 5, 1, true)) << rowMessages().join('\n').toStdString();
    EXPECT_FALSE(measValueEmpty());
}

// A curve that varies, within the range, but rises less than the start threshold of 75 bar (a cylinder
// that misfired on some of the averaged revolutions) is a measurement: stored, with a warning row. The
// waveform swings 0.7 V above its base of 0.3 V: 70 bar at 10 mV/bar, the samples' rounding to four
// decimals aside.
TEST_F(RunFaultsTest, CurveThatRisesLessThanTheStartThresholdIsStoredWithAWarning) {
    ventrix::sim::Scenario s = mounted();
    s.portable.cylinder = {0.3, 0.7};
    startMeasuring(s);
    EXPECT_TRUE(MeasureCylinder(1, 5, 1, false)) << rowMessages().join('\n').toStdString();
    EXPECT_FALSE(measValueEmpty());
    ASSERT_EQ(rows.size(), 1u) << rowMessages().join('\n').toStdString();
    EXPECT_EQ(rows[0].routine, "Datalogger_MeasureCylinder");
    EXPECT_EQ(rows[0].criticality, corvel::errBeep);
    const QRegularExpressionMatch rise =
        QRegularExpression("^Cylinder #1 is stored, though the cylinder pressure curve rises only ([0-9.]+) "
                           "bar, below the 75 bar start threshold \\(PmaxAbs x CylMeasureStartLimit %\\) its "
                           "sensor passed: it may misfire, or its load changed while measured\\. Check the "
                           "cylinder\\.$")
            .match(rows[0].message);
    ASSERT_TRUE(rise.hasMatch()) << rows[0].message.toStdString();
    EXPECT_NEAR(rise.captured(1).toDouble(), 70, 0.02);
}

// The one cycle of the default settings is stored whole: the count the check asks for is the count a good
// transfer brings.
TEST_F(RunFaultsTest, OneCycleIsStoredWhole) {
    EXPECT_EQ(CycleSamples(MeasurePoints(0, 60), 60, 2), 2040);
    EXPECT_EQ(CycleSamples(MeasurePoints(0, 60), 60, 4), 4080);
    ventrix::sim::Scenario s = mounted();
    s.portable.transferSamples = 2040;
    startMeasuring(s);
    EXPECT_TRUE(MeasureCylinder(1, 5, 1, false)) << rowMessages().join('\n').toStdString();
    platform::db::Table& meas = mainDataModule()->TBL_Measure;
    meas.Refresh();
    ASSERT_TRUE(meas.FindKey({5, 1}));
    EXPECT_EQ(meas.FieldByName("CylinderRAW").AsString().count("\r\n"), 2040);
}

// A device that keeps sending long replies cannot grow the communication log past MaxLogFileSize: it is
// moved to the ".old" file as the start does, and the run writes on into a new one.
TEST_F(RunFaultsTest, CommunicationLogIsRotatedWhileTheRunWritesIt) {
    Plant plant;
    plant.maxLogFileSize = 2; // 2096 bytes; one test sampling of 1024 samples is about 7 KB
    configure(plant);
    start(scenario());
    ASSERT_TRUE(prepare());
    const QString folder = platform::os::writableLogFolder();
    std::array<QStringList, 4> lists;
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(DM_Datalogger()->Comm.CBox_FastReadAnalogInputs(lists, 0, 0, 1024, 586));
        EXPECT_LT(QFileInfo(folder + "RT6000CommLog.txt").size(), 3 * 1048) << n;
    }
    QFile old(folder + "RT6000CommLog.old");
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_TRUE(old.readAll().contains(" RX: $CA,TST,0,0,"));
    EXPECT_TRUE(FinishMeasurement());
    QFile log(folder + "RT6000CommLog.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().trimmed().split('\n').last().startsWith("Communication closed"));
}

// A run the user aborted says so when it ends, after the status window has gone.
TEST_F(RunFaultsTest, AbortedRunSaysSoAtTheFinish) {
    startMeasuring(scenario());
    {
        ventrix::test::ScriptedResponder answers;
        answers.expectMessage(QStringLiteral("Are you sure that you want to abort the measurement"),
                              platform::ui::mrYes);
        UserAbortClick();
    }
    EXPECT_FALSE(noteUserAbort([] { return CheckSensorConnection(1, 1, 0, false); }));
    ventrix::test::ScriptedResponder answers;
    answers.expectMessage(
        QStringLiteral("Measurement has been aborted.\rData measured up to this point will be deleted."));
    EXPECT_TRUE(FinishMeasurement());
    EXPECT_EQ(statusDisplay(), nullptr);
}

} // namespace
} // namespace rt6000::test
