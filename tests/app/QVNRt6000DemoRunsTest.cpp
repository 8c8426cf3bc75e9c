// The demo vessel measured by the real QVN against the RT6000 simulator the way a user tries it: with the
// flywheel's pulse angles read, and one cylinder alone. What QVN stores and shows must be what the
// simulator's flywheel and engine model give, computed here from the simulator's own settings.

#include "tests/app/QVNRt6000Env.h"

#include "app/views/QVNW_Diagrams.h"
#include "app/views/ViewRules.h"

namespace qvnw::test {
namespace {

constexpr char kMeasureAll[] =
    R"({"actions": ["ACT_MeasureEngine"],
        "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"}]})";
constexpr char kMeasureOneWithFuel[] =
    R"({"actions": ["ACT_MeasureEngine"],
        "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect",
                     "click": ["RB_OneCylinder", "RB_WithFuel"], "answer": "ok"}]})";

// The pulse gaps of the simulator's flywheel as the box reports them from the index pulse on: the two
// halves the index pulse cuts its gap into, then the regular gaps.
QList<double> flywheelGaps(const ventrix::sim::PortableBox& p) {
    const double gap = 360.0 / p.pulsesPerRev;
    const double first = p.indexPulsePos * gap / 100.0;
    QList<double> gaps{first, gap - first};
    for (int i = 1; i < p.pulsesPerRev; ++i)
        gaps << gap;
    return gaps;
}

TEST_F(QVNRt6000EndToEnd, DemoRpmViewShowsTheFlywheelOfTheSimulatorWithinItsTolerance) {
    writeVessel(2);
    {
        // The demo vessel with the pulse angles read at each cylinder.
        TDM_QVNW& dm = create();
        platform::db::editAndPost(dm.TBL_General,
                                  [&] { dm.TBL_General.FieldByName("IncludeRPMAngles").setAsBoolean(true); });
        dm.DM_QVNWDestroy();
        dm_.reset();
        CorvelFreeDM();
    }
    const ventrix::sim::Scenario s = scenario();
    startSimulator(s);
    const QvnRun run = runQvn(kMeasureAll);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(errLog(), QStringList{}) << run.err.toStdString();

    // What the flywheel gives: each cylinder's angles are the gaps from the index pulse on.
    const QList<double> gaps = flywheelGaps(s.portable);
    const std::vector<Row> cylinders = rowsOf(ventrix::schema::kMeasDataTable, 1);
    ASSERT_EQ(cylinders.size(), 2u);
    for (const Row& row : cylinders) {
        const QStringList angles = lines(row.at("RPMAngles"));
        ASSERT_EQ(angles.size(), gaps.size());
        for (qsizetype i = 0; i < gaps.size(); ++i)
            EXPECT_NEAR(angles[i].toDouble(), gaps[i], 0.005) << "gap " << i;
    }

    TDM_QVNW& dm = create();
    ASSERT_TRUE(dm.TBL_Mean.FindKey({1}));
    ASSERT_TRUE(dm.TBL_Engines.FindKey({kEngineNo}));
    ASSERT_TRUE(dm.TBL_EngineTypes.FindKey({dm.TBL_Engines.FieldByName("EngineType").AsString()}));
    dm.OpenMeasureKey = 1;
    const std::optional<RpmAnglesView> view = buildRpmAnglesView(dm);
    ASSERT_TRUE(view.has_value());
    // One bar per pulse interval: the index pulse's two halves are one interval of the flywheel.
    EXPECT_EQ(view->expectedPulses, s.portable.pulsesPerRev);
    EXPECT_EQ(view->actualPulses, s.portable.pulsesPerRev);
    platform::chart::Chart chart = makeRpmAnglesChart();
    RPMAnglesUpdateGraphics(view->data, chart, int(view->data.size()), view->tolerance, false);
    const platform::chart::Series* bars = chart.findSeries("Series_Rpm_PulseDev_OK");
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->points.size(), std::size_t(s.portable.pulsesPerRev));
    const double nominal = 360.0 / s.portable.pulsesPerRev;
    for (std::size_t i = 0; i < bars->points.size(); ++i) {
        // The interval's angle on the flywheel less its nominal angle: 0 for every interval of the simulator.
        const double expected = (i == 0 ? gaps[0] + gaps[1] : gaps[qsizetype(i) + 1]) - nominal;
        EXPECT_NEAR(bars->points[i].y, expected, 0.01) << "bar " << i + 1;
        EXPECT_NE(bars->points[i].colour, chart.findSeries("Series_Rpm_PulseDev_Not")->colour)
            << "bar " << i + 1 << " is drawn out of limits";
    }
    dm.DM_QVNWDestroy();
}

