#pragma once
// A measurement run of the plug-in's core against the RT6000 simulator on a pseudo-terminal: a data folder
// with one engine, its engine box and the portable datalogger configured, COM1 pointing at the simulator,
// the plug-in's data module with its copy of the main data module, a short time scale with real pauses, and
// the run's error-log rows recorded.

#include "platform/db/Table.h"
#include "platform/time/Timer.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_DataModule.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Prepare.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_StatusControl.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "tests/plugins/DataloggerRunFixture.h"
#include "tests/sim/rt6000/Rt6000Simulator.h"

#include <functional>

namespace rt6000::test {

using ventrix::plugins::test::RunRow;

// How the data folder is configured; each test changes what it needs.
struct Plant {
    int waitTimeBetweenCyl = 0;
    int pulsesPerRev = 60;
    double indexPulsePos = 50;
    double flywheelTolerance = 1;
    int boxMaxRetries = 1;
    double loadResistor = 250;
    QString portableSerial = QStringLiteral("1001");
    // The engine box's number in B-Boxes.DB, and the text its channel rows name it by.
    int boxSerial = 1234;
    QString source = QStringLiteral("1234");
    int maxLogFileSize = 1000; // General.DB's MaxLogFileSize, in units of 1048 bytes
    // Channels of engine box 1234 on engine "ME1": channel, variable, the variable's VarType.
    struct Channel {
        QString channel;
        QString variable;
        QString varType;
        QString rowVarType = {}; // VarType of the EngineChannels.DB row when it differs from VarConfig.DB's
    };
    std::vector<Channel> channels{
        {QStringLiteral("Ana0"), QStringLiteral("PScav"), QStringLiteral("Off-Line")}};
};

class RunFixture : public ventrix::plugins::test::DataloggerRunFixture<ventrix::sim::Rt6000Simulator> {
protected:
    void TearDown() override {
        poll.reset();
        setEngineBoxesDisabled(false);
        DataloggerRunFixture::TearDown();
    }
    void createPlugin() override { createDatamodule(true); }
    void freePlugin() override { freeDatamodule(true); }

    // Writes the tables of the plant.
    void configure(const Plant& plant = {}) {
        {
            qvnw::TDM_QVNW setup(qvnw::DataModuleVariant::DataloggerCopy);
            setup.setPrivateFolder(setup.defaultPrivateFolder());
            for (platform::db::Table* t : {&setup.TBL_General, &setup.TBL_EngineTypes, &setup.TBL_Engines,
                                           &setup.TBL_VarConfig, &setup.TBL_EngineChannels})
                setup.activateDeclared(*t, true);
            platform::db::appendAndPost(setup.TBL_General, [&] {
                set(setup.TBL_General, "DataloggerType", "QVNDLog_RT6000.dll");
                set(setup.TBL_General, "ShipName", "MV Tester");
                set(setup.TBL_General, "WaitTimeBetweenCyl", plant.waitTimeBetweenCyl);
                set(setup.TBL_General, "GeneralMaxRetries", 2);
                set(setup.TBL_General, "MaxLogFileSize", plant.maxLogFileSize);
            });
            platform::db::appendAndPost(setup.TBL_EngineTypes, [&] {
                set(setup.TBL_EngineTypes, "Name", "TypeA");
                set(setup.TBL_EngineTypes, "Stroke", 2);
                set(setup.TBL_EngineTypes, "FlywheelTolrence", plant.flywheelTolerance);
                set(setup.TBL_EngineTypes, "CBoxMeasMode", "DYN");
                set(setup.TBL_EngineTypes, "TrendRPMLimit", 40);
            });
            platform::db::appendAndPost(setup.TBL_Engines, [&] {
                set(setup.TBL_Engines, "IDNumber", 1);
                set(setup.TBL_Engines, "Name", "ME1");
                set(setup.TBL_Engines, "EngineType", "TypeA");
                set(setup.TBL_Engines, "RpmPulsesPerRev", plant.pulsesPerRev);
                set(setup.TBL_Engines, "RpmIndexPulsePos", plant.indexPulsePos);
                set(setup.TBL_Engines, "RpmPotMeter", 100);
            });
            for (const Plant::Channel& c : plant.channels) {
                if (!setup.TBL_VarConfig.FindKey({c.variable}))
                    platform::db::appendAndPost(setup.TBL_VarConfig, [&] {
                        set(setup.TBL_VarConfig, "VarName", c.variable);
                        set(setup.TBL_VarConfig, "VarType", c.varType);
                    });
                platform::db::appendAndPost(setup.TBL_EngineChannels, [&] {
                    set(setup.TBL_EngineChannels, "Source", plant.source);
                    set(setup.TBL_EngineChannels, "EngineName", "ME1");
                    set(setup.TBL_EngineChannels, "Channel", c.channel);
                    set(setup.TBL_EngineChannels, "Variable", c.variable);
                    set(setup.TBL_EngineChannels, "VarType",
                        c.rowVarType.isEmpty() ? c.varType : c.rowVarType);
                });
            }
            setup.DM_QVNWDestroy();
        }
        TDM_Datalogger boxes;
        platform::db::appendAndPost(boxes.TBL_ABoxes, [&] {
            set(boxes.TBL_ABoxes, "NetworkID", "Net1");
            set(boxes.TBL_ABoxes, "PCConnectionType", "RS-232");
            set(boxes.TBL_ABoxes, "SerialCOMPort", 1);
            set(boxes.TBL_ABoxes, "SerialBaudRate", 115200);
            set(boxes.TBL_ABoxes, "SerialParity", "None");
            set(boxes.TBL_ABoxes, "SerialDataBits", 8);
            set(boxes.TBL_ABoxes, "SerialStopBits", 1);
        });
        platform::db::appendAndPost(boxes.TBL_BBoxes, [&] {
            set(boxes.TBL_BBoxes, "SerialNo", plant.boxSerial);
            set(boxes.TBL_BBoxes, "NetworkID", "Net1");
            set(boxes.TBL_BBoxes, "MaxRetries", plant.boxMaxRetries);
            set(boxes.TBL_BBoxes, "LoadResistor", plant.loadResistor);
        });
        platform::db::appendAndPost(boxes.TBL_CBoxes, [&] {
            set(boxes.TBL_CBoxes, "SerialNo", 1001);
            set(boxes.TBL_CBoxes, "CylSensorSensitivityUnit", "mV/bar");
            set(boxes.TBL_CBoxes, "CylSensorSensitivity", 10);
            set(boxes.TBL_CBoxes, "FuelSensorType", "N/A");
        });
    }

