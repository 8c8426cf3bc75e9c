// The real QVN, offscreen, measures the first-generation demo vessel's engine against the RT40 simulator (in
// this process, on a pseudo-terminal that the chain's COM port names), on one short time scale. The stored
// curves must be what the simulator sent, the results close to the simulator's engine model.

#include "tests/app/QVNRt6000Env.h"

#include "tests/sim/rt40/Rt40Simulator.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <functional>

namespace qvnw::test {
namespace {

constexpr char kMeasureAllWithFuel[] =
    R"({"actions": ["ACT_MeasureEngine"],
        "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "click": ["RB_WithFuel"], "answer": "ok"}]})";

// The fixture of the second-generation run serves for the process, the tables and the error log; the line
// is the first-generation datalogger's.
class QVNRt40EndToEnd : public QVNRt6000EndToEnd {
protected:
    void TearDown() override {
        rt40_.reset();
        QVNRt6000EndToEnd::TearDown();
    }
    void writeRt40Vessel(int stroke = 2) {
        QJsonObject data = ventrix::demo::loadData(QStringLiteral(DEMO_RT40_VESSEL_DATA));
        if (stroke != 2)
            setField(data, "EngineTypes.DB", "Stroke", stroke);
        setField(data, ventrix::schema::kGeneralTable, "AcceptConnect", 1);
        setField(data, ventrix::schema::kGeneralTable, "StableCyl1", 1);
        setField(data, ventrix::schema::kGeneralTable, "StableOtherCyl", 1);
        setField(data, ventrix::schema::kGeneralTable, "WaitTimeBetweenCyl", 1);
        ventrix::demo::writeVessel(data, dataDir());
    }
    void startRt40(int measureMs = 1000,
                   const std::function<void(ventrix::sim::Rt40Scenario&)>& change = {}) {
        ventrix::sim::Rt40Scenario s =
            ventrix::sim::Rt40Scenario::fromFile(QStringLiteral(DEMO_RT40_SCENARIO));
        s.baud = 0; // the line's rate is the benchmark's business
        s.measureMs = measureMs;
        if (change)
            change(s);
        rt40_ = std::make_unique<ventrix::sim::Rt40Simulator>(s);
        rt40_->start();
        platform::os::Registry(QStringLiteral("SerialPorts"))
            .writeString(QStringLiteral("COM%1").arg(ventrix::demo::communicationPort(dataDir())),
                         rt40_->devicePath());
    }
    // The last "S1" words the simulator sent for a cylinder (0-based): cylinder samples, or fuel samples.
    QStringList sentCurve(int cylinder, bool fuel) const {
        QList<int> words;
        for (const ventrix::sim::Rt40DataString& d : rt40_->dataStrings())
            if (d.id == "S1" && d.cylinder == cylinder)
                words = d.words;
        QStringList out;
        for (qsizetype i = fuel ? 1 : 0; i < words.size(); i += 2)
            out << QString::number(words[i]).rightJustified(4, u'0');
        return out;
    }

    std::unique_ptr<ventrix::sim::Rt40Simulator> rt40_;
};

TEST_F(QVNRt40EndToEnd, MeasuresAllCylindersAndStoresWhatTheSimulatorSent) {
    writeRt40Vessel();
    startRt40();
    const QvnRun run = runQvn(kMeasureAllWithFuel);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    EXPECT_EQ(errLog(), QStringList{}) << run.err.toStdString();
    EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), QList<int>{1});
    const std::vector<Row> mean = rowsOf(ventrix::schema::kMeanDataTable, 1);
    ASSERT_EQ(mean.size(), 1u);
    EXPECT_EQ(mean[0].at("Cylinders"), "1..6");
    EXPECT_EQ(mean[0].at("WithFuel"), "1");