// The engineer mounts the sensors on the cylinder QVN asks for, however often he measured on the same
// simulator before: each one-cylinder run of cylinder 1 stores the engine model's cylinder 1.
TEST_F(QVNRt6000EndToEnd, OneCylinderRunsOfCylinderOneMeasureThatCylinderOfTheEngineModel) {
    writeVessel();
    startSimulator(scenario());
    for (int key = 1; key <= 2; ++key) {
        SCOPED_TRACE("run " + std::to_string(key));
        const QvnRun run = runQvn(kMeasureOneWithFuel);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(errLog(), QStringList{}) << run.err.toStdString();
        const std::vector<Row> mean = rowsOf(ventrix::schema::kMeanDataTable, key);
        ASSERT_EQ(mean.size(), 1u);
        EXPECT_EQ(mean[0].at("Cylinders"), "1");
        const std::vector<Row> cylinders = rowsOf(ventrix::schema::kMeasDataTable, key);
        ASSERT_EQ(cylinders.size(), 1u);
        EXPECT_EQ(cylinders[0].at("CylinderNo"), "1");
        expectResultsOfTheEngineModel(cylinders, true);
    }
}

// A demo engine that varies (a seed, as run.sh gives the simulator) runs a little differently at every
// measurement, as a real engine does: two measurements on one simulator store different pressures and
// speeds, each the engine model of its own run.
TEST_F(QVNRt6000EndToEnd, TwoMeasurementsOfAVaryingDemoEngineEachStoreTheEngineOfTheirRun) {
    writeVessel(2);
    ventrix::sim::Scenario s = scenario();
    s.variation = ventrix::sim::EngineVariation{5};
    // The seed's first two runs lie apart by more than the tolerances of the comparison below.
    const ventrix::sim::EngineRun first = ventrix::sim::varyEngine(*s.engine, *s.variation, 1);
    const ventrix::sim::EngineRun second = ventrix::sim::varyEngine(*s.engine, *s.variation, 2);
    ASSERT_GT(std::abs(first.load - second.load), 0.01);
    startSimulator(s);
    const QvnRun run = runQvn(R"({"actions": ["ACT_MeasureEngine", "ACT_MeasureEngine"],
        "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "click": ["RB_WithFuel"], "answer": "ok"},
                    {"kind": "modal", "contains": "FRM_MeasureSelect", "click": ["RB_WithFuel"], "answer": "ok"}]})");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(errLog(), QStringList{}) << run.err.toStdString();
    ASSERT_EQ(keys(ventrix::schema::kMeanDataTable), (QList<int>{1, 2}));
    ASSERT_EQ(sim_->runs(), 2);

    std::vector<std::vector<Row>> sets;
    for (const auto& [key, engine] : {std::pair{1, first}, std::pair{2, second}}) {
        SCOPED_TRACE("measurement " + std::to_string(key));
        const std::vector<Row> cylinders = rowsOf(ventrix::schema::kMeasDataTable, key);
        ASSERT_EQ(cylinders.size(), 2u);
        expectResultsOfTheEngineModel(cylinders, true, false, -1, engine.engine);
        // The speed the box reported for the run, with its one decimal.
        const std::vector<Row> mean = rowsOf(ventrix::schema::kMeanDataTable, key);
        ASSERT_EQ(mean.size(), 1u);
        EXPECT_NEAR(mean[0].at("MeanRPM").toDouble(), s.portable.rpm * engine.speed, 0.051);
        sets.push_back(cylinders);
    }
    for (const char* value : {"PCylMax", "Pcomp", "Pmi"})
        for (std::size_t c = 0; c < 2; ++c)
            EXPECT_NE(sets[0][c].at(value), sets[1][c].at(value)) << value << " of cylinder " << c + 1;
}

} // namespace
} // namespace qvnw::test
