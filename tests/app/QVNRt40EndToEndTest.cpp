// The real QVN, offscreen, measures the first-generation demo vessel's engine against the RT40 simulator (in
// this process, on a pseudo-terminal that the chain's COM port names), on one short time scale. The stored
// curves must be what the simulator sent, the results close to the simulator's engine model.

#include "tests/app/QVNRt6000Env.h"

#include "tests/sim/rt40/Rt40Simulator.h"

#include <QElapsedTimer>
#include <QProcess>
#include <csignal>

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
    void writeRt40Vessel() {
        QJsonObject data = ventrix::demo::loadData(QStringLiteral(DEMO_RT40_VESSEL_DATA));
        setField(data, ventrix::schema::kGeneralTable, "AcceptConnect", 1);
        setField(data, ventrix::schema::kGeneralTable, "StableCyl1", 1);
        setField(data, ventrix::schema::kGeneralTable, "StableOtherCyl", 1);
        setField(data, ventrix::schema::kGeneralTable, "WaitTimeBetweenCyl", 1);
        ventrix::demo::writeVessel(data, dataDir());
    }
    void startRt40(int measureMs = 1000) {
        ventrix::sim::Rt40Scenario s =
            ventrix::sim::Rt40Scenario::fromFile(QStringLiteral(DEMO_RT40_SCENARIO));
        s.baud = 0; // the line's rate is the benchmark's business
        s.measureMs = measureMs;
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
