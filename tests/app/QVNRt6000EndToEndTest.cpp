// The real QVN, offscreen, measures the demo vessel's engine against the RT6000 simulator (in this process,
// on a pseudo-terminal that the vessel's COM port names). A script (VENTRIX_QVN_SCRIPT) answers the
// dialogs and clicks the status window's buttons; QVN and the simulator run on one short time scale
// (VENTRIX_TIME_SCALE). The stored curves must be what the simulator sent, the stored results what the
// calculation makes of them; a faulty line must end the run cleanly: the rows that say why, the finish,
// no half data set, the older sets untouched.

#include "tests/app/QVNRt6000Env.h"

#include "app/calculation/QVNW_Calculate.h"

namespace qvnw::test {
namespace {

constexpr char kMeasureAllWithFuel[] =
    R"({"actions": ["ACT_MeasureEngine"],
        "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "click": ["RB_WithFuel"], "answer": "ok"}]})";

TEST_F(QVNRt6000EndToEnd, MeasuresAllCylindersAndStoresWhatTheSimulatorSent) {
    writeVessel();
    startSimulator(scenario());
    const QvnRun run = runQvn(kMeasureAllWithFuel);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    EXPECT_EQ(errLog(), QStringList{}) << run.err.toStdString();
    EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), QList<int>{1});
    const std::vector<Row> mean = rowsOf(ventrix::schema::kMeanDataTable, 1);
    ASSERT_EQ(mean.size(), 1u);
    EXPECT_EQ(mean[0].at("Cylinders"), "1..6");
    EXPECT_EQ(mean[0].at("WithFuel"), "1");

    // The curves are the simulator's samples, cylinder by cylinder in the order they were measured.
    const std::vector<Row> cylinders = rowsOf(ventrix::schema::kMeasDataTable, 1);
    const std::vector<QStringList> pressure = transferred('C'), fuel = transferred('F');
    ASSERT_EQ(cylinders.size(), 6u);
    ASSERT_EQ(pressure.size(), 6u);
    ASSERT_EQ(fuel.size(), 6u);
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(cylinders[c].at("CylinderNo").toInt(), c + 1);
        // One revolution of the two-stroke cycle: 2048 div 60 = 34 samples per pulse segment.
        EXPECT_EQ(pressure[c].size(), 34 * 60) << "cylinder " << c + 1;
        EXPECT_EQ(lines(cylinders[c].at("CylinderRAW")), pressure[c]) << "cylinder " << c + 1;
        EXPECT_EQ(lines(cylinders[c].at("FuelRAW")), fuel[c]) << "cylinder " << c + 1;
        EXPECT_EQ(cylinders[c].at("NumRevsMeasured"), "4") << "cylinder " << c + 1;
    }
    expectResultsOfTheEngineModel(cylinders, true);

    // The finish: the portable datalogger's lights off and the engine boxes off, last of all.
    EXPECT_EQ(lastSentences(3), (QStringList{"AC,LED,2,OFF", "AC,LED,3,OFF", "AB,DOF,00000"}));
    EXPECT_EQ(sim_->ledState(2), "OFF");
    EXPECT_EQ(sim_->ledState(3), "OFF");
    EXPECT_EQ(sim_->framingFaults(), QStringList{});

    // The stored results are the calculation of the stored curves: clear them and calculate again here.
    const QStringList results = {"Pcomp",     "IgnPoint", "PCylMax", "PCylPos", "Pexp",
                                 "PmaxPcomp", "FuelMax",  "FuelPos", "Pmi",     "Pind"};
    const QStringList means = {"MeanPmi",       "MeanPcomp",    "MeanPCylMax", "MeanPCylPos", "MeanPexp",
                               "MeanPmaxPcomp", "MeanIgnPoint", "MeanFuelMax", "MeanFuelPos", "MeanRPM"};
    clearColumns(ventrix::schema::kMeasDataTable, results);
    clearColumns(ventrix::schema::kMeanDataTable, means);
    TDM_QVNW& dm = create();
    // The engine's channel variables go through Corvel's module, as in the program.
    ASSERT_TRUE(CorvelCreateDM(2));
    ASSERT_TRUE(dm.TBL_Engines.FindKey({kEngineNo}));
    ASSERT_TRUE(dm.TBL_EngineTypes.FindKey({dm.TBL_Engines.FieldByName("EngineType").AsString()}));
    QVNW_Calculate calc(dm);
    for (int c = 1; c <= 6; ++c) {
        ASSERT_TRUE(dm.TBL_Measure.FindKey({1, c}));
        calc.CalculateCylinderWithCorrection(c, true, 0);
    }
    dm.TBL_Measure.Refresh();
    dm.TBL_Mean.Refresh();
    ASSERT_TRUE(dm.TBL_Mean.FindKey({1}));
    calc.CalculateMeanData();
    dm.DM_QVNWDestroy();

    const std::vector<Row> recalculated = rowsOf(ventrix::schema::kMeasDataTable, 1);
    ASSERT_EQ(recalculated.size(), 6u);
    for (int c = 0; c < 6; ++c)
        for (const QString& r : results)
            EXPECT_EQ(recalculated[c].at(r), cylinders[c].at(r))
                << "cylinder " << c + 1 << " " << r.toStdString();
    const std::vector<Row> meanAgain = rowsOf(ventrix::schema::kMeanDataTable, 1);
    ASSERT_EQ(meanAgain.size(), 1u);
    for (const QString& m : means)
        EXPECT_EQ(meanAgain[0].at(m), mean[0].at(m)) << m.toStdString();
}

