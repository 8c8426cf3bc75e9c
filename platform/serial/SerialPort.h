#pragma once
// A serial line as the byte link of a device plug-in. Ports are named "COM1".."COMn" as in the tables;
// the variable VENTRIX_COMn or the registry value SerialPorts\COMn names the device (default
// /dev/ttyS<n-1>), so tests and odd machines can point a port anywhere, a pseudo-terminal included.

#include "platform/serial/Transport.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QSerialPort;

namespace platform::serial {

enum class Parity { None, Odd, Even, Mark, Space };

// "None", "Odd", "Even", "Mark", "Space" (any letter case); nothing for any other text.
std::optional<Parity> parityFromText(const QString& text);

struct PortSettings {
    int comPort = 1;
    int baudRate = 57600;
    Parity parity = Parity::None;
    int dataBits = 8; // 5 to 8
    int stopBits = 1; // 1 or 2
};

// The device behind "COM<comPort>": the environment variable VENTRIX_COM<n> when it is set and not empty
// (one process's mapping, which run.sh gives the QVN it starts against the simulator), else
// SerialPorts\COM<n> from the registry, else /dev/ttyS<n-1>.
QString devicePathForComPort(int comPort);

class SerialPort : public ventrix::Transport {
public:
    explicit SerialPort(const PortSettings& settings = {});
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    const PortSettings& settings() const { return settings_; }
    // Takes effect at the next open.
    void setSettings(const PortSettings& settings) { settings_ = settings; }
    // The device that open() uses (or used).
    QString devicePath() const;

    // Opens the device with the settings, empties both directions and raises DTR.
    bool open() override;
    // Drops DTR, empties both directions and closes.
    void close() override;
    bool isOpen() const override;

    // Sends every byte before it returns, so a purge that follows cannot lose them.
    bool write(const QByteArray& bytes) override;
    QByteArray readAvailable(int timeoutMs) override;
    // Lets what was written leave first, then throws away what came in and was not read.
    void purge() override;
    QString errorString() const override { return error_; }

    // Raises or drops DTR. A device without modem lines (a pseudo-terminal) cannot take it; that is not a
    // fault, and the result then says false.
    bool setDataTerminalReady(bool on);

    // Bytes received and not read yet (they arrive while waits let events run).
    qsizetype bytesAvailable() const { return inbox_.size(); }
    // Called from the event that brought new bytes; it may read them at once.
    void setOnBytesArrived(std::function<void()> callback) { onBytesArrived_ = std::move(callback); }

private:
    void collect();
    void onPortError();
    bool drainOutput();
    bool fail(const QString& what);

    PortSettings settings_;
    QString device_;
    std::unique_ptr<QSerialPort> port_;
    QByteArray inbox_;
    QString error_;
    bool hungUp_ = false;
    std::function<void()> onBytesArrived_;
};

} // namespace platform::serial
