#pragma once
// The PC side for the simulator's tests: the real serial layer on the simulator's device (through the
// registry, as the plug-in opens it), with a packet collector, on a short time scale.

#include "platform/os/Registry.h"
#include "platform/serial/PacketCollector.h"
#include "platform/serial/Sentence.h"
#include "platform/serial/SerialPort.h"
#include "platform/time/Clock.h"
#include "platform/time/Wait.h"
#include "tests/platform/os/TestEnv.h"
#include "tests/sim/rt6000/Rt6000Simulator.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace ventrix::sim::test {

class SimTest : public ::testing::Test {
protected:
    SimTest() : config_("XDG_CONFIG_HOME", configHome_.path()) { platform::os::Registry::reloadPaths(); }
    ~SimTest() override {
        port_.reset();
        sim_.reset();
        platform::os::Registry::reloadPaths();
    }

    // Starts the simulator and opens COM1 on it.
    void start(Scenario scenario = {}) {
        sim_ = std::make_unique<Rt6000Simulator>(std::move(scenario));
        sim_->start();
        platform::os::Registry(QStringLiteral("SerialPorts"))
            .writeString(QStringLiteral("COM1"), sim_->devicePath());
        port_ = std::make_unique<platform::serial::SerialPort>(platform::serial::PortSettings{1});
        ASSERT_TRUE(port_->open()) << port_->errorString().toStdString();
    }

    void send(const QByteArray& sentence) {
        ASSERT_TRUE(port_->write(platform::serial::frameSentence(sentence)))
            << port_->errorString().toStdString();
    }

    // Reads for waitMs (scaled) or until count packets came, and takes at most count; the raw bytes stay in
    // raw_.
    std::vector<QByteArray> packets(int count, qint64 waitMs) {
        platform::time::waitUntil(
            [&] {
                const QByteArray bytes = port_->readAvailable(0);
                if (!bytes.isEmpty())
                    chunks_.push_back(bytes);
                raw_ += bytes;
                collector_.feed(bytes);
                return collector_.packetCount() >= count;
            },
            waitMs, 2);
        // Packets beyond count stay for the next call.
        std::vector<QByteArray> out;
        while (collector_.hasPacket() && int(out.size()) < count)
            out.push_back(collector_.takePacket());
        return out;
    }

    // Sends one sentence and returns the body of its one reply ("CA,STS,1001,1.02,0"), checking the reply's
    // checksum; empty when none came.
    QByteArray ask(const QByteArray& sentence, qint64 waitMs = 20000) {
        send(sentence);
        const std::vector<QByteArray> replies = packets(1, waitMs);
        if (replies.empty())
            return {};
        return bodyOf(replies.front());
    }

    // Waits (at most 20 s real time) until the simulator has read n sentences; a sentence it does not answer
    // gives no other sign.
    bool waitForSentences(int n) { return sim_->waitForReceived(n, 20000); }

    static QByteArray bodyOf(QByteArray packet) {
        packet.chop(1); // CR
        EXPECT_TRUE(platform::serial::checksumMatches(packet)) << packet.constData();
        const qsizetype star = packet.indexOf('*');
        return packet.mid(1, star - 1);
    }

    platform::time::ScopedTimeScale scale_{0.02};
    QTemporaryDir configHome_;
    platform::os::ScopedEnv config_;
    std::unique_ptr<Rt6000Simulator> sim_;
    std::unique_ptr<platform::serial::SerialPort> port_;
    platform::serial::PacketCollector collector_;
    QByteArray raw_;
    std::vector<QByteArray> chunks_;
};

} // namespace ventrix::sim::test