// A sensor that measures from a floating zero: each curve stands on the scavenging-air pressure the engine
// box read for its cylinder (the demo's 1.51 bar gauge, where the engine model has 2.5 bar absolute), not on
// zero.
TEST_F(QVNRt6000EndToEnd, FloatingZeroCurvesStandOnTheScavengingAirPressureWithoutFuel) {
    writeVessel(6, true);
    startSimulator(scenario());
    const QvnRun run = runQvn(R"({"actions": ["ACT_MeasureEngine"],
        "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"}]})");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(errLog(), QStringList{}) << run.err.toStdString();
    const std::vector<Row> mean = rowsOf(ventrix::schema::kMeanDataTable, 1);
    ASSERT_EQ(mean.size(), 1u);
    EXPECT_EQ(mean[0].at("WithFuel"), "0");
    EXPECT_EQ(mean[0].at("CylFloatingZero"), "1");
    const std::vector<Row> cylinders = rowsOf(ventrix::schema::kMeasDataTable, 1);
    ASSERT_EQ(cylinders.size(), 6u);
    for (const Row& row : cylinders) {
        EXPECT_EQ(row.at("CylFloatingZero"), "1");
        // The value of the engine's scavenging-air variable that the engine box gave the row.
        EXPECT_GT(row.at("ScavPress").toDouble(), 1.0);
        EXPECT_NEAR(row.at("ScavPress").toDouble(), row.at("ScavAirPress").toDouble(), 1e-9);
        EXPECT_EQ(row.at("FuelRAW"), "<null>");
    }
    expectResultsOfTheEngineModel(cylinders, false, true);
}