    const std::vector<Row> cylinders = rowsOf(ventrix::schema::kMeasDataTable, 1);
    ASSERT_EQ(cylinders.size(), 6u);
    const ventrix::sim::EngineCurves engine(ventrix::sim::Rt40Scenario::sixCylinderEngine());
    for (int c = 0; c < 6; ++c) {
        SCOPED_TRACE("cylinder " + std::to_string(c + 1));
        const Row& row = cylinders[std::size_t(c)];
        EXPECT_EQ(row.at("CylinderNo").toInt(), c + 1);
        EXPECT_EQ(lines(row.at("CylinderRAW")), sentCurve(c, false));
        EXPECT_EQ(lines(row.at("FuelRAW")), sentCurve(c, true));
        EXPECT_EQ(lines(row.at("CylinderRAW")).size(), 360);
        EXPECT_EQ(row.at("NumRevsMeasured"), "10");
        EXPECT_NEAR(row.at("RPM").toDouble(), 100.0, 0.001);
        // Raw counts of 5 per bar over the charge air: the calculation gives the model's pressures back
        // within the counts' rounding (0.2 bar per revolution) and the one-degree sampling.
        const ventrix::sim::CylinderFacts f = engine.facts(c);
        EXPECT_NEAR(row.at("PCylMax").toDouble(), f.peak, 0.6);
        EXPECT_NEAR(row.at("PCylPos").toDouble(), f.peakAngle, 1.0);
        EXPECT_NEAR(row.at("Pmi").toDouble(), f.pmi, 0.5);
        EXPECT_NEAR(row.at("FuelMax").toDouble(), f.fuelPeak, 10.0);
    }
    // The status window's close told the datalogger the run was over.
    EXPECT_EQ(rt40_->commandTexts().last(), QStringLiteral("ACK00"));
}

constexpr char kMeasureAll[] =
    R"({"actions": ["ACT_MeasureEngine"],
        "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"}]})";

// Cylinder 3 misfires on some of the revolutions the datalogger sums: its sensor passes the connection test
// on a whole cycle, and its summed curve rises only 47 bar, less than the 48 bar of the start threshold
// (PmaxAbs 160 bar x 30 %). The data set is stored whole, with a warning row naming the cylinder, and every
// other cylinder is what the engine model gives.
TEST_F(QVNRt40EndToEnd, CylinderWhoseSummedCurveRisesLessThanTheStartThresholdIsStoredWithAWarning) {
    writeRt40Vessel();
    const ventrix::sim::EngineCurves whole(ventrix::sim::Rt40Scenario::sixCylinderEngine());
    const auto [lowest, highest] = cyclePressures(whole, 2);
    const double scale = 47.0 / (highest - lowest);
    startRt40(1000, [scale](ventrix::sim::Rt40Scenario& s) { s.engine.cylinders[2].averagedScale = scale; });
    const QvnRun run = runQvn(kMeasureAll);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << errLog().join("\n").toStdString();

    // Counts of 5 per bar a revolution (0.2 bar) and one sample a degree.
    EXPECT_NEAR(loggedWeakRise("QVNW_RT40", "3"), 47.0, 0.4);

    EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), QList<int>{1});
    const std::vector<Row> cylinders = rowsOf(ventrix::schema::kMeasDataTable, 1);
    ASSERT_EQ(cylinders.size(), 6u);
    for (int c = 0; c < 6; ++c) {
        SCOPED_TRACE("cylinder " + std::to_string(c + 1));
        const Row& row = cylinders[std::size_t(c)];
        EXPECT_EQ(lines(row.at("CylinderRAW")), sentCurve(c, false));
        EXPECT_EQ(lines(row.at("CylinderRAW")).size(), 360);
        const ventrix::sim::CylinderFacts f = whole.facts(c);
        // The weak cylinder's loop is its whole one scaled above the charge air.
        const double weakening = c == 2 ? scale : 1.0;
        const double scavenge = whole.model().scavengePressure;
        EXPECT_NEAR(row.at("PCylMax").toDouble(), scavenge + weakening * (f.peak - scavenge), 0.6);
        EXPECT_NEAR(row.at("Pmi").toDouble(), weakening * f.pmi, 0.5);
    }
    EXPECT_LT(cylinders[2].at("Pmi").toDouble(), cylinders[1].at("Pmi").toDouble() / 2);
}

// Curves no sensor on the engine gives fail the second cylinder and the run, with a box and rows that say
// why: a curve that does not vary at all, and one beyond the sensor's range (a sum of 10 revolutions
// reported as the sum of one: some 1300 bar, where twice PmaxAbs is 320).
struct RefusedCurve {
    const char* name;
    ventrix::sim::Rt40Fault fault;
    const char* row;
};

