#pragma once
// The plug-in's link on a real serial line: the RT6000 simulator plays the boxes on a pseudo-terminal, the
// A-Boxes.DB row names COM3, and the registry value SerialPorts\COM3 points at the simulator's device, so
// the production transport (platform::serial) carries every byte. The error rows of the code under test
// are recorded instead of written. Pauses run for real on a short time scale.

#include "platform/os/Registry.h"
#include "platform/serial/SerialPort.h"
#include "platform/time/Clock.h"
#include "platform/time/Wait.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_DataModule.h"
#include "tests/common/DataFolderEnv.h"
#include "tests/platform/os/TestEnv.h"
#include "tests/plugins/rt6000/Rt6000TestLink.h"
#include "tests/sim/rt6000/Rt6000Simulator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace rt6000::test {

// A fault of the simulated boxes: on every sentence of the command (occurrence 0) or on its n-th one.
inline ventrix::sim::Fault simFault(const char* command, ventrix::sim::FaultKind kind, int occurrence = 0,
                                    int delayMs = 0, const QByteArray& text = {}) {
    return ventrix::sim::Fault{QString::fromLatin1(command), occurrence, kind, delayMs, text};
}

class SimLinkTest : public corvel::test::DataFolderEnv {
protected:
    // Long enough that a loaded machine answers well within a 5 s time-out (250 ms real), short enough that
    // a 10 s time-out passes in half a second.
    static constexpr double kTimeScale = 0.05;
    static constexpr int kComPort = 3;
    // Scaled milliseconds a test waits at most for something the simulator or the link must do.
    static constexpr qint64 kGenerousMs = 400000;

    void SetUp() override {
        DataFolderEnv::SetUp();
        // The line and the simulator need real time to pass.
        pauses_.setMode(platform::time::PauseObserver::Mode::Record);
        platform::os::Registry::reloadPaths();
        ASSERT_TRUE(programDir_.isValid());
        const TransportFactory production = transportFactory();
        setTransportFactory([this, production](const SerialSettings& settings) {
            std::unique_ptr<ventrix::Transport> transport = production(settings);
            port_ = dynamic_cast<platform::serial::SerialPort*>(transport.get());
            return transport;
        });
    }

    void TearDown() override {
        // Whatever a test did, the PC must have framed every sentence right.
        if (sim_) {
            const QStringList faults = sim_->framingFaults();
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n")).toStdString();
        }
        dm_.reset();
        port_ = nullptr;
        sim_.reset();
        setTransportFactory({});
        platform::os::Registry::reloadPaths();
        DataFolderEnv::TearDown();
    }

    // Starts the simulator, points COM3 at it and makes the data module with an A-box row on COM3.
    void startSimulator(ventrix::sim::Scenario scenario = {}) {
        sim_ = std::make_unique<ventrix::sim::Rt6000Simulator>(std::move(scenario));
        sim_->start();
        platform::os::Registry(QStringLiteral("SerialPorts"))
            .writeString(QStringLiteral("COM%1").arg(kComPort), sim_->devicePath());
        dm_ = std::make_unique<TDM_Datalogger>(sink_);
        platform::db::Table& a = dm_->TBL_ABoxes;
        a.Append();
        a.FieldByName("NetworkID").setAsString("Net1");
        a.FieldByName("PCConnectionType").setAsString("RS-232");
        a.FieldByName("SerialCOMPort").setAsInteger(kComPort);
        a.FieldByName("SerialBaudRate").setAsInteger(57600);
        a.FieldByName("SerialParity").setAsString("None");
        a.FieldByName("SerialDataBits").setAsInteger(8);
        a.FieldByName("SerialStopBits").setAsInteger(1);
        ASSERT_TRUE(a.Post());
        comm().MaxRetries = 3;
    }

    // Opens the link from the A-box row, as the preparation does.
    void openLink(bool logOn = false, uint8_t echoToSensorTest = 0) {
        ASSERT_TRUE(dm_->TBL_ABoxes.FindKey({QStringLiteral("Net1")}));
        // The five seconds the boxes get after the port opens pass at once (the time line still moves on by
        // them): nothing on the line waits for them, and every test would spend a quarter second on them.
        pauses_.setMode(platform::time::PauseObserver::Mode::Skip);
        const bool opened = comm().OpenCommunication(dm_->currentABox(), logOn, echoToSensorTest);
        pauses_.setMode(platform::time::PauseObserver::Mode::Record);
        ASSERT_TRUE(opened) << rowText();
        ASSERT_NE(port_, nullptr) << "the link did not use the serial layer";
        ASSERT_EQ(port_->devicePath(), sim_->devicePath());
    }

    void start(ventrix::sim::Scenario scenario = {}, bool logOn = false) {
        startSimulator(std::move(scenario));
        if (HasFatalFailure())
            return;
        openLink(logOn);
    }

    QVNW_RT6000_Communication& comm() { return dm_->Comm; }

    // The sentences the simulator received, as sent without their line ends.
    QStringList receivedTexts(const QByteArray& command = {}) const {
        QStringList out;
        for (const ventrix::sim::ReceivedSentence& r :
             command.isEmpty() ? sim_->received() : sim_->received(command))
            out << QString::fromLatin1(r.sentence);
        return out;
    }

    // Waits until the boxes have read n sentences; one they do not answer gives no other sign of it.
    bool waitForSentences(std::size_t n) const {
        return platform::time::waitUntil([&] { return sim_->received().size() >= n; }, kGenerousMs);
    }

    QStringList rowMessages() const { return messagesOf(rows); }
    std::string rowText() const { return rowMessages().join(QStringLiteral(" | ")).toStdString(); }

    QString logPath() const {
        return QDir(programDir_.path()).filePath(QString::fromLatin1(kCommLogFileName));
    }
    QByteArray logBytes() const {
        QFile f(logPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    platform::time::ScopedTimeScale scale_{kTimeScale};
    QTemporaryDir programDir_;
    platform::os::test::ScopedProgramFolder programFolder_{programDir_.path()};
    std::unique_ptr<ventrix::sim::Rt6000Simulator> sim_;
    std::unique_ptr<TDM_Datalogger> dm_;
    // The port the link opened; owned by the link.
    platform::serial::SerialPort* port_ = nullptr;
    std::vector<RecordedRow> rows;
    RecordingSink sink_{rows};
};

} // namespace rt6000::test
