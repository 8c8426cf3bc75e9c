// The real QVN told to end while it measures against the RT6000 simulator: a termination signal, or the
// main window closed (its abort question answered through the script seam). The run must be aborted as the
// status window's Abort does, finished (lights and boxes off) and its rows deleted, and QVN must end by
// itself; answered No, the run goes on to its data set.

#include "tests/app/QVNRt6000Env.h"

#include <QElapsedTimer>
#include <QProcess>
#include <csignal>

namespace qvnw::test {
namespace {

constexpr int kLongMeasurementMs = 600000; // 30 s real: longer than the bound of the program's end
// Real milliseconds QVN may take to end once told: a bound for a hang, far above the few polls it needs.
constexpr int kEndBoundMs = 20000;
constexpr char kMeasure[] = R"({"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"})";
// Once the datalogger was told to measure.
constexpr char kWhileMeasuring[] =
    R"({"kind": "window", "contains": "FRM_Datalogger", "after": "Measuring data (15-60", "delayMs": 2000})";
constexpr char kCloseMainWindow[] = R"({"kind": "window", "contains": "FRM_QVNMain", "close": true})";

QByteArray measureScript(const QList<const char*>& prompts) {
    QByteArray list;
    for (const char* p : prompts)
        list += (list.isEmpty() ? "" : ", ") + QByteArray(p);
    return R"({"actions": ["ACT_MeasureEngine"], "prompts": [)" + list + "]}";
}

// Waits until the simulated datalogger was told to measure (MSR), while QVN runs.
bool waitForMeasurementStart(const ventrix::sim::Rt6000Simulator& sim, QProcess& qvn) {
    QElapsedTimer waited;
    waited.start();
    while (sim.received("MSR").empty() && waited.elapsed() < kRunBoundMs && !qvn.waitForFinished(20)) {
    }
    return !sim.received("MSR").empty() && qvn.state() == QProcess::Running;
}

constexpr char kAbortYes[] =
    R"({"kind": "message", "contains": "Are you sure that you want to abort the measurement", "answer": "yes"})";

struct EndDuringRun {
    const char* name;
    QList<const char*> prompts;
    int signal; // sent once the measurement has started; 0: none
};

void PrintTo(const EndDuringRun& end, std::ostream* os) {
    *os << end.name;
}

class QVNRt6000EndsDuringARun : public QVNRt6000EndToEnd,
                                public ::testing::WithParamInterface<EndDuringRun> {};

TEST_P(QVNRt6000EndsDuringARun, RunIsAbortedFinishedAndGoneAndQvnEnds) {
    ventrix::sim::Scenario s = scenario();
    s.portable.msrDurationMs = kLongMeasurementMs;
    startFaultRun(std::move(s));
    const std::unique_ptr<QProcess> qvn = startQvn(measureScript(GetParam().prompts));
    ASSERT_TRUE(waitForMeasurementStart(*sim_, *qvn))
        << "the first cylinder's measurement never started: " << qvn->readAllStandardError().toStdString()
        << errLog().join("\n").toStdString();
    if (GetParam().signal != 0)
        ::kill(static_cast<pid_t>(qvn->processId()), GetParam().signal);
    const QvnRun run = ventrix::test::waitForQvnEnd(*qvn, kEndBoundMs);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    EXPECT_EQ(sim_->received("MSR").size(), 1u) << "no cylinder after the abort";
    expectFinishReceived();
    // The cylinder the run ended in is named in the log, without a box: the end of the run is no fault the
    // user must be told of.
    EXPECT_EQ(errLog(), kCylinderNotMeasuredRows) << run.err.toStdString();
    EXPECT_EQ(sql(ventrix::schema::kErrLogTable, "SELECT Critial FROM ErrLog ORDER BY rowid"),
              (QStringList{"1", "0"}));
    EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), QList<int>{1});
    EXPECT_EQ(keys(ventrix::schema::kMeasDataTable), QList<int>{1});
    expectEarlierSetUntouched();
}

INSTANTIATE_TEST_SUITE_P(
    Ends, QVNRt6000EndsDuringARun,
    // SIGHUP: the terminal QVN was started from is closed.
    ::testing::Values(EndDuringRun{"Sigterm", {kMeasure}, SIGTERM},
                      EndDuringRun{"Sighup", {kMeasure}, SIGHUP},
                      EndDuringRun{"MainWindowClosedAndAbortAnsweredYes",
                                   {kMeasure, kWhileMeasuring, kCloseMainWindow, kAbortYes},
                                   0}),
    [](const ::testing::TestParamInfo<EndDuringRun>& info) { return std::string(info.param.name); });

TEST_F(QVNRt6000EndToEnd, ClosingTheMainWindowDuringAMeasurementAnsweredNoLetsTheRunFinish) {
    startFaultRun(scenario());
    const QvnRun run = runQvn(measureScript(
        {kMeasure, kWhileMeasuring, kCloseMainWindow,
         R"({"kind": "message", "contains": "Are you sure that you want to abort the measurement", "answer": "no"})"}));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    EXPECT_EQ(sim_->received("MSR").size(), 2u);
    expectFinishReceived();
    EXPECT_EQ(errLog(), QStringList{}) << run.err.toStdString();
    EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), (QList<int>{1, 2}));
    const std::vector<Row> cylinders = rowsOf(ventrix::schema::kMeasDataTable, 2);
    ASSERT_EQ(cylinders.size(), 2u);
    for (const Row& c : cylinders)
        EXPECT_GT(c.at("Pmi").toDouble(), 5) << "cylinder " << c.at("CylinderNo").toStdString();
    expectEarlierSetUntouched();
}

} // namespace
} // namespace qvnw::test