void PrintTo(const RefusedCurve& refused, std::ostream* os) {
    *os << refused.name;
}

class QVNRt40RefusesCurves : public QVNRt40EndToEnd, public ::testing::WithParamInterface<RefusedCurve> {};

TEST_P(QVNRt40RefusesCurves, RunEndsWithoutADataSet) {
    writeRt40Vessel();
    startRt40(1000, [](ventrix::sim::Rt40Scenario& s) { s.faults.push_back(GetParam().fault); });
    const QvnRun run = runQvn(R"({"actions": ["ACT_MeasureEngine"],
        "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"},
                    {"kind": "modal", "contains": "TFrm_SimpleError", "answer": "ok"}]})");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << errLog().join("\n").toStdString();
    const QStringList rows = errLog();
    ASSERT_EQ(rows.size(), 2) << rows.join("\n").toStdString();
    EXPECT_TRUE(
        rows[0].startsWith("QVNW_RT40/Datalogger_MeasureCylinde: The datalogger's data of cylinder #2 "
                           "are no measurement of the engine: "))
        << rows[0].toStdString();
    EXPECT_TRUE(rows[0].contains(QLatin1String(GetParam().row))) << rows[0].toStdString();
    EXPECT_EQ(rows[1], "QVNW_Measure/MeasureCylData: Cannot measure cylinder");
    EXPECT_TRUE(keys(ventrix::schema::kMeanDataTable).isEmpty());
    EXPECT_TRUE(keys(ventrix::schema::kMeasDataTable).isEmpty());
    EXPECT_EQ(rt40_->commandTexts().last(), QStringLiteral("ACK00"));
}

INSTANTIATE_TEST_SUITE_P(
    Curves, QVNRt40RefusesCurves,
    ::testing::Values(
        RefusedCurve{
            "WithoutVariation",
            {"S1", 2, ventrix::sim::Rt40FaultKind::Words, 0, QStringList(720, "0500").join(u',').toLatin1()},
            "every sample of the cylinder pressure curve reads 0500 (0 bar): the curve shows no "
            "compression"},
        RefusedCurve{"BeyondTwicePmaxAbs",
                     {"S0", 2, ventrix::sim::Rt40FaultKind::Words, 0, "45,0,8,1400,1400,1"},
                     "bar, outside the -32 to 320 bar"}),
    [](const ::testing::TestParamInfo<RefusedCurve>& info) { return std::string(info.param.name); });

// A four-stroke engine's datalogger sends no fuel samples: measured with fuel, the run would wait for ever
// for a fuel sensor it cannot see. The run is refused before anything is sent, with a box and a row that
// say why, and leaves no data set.
TEST_F(QVNRt40EndToEnd, FourStrokeEngineMeasuredWithFuelIsRefusedBeforeTheRun) {
    writeRt40Vessel(4);
    startRt40();
    const QvnRun run = runQvn(R"({"actions": ["ACT_MeasureEngine"],
        "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "click": ["RB_WithFuel"], "answer": "ok"},
                    {"kind": "modal", "contains": "TFrm_SimpleError", "answer": "ok"}]})");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << errLog().join("\n").toStdString();
    const QStringList rows = errLog();
    ASSERT_EQ(rows.size(), 1) << rows.join("\n").toStdString();
    EXPECT_EQ(rows[0], "QVN_RT40/DataLogger_PrepareMeasure: Engine \"Main engine\" is four-stroke: the RT40 "
                       "datalogger measures fuel-injection pressure on two-stroke engines only. Measure it "
                       "\"WITHOUT fuel\", or switch off \"Measure fuel\" for it in system set-up.");
    EXPECT_TRUE(keys(ventrix::schema::kMeanDataTable).isEmpty());
    EXPECT_TRUE(rt40_->commandTexts().isEmpty()) << rt40_->commandTexts().join(' ').toStdString();
}

