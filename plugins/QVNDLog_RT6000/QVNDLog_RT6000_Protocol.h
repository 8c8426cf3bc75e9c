#pragma once
// The wire protocol of the second-generation datalogger system (unit QVNW_RT6000_Communication): sentence
// framing and checksum, the packet collector, one exchange with its checks and retries, the communication
// log, and one routine per command of the boxes. It talks through ventrix::Transport only and touches no
// table: the data module hands in the A-box settings and the engine's set-up values. It shows no window and
// calls no Corvel (the build's include path has neither): its rows go to the error-row interface the data
// module hands in, and what the user must read goes to the data module's message callback.

#include "base/errorlog/ErrorSink.h"
#include "base/errorlog/RepeatedRows.h"
#include "platform/os/Termination.h"
#include "platform/serial/PacketCollector.h"
#include "platform/serial/SerialPort.h"
#include "platform/serial/Transport.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace rt6000 {

inline constexpr char kCommunicationUnit[] = "QVNW_RT6000_Communication";
inline constexpr char kCommLogFileName[] = "RT6000CommLog.txt";

// ---- framing ----

// The exclusive-or of the character codes between "$" and "*" (the whole text when it has neither), as two
// upper-case hexadecimal digits.
QString CalcChecksum(const QString& text);
// Completes a sentence as it is sent: "*" and the checksum when it has no "*", then "$" in front when it
// has no "$". No line end.
QString completeSentence(const QString& sentence);
// The part of Text before its first ","; Text keeps what follows that comma. Without a comma the whole
// Text, which is left empty.
QString GetNextField(QString& Text);

// Numbers in replies: "." as decimal separator, an optional sign and exponent, nothing else (no blanks,
// no hexadecimal, no "inf" or "nan").
bool parseReplyNumber(const QString& field, double& value);
bool parseReplyInteger(const QString& field, int& value);

// Serial numbers an engine box can have channel rows for (the channel tables hold them as 16-bit integers).
inline constexpr int kMinBoxSerial = 1;
inline constexpr int kMaxBoxSerial = 32767;

// Why Serial (a number, blanks and leading zeros allowed) cannot be an engine box's serial number; empty
// when it can.
QString engineBoxSerialProblem(const QString& Serial);

// Packets ("$" up to and including the carriage return) gathered from the received bytes.
using PacketCollector = platform::serial::PacketCollector;

// ---- the link ----

// Reply status of a wait.
enum ReplyStatus : uint8_t {
    rsValid = 0,         // a valid reply, or a wait ended by UserAbort
    rsTimeout = 1,       // nothing arrived within the time-out
    rsChecksumError = 2, // the checksum digits did not match
    rsHeaderError = 3,   // wrong address pair, a reply to another command or from another box
    rsErrorReply = 4,    // the box answered "ERR"
    rsLineLost = 5,      // the line went away (a pulled cable): nothing more can come
};

// Retry counts above this are taken as this: a stored count near the integer limit must neither overflow
// nor keep a run asking for ever.
inline constexpr int kMaxRetriesLimit = 100;

using Parity = platform::serial::Parity;

// The communication box's row of A-Boxes.DB, as the data module read it.
struct ABoxSettings {
    QString PCConnectionType;
    int SerialCOMPort = 0;
    int SerialBaudRate = 115200;
    QString SerialParity;
    int SerialDataBits = 8;
    int SerialStopBits = 1;
};

// The port settings taken from that row.
using SerialSettings = platform::serial::PortSettings;

// Makes the transport of one link. Tests install an in-memory one with setTransportFactory.
using TransportFactory = std::function<std::unique_ptr<ventrix::Transport>(const SerialSettings&)>;
// The factory in use; the production one until a test replaces it.
TransportFactory transportFactory();
// Replaces the factory (empty: back to the production one).
void setTransportFactory(TransportFactory factory);

