/*
 * Tests SerialPort against a pseudo-terminal. Each fixture gives the registry a fresh config home,
 * points COM3 at a new PtyLine and runs at time scale 0.02. The tests cover how a COM number finds
 * its device (environment first, then registry, then the standard device), sending and receiving,
 * parity names, purging, the bytes-arrived callback, unlimited input, read timeouts on the scaled
 * clock, hang-up, refused settings and reopening.
 */
#include "platform/serial/SerialPort.h"
#include "platform/os/Registry.h"
#include "platform/serial/PacketCollector.h"
#include "platform/serial/Sentence.h"
#include "platform/time/Clock.h"
#include "platform/time/Wait.h"
#include "tests/platform/os/TestEnv.h"
#include "tests/platform/serial/PtyLine.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using platform::os::ScopedEnv;

using namespace platform::serial;
using platform::os::Registry;
using platform::serial::test::PtyLine;

namespace {

class SerialPortTest : public ::testing::Test {
protected:
    // Members are built in declaration order (scale_, configHome_, config_, line_), so config_ can
    // use configHome_'s path and the body can use line_'s device. reloadPaths runs after
    // XDG_CONFIG_HOME is set, so the registry writes go into the temporary folder.
    SerialPortTest() : config_("XDG_CONFIG_HOME", configHome_.path()) {
        Registry::reloadPaths();
        // COM3 is the port of these tests; its device is whatever pseudo-terminal the test made.
        Registry(QStringLiteral("SerialPorts")).writeString(QStringLiteral("COM3"), line_.path());
    }
    ~SerialPortTest() override { Registry::reloadPaths(); }

    // Port 3 at 57600 with the given parity. The refused-settings test shows that 9 in the fourth
    // place, 0 in the fifth or port 0 make open fail.
    static PortSettings com3(Parity parity = Parity::None) { return PortSettings{3, 57600, parity, 8, 1}; }

    // What the port has received by the time timeoutMs (scaled) passed, read as the plug-in reads it.
    static QByteArray readFor(SerialPort& port, qint64 timeoutMs) {
        QByteArray all;
        // The loop keeps reading with the remaining time until the deadline passes, so it returns
        // everything that came in by then rather than the first chunk.
        const platform::time::Deadline deadline(timeoutMs);
        while (!deadline.hasExpired())
            all += port.readAvailable(int(deadline.remainingMs()));
        return all;
    }

    // Every wait in these tests takes a fraction of its nominal length in real time; the scale is
    // set back when the fixture is destroyed.
    platform::time::ScopedTimeScale scale_{0.02};
    QTemporaryDir configHome_;
    ScopedEnv config_;
    PtyLine line_;
};

TEST_F(SerialPortTest, ComPortFindsItsDeviceThroughTheRegistry) {
    EXPECT_EQ(devicePathForComPort(3), line_.path());
    // Without a value the n-th port is the (n-1)-th standard device.
    EXPECT_EQ(devicePathForComPort(1), QStringLiteral("/dev/ttyS0"));
    // Without a registry value the mapping is plain arithmetic, so two-digit numbers work too:
    // COM12 maps to ttyS11.
    EXPECT_EQ(devicePathForComPort(12), QStringLiteral("/dev/ttyS11"));
}

// run.sh gives its QVN the simulator's device in the environment, which comes before the user's settings.
TEST_F(SerialPortTest, TheEnvironmentMapsAPortBeforeTheSettings) {
    {
        ScopedEnv mapped("VENTRIX_COM3", QStringLiteral("/dev/pts/98"));
        ScopedEnv other("VENTRIX_COM5", QStringLiteral("/dev/pts/99"));
        EXPECT_EQ(devicePathForComPort(3), QStringLiteral("/dev/pts/98"));
        EXPECT_EQ(devicePathForComPort(5), QStringLiteral("/dev/pts/99"));
        // COM1 has neither an environment value nor a registry value, so it still falls back to
        // the standard device.
        EXPECT_EQ(devicePathForComPort(1), QStringLiteral("/dev/ttyS0"));
    }
    ScopedEnv empty("VENTRIX_COM3", QString());
    EXPECT_EQ(devicePathForComPort(3), line_.path()) << "an empty value maps nothing";
}

TEST_F(SerialPortTest, SendsAndReceivesThroughTheMappedDevice) {
    SerialPort port(com3());
    ASSERT_TRUE(port.open()) << port.errorString().toStdString();
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.devicePath(), line_.path());

    ASSERT_TRUE(port.write(frameSentence("$AC,STS")));
    // frameSentence adds the checksum and CR LF, and the far end receives exactly those bytes.
    EXPECT_EQ(line_.read(100), QByteArray("$AC,STS*7A\r\n"));

