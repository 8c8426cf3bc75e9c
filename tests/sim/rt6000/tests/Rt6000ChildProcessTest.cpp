// A program started while the simulator runs (the real QVN, started by an end-to-end test) must not get a
// copy of the simulator's end of the line: a hang-up would never reach it.

#include "tests/sim/rt6000/Rt6000Simulator.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace ventrix::sim::test {
namespace {

TEST(Rt6000SimChildProcess, HangUpReachesAProgramStartedAfterTheSimulator) {
    Rt6000Simulator sim;
    sim.start();
    // cat reads the line until the hang-up ends its read.
    QProcess reader;
    reader.start(QStringLiteral("cat"), {sim.devicePath()});
    ASSERT_TRUE(reader.waitForStarted(10000));
    // It reads the line before the hang-up.
    sim.sendRaw("ready\n");
    QByteArray read;
    while (!read.contains("ready") && reader.waitForReadyRead(10000))
        read += reader.readAllStandardOutput();
    ASSERT_TRUE(read.contains("ready")) << read.toStdString();
    sim.hangUp();
    const bool ended = reader.waitForFinished(10000);
    if (!ended) {
        reader.kill();
        reader.waitForFinished(5000);
    }
    EXPECT_TRUE(ended) << "the child still held the simulator's end of the line";
}

} // namespace
} // namespace ventrix::sim::test
