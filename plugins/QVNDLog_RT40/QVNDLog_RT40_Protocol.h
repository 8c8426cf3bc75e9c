#pragma once
// The wire protocol of the first-generation datalogger: commands ended by CR, status words "RDY<n>?" and
// checksummed data strings, and the three routines every exchange passes through (DataloggerCom,
// DL_Execute_RDY, ReceiveDataString). It talks through ventrix::Transport only and touches no table and no
// window: progress goes to the status output the data module hands in, rows to its error sink.

#include "base/errorlog/ErrorSink.h"
#include "base/errorlog/RepeatedRows.h"
#include "platform/os/Termination.h"
#include "platform/serial/SerialPort.h"
#include "platform/serial/Transport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace rt40 {

inline constexpr char kLinkUnit[] = "QVNW_RT40";
// The waits look at the line at least this often (scaled milliseconds).
inline constexpr qint64 kPollMs = 250;

// ---- data strings ----

// (256 - s mod 256) mod 256, s being the byte sum of characters 3 to L-4 of the string (the words, without
// the two-character identifier and the four-character checksum); s is 0 for a string shorter than 7.
int dataStringChecksum(const QByteArray& data);
// The number of a four-character decimal field, or nothing when it is not four digits.
std::optional<int> decimalField(const QByteArray& field);
// How many words a data string of this identifier must carry at least, and at most (0: no limit): an "S4"
// exactly 54, an "S0" at least 6.
int minimumWords(const QString& id);
int maximumWords(const QString& id);

// Cuts the received bytes at CR into packets (the text before the CR). An empty packet is dropped, and so
// is a line feed: the datalogger ends its packets with CR alone, and a CR LF end must not put the LF in
// front of the next packet. A packet that grows past the limit without its CR is dropped whole.
class CrFramer {
public:
    static constexpr qsizetype kMaxPacket = 64 * 1024;
    void feed(const QByteArray& bytes);
    bool hasPacket() const { return !packets_.empty(); }
    QByteArray takePacket();
    void clear();

private:
    QByteArray current_;
    std::deque<QByteArray> packets_;
};

// ---- port settings ----

// The parity of a DataloggerParity text: exactly "None", "Odd", "Even", "Mark" or "Space". Any other text
// gives None and, in message, what the user is shown.
platform::serial::Parity parityFromRowText(const QString& text, QString* message);

// Makes the transport of the link. Tests install another with setTransportFactory.
using TransportFactory =
    std::function<std::unique_ptr<ventrix::Transport>(const platform::serial::PortSettings&)>;
TransportFactory transportFactory();
// Empty: back to the serial layer's ports.
void setTransportFactory(TransportFactory factory);

// ---- the link ----

class Rt40Link {
public:
    // Rows go to rows, which must outlive the link.
    explicit Rt40Link(ventrix::errorlog::ErrorSink& rows);
    ~Rt40Link();
    Rt40Link(const Rt40Link&) = delete;
    Rt40Link& operator=(const Rt40Link&) = delete;

    // Opens the port; a failure is the row "Cannot open COM port (COMn)" (criticality 1) with the serial
    // layer's reason beside it.
    bool open(const platform::serial::PortSettings& settings, const QString& routine, const QString& unit);
    bool isOpen() const;
    // DTR up or down; harmless without a port or on a line that has no modem lines.
    void setDtr(bool on);
    // The status window's close: both directions flushed, "ACK00" sent without waiting, the port closed.
    void closeWithAck();
    // DTR down and the port closed; nothing when it is not open.
    void close();

    // Status output: Caption (empty: keep) and Line (empty: none).
    using StatusOutput = std::function<void(const QString& caption, const QString& line)>;
    void setStatusOutput(StatusOutput output) { status_ = std::move(output); }

    // Sends Cmd (unless empty) and waits for one packet; Timeout in whole seconds. Reply is the packet's
    // text, empty after a time-out or an abort.
    void DataloggerCom(const QString& Cmd, QString& Reply, const QString& StatusText, int Timeout);
    // Sends Cmd until the status word Expected arrives (see the routine for when it gives up).
    bool DL_Execute_RDY(const QString& Cmd, const QString& Expected, int Timeout);
    // Sends Cmd, then Resend after a damaged string, until a valid data string ID arrives: 0 with its
    // words, 2 when the run was aborted.
    int ReceiveDataString(QString Cmd, const QString& Resend, const QString& ID, int Timeout,
                          QStringList& Words);

    // Waits, without sending, until the status word Expected arrives (other packets are shown and
    // dropped); false after Timeout seconds, or when the run is aborted or the line fails.
    bool WaitForStatusWord(const QString& Expected, int Timeout);

    // Packets received and not taken yet, in arrival order.
    QStringList ReceivedPackets;
    bool SerialTimedOut = false;
    platform::os::AbortFlag UserAbort;

    // Empties the queue and the bytes not framed yet.
    void emptyQueue();

private:
    // The answers of one exchange that could not be used, each asked for again: counted with the last
    // one and its cause, and said in one row when the exchange ends (see repeatsEnded).
    struct Repeats {
        int count = 0;
        QString cause;
        QString last;
    };
    // Before asking again: a poll's pause, so a device that keeps answering wrongly is not asked at once.
    void askAgainAfter(Repeats& repeats, const QString& cause, const QString& answer);
    // One row for an exchange that had to ask again more than once.
    void repeatsEnded(const QString& routine, const QString& command, const Repeats& repeats) const;
    // Writes the run of time-outs so far (see timeOuts_).
    void sayTimeOuts() const;
    void status(const QString& caption, const QString& line) const;
    void row(const QString& routine, const QString& message, uint8_t criticality, const QString& name = {},
             const QString& value = {}) const;
    // Pulls what has arrived (waiting at most waitMs) into the queue; false when the line is gone.
    bool pull(int waitMs);
    // A port that fails (a hang-up, a write that cannot go) ends the run: one row per opened port.
    void lineFailed(const QString& routine, const QString& what);
    bool send(const QString& Cmd);
    int receiveDataString(QString Cmd, const QString& Resend, const QString& ID, int Timeout,
                          QStringList& Words, Repeats& repeats);

    ventrix::errorlog::ErrorSink& rows_;
    std::unique_ptr<ventrix::Transport> transport_;
    CrFramer framer_;
    StatusOutput status_;
    bool lineFailureReported_ = false;
    int baud_ = 9600;
    // A time-out like the one before (a silent datalogger asked again and again) is counted, not written:
    // the run of them is one row with its count, written when a packet, another row, the end of the
    // exchange or the closing of the link ends it.
    mutable ventrix::errorlog::RepeatedRows timeOuts_;
};

} // namespace rt40
