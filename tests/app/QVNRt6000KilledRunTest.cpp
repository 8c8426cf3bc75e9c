// A measurement that never ends: QVN killed (SIGKILL, as a crash or a power loss ends it) at many points of
// a run against the RT6000 simulator, then started again.

#include "tests/app/QVNRt6000Env.h"

#include <QElapsedTimer>
#include <QThread>

namespace qvnw::test {
namespace {

class QVNRt6000Killed : public QVNRt6000EndToEnd {
protected:
    // Keys of the runs marked unfinished in the data folder.
    QList<int> markedKeys() const {
        QList<int> out;
        if (tableExists(ventrix::schema::kMeasureRunsTable))
            for (const QString& k : sql(ventrix::schema::kMeasureRunsTable,
                                        "SELECT MeasureKey FROM MeasureRuns ORDER BY MeasureKey"))
                out << k.toInt();
        return out;
    }
    int cylinderRows(int key) const {
        return sql(ventrix::schema::kMeasDataTable, "SELECT COUNT(*) FROM MeasData WHERE MeasureKey = ?",
                   {key})
            .value(0)
            .toInt();
    }
    // A data set as a finished run leaves it: every result there, on each of its two cylinders.
    bool complete(int key) const {
        return sql(ventrix::schema::kMeanDataTable,
                   "SELECT COUNT(*) FROM MeanData WHERE MeasureKey = ? AND MeanPmi IS NOT NULL", {key})
                       .value(0) == "1" &&
               sql(ventrix::schema::kMeasDataTable,
                   "SELECT COUNT(*) FROM MeasData WHERE MeasureKey = ? AND Pmi IS NOT NULL", {key})
                       .value(0) == "2";
    }
    // The finish's first sentence came: after the run's last disconnection check (of `checks`) LED 2 went
    // off twice, once when the sensors were off and once at the finish.
    bool finishHadBegun(std::size_t checks) const {
        if (sim_->received("DCN").size() < checks)
            return false;
        const std::vector<ventrix::sim::ReceivedSentence> got = sim_->received();
        const auto lastCheck =
            std::find_if(got.rbegin(), got.rend(), [](const auto& r) { return r.command == "DCN"; });
        return std::count_if(got.rbegin(), lastCheck,
                             [](const auto& r) { return r.sentence.contains("AC,LED,2,OFF"); }) >= 2;
    }
    // The data sets a start named as deleted, in order.
    QList<int> deletedSets() const {
        QList<int> out;
        static const QRegularExpression named(QStringLiteral(
            "^QVNW_Measure/RemoveUnfinishedDataSets: The measurement of data set (-?\\d+) of engine "
            "\"Main engine\" \\(no\\. 1\\)"));
        for (const QString& row : errLog())
            if (const QRegularExpressionMatch m = named.match(row); m.hasMatch())
                out << m.captured(1).toInt();
        return out;
    }
};

// The state a killed run left: where the kill came, what of its data set was there.
struct KillState {
    bool marked = false;
    int key = 0;
    int cylinderRows = -1; // -1: no MeanData.DB row
};

// QVN is killed (SIGKILL, as a crash or a power loss ends it) at 30 and more points of a two-cylinder
// measurement, each run starting where the last was killed: after the n-th sentence the datalogger received,
// spread over the whole run, and at spread delays after the last disconnection check, while the program
// calculates, stores and finishes. Every start deletes what the run before left unfinished and names it; the
// earlier sets stay as they were; the measurement after the last kill stores its set.
TEST_F(QVNRt6000Killed, StartAfterAKillLeavesNoUnfinishedSetAndTheNextMeasurementWorks) {
    writeVessel(2);
    addEarlierDataSet();
    constexpr char kMeasure[] = R"({"actions": ["ACT_MeasureEngine"],
        "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"}]})";

    // A whole run first: an earlier set measured by QVN, and the sentences a run sends.
    startSimulator(scenario());
    ASSERT_EQ(runQvn(kMeasure).exitCode, 0);
    ASSERT_EQ(keys(ventrix::schema::kMeanDataTable), (QList<int>{1, 2}));
    ASSERT_TRUE(complete(2));
    const std::vector<ventrix::sim::ReceivedSentence> whole = sim_->received();
    const std::size_t checks = sim_->received("DCN").size();
    const qint64 calculating =
        sim_->received("DCN").back().time.msecsTo(whole.back().time); // to the finish's last sentence
    ASSERT_GT(whole.size(), 20u);
    const std::vector<Row> earlier1 = rowsOf(ventrix::schema::kMeanDataTable, 1),
                           earlier2 = rowsOf(ventrix::schema::kMeanDataTable, 2),
                           earlierCyl1 = rowsOf(ventrix::schema::kMeasDataTable, 1),
                           earlierCyl2 = rowsOf(ventrix::schema::kMeasDataTable, 2);

    struct KillPoint {
        std::size_t sentences; // kill once this many arrived
        qint64 afterLastCheckMs = -1;
    };
    // The last kill comes before the run wrote anything, so the last start has nothing to delete.
    std::vector<KillPoint> points;
    for (int d = 0; d < 8; ++d)
        points.push_back({0, calculating * d / 8});
    const std::size_t step = (whole.size() + 25) / 26;
    for (std::size_t n = whole.size() - 1; n > 1; n = n > step ? n - step : 1)
        points.push_back({n});
    points.push_back({1});
    ASSERT_GE(points.size(), 32u);

    std::vector<KillState> states;
    QList<int> leftUnfinished;
    int kills = 0;
    for (const KillPoint& point : points) {
        SCOPED_TRACE(point.afterLastCheckMs < 0 ? "after sentence " + std::to_string(point.sentences)
                                                : std::to_string(point.afterLastCheckMs) + " ms after the "
                                                                                           "last check");
        startSimulator(scenario());
        std::unique_ptr<QProcess> qvn = startQvn(kMeasure);
        QElapsedTimer bound;
        bound.start();
        bool killed = false;
        while (!qvn->waitForFinished(2)) {
            const bool reached = point.afterLastCheckMs < 0 ? sim_->received().size() >= point.sentences
                                                            : sim_->received("DCN").size() >= checks;
            if (reached) {
                if (point.afterLastCheckMs > 0)
                    QThread::msleep(static_cast<unsigned long>(point.afterLastCheckMs));
                qvn->kill();
                qvn->waitForFinished(5000);
                killed = true;
                break;
            }
            ASSERT_LT(bound.elapsed(), kRunBoundMs) << "the run never reached its kill point";
        }
        // A run that ended before its point (it sent fewer sentences) is no kill, but its set must stay.
        kills += killed ? 1 : 0;
        KillState state;
        const QList<int> marked = markedKeys();
        ASSERT_LE(marked.size(), 1);
        state.marked = !marked.isEmpty();
        const QList<int> sets = keys(ventrix::schema::kMeanDataTable);
        for (int key : sets)
            if (!complete(key))
                state.key = key;
        if (state.key != 0) {
            // An incomplete set is always a marked one.
            EXPECT_EQ(marked, QList<int>{state.key});
            state.cylinderRows = cylinderRows(state.key);
        }
        // Once the finish talks to the datalogger the set is stored: a kill then must not cost it.
        if (killed && finishHadBegun(checks)) {
            EXPECT_EQ(marked, QList<int>{}) << "a stored set is still marked while the finish runs";
            EXPECT_TRUE(complete(sets.back()));
        }
        // (A QVN that did not run, another Ventrix of the user holding the lock, left nothing new.)
        if (killed && state.marked && sets.contains(marked.front()))
            leftUnfinished << marked.front();
        states.push_back(state);
    }

    // The next measurement, after a start that deletes what the last kill left.
    QList<int> before = keys(ventrix::schema::kMeanDataTable);
    before.removeIf([&](int key) { return !complete(key); });
    startSimulator(scenario());
    const QvnRun last = runQvn(kMeasure);
    ASSERT_EQ(last.exitCode, 0) << last.err.toStdString();

    EXPECT_EQ(deletedSets(), leftUnfinished) << errLog().join("\n").toStdString();
    EXPECT_EQ(markedKeys(), QList<int>{});
    const QList<int> sets = keys(ventrix::schema::kMeanDataTable);
    ASSERT_EQ(sets.size(), before.size() + 1);
    for (int key : sets)
        EXPECT_TRUE(complete(key)) << "data set " << key;
    EXPECT_EQ(rowCount(ventrix::schema::kMeasDataTable), 2 * sets.size());
    EXPECT_EQ(rowsOf(ventrix::schema::kMeanDataTable, 1), earlier1);
    EXPECT_EQ(rowsOf(ventrix::schema::kMeanDataTable, 2), earlier2);
    EXPECT_EQ(rowsOf(ventrix::schema::kMeasDataTable, 1), earlierCyl1);
    EXPECT_EQ(rowsOf(ventrix::schema::kMeasDataTable, 2), earlierCyl2);

    // The kills came before the data set, with none, one and both of its cylinder rows, and after it.
    const auto seen = [&](int rows) {
        return std::any_of(states.begin(), states.end(),
                           [&](const KillState& s) { return s.cylinderRows == rows; });
    };
    EXPECT_TRUE(seen(-1));
    EXPECT_TRUE(seen(0));
    EXPECT_TRUE(seen(1));
    EXPECT_TRUE(seen(2));
    EXPECT_FALSE(leftUnfinished.isEmpty());
    EXPECT_GE(kills, 30);
}

} // namespace
} // namespace qvnw::test