    line_.write("$CA,STS,1001,1.02,0*11\r\n");
    EXPECT_EQ(readFor(port, 2000), QByteArray("$CA,STS,1001,1.02,0*11\r\n"));
}

TEST_F(SerialPortTest, EveryParityOpensOnThePseudoTerminal) {
    for (Parity parity : {Parity::Even, Parity::Mark, Parity::Space, Parity::None, Parity::Odd}) {
        SerialPort port(com3(parity));
        // A pseudo-terminal accepts all five parities; each parity gets a fresh port.
        EXPECT_TRUE(port.open()) << int(parity) << ": " << port.errorString().toStdString();
    }
}

TEST_F(SerialPortTest, ParityNamesAsTheTablesWriteThem) {
    EXPECT_EQ(parityFromText(QStringLiteral("None")), Parity::None);
    // Parity names match case-insensitively ("odd", "SPACE"); an unknown word or empty text gives
    // nullopt.
    EXPECT_EQ(parityFromText(QStringLiteral("odd")), Parity::Odd);
    EXPECT_EQ(parityFromText(QStringLiteral("Even")), Parity::Even);
    EXPECT_EQ(parityFromText(QStringLiteral("Mark")), Parity::Mark);
    EXPECT_EQ(parityFromText(QStringLiteral("SPACE")), Parity::Space);
    EXPECT_EQ(parityFromText(QStringLiteral("Parity")), std::nullopt);
    EXPECT_EQ(parityFromText(QString()), std::nullopt);
}

TEST_F(SerialPortTest, DtrThatThePseudoTerminalRefusesIsNoFault) {
    SerialPort port(com3());
    ASSERT_TRUE(port.open()) << port.errorString().toStdString();
    // The refusal is only reported by the return value: the port stays open, errorString stays
    // empty and writing still works.
    EXPECT_FALSE(port.setDataTerminalReady(true));
    EXPECT_TRUE(port.isOpen());
    EXPECT_TRUE(port.errorString().isEmpty()) << port.errorString().toStdString();
    ASSERT_TRUE(port.write("$AC,LED,1,ON*00\r\n"));
    EXPECT_EQ(line_.read(100), QByteArray("$AC,LED,1,ON*00\r\n"));
}

TEST_F(SerialPortTest, PurgeAfterASentenceStillSendsIt) {
    SerialPort port(com3());
    ASSERT_TRUE(port.open()) << port.errorString().toStdString();
    // Each exchange purges before it sends, so the purge follows the previous sentence at once.
    ASSERT_TRUE(port.write(frameSentence("$AB,DOF,00000")));
    // Purging straight after a write must not lose outgoing bytes: both sentences reach the far
    // end, in order.
    port.purge();
    ASSERT_TRUE(port.write(frameSentence("$AC,STS")));
    port.purge();
    EXPECT_EQ(line_.read(100), QByteArray("$AB,DOF,00000*7E\r\n$AC,STS*7A\r\n"));
}

TEST_F(SerialPortTest, PurgeDropsWhatCameInUnread) {
    SerialPort port(com3());
    ASSERT_TRUE(port.open()) << port.errorString().toStdString();
    line_.write("$CA,MSR,1,90.0*00\r\n");
    // While events run the sentence lands in the port's buffer. purge must then leave 0 bytes, so
    // the later sentence is read alone.
    platform::time::pause(500); // delivered into the port while events run
    port.purge();
    EXPECT_EQ(port.bytesAvailable(), 0);
    line_.write("$CA,STS*00\r\n");
    EXPECT_EQ(readFor(port, 2000), QByteArray("$CA,STS*00\r\n"));
}

TEST_F(SerialPortTest, BytesArriveWhileOtherWaitsLetEventsRun) {
    SerialPort port(com3());
    ASSERT_TRUE(port.open()) << port.errorString().toStdString();
    int calls = 0;
    port.setOnBytesArrived([&] { ++calls; });
    line_.write("$CA,LED*00\r\n");
    // Runs events until the callback has fired or 2000 ms have passed. The 12 bytes of
    // "$CA,LED*00\r\n" are then buffered, and readAvailable(0) returns them without waiting.
    platform::time::waitUntil([&] { return calls > 0; }, 2000);
    EXPECT_GT(calls, 0);
    EXPECT_EQ(port.bytesAvailable(), 12);
    EXPECT_EQ(port.readAvailable(0), QByteArray("$CA,LED*00\r\n"));
}

