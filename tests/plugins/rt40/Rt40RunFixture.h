/*
 * Sets up the data folder and chain for a run of the RT40 plug-in against its simulator, and gives
 * tests the host's steps to drive. configure builds, from a Plant, a General row, one engine type,
 * one engine, a Mean row and a Datalogging chain row. start runs the simulator on port 2 and
 * asserts that both data modules exist. measureOne chains the host's cylinder steps and appends
 * the Measure row the plug-in stores into; measured reads a field back from that row. Every helper
 * that touches mainDataModule needs start to have run first.
 */
#pragma once
// A measurement run of the plug-in's core against the RT40 simulator on a pseudo-terminal: a data folder with
// one six-cylinder two-stroke engine on the chain "Chain1" (COM2), COM2 pointing at the simulator, the
// plug-in's data module with its copy of the main data module, a short time scale with real pauses, and the
// run's rows recorded.

#include "platform/db/Table.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_DataModule.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_Run.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "tests/plugins/DataloggerRunFixture.h"
#include "tests/sim/rt40/Rt40Simulator.h"

namespace rt40::test {

using ventrix::plugins::test::RunRow;

// How the data folder is configured; each test changes what it needs.
struct Plant {
    int stroke = 2;
    int cylinders = 6;
    QString chain = QStringLiteral("Chain1");
    // Kept apart from chain, which names the Datalogging row, so a test can point the engine at a
    // chain that does not exist, or at none.
    QString engineChain = QStringLiteral("Chain1");
    QString parity = QStringLiteral("None");
    QString fuelSensor = QStringLiteral("IPT-01 1000 bar");
    int acceptConnect = 2;
    // Used for both the Scav1 and the Scav2 multiplier of the chain.
    double scavMult = 100;
};

class RunFixture : public ventrix::plugins::test::DataloggerRunFixture<ventrix::sim::Rt40Simulator> {
protected:
    // Used by the Mean row, every appended Measure row, MeasureCylinder's argument and measured's
    // lookup, so the row the plug-in fills is the row the test reads.
    static constexpr int kMeasureKey = 5;

    void createPlugin() override { createDatamodule(true); }
    void freePlugin() override { freeDatamodule(true); }