    // The plant with only the engine box's pulse channel, which counts "Speed" (on-line) at one pulse a unit.
    void configureSpeedCounter(Plant plant = {}) {
        plant.channels = {{QStringLiteral("Pulse0"), QStringLiteral("Speed"), QStringLiteral("On-Line")}};
        configure(plant);
        TDM_Datalogger boxes;
        platform::db::appendAndPost(boxes.TBL_Counters, [&] {
            set(boxes.TBL_Counters, "SerialNo", plant.boxSerial);
            set(boxes.TBL_Counters, "Counter", 0);
            set(boxes.TBL_Counters, "Pulses/Unit", 1.0);
        });
    }

    // Starts the simulator on COM1 and creates the plug-in's modules.
    void start(ventrix::sim::Scenario scenario) {
        startSimulator(1, std::move(scenario));
        ASSERT_NE(DM_Datalogger(), nullptr);
        ASSERT_NE(mainDataModule(), nullptr);
    }

    // A scenario whose portable datalogger and engine box suit the plant.
    static ventrix::sim::Scenario scenario() {
        ventrix::sim::Scenario s;
        s.replyDelayMs = 5;
        s.portable.connectAfterTests = -1;
        s.portable.disconnectAfterChecks = -1;
        return s;
    }

    bool prepare(uint8_t mode = 0, bool singleBox = false, int serial = 0) {
        return PrepareMeasurement(1, mode, false, singleBox, serial, 2);
    }

    QStringList sentCommands() const {
        QStringList out;
        for (const ventrix::sim::ReceivedSentence& s : sim->received())
            out << QString::fromLatin1(s.command);
        return out;
    }
    // The sentences received, without "$", checksum and line end.
    QStringList sentBodies() const {
        QStringList out;
        for (const ventrix::sim::ReceivedSentence& s : sim->received()) {
            const QByteArray& whole = s.sentence;
            out << QString::fromLatin1(whole.mid(1, whole.indexOf('*') - 1));
        }
        return out;
    }
    QString varType(const QString& variable) {
        return mainDataModule()->TBL_VarConfig.Lookup("VarName", {variable}, "VarType").toString();
    }
    // Runs action on the main thread once the port is open and the wait for the box has begun: the port
    // settles for 5 s after opening, so a second after that.
    void whenWaiting(std::function<void()> action) {
        openedAt = -1;
        poll = std::make_unique<platform::time::Timer>([this, action] {
            if (!DM_Datalogger()->Comm.isOpen())
                return;
            if (openedAt < 0)
                openedAt = platform::time::tickMs();
            if (platform::time::tickMs() - openedAt < 6000)
                return;
            poll->stop();
            action();
        });
        poll->start(20);
    }
    std::unique_ptr<platform::time::Timer> poll;
    qint64 openedAt = -1;

    QString channelVarType(const QString& channel) {
        platform::db::Table& t = mainDataModule()->TBL_EngineChannels;
        t.setFiltered(false);
        return t.Lookup("Source;EngineName;Channel", {"1234", "ME1", channel}, "VarType").toString();
    }
};

} // namespace rt6000::test