// Cylinder 3 misfires on some of the revolutions the portable datalogger averages: its sensor passes the
// connection test on a whole cycle, and its averaged curve rises only 47 bar, less than the 48 bar of the
// start threshold (PmaxAbs 160 bar x 30 %). It is what the engineer came to record: the data set is stored
// whole, with a warning row naming the cylinder, and every other cylinder is what the engine model gives.
TEST_F(QVNRt6000EndToEnd, CylinderWhoseAveragedCurveRisesLessThanTheStartThresholdIsStoredWithAWarning) {
    writeVessel();
    ventrix::sim::Scenario s = scenario();
    const ventrix::sim::EngineCurves whole(*s.engine);
    const auto [lowest, highest] = cyclePressures(whole, 2);
    // The averaged curve keeps the scavenging-air pressure and scales what lies above it.
    const double scale = 47.0 / (highest - lowest);
    s.engine->cylinders[2].averagedScale = scale;
    startSimulator(s);
    const QvnRun run = runQvn(R"({"actions": ["ACT_MeasureEngine"],
        "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"}]})");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << errLog().join("\n").toStdString();

    // The volts' four decimals are 0.005 bar; the samples lie 0.18 degrees apart.
    EXPECT_NEAR(loggedWeakRise("QVNW_RT6000", "3"), 47.0, 0.05);

    EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), QList<int>{1});
    const std::vector<Row> cylinders = rowsOf(ventrix::schema::kMeasDataTable, 1);
    const std::vector<QStringList> pressure = transferred('C');
    ASSERT_EQ(cylinders.size(), 6u);
    ASSERT_EQ(pressure.size(), 6u);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(lines(cylinders[c].at("CylinderRAW")), pressure[c]) << "cylinder " << c + 1;
    expectResultsOfTheEngineModel(cylinders, false, false, 2);
    // The weak cylinder's results are those of its scaled curve: the work of the loop scales with it, and
    // the calculation adds its 0.1 bar.
    const Row& weak = cylinders[2];
    const double scavenge = s.engine->scavengePressure;
    EXPECT_NEAR(weak.at("PCylMax").toDouble(), scavenge + scale * (highest - scavenge), 0.5);
    EXPECT_NEAR(weak.at("Pmi").toDouble(), scale * whole.facts(2).pmi + 0.1, 0.15);
    EXPECT_LT(weak.at("Pmi").toDouble(), cylinders[1].at("Pmi").toDouble() / 2);
}

// Silence on the second cylinder's pressure transfer: the transfer is asked again and again until the user
// aborts from the status window. The run ends with its rows and the finish, and without its data set.
TEST_F(QVNRt6000EndToEnd, SilentTransferRepeatsUntilTheUserAborts) {
    std::vector<ventrix::sim::Fault> faults;
    for (int n = 2; n <= 60; ++n)
        faults.push_back({"DTC", n, ventrix::sim::FaultKind::Silence, 0, {}});
    startFaultRun(faults);
    // The second cylinder's transfer: after the wait between cylinders; the abort once its 15 s reply
    // time-out has passed (with the floor of real time a time-out has under the small scale) and 5 s more.
    const qint64 abortAfterMs = platform::time::timeoutOnTimeLineMs(15000) + 5000;
    const QvnRun run = runQvn(QStringLiteral(R"({"actions": ["ACT_MeasureEngine"],
        "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"},
                    {"kind": "window", "contains": "FRM_Datalogger", "after": "Waiting between cylinders"},
                    {"kind": "window", "contains": "FRM_Datalogger", "after": "Transferring cylinder pressure",
                     "delayMs": %1, "click": ["BTN_Abort"]},
                    {"kind": "message", "contains": "Are you sure that you want to abort", "answer": "yes"},
                    {"kind": "message", "contains": "Measurement has been aborted", "answer": "ok"}]})")
                                  .arg(abortAfterMs)
                                  .toUtf8());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    QStringList rows = errLog();
    const qsizetype timeouts = rows.removeAll(kDtcTimeoutRow);
    EXPECT_GE(timeouts, 1);
    // The cylinder was measured; only its transfer was given up: no row of a failed measurement.
    EXPECT_EQ(rows, QStringList{"QVNW_Measure/MeasureCylData: Cannot measure cylinder"})
        << run.err.toStdString();
    EXPECT_GE(sim_->received("DTC").size(), 2u + size_t(timeouts));
    expectFinishReceived();
    EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), QList<int>{1});
    EXPECT_EQ(keys(ventrix::schema::kMeasDataTable), QList<int>{1});
    expectEarlierSetUntouched();
}