// The engine's and engine type's values the "CNF" sentence carries.
struct TEngineSetup {
    int Stroke = 2;
    int RpmPotMeter = 0;
    int RpmPulsesPerRev = 0;
    double RpmIndexPulsePos = 0;
    QString CBoxMeasMode;
};

// The portable datalogger's status as its "STS" reply gives it.
struct TCSetupData {
    QString SerialNo;
    QString ProgramVersion;
    double StatusValue = 0;
};

// The potmeter value a portable datalogger takes: boxes before program version 1.02 turn the other way.
int potmeterValueForBox(double CBoxVersion, int RpmPotMeter);

using TBBoxAnalogValues = std::array<double, 6>;
using TCBoxAnalogValues = std::array<double, 8>;

// The communication log "RT6000CommLog.txt": appended to, lines ending in CRLF, each on disk when written.
class CommLog {
public:
    // Opens (appending) the log in folder; false when it cannot be opened.
    bool open(const QString& folder);
    bool isOpen() const { return file_.isOpen(); }
    QString errorString() const { return file_.errorString(); }
    QString fileName() const { return file_.fileName(); }
    void writeLine(const QString& line);
    void close();
    // Once the log reaches maxBytes it is closed, rotate moves it aside, and a new one is begun; without a
    // rotate the log grows as it will.
    void setRotation(qint64 maxBytes, std::function<void()> rotate);

private:
    QFile file_;
    qint64 maxBytes_ = 0;
    std::function<void()> rotate_;
};

class QVNW_RT6000_Communication {
public:
    // Rows go to rows, which must outlive the link.
    explicit QVNW_RT6000_Communication(ventrix::errorlog::ErrorSink& rows);
    ~QVNW_RT6000_Communication();
    QVNW_RT6000_Communication(const QVNW_RT6000_Communication&) = delete;
    QVNW_RT6000_Communication& operator=(const QVNW_RT6000_Communication&) = delete;

    // ---- one exchange ----
    // Opens the port with the A-box row's settings; with LogOn starts the log. EchoToSensorTest 1 copies
    // every log line to the sensor-test window, when one is registered (setSensorTestEcho).
    // boxOnFailure false: a port that cannot be opened is a row of criticality 0 only, for an attempt that
    // another follows (one box for the user, however often the port is tried).
    bool OpenCommunication(const ABoxSettings& ABox, bool LogOn, uint8_t EchoToSensorTest,
                           bool boxOnFailure = true);
    bool CloseCommunication();
    bool isOpen() const;
    // Opened and not closed since, though the line may have gone away (a hang-up) and isOpen() be false.
    bool wasOpened() const { return transport_ != nullptr; }
    // What the serial layer last said went wrong on the line (why it was lost); empty without a port.
    QString lineError() const;
    // Opened, and the line has gone away since.
    bool lineLost() const { return transport_ && !transport_->isOpen(); }
    // Called once per opened link when the line is found lost, with the routine and the serial layer's
    // message: the run tells the user and turns its lights red. Without one the link writes the row itself.
    using LineLostHandler = std::function<void(const QString& routine, const QString& why)>;
    void setLineLostHandler(LineLostHandler handler) { onLineLost_ = std::move(handler); }
    // The communication log is rotated while a link writes it (CommLog::setRotation).
    void setLogRotation(qint64 maxBytes, std::function<void()> rotate) {
        log_.setRotation(maxBytes, std::move(rotate));
    }

    // Completes Sentence in place and sends it.
    void CommWithoutReply(QString& Sentence);
    // Waits for one reply from Target to Source answering Command; Timeout in seconds, 0 for none. Reply
    // keeps the fields after the header.
    void CommWaitForReply(const QString& Target, const QString& Source, const QString& Command, int Timeout,
                          QString& Reply, uint8_t& Status);
    // Sends Sentence and waits for its reply; with Retry up to MaxRetries attempts.
    void DataloggerCom(const QString& Sentence, QString& Reply, int Timeout, bool Retry, uint8_t& Status);

