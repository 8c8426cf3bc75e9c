// One routine per command of the boxes: the sentence, its time-out and repetition, and the reply's fields
// turned into values. A failed wait fails the command before any field is read; a field that is missing or
// not a number fails it too. Fields after the ones a command reads are ignored.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Protocol.h"

#include "platform/rtl/NumberText.h"
#include "platform/time/Wait.h"

#include <QCoreApplication>
#include <stdexcept>

namespace rt6000 {

namespace {

// BBox_Connect pauses this long after a valid reply before it returns true, so whatever the caller
// sends next follows the connect reply by at least 800 ms.
constexpr qint64 kAfterConnectMs = 800;

// Reads values.size() numbers from the front of fields.
template <size_t N> bool takeNumbers(QString& fields, std::array<double, N>& values) {
    // Fills the values in order and stops at the first missing or non-numeric field, so a failure
    // can leave the array partly overwritten. This is why callers pass a local array and copy it
    // only on success.
    for (double& value : values)
        if (!parseReplyNumber(GetNextField(fields), value))
            return false;
    return true;
}

// The non-empty fields in order; false when one of them is not a number.
bool takeNumberList(QString& fields, QStringList& list) {
    // The list is cleared first. On failure it still holds the fields before the bad one, which is
    // why every caller clears it again.
    list.clear();
    while (!fields.isEmpty()) {
        const QString field = GetNextField(fields);
        // Empty fields are skipped: "1,,2" gives "1" and "2". The loop ends because GetNextField
        // empties a text that has no comma left.
        if (field.isEmpty())
            continue;
        double value = 0;
        if (!parseReplyNumber(field, value))
            return false;
        // The box's own text is kept, not the parsed value. The parse only proves the field is a
        // number.
        list.append(field);
    }
    return true;
}

QString number(int value) {
    return QString::number(value);
}

} // namespace

// The text is trimmed before parsing, so " 01234" is box 1234. "40000" parses but is above
// kMaxBoxSerial and gets the second message. "0" fails the same way. Text that does not parse is
// quoted untrimmed in the first message.
QString engineBoxSerialProblem(const QString& Serial) {
    int serial = 0;
    if (!parseReplyInteger(Serial.trimmed(), serial))
        return QStringLiteral("\"%1\" is not a serial number of an engine datalogger box. Correct the box's "
                              "serial number in the datalogger set-up.")
            .arg(Serial);
    if (serial >= kMinBoxSerial && serial <= kMaxBoxSerial)
        return {};
    return QStringLiteral("The engine datalogger box serial number %1 is outside %2 to %3, so no channel can "
                          "belong to it. Correct the box's serial number in the datalogger set-up.")
        .arg(serial)
        .arg(kMinBoxSerial)
        .arg(kMaxBoxSerial);
}

// Below version 1.02 the value is mirrored within 0..255. For example, 55 becomes 200, while
// version 1.02 sends 55 as it is. With CBoxVersion still 0, values are mirrored.
int potmeterValueForBox(double CBoxVersion, int RpmPotMeter) {
    return CBoxVersion < 1.02 ? 255 - RpmPotMeter : RpmPotMeter;
}

// Reuses the text check on the integer's decimal text, so a number and a stored text are judged
// alike. A refusal is written as an errBeep row.
bool QVNW_RT6000_Communication::serialUsable(const QString& routine, int serial) const {
    const QString problem = engineBoxSerialProblem(QString::number(serial));
    if (!problem.isEmpty())
        logRow(routine, problem, ventrix::errorlog::errBeep);
    return problem.isEmpty();
}

// Sent without waiting. The box gives no reply to this command here.
void QVNW_RT6000_Communication::BBox_AllOff() {
    QString sentence = QStringLiteral("$AB,DOF,00000");
    CommWithoutReply(sentence);
}

// The serial is checked before anything is sent, so a bad set-up value never reaches the line.
bool QVNW_RT6000_Communication::BBox_Connect(const QString& Serial, uint8_t& Status) {
    if (const QString problem = engineBoxSerialProblem(Serial); !problem.isEmpty()) {
        logRow(QStringLiteral("BBox_Connect"), problem, ventrix::errorlog::errBeep);
        return false;
    }
    // The box is addressed by its number: a stored "01234" or " 1234" is box 1234.
    int serial = 0;
    // The result is not checked: the check above has already proved the text parses.
    parseReplyInteger(Serial.trimmed(), serial);
    // The canonical number serves both as the address and as the expected first reply field.
    const QString asked = number(serial);
    QString reply;
    uint8_t status = rsValid;
    // Another box's reply is a header error: its status says nothing of the box asked.
    exchange(QStringLiteral("$AB,DON,") + asked, reply, 10, false, status, asked);
    // An empty reply fails the connect even when the wait reports it valid.
    if (status != rsValid || reply.isEmpty())
        return false;
    GetNextField(reply); // the serial, compared by the wait
    int boxStatus = 0;
    // Status is written only when the second field is an integer in 0..255. Otherwise Status keeps
    // the caller's value, yet the connect still succeeds.
    if (parseReplyInteger(GetNextField(reply), boxStatus) && boxStatus >= 0 && boxStatus <= 255)
        Status = uint8_t(boxStatus);
    platform::time::pause(kAfterConnectMs);
    return true;
}

bool QVNW_RT6000_Communication::BBox_ReadAnalogInputs(int Serial, TBBoxAnalogValues& Values,
                                                      uint8_t* Status) {
    // The outputs are reset before the serial check. A refused serial therefore returns false with
    // Status at rsValid.
    Values.fill(0);
    if (Status)
        *Status = rsValid;
    if (!serialUsable(QStringLiteral("BBox_ReadAnalogInputs"), Serial))
        return false;
    QString reply;
    uint8_t status = rsValid;
    // The box's number is both the address and the expected first field. Retries are up to
    // MaxRetries.
    exchange(QStringLiteral("$AB,ANA,") + number(Serial), reply, 10, true, status, number(Serial));
    if (Status)
        *Status = status;
    if (status != rsValid)
        return false;
    GetNextField(reply); // the serial, compared by the wait
    TBBoxAnalogValues values{};
    if (!takeNumbers(reply, values))
        return false;
    Values = values;
    return true;
}

// With a time-out of 0 the wait lasts until a reply comes or UserAbort is set. An aborted wait
// reports rsValid, hence the separate UserAbort test.
bool QVNW_RT6000_Communication::BBox_WaitForID(QString& Serial, uint8_t& Value) {
    QString reply;
    uint8_t status = rsValid;
    CommWaitForReply(QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("MID"), 0, reply, status);
    if (status != rsValid || UserAbort)
        return false;
    const QString serial = GetNextField(reply);
    int value = 0;
    // The call succeeds only when there is a non-empty serial and a second field that is an
    // integer in 0..255.
    const bool complete =
        !serial.isEmpty() && parseReplyInteger(GetNextField(reply), value) && value >= 0 && value <= 255;
    // The box follows its identification with its analog values; they are read and let go.
    QString analog;
    uint8_t analogStatus = rsValid;
    // This second wait happens even when the identification was incomplete, so the following
    // analog sentence is consumed either way. Its content and status are not used.
    CommWaitForReply(QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("ANA"), 0, analog,
                     analogStatus);
    if (!complete)
        return false;
    Serial = serial;
    Value = uint8_t(value);
    return true;
}

bool QVNW_RT6000_Communication::CBox_ReadStatus(TCSetupData& Setup) {
    QString reply;
    uint8_t status = rsValid;
    // A 5 s time-out with retries, the shortest wait in this file.
    DataloggerCom(QStringLiteral("$AC,STS"), reply, 5, true, status);
    if (status != rsValid)
        return false;
    // The serial and version are stored as unchecked text. They stay written even when the status
    // value then fails to parse.
    Setup.SerialNo = GetNextField(reply);
    Setup.ProgramVersion = GetNextField(reply);
    return parseReplyNumber(GetNextField(reply), Setup.StatusValue);
}

bool QVNW_RT6000_Communication::CBox_SendSetup(const TEngineSetup& Engine) {
    const int potmeter = potmeterValueForBox(CBoxVersion, Engine.RpmPotMeter);
    // For example, Stroke 4, potmeter 200, 60 pulses and mode "DYN" give
    // "$AC,CNF,4,200,60,<FloatToStr of the index position>,1". Any mode other than exactly "DYN",
    // including empty, sends 0.
    const QString sentence = QStringLiteral("$AC,CNF") + u',' + number(Engine.Stroke) + u',' +
                             number(potmeter) + u',' + number(Engine.RpmPulsesPerRev) + u',' +
                             platform::rtl::FloatToStr(Engine.RpmIndexPulsePos) + u',' +
                             (Engine.CBoxMeasMode == QStringLiteral("DYN") ? u'1' : u'0');
    QString reply;
    uint8_t status = rsValid;
    DataloggerCom(sentence, reply, 10, true, status);
    // Only the wait's status counts; no reply field is read.
    return status == rsValid;
}

bool QVNW_RT6000_Communication::CBox_ReadAnalogInputs(TCBoxAnalogValues& Values) {
    Values.fill(0);
    QString reply;
    uint8_t status = rsValid;
    DataloggerCom(QStringLiteral("$AC,ANA"), reply, 10, true, status);
    if (status != rsValid)
        return false;
    TCBoxAnalogValues values{};
    if (!takeNumbers(reply, values))
        return false;
    Values = values;
    return true;
}

bool QVNW_RT6000_Communication::CBox_RPMTestMeasurement(double& Rpm, QStringList& Angles) {
    QString reply;
    uint8_t status = rsValid;
    DataloggerCom(QStringLiteral("$AC,RPM"), reply, 10, true, status);
    double rpm = 0;
    // The first field is the rpm and the remaining non-empty fields are the angles. A failed wait
    // or any bad field sends control to the failure path.
    if (status == rsValid && parseReplyNumber(GetNextField(reply), rpm) && takeNumberList(reply, Angles)) {
        Rpm = rpm;
        return true;
    }
    // On failure Rpm is -1 and Angles is emptied, including any angles taken before a bad field.
    Rpm = -1.0;
    Angles.clear();
    return false;
}

bool QVNW_RT6000_Communication::CBox_FastReadAnalogInputs(std::array<QStringList, 4>& Lists, int StartCh,
                                                          int StopCh, int Points, int ScanTime) {
    const auto clearLists = [&] {
        for (QStringList& list : Lists)
            list.clear();
    };
    try {
        // Only one bank can be read: start 0 with stop 0..3, or start 4 with stop 4..7. For
        // example, 4 and 6 give 3 inputs.
        const bool selectionValid =
            (StartCh == 0 && StopCh >= 0 && StopCh <= 3) || (StartCh == 4 && StopCh >= 4 && StopCh <= 7);
        if (!selectionValid) {
            // A bad selection goes to the user as a message, not as a row, and nothing is sent.
            tellUser(QStringLiteral("CBox_FastReadAnalogInputs"),
                     QStringLiteral("Internal error in \"CBox_FastReadAnalogInputs\". Values for "
                                    "StartCh and StopCh do not match"));
            clearLists();
            return false;
        }
        const int inputs = StopCh - StartCh + 1;
        QString reply;
        uint8_t status = rsValid;
        DataloggerCom(QStringLiteral("$AC,TST,") + number(StartCh) + u',' + number(StopCh) + u',' +
                          number(Points) + u',' + number(ScanTime),
                      reply, 10, true, status);
        if (UserAbort || status != rsValid) {
            clearLists();
            return false;
        }
        int start = -1, stop = -1;
        // The reply must echo both channel numbers exactly before any sample is taken.
        bool ok = parseReplyInteger(GetNextField(reply), start) && start == StartCh &&
                  parseReplyInteger(GetNextField(reply), stop) && stop == StopCh;
        clearLists();
        int list = 0;
        while (ok && !reply.isEmpty()) {
            const QString field = GetNextField(reply);
            // Pending events are handled once per field, so a long reply does not hold the event
            // loop.
            QCoreApplication::processEvents();
            if (field.isEmpty())
                continue;
            double value = 0;
            ok = parseReplyNumber(field, value);
            // Fields go round-robin into the lists. With 3 inputs, "a,b,c,d,e,f" gives a,d / b,e /
            // c,f, and Lists[3] stays empty. Skipped empty fields do not advance the list index. A
            // bad field is appended too, but the lists are cleared below.
            Lists[list].append(field);
            list = (list + 1) % inputs;
        }
        if (!ok)
            clearLists();
        return ok;
    } catch (const std::exception& e) {
        logRow(QStringLiteral("CBox_FastReadAnalogInputs"), QString::fromUtf8(e.what()),
               ventrix::errorlog::errBeep);
        clearLists();
        return false;
    }
}

bool QVNW_RT6000_Communication::CBox_StartMeasurement(int NumRevs, int Points, double& Rpm) {
    Rpm = -1.0;
    QString reply;
    uint8_t status = rsValid;
    DataloggerCom(QStringLiteral("AC,MSR,") + number(NumRevs) + u',' + number(Points), reply, 10, true,
                  status);
    // The first reply field must be exactly "0" before the completion wait begins.
    if (status != rsValid || GetNextField(reply) != QStringLiteral("0"))
        return false;
    // The box reports on its own when the measurement is done: no time-out, UserAbort ends the wait.
    CommWaitForReply(QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("MSR"), 0, reply, status);
    double rpm = 0;
    if (status != rsValid || GetNextField(reply) != QStringLiteral("1") ||
        !parseReplyNumber(GetNextField(reply), rpm))
        return false;
    Rpm = rpm;
    return true;
}

bool QVNW_RT6000_Communication::CBox_TransferData(const QString& Channel, QStringList& Samples) {
    Samples.clear();
    // Only "C" and "F" are accepted, which makes the command "$AC,DTC" or "$AC,DTF".
    if (Channel != QStringLiteral("C") && Channel != QStringLiteral("F")) {
        logRow(QStringLiteral("CBox_TransferData"),
               QStringLiteral("\"%1\" is no channel of the portable datalogger; \"C\" (cylinder pressure) or "
                              "\"F\" (fuel pressure) was expected.")
                   .arg(Channel),
               ventrix::errorlog::errBeep);
        return false;
    }
    QString reply;
    uint8_t status = rsValid;
    // 15 s is the longest time-out in this file.
    DataloggerCom(QStringLiteral("$AC,DT") + Channel, reply, 15, true, status);
    if (status == rsValid && takeNumberList(reply, Samples))
        return true;
    Samples.clear();
    return false;
}

bool QVNW_RT6000_Communication::CBox_ReadDisconnectTest(bool& CylDisconnected, bool& FuelDisconnected) {
    CylDisconnected = false;
    FuelDisconnected = false;
    QString reply;
    uint8_t status = rsValid;
    // No retry for this read.
    DataloggerCom(QStringLiteral("$AC,DCN"), reply, 10, false, status);
    int code = -1;
    // Codes outside 0..3 fail the call with both flags left false.
    if (status != rsValid || !parseReplyInteger(GetNextField(reply), code) || code < 0 || code > 3)
        return false;
    // Code 0 means both are disconnected, 1 the cylinder only, 2 the fuel only, and 3 neither.
    CylDisconnected = code == 0 || code == 1;
    FuelDisconnected = code == 0 || code == 2;
    return true;
}

bool QVNW_RT6000_Communication::CBox_SetPotmeter(int Channel, int Value) {
    QString reply;
    uint8_t status = rsValid;
    DataloggerCom(QStringLiteral("$AC,POT,") + number(Channel) + u',' + number(Value), reply, 10, true,
                  status);
    int channel = 0, value = 0;
    // The reply must echo the channel and value. For example, "POT,2,128" needs "2,128" back, or
    // the call fails even with a valid status.
    return status == rsValid && parseReplyInteger(GetNextField(reply), channel) && channel == Channel &&
           parseReplyInteger(GetNextField(reply), value) && value == Value;
}

bool QVNW_RT6000_Communication::CBox_SetLED(int Led, int State) {
    static const QStringList states{QStringLiteral("OFF"), QStringLiteral("PLS"), QStringLiteral("ON")};
    // State indexes the list: 0 OFF, 1 PLS, 2 ON. Led is sent unchecked.
    if (State < 0 || State >= states.size()) {
        logRow(QStringLiteral("CBox_SetLED"),
               QStringLiteral("The light state %1 is unknown; 0 (off), 1 (blinking) or 2 (on) was expected.")
                   .arg(State),
               ventrix::errorlog::errBeep);
        return false;
    }
    QString reply;
    uint8_t status = rsValid;
    DataloggerCom(QStringLiteral("$AC,LED,") + number(Led) + u',' + states[State], reply, 10, true, status);
    return status == rsValid;
}

bool QVNW_RT6000_Communication::CBox_CountRPMPulses(int& Count, double& IndexPosition) {
    // The outputs are zeroed first and written only when both fields parse.
    Count = 0;
    IndexPosition = 0;
    QString reply;
    uint8_t status = rsValid;
    DataloggerCom(QStringLiteral("$AC,PLS"), reply, 10, true, status);
    int count = 0;
    double index = 0;
    if (status != rsValid || !parseReplyInteger(GetNextField(reply), count) ||
        !parseReplyNumber(GetNextField(reply), index))
        return false;
    Count = count;
    IndexPosition = index;
    return true;
}

} // namespace rt6000