// The user aborts while the portable datalogger measures the second cylinder and never reports it done (the
// wait for its completion has no time-out): the run's only boxes are the abort's, and the error log names
// the cylinder that was not measured, with the criticality of an error box, which a run the user ended
// leaves out.
TEST_F(QVNRt6000EndToEnd, AbortInTheEndlessMeasurementWaitLogsTheCylinderWithoutABox) {
    startFaultRun({{"MSR", 2, ventrix::sim::FaultKind::NoCompletion, 0, {}}});
    const QvnRun run = runQvn(R"json({"actions": ["ACT_MeasureEngine"],
        "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"},
                    {"kind": "window", "contains": "FRM_Datalogger", "after": "Waiting between cylinders"},
                    {"kind": "window", "contains": "FRM_Datalogger", "after": "Measuring data (15-60 seconds)",
                     "delayMs": 3000, "click": ["BTN_Abort"]},
                    {"kind": "message", "contains": "Are you sure that you want to abort", "answer": "yes"},
                    {"kind": "message", "contains": "Measurement has been aborted", "answer": "ok"}]})json");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << errLog().join("\n").toStdString();

    EXPECT_EQ(errLog(), kCylinderNotMeasuredRows) << run.err.toStdString();
    EXPECT_EQ(sql(ventrix::schema::kErrLogTable, "SELECT Critial FROM ErrLog ORDER BY rowid"),
              (QStringList{"1", "0"}));
    EXPECT_EQ(sim_->received("MSR").size(), 2u);
    EXPECT_EQ(sim_->received("DTC").size(), 1u);
    expectFinishReceived();
    EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), QList<int>{1});
    EXPECT_EQ(keys(ventrix::schema::kMeasDataTable), QList<int>{1});
    expectEarlierSetUntouched();
}

// The device goes away during the second cylinder's transfer (a pulled cable): the run ends by itself, the
// user is told once in a box naming the port, the finish closes the communication, and the run leaves no
// data set.
TEST_F(QVNRt6000EndToEnd, DeviceThatVanishesEndsTheRun) {
    startFaultRun({{"DTC", 2, ventrix::sim::FaultKind::HangUp, 0, {}}});
    const QvnRun run = runQvn(R"({"actions": ["ACT_MeasureEngine"],
        "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"},
                    {"kind": "modal", "contains": "TFrm_SimpleError", "answer": "ok"}]})");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << errLog().join("\n").toStdString();

    const QString lost = QStringLiteral("The connection on COM1 (%1) was lost").arg(sim_->devicePath());
    const QStringList rows = errLog();
    ASSERT_EQ(rows.size(), 2) << rows.join("\n").toStdString();
    EXPECT_TRUE(rows[0].startsWith("QVNW_RT6000_Communic/CommWaitForReply: " + lost))
        << rows[0].toStdString();
    EXPECT_TRUE(rows[0].endsWith("Check the cable and the device, then start again."))
        << rows[0].toStdString();
    EXPECT_EQ(rows[1], "QVNW_Measure/MeasureCylData: Cannot measure cylinder");
    EXPECT_EQ(sim_->received("DTC").size(), 2u);

    // The finish closed the communication (its log's last line), though it could send nothing. The run
    // logs into its test's folder, never into the program folder a running Ventrix uses.
    QFile file(ventrix::test::testLogFolder(root_.filePath("runtime")) + "/RT6000CommLog.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QByteArray log = file.readAll();
    ASSERT_TRUE(log.contains("Communication opened")) << "no communication log in the test's folder";
    const QByteArray last = log.trimmed().split('\n').last();
    EXPECT_TRUE(last.startsWith("Communication closed")) << last.toStdString();

    EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), QList<int>{1});
    EXPECT_EQ(keys(ventrix::schema::kMeasDataTable), QList<int>{1});
    expectEarlierSetUntouched();
}