    // ---- the commands ----
    void BBox_AllOff();
    bool BBox_Connect(const QString& Serial, uint8_t& Status);
    // Status gives the wait's status; a reply from another box than Serial counts as a header error.
    bool BBox_ReadAnalogInputs(int Serial, TBBoxAnalogValues& Values, uint8_t* Status = nullptr);
    bool BBox_WaitForID(QString& Serial, uint8_t& Value);
    bool CBox_ReadStatus(TCSetupData& Setup);
    bool CBox_SendSetup(const TEngineSetup& Engine);
    bool CBox_ReadAnalogInputs(TCBoxAnalogValues& Values);
    bool CBox_RPMTestMeasurement(double& Rpm, QStringList& Angles);
    bool CBox_FastReadAnalogInputs(std::array<QStringList, 4>& Lists, int StartCh, int StopCh, int Points,
                                   int ScanTime);
    bool CBox_StartMeasurement(int NumRevs, int Points, double& Rpm);
    bool CBox_TransferData(const QString& Channel, QStringList& Samples);
    bool CBox_ReadDisconnectTest(bool& CylDisconnected, bool& FuelDisconnected);
    bool CBox_SetPotmeter(int Channel, int Value);
    bool CBox_SetLED(int Led, int State);
    bool CBox_CountRPMPulses(int& Count, double& IndexPosition);

    // Shows a text the user must read (the data module shows it in a box). Without one the text becomes a
    // row, so it is never lost.
    void setUserMessage(std::function<void(const QString&)> show) { userMessage_ = std::move(show); }

    // Receives the log lines while the sensor-test window exists; an empty function when it goes.
    void setSensorTestEcho(std::function<void(const QString&)> echo) { sensorTestEcho_ = std::move(echo); }

    // ---- state shared with the data module ----
    // Also set while the program is ending: the run stops as after the status window's Abort.
    platform::os::AbortFlag UserAbort;
    bool SerialTimedOut = false;
    int MaxRetries = 1;
    double CBoxVersion = 0;
    uint8_t LastBBoxStatus = 0;

    // The row of the replies that failed their check in a row, with their count; the link says it itself
    // when a valid reply, another row or the closing of the link ends the run of them.
    void sayRepeatedReply() const;

    // The log, open while a link opened with logging is open.
    const CommLog& commLog() const { return log_; }

private:
    void logRow(const QString& routine, const QString& message, uint8_t criticality) const;
    // A reply that fails its check as the one before did (a box answering for another, again and again) is
    // counted, not written: the run of them is said in one row with its count (sayRepeatedReply).
    void replyRow(const QString& message);
    void tellUser(const QString& routine, const QString& text) const;
    Parity parityFromText(const QString& text) const;
    void writeLog(const QString& line);
    void openLog();
    // The wait of CommWaitForReply; a non-empty expectedFirstField must be the reply's first field (a reply
    // from another box is a header error).
    void waitForReply(const QString& Target, const QString& Source, const QString& Command, int Timeout,
                      QString& Reply, uint8_t& Status, const QString& expectedFirstField);
    void exchange(const QString& Sentence, QString& Reply, int Timeout, bool Retry, uint8_t& Status,
                  const QString& expectedFirstField);
    // Pulls what the transport has received into the collector.
    void receive();
    // Refuses a serial number no channel row can have, with a row; true when it is usable.
    bool serialUsable(const QString& routine, int serial) const;
    // A lost line ends the run: UserAbort, and once per link the handler (or a row) with the serial layer's
    // message.
    void noteLineLost(const QString& routine);

    ventrix::errorlog::ErrorSink& rows_;
    std::unique_ptr<ventrix::Transport> transport_;
    PacketCollector collector_;
    CommLog log_;
    bool logging_ = false;
    bool echo_ = false;
    bool logFailureReported_ = false;
    bool lineLossReported_ = false;
    LineLostHandler onLineLost_;
    std::function<void(const QString&)> sensorTestEcho_;
    std::function<void(const QString&)> userMessage_;
    mutable ventrix::errorlog::RepeatedRows repeated_;
};

} // namespace rt6000
