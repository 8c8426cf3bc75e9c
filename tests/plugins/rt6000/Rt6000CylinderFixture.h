#pragma once
// The cylinder steps of a run against the simulated boxes: the fixture's plant with sensor limits the
// simulated sensors pass, a prepared run, and a data set for crank cylinder 1.

#include "platform/time/Timer.h"
#include "tests/plugins/rt6000/Rt6000RunFixture.h"

#include <QElapsedTimer>
#include <cstddef>

#include <vector>

namespace rt6000::test {

class CylinderRunFixture : public RunFixture {
protected:
    // Runs the step and presses Abort once the simulator has received `count` of `command`, so a test of an
    // endless wait sees what it checks however slow the machine is; after a minute of real time it aborts
    // anyway, so a wait that stopped asking cannot hang the test (its count assertion then fails).
    template <typename Step>
    bool abortAfterSentences(const QByteArray& command, std::size_t count, Step step) {
        QElapsedTimer real;
        real.start();
        platform::time::Timer poll([&] {
            if (sim->received(command).size() >= count || real.hasExpired(60000))
                DM_Datalogger()->Comm.UserAbort = true;
        });
        poll.start(100);
        return step();
    }

    // The plant of the fixture with limits the simulated sensors pass when mounted: Pmax 150 bar x 50 %,
    // a 0.3 V level below the 0.5 V stabilized level.
    void startRun(ventrix::sim::Scenario s, int accept = 1, int stableCyl1 = 0, int stableOther = 0,
                  int stroke = 2, const Plant& plant = {}) {
        configure(plant);
        start(std::move(s));
        qvnw::TDM_QVNW& dm = *mainDataModule();
        dm.TBL_General.First();
        platform::db::editAndPost(dm.TBL_General, [&] {
            set(dm.TBL_General, "AcceptConnect", accept);
            set(dm.TBL_General, "StableCyl1", stableCyl1);
            set(dm.TBL_General, "StableOtherCyl", stableOther);
        });
        dm.TBL_EngineTypes.First();
        platform::db::editAndPost(dm.TBL_EngineTypes, [&] {
            set(dm.TBL_EngineTypes, "Stroke", stroke);
            set(dm.TBL_EngineTypes, "Layout", "In-Line");
            set(dm.TBL_EngineTypes, "NoOfCylinders", 6);
            set(dm.TBL_EngineTypes, "PmaxAbs", 150.0);
            set(dm.TBL_EngineTypes, "CylMeasureStartLimit", 50.0);
        });
        platform::db::Table& cbox = DM_Datalogger()->TBL_CBoxes;
        cbox.First();
        platform::db::editAndPost(cbox, [&] { set(cbox, "CylSensorStabilizedVolt", 0.5); });
        ASSERT_TRUE(prepare());
        // The data set the cylinder steps fill: MeanData.DB key 5 and its row for crank cylinder 1.
        platform::db::appendAndPost(dm.TBL_Mean, [&] {
            set(dm.TBL_Mean, "MeasureKey", 5);
            set(dm.TBL_Mean, "EngineNo", 1);
        });
        platform::db::appendAndPost(dm.TBL_Measure, [&] {
            set(dm.TBL_Measure, "MeasureKey", 5);
            set(dm.TBL_Measure, "CylinderNo", 1);
        });
        rows.clear();
    }
    // The sentences received after the preparation's last one.
    QStringList bodiesAfterPreparation() const {
        QStringList all = sentBodies();
        return all.mid(all.lastIndexOf("AC,ANA") + 1);
    }
    // Ends a run so that a table of cases can start the next.
    void endRun() {
        freeDatamodule(true);
        sim.reset();
        QDir(dataDir()).removeRecursively();
        QDir().mkpath(dataDir());
    }
    static ventrix::sim::Scenario mounted(std::vector<int> passes = {1}) {
        ventrix::sim::Scenario s = scenario();
        s.portable.testMounted = std::move(passes);
        return s;
    }
};

} // namespace rt6000::test