// Faults the link rides out: the run stores its data set, with the rows the fault is worth. The transfer's
// reply time-out is 15 s: a reply 7.5 s late is still in time, one 20 s late is asked for again.
struct RecoveredFault {
    const char* name;
    ventrix::sim::Fault fault;
    QStringList rows;
    // Rows starting so may come as well, depending on timing (none when empty).
    QString mayAlso = {};
};

void PrintTo(const RecoveredFault& fault, std::ostream* os) {
    *os << fault.name;
}

class QVNRt6000Recovers : public QVNRt6000EndToEnd, public ::testing::WithParamInterface<RecoveredFault> {};

TEST_P(QVNRt6000Recovers, RunStoresItsDataSet) {
    startFaultRun({GetParam().fault});
    const QvnRun run = runQvn(R"({"actions": ["ACT_MeasureEngine"],
        "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"}]})");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    QStringList rows = errLog();
    if (!GetParam().mayAlso.isEmpty())
        rows.removeIf([](const QString& r) { return r.startsWith(GetParam().mayAlso); });
    EXPECT_EQ(rows, GetParam().rows) << run.err.toStdString();
    expectFinishReceived();
    EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), (QList<int>{1, 2}));
    const std::vector<Row> cylinders = rowsOf(ventrix::schema::kMeasDataTable, 2);
    // A transfer asked again is answered with the same samples: each cylinder's curve once, in order.
    std::vector<QStringList> sent = transferred('C');
    sent.erase(std::unique(sent.begin(), sent.end()), sent.end());
    ASSERT_EQ(cylinders.size(), 2u);
    ASSERT_EQ(sent.size(), 2u);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(lines(cylinders[c].at("CylinderRAW")), sent[c]) << "cylinder " << c + 1;
        EXPECT_GT(cylinders[c].at("Pmi").toDouble(), 5) << "cylinder " << c + 1;
    }
    expectEarlierSetUntouched();
}

// Line noise without a "$": bytes the collector must pass over, CR and LF among them.
QByteArray noiseBurst() {
    QByteArray noise;
    for (int round = 0; round < 8; ++round)
        for (int b = 0; b < 256; ++b)
            if (b != '$')
                noise += char(b);
    return noise;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, QVNRt6000Recovers,
    ::testing::Values(
        RecoveredFault{"LateWithinTheReplyTimeOut", {"DTC", 2, ventrix::sim::FaultKind::Late, 7500, {}}, {}},
        // The late reply comes when the transfer was already asked again and answered: when it lands in
        // the wait for a later command's reply it is refused there, never taken for that reply.
        RecoveredFault{"LateBeyondTheReplyTimeOut",
                       {"DTC", 2, ventrix::sim::FaultKind::Late, 20000, {}},
                       {kDtcTimeoutRow},
                       "QVNW_RT6000_Communic/CommWaitForReply: Header error in received string. instring: "
                       "$CA,DTC,"},
        RecoveredFault{
            "GarbageBeforeTheReply", {"DTC", 2, ventrix::sim::FaultKind::Garbage, 0, noiseBurst()}, {}}),
    [](const ::testing::TestParamInfo<RecoveredFault>& info) { return std::string(info.param.name); });

// A value of the time scale that is no scale stops the start, with a message saying what to give.
TEST_F(QVNRt6000EndToEnd, TimeScaleThatIsNoNumberInRangeStopsTheStart) {
    for (const char* value : {"fast", "0", "-0.5", "1001", "nan", "0.05x"}) {
        SCOPED_TRACE(value);
        const QvnRun run =
            ventrix::test::runQvnToEnd(root_.filePath("runtime"), {{kTimeScaleVariable, value}}, 30000);
        EXPECT_EQ(run.exitCode, kScriptFailedExitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("VENTRIX_TIME_SCALE=\"%1\" is no time scale").arg(value)))
            << run.err.toStdString();
    }
}

} // namespace
} // namespace qvnw::test