TEST_F(SerialPortTest, ByteByByteAndGarbageMakeWholePackets) {
    SerialPort port(com3());
    ASSERT_TRUE(port.open()) << port.errorString().toStdString();
    // The first 10 bytes are noise with no '$', which the collector must skip before the first
    // packet.
    const QByteArray stream = QByteArray("\x07#~noise\xff\n", 10) + "$CA,STS,1001*00\r\n$CA,LED*00\r\n";
    // Writing one byte per millisecond from another thread makes the port see the stream in many
    // small reads while this thread polls it.
    std::thread sender([&] {
        for (char c : stream) {
            line_.write(QByteArray(1, c));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    PacketCollector collector;
    platform::time::waitUntil(
        [&] {
            collector.feed(port.readAvailable(0));
            return collector.packetCount() == 2;
        },
        20000, 5);
    // Joining before the checks ensures the sender has stopped using line_ and stream.
    sender.join();
    ASSERT_EQ(collector.packetCount(), 2);
    EXPECT_EQ(collector.takePacket(), QByteArray("$CA,STS,1001*00\r"));
    EXPECT_EQ(collector.takePacket(), QByteArray("$CA,LED*00\r"));
}

TEST_F(SerialPortTest, InputIsNotLimitedInSize) {
    SerialPort port(com3());
    ASSERT_TRUE(port.open()) << port.errorString().toStdString();
    QByteArray big = "$CA,DTC";
    while (big.size() < 300 * 1024)
        big += ",1.2345";
    big += "*00\r\n";
    // The sender runs in its own thread because line_.write blocks once the pseudo-terminal is
    // full; only this thread's draining of the port lets it go on, and without it the test would
    // hang.
    std::thread sender([&] { line_.write(big); }); // blocks while the pseudo-terminal is full
    QByteArray got;
    platform::time::waitUntil(
        [&] {
            got += port.readAvailable(0);
            return got.size() >= big.size();
        },
        50000, 5);
    sender.join();
    EXPECT_EQ(got, big);
}

TEST_F(SerialPortTest, ReadWithoutInputWaitsItsTimeOnTheTimeScale) {
    SerialPort port(com3());
    ASSERT_TRUE(port.open()) << port.errorString().toStdString();
    // With a floor of 0 the read waits only the scaled time, about 20 real ms at 0.02, yet tickMs
    // runs on the scaled time line and must advance by at least 1000.
    const platform::time::ScopedTimeoutFloor none(0); // the scaled time alone
    const qint64 before = platform::time::tickMs();
    EXPECT_EQ(port.readAvailable(1000), QByteArray());
    EXPECT_GE(platform::time::tickMs() - before, 1000);
}

TEST_F(SerialPortTest, HangUpClosesTheLinkWithAMessage) {
    SerialPort port(com3());
    ASSERT_TRUE(port.open()) << port.errorString().toStdString();
    // Closing the master side makes the port close itself while readFor runs events. After that
    // writes fail, and the error names the COM port.
    line_.hangUp();
    EXPECT_EQ(readFor(port, 2000), QByteArray());
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.write("$AC,STS*7A\r\n"));
    EXPECT_TRUE(port.errorString().contains(QStringLiteral("COM3"))) << port.errorString().toStdString();
}

TEST_F(SerialPortTest, AMissingDeviceIsNamedInTheError) {
    // COM4 is mapped to a path in the temporary folder that does not exist. The error must name
    // both the port and the path, and writing or reading a port that did not open gives nothing.
    Registry(QStringLiteral("SerialPorts")).writeString(QStringLiteral("COM4"), configHome_.filePath("none"));
    SerialPort port(PortSettings{4, 57600, Parity::None, 8, 1});
    EXPECT_FALSE(port.open());
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(port.errorString().contains(QStringLiteral("COM4"))) << port.errorString().toStdString();
    EXPECT_TRUE(port.errorString().contains(configHome_.filePath("none")));
    EXPECT_FALSE(port.write("x"));
    EXPECT_EQ(port.readAvailable(10), QByteArray());
}

TEST_F(SerialPortTest, SettingsTheLineCannotHaveAreRefusedBeforeOpening) {
    for (PortSettings s :
         {PortSettings{3, 57600, Parity::None, 9, 1}, PortSettings{3, 57600, Parity::None, 8, 0},
          PortSettings{0, 57600, Parity::None, 8, 1}}) {
        SerialPort port(s);
        EXPECT_FALSE(port.open());
        EXPECT_FALSE(port.errorString().isEmpty());
    }
}

TEST_F(SerialPortTest, CloseAndReopen) {
    SerialPort port(com3());
    ASSERT_TRUE(port.open()) << port.errorString().toStdString();
    port.close();
    EXPECT_FALSE(port.isOpen());
    // A second close is allowed; writing to the closed port fails, but open works again and sends
    // normally.
    port.close(); // harmless twice
    EXPECT_FALSE(port.write("x"));
    ASSERT_TRUE(port.open()) << port.errorString().toStdString();
    ASSERT_TRUE(port.write(frameSentence("AC,PLS")));
    EXPECT_EQ(line_.read(100), frameSentence("AC,PLS"));
}

} // namespace
