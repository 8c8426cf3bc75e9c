/*
 * Implements the transport on a QSerialPort owned through a unique_ptr. open checks the settings,
 * resolves the device, configures it and connects readyRead to collect, which appends to inbox_,
 * and errorOccurred to onPortError, which records the error text and marks a lost device as hung
 * up. Writes wait in drainOutput until Qt's buffer and the driver have sent everything;
 * readAvailable waits on inbox_ while events run. error_ holds the last failure for errorString,
 * and hungUp_ makes isOpen false until the next open.
 */
#include "platform/serial/SerialPort.h"
#include "platform/os/Registry.h"
#include "platform/time/Wait.h"

#include <QSerialPort>
#include <algorithm>
#include <termios.h>

namespace platform::serial {

namespace {

// Any value without its own case ends in NoParity, together with None.
QSerialPort::Parity qtParity(Parity parity) {
    switch (parity) {
    case Parity::Odd:
        return QSerialPort::OddParity;
    case Parity::Even:
        return QSerialPort::EvenParity;
    case Parity::Mark:
        return QSerialPort::MarkParity;
    case Parity::Space:
        return QSerialPort::SpaceParity;
    case Parity::None:
        break;
    }
    return QSerialPort::NoParity;
}

// How long the line may take to send n bytes: ten bits a byte, twice over, and a second to spare.
qint64 sendingTimeMs(qsizetype bytes, int baudRate) {
    // For example, 100 bytes at 9600 baud: 1000 + 100 * 20 * 1000 / 9600 = 1000 + 208 = 1208 ms.
    // The max keeps a zero or negative baud rate from dividing by zero.
    return 1000 + qint64(bytes) * 20 * 1000 / std::max(baudRate, 1);
}

} // namespace

std::optional<Parity> parityFromText(const QString& text) {
    static const std::pair<const char*, Parity> names[] = {{"None", Parity::None},
                                                           {"Odd", Parity::Odd},
                                                           {"Even", Parity::Even},
                                                           {"Mark", Parity::Mark},
                                                           {"Space", Parity::Space}};
    // Compared without regard to letter case, so "odd" and "ODD" both give Odd.
    for (const auto& [name, parity] : names)
        if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return parity;
    return std::nullopt;
}

QString devicePathForComPort(int comPort) {
    // The variable name is built per port, so port 3 reads VENTRIX_COM3; an empty value counts as
    // unset.
    const QString mapped = qEnvironmentVariable(QStringLiteral("VENTRIX_COM%1").arg(comPort).toLatin1());
    if (!mapped.isEmpty())
        return mapped;
    // COM numbers start at 1 and tty numbers at 0, so COM1 falls back to /dev/ttyS0.
    const QString fallback = QStringLiteral("/dev/ttyS%1").arg(comPort - 1);
    return platform::os::Registry(QStringLiteral("SerialPorts"))
        .readString(QStringLiteral("COM%1").arg(comPort), fallback);
}

SerialPort::SerialPort(const PortSettings& settings) : settings_(settings) {}

SerialPort::~SerialPort() {
    close();
}

QString SerialPort::devicePath() const {
    // Before the first open device_ is empty, so the path is resolved afresh from the current
    // settings.
    return device_.isEmpty() ? devicePathForComPort(settings_.comPort) : device_;
}

bool SerialPort::fail(const QString& what) {
    error_ = what;
    return false;
}

bool SerialPort::open() {
    // Closing first lets a repeated open start from scratch; the previous session's error text and
    // hang-up are then cleared.
    close();
    error_.clear();
    hungUp_ = false;
    const QString com = QStringLiteral("COM%1").arg(settings_.comPort);
    // Settings are checked before anything touches the device, so each bad value gets its own
    // message.
    if (settings_.comPort < 1)
        return fail(QStringLiteral("There is no serial port %1; choose COM1 or above.").arg(com));
    if (settings_.dataBits < 5 || settings_.dataBits > 8)
        return fail(QStringLiteral("%1 cannot use %2 data bits; choose 5, 6, 7 or 8.")
                        .arg(com)
                        .arg(settings_.dataBits));
    if (settings_.stopBits != 1 && settings_.stopBits != 2)
        return fail(
            QStringLiteral("%1 cannot use %2 stop bits; choose 1 or 2.").arg(com).arg(settings_.stopBits));
    // A throw from the registry lookup becomes the error text; open itself returns false instead
    // of throwing.
    try {
        device_ = devicePathForComPort(settings_.comPort);
    } catch (const std::exception& e) {
        return fail(QStringLiteral("Cannot find the device for %1 in the settings: %2").arg(com, e.what()));
    }

    auto port = std::make_unique<QSerialPort>();
    port->setPortName(device_);
    if (!port->open(QIODevice::ReadWrite))
        return fail(QStringLiteral("Cannot open %1 (%2): %3. Check that the device exists, that no other "
                                   "program uses it and that you may use it, or set SerialPorts\\%1.")
                        .arg(com, device_, port->errorString()));
    // A pseudo-terminal carries bytes without framing, and its driver drops the parity bits it is given;
    // like DTR, parity there is no fault.
    const bool pseudoTerminal = device_.startsWith(QLatin1String("/dev/pts/"));
    // Only on a pseudo-terminal is a refused parity forgiven and its error cleared. Otherwise the
    // result is whether the port reports no error, even when setParity succeeded.
    const auto parityTaken = [&] {
        if (port->setParity(qtParity(settings_.parity)) || !pseudoTerminal)
            return port->error() == QSerialPort::NoError;
        port->clearError();
        return true;
    };
    // The && chain stops at the first setting the port refuses, so errorString then describes that
    // one.
    const bool configured =
        port->setBaudRate(settings_.baudRate) &&
        port->setDataBits(QSerialPort::DataBits(settings_.dataBits)) && parityTaken() &&
        port->setStopBits(settings_.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
        port->setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        const QString why = port->errorString();
        port->close();
        return fail(
            QStringLiteral("%1 (%2) does not accept its settings (%3 baud, %4 data bits, %5 stop bits): "
                           "%6. Choose settings the device supports.")
                .arg(com, device_)
                .arg(settings_.baudRate)
                .arg(settings_.dataBits)
                .arg(settings_.stopBits)
                .arg(why));
    }
    // Bytes left in the device from before this open are discarded before any signal is connected.
    port->clear(QSerialPort::AllDirections);
    QObject::connect(port.get(), &QSerialPort::readyRead, port.get(), [this] { collect(); });
    QObject::connect(port.get(), &QSerialPort::errorOccurred, port.get(), [this] { onPortError(); });
    // port_ must be set before DTR is raised, because setDataTerminalReady returns false while
    // isOpen is false.
    port_ = std::move(port);
    inbox_.clear();
    setDataTerminalReady(true);
    return true;
}

void SerialPort::close() {
    // Returns at once on a closed link, which makes close harmless to repeat, as the transport
    // requires.
    if (!port_)
        return;
    if (port_->isOpen()) {
        setDataTerminalReady(false);
        drainOutput();
        // drainOutput waits while events run, and a handler may have closed and released the port
        // in the meantime, hence the repeated checks of port_.
        if (port_)
            port_->clear(QSerialPort::AllDirections);
    }
    if (port_) {
        port_->disconnect();
        port_->close();
        // The port may be closing from inside one of its own signals (a hang-up).
        port_.release()->deleteLater();
    }
    inbox_.clear();
}

bool SerialPort::isOpen() const {
    // A hung-up port may still be open in Qt but counts as closed here, so writes and waits stop
    // until the next open.
    return port_ && port_->isOpen() && !hungUp_;
}

bool SerialPort::setDataTerminalReady(bool on) {
    if (!isOpen())
        return false;
    if (port_->setDataTerminalReady(on))
        return true;
    // Pseudo-terminals and some adapters have no modem lines; the line works without them.
    port_->clearError();
    return false;
}

void SerialPort::collect() {
    if (!port_)
        return;
    // Takes everything Qt has buffered at each readyRead, so bytes do not pile up in Qt's buffer
    // between signals.
    const QByteArray bytes = port_->readAll();
    if (bytes.isEmpty())
        return;
    inbox_ += bytes;
    // The callback runs after the bytes are in inbox_, so readAvailable(0) inside it returns them
    // without waiting.
    if (onBytesArrived_)
        onBytesArrived_();
}

void SerialPort::onPortError() {
    if (!port_)
        return;
    const QSerialPort::SerialPortError code = port_->error();
    // Time-outs and unsupported operations are not recorded as errors at all.
    if (code == QSerialPort::NoError || code == QSerialPort::TimeoutError ||
        code == QSerialPort::UnsupportedOperationError)
        return;
    if (code == QSerialPort::ResourceError || code == QSerialPort::ReadError) {
        // The device went away under us (unplugged adapter, hung-up line).
        hungUp_ = true;
        error_ = QStringLiteral("The connection on COM%1 (%2) was lost: %3. Check the cable and the device, "
                                "then start again.")
                     .arg(settings_.comPort)
                     .arg(device_, port_->errorString());
        return;
    }
    // Any other error only sets the text; hungUp_ stays false, so the port still counts as open.
    error_ = QStringLiteral("COM%1 (%2): %3").arg(settings_.comPort).arg(device_, port_->errorString());
}

bool SerialPort::drainOutput() {
    if (!port_ || !port_->isOpen())
        return false;
    // flush pushes what the device takes now; the wait covers the rest, with its limit derived
    // from the bytes still pending after the flush.
    port_->flush();
    if (port_->bytesToWrite() > 0) {
        const qint64 timeout = sendingTimeMs(port_->bytesToWrite(), settings_.baudRate);
        // The condition also ends the wait when an event handled during it closed, released or
        // hung up the port.
        platform::time::waitUntil(
            [this] { return !port_ || !port_->isOpen() || hungUp_ || port_->bytesToWrite() == 0; }, timeout,
            1);
    }
    if (!port_ || !port_->isOpen() || hungUp_)
        return false;
    // Bytes still in Qt's buffer after the time-out mean the device did not take them in time.
    if (port_->bytesToWrite() > 0)
        return false;
    // What the driver still holds leaves the wire before a purge may drop it.
    ::tcdrain(int(port_->handle()));
    return true;
}

bool SerialPort::write(const QByteArray& bytes) {
    // After a hang-up the recorded loss message is returned again; otherwise a plain not-open
    // message replaces error_.
    if (!isOpen())
        return fail(
            error_.isEmpty() || !hungUp_
                ? QStringLiteral("COM%1 is not open; open the port before sending.").arg(settings_.comPort)
                : error_);
    if (bytes.isEmpty())
        return true;
    // Any count other than the full size, -1 included, fails the send.
    if (port_->write(bytes) != bytes.size())
        return fail(QStringLiteral("Cannot send on COM%1 (%2): %3")
                        .arg(settings_.comPort)
                        .arg(device_, port_->errorString()));
    // Waiting for the drain here is what keeps a following purge from losing these bytes.
    if (!drainOutput())
        return fail(hungUp_ ? error_
                            : QStringLiteral("COM%1 (%2) did not send %3 bytes in time; check the device and "
                                             "its flow control.")
                                  .arg(settings_.comPort)
                                  .arg(device_)
                                  .arg(bytes.size()));
    return true;
}

QByteArray SerialPort::readAvailable(int timeoutMs) {
    // Bytes already waiting are returned at once; otherwise it waits until some arrive, the port
    // closes or hangs up, or the time runs out.
    if (inbox_.isEmpty() && isOpen())
        platform::time::waitUntil([this] { return !inbox_.isEmpty() || !isOpen(); }, timeoutMs, 5);
    QByteArray bytes;
    // The swap hands over the whole buffer and leaves inbox_ empty without copying.
    bytes.swap(inbox_);
    return bytes;
}

void SerialPort::purge() {
    if (!isOpen())
        return;
    // Output is drained before input is cleared, so nothing written before the purge is lost.
    drainOutput();
    if (port_) {
        // Bytes already in Qt's buffer but not yet signalled go too.
        port_->clear(QSerialPort::Input);
        port_->readAll();
    }
    // inbox_ is cleared last, because the drain lets events run and collect may have added bytes
    // during it.
    inbox_.clear();
}

} // namespace platform::serial