// A datalogger that falls silent while the sensors are awaited is asked again after every time-out until
// the run ends: its time-outs are one row that counts them, not a row each.
TEST_F(QVNRt40EndToEnd, SilentDataloggerTimeOutsAreOneRow) {
    writeRt40Vessel();
    startRt40(1000, [](ventrix::sim::Rt40Scenario& s) {
        s.faults.push_back({"S3", 0, ventrix::sim::Rt40FaultKind::Silence, 0, {}});
    });
    // Five 15 s time-outs and 5 s more (with the floor of real time a time-out has under the small scale).
    const qint64 closeAfterMs = 5 * platform::time::timeoutOnTimeLineMs(15000) + 5000;
    const QvnRun run = runQvn(QStringLiteral(R"({"actions": ["ACT_MeasureEngine"],
        "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"},
                    {"kind": "window", "contains": "QVN40 Datalogger", "after": "Receiving Test Array",
                     "delayMs": %1},
                    {"kind": "window", "contains": "FRM_QVNMain", "close": true},
                    {"kind": "message", "contains": "Are you sure that you want to abort the measurement",
                     "answer": "yes"}]})")
                                  .arg(closeAfterMs)
                                  .toUtf8());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << errLog().join("\n").toStdString();
    const qsizetype asked = rt40_->commandTexts().filter(QRegularExpression("^(ACK2[0-9]|NACK)$")).size();
    // Five time-outs and the question the close answered.
    ASSERT_GE(asked, 5) << rt40_->commandTexts().join(' ').toStdString();
    const QStringList timeOuts = errLog().filter("Timeout - nothing received within 15 sec");
    ASSERT_EQ(timeOuts.size(), 1) << errLog().join("\n").toStdString();
    const QRegularExpressionMatch count =
        QRegularExpression("^QVNW_RT40/DataloggerCom: Timeout - nothing received within 15 sec\r\\(the same "
                           "([0-9]+) times in a row\\)$")
            .match(timeOuts[0]);
    ASSERT_TRUE(count.hasMatch()) << timeOuts[0].toStdString();
    // Each question but the last, which the end of the run answered, timed out.
    EXPECT_EQ(count.captured(1).toInt(), asked - 1);
    EXPECT_TRUE(keys(ventrix::schema::kMeanDataTable).isEmpty());
}

// QVN told to end while the datalogger measures (a termination signal, or the main window closed with the
// abort answered Yes): the run ends, and the plug-in is unloaded as the program ends, right after the event
// loop; QVN must end cleanly, with no window of the unloaded plug-in left for the application to destroy.
struct EndDuringRun {
    const char* name;
    const char* prompts; // after the measurement's dialog
    int signal;          // sent once the datalogger has been asked for test arrays; 0: none
};

void PrintTo(const EndDuringRun& end, std::ostream* os) {
    *os << end.name;
}

class QVNRt40EndsDuringARun : public QVNRt40EndToEnd, public ::testing::WithParamInterface<EndDuringRun> {};

TEST_P(QVNRt40EndsDuringARun, RunEndsAndQvnEndsCleanly) {
    writeRt40Vessel();
    startRt40(600000);
    const std::unique_ptr<QProcess> qvn = startQvn(QByteArray(R"({"actions": ["ACT_MeasureEngine"],
                                "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"})") +
                                                   GetParam().prompts + "]}");
    QElapsedTimer waited;
    waited.start();
    while (rt40_->commandTexts().filter(QRegularExpression("^ACK2")).size() < 3 && waited.elapsed() < 60000 &&
           !qvn->waitForFinished(20)) {
    }
    if (GetParam().signal != 0)
        ::kill(static_cast<pid_t>(qvn->processId()), GetParam().signal);
    const QvnRun run = ventrix::test::waitForQvnEnd(*qvn, 20000);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(keys(ventrix::schema::kMeanDataTable).isEmpty());
    EXPECT_EQ(rt40_->commandTexts().last(), QStringLiteral("ACK00"));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, QVNRt40EndsDuringARun,
    ::testing::Values(
        EndDuringRun{"Sigterm", "", SIGTERM},
        EndDuringRun{"MainWindowClosedAndAbortAnsweredYes",
                     R"(, {"kind": "window", "contains": "QVN40 Datalogger", "after": "Measuring data (15-60",
                           "delayMs": 200},
                        {"kind": "window", "contains": "FRM_QVNMain", "close": true},
                        {"kind": "message", "contains": "Are you sure that you want to abort the measurement",
                         "answer": "yes"})",
                     0}),
    [](const ::testing::TestParamInfo<EndDuringRun>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qvnw::test