    void configure(const Plant& plant = {}) {
        {
            // A separate copy of the main data module writes the folder; its five tables are
            // activated before any row is appended.
            qvnw::TDM_QVNW setup(qvnw::DataModuleVariant::DataloggerCopy);
            setup.setPrivateFolder(setup.defaultPrivateFolder());
            for (platform::db::Table* t : {&setup.TBL_General, &setup.TBL_EngineTypes, &setup.TBL_Engines,
                                           &setup.TBL_Mean, &setup.TBL_Measure})
                setup.activateDeclared(*t, true);
            platform::db::appendAndPost(setup.TBL_General, [&] {
                set(setup.TBL_General, "DataloggerType", "QVNDLog_RT40.dll");
                set(setup.TBL_General, "ShipName", "MV Tester");
                set(setup.TBL_General, "AcceptConnect", plant.acceptConnect);
                set(setup.TBL_General, "StableCyl1", 1);
                set(setup.TBL_General, "StableOtherCyl", 1);
                set(setup.TBL_General, "WaitTimeBetweenCyl", 0);
            });
            platform::db::appendAndPost(setup.TBL_EngineTypes, [&] {
                set(setup.TBL_EngineTypes, "Name", "TypeA");
                set(setup.TBL_EngineTypes, "Stroke", plant.stroke);
                set(setup.TBL_EngineTypes, "NoOfCylinders", plant.cylinders);
                set(setup.TBL_EngineTypes, "Layout", "In-Line");
                set(setup.TBL_EngineTypes, "FlywheelTolrence", 1.0);
                set(setup.TBL_EngineTypes, "CylMeasureStartLimit", 10.0);
                set(setup.TBL_EngineTypes, "PmaxAbs", 180.0);
                set(setup.TBL_EngineTypes, "FuelMeasureStartLimit", 10.0);
                set(setup.TBL_EngineTypes, "TrendRPMLimit", 40);
            });
            platform::db::appendAndPost(setup.TBL_Engines, [&] {
                set(setup.TBL_Engines, "IDNumber", 1);
                set(setup.TBL_Engines, "Name", "ME1");
                set(setup.TBL_Engines, "EngineType", "TypeA");
                set(setup.TBL_Engines, "DataloggerChain", plant.engineChain);
                set(setup.TBL_Engines, "DataloggerMuxNo", 1);
                set(setup.TBL_Engines, "TDCOffsets", QStringLiteral("-180\r\n").repeated(plant.cylinders));
            });
            platform::db::appendAndPost(setup.TBL_Mean, [&] {
                set(setup.TBL_Mean, "MeasureKey", kMeasureKey);
                set(setup.TBL_Mean, "EngineNo", 1);
            });
            // The setup copy is destroyed inside its own block, so it is gone before the
            // datalogger module below is created.
            setup.DM_QVNWDestroy();
        }
        // Port number 2 in this row is the same port start passes to startSimulator.
        TDM_Datalogger module;
        platform::db::appendAndPost(module.TBL_Datalogging, [&] {
            platform::db::Table& t = module.TBL_Datalogging;
            set(t, "Name", plant.chain);
            set(t, "DataloggerCOMPort", 2);
            set(t, "DataloggerBaud", 9600);
            set(t, "DataloggerParity", plant.parity);
            set(t, "DataloggerDataBits", 8);
            set(t, "DataloggerStopBits", 1);
            set(t, "DataloggerCylMult", 25.0);
            set(t, "AmplifierCylMult", 10.0);
            set(t, "CylSensorMult", 20.0);
            set(t, "DataloggerFuelMult", 10.0);
            set(t, "FuelSensorType", plant.fuelSensor);
            set(t, "FuelSensorMult", 62.5);
            set(t, "FuelSensorOffset", 4.0);
            set(t, "DataloggerScav1Mult", plant.scavMult);
            set(t, "DataloggerScav2Mult", plant.scavMult);
            set(t, "ScavAirSensorMult", 0.25);
            set(t, "ScavAirSensorOffset", 4.0);
        });
    }

    // Starts the simulator on COM2 and creates the plug-in's modules.
    void start(ventrix::sim::Rt40Scenario scenario = quickScenario()) {
        startSimulator(2, std::move(scenario));
        ASSERT_NE(DM_Datalogger(), nullptr);
        ASSERT_NE(mainDataModule(), nullptr);
    }

    // A 5 ms reply delay and a 500 ms measurement; tests add faults or other changes to the
    // scenario it returns.
    static ventrix::sim::Rt40Scenario quickScenario() {
        ventrix::sim::Rt40Scenario s;
        s.replyDelayMs = 5;
        s.measureMs = 500;
        return s;
    }

    // The MeasData.DB row the host appends before it measures a cylinder.
    void appendCylinder(int cyl) {
        platform::db::Table& m = mainDataModule()->TBL_Measure;
        platform::db::appendAndPost(m, [&] {
            set(m, "MeasureKey", kMeasureKey);
            set(m, "CylinderNo", cyl);
        });
    }

    // One cylinder as the host measures it: reset, connection, the row, the measurement, the disconnection.
    bool measureOne(int cyl, uint8_t mode, bool fuel) {
        // Reset and the connection check run first, so a failure in either leaves no Measure row
        // for the cylinder.
        if (!Reset() || !CheckSensorConnection(cyl, mode, fuel))
            return false;
        appendCylinder(cyl);
        // Mode 3 is the disconnection check; && runs it only after a successful measurement, and a
        // failure of either one fails the cylinder.
        return MeasureCylinder(kMeasureKey, cyl, fuel) && CheckSensorConnection(cyl, 3, fuel);
    }

    QString measured(int cyl, const char* name) {
        platform::db::Table& m = mainDataModule()->TBL_Measure;
        // Refreshed first so that rows posted by the plug-in are seen; the lookup uses the
        // composite key MeasureKey;CylinderNo.
        m.Refresh();
        return m.Lookup("MeasureKey;CylinderNo", {kMeasureKey, cyl}, QLatin1String(name)).toString();
    }
};

} // namespace rt40::test
