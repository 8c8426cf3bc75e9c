// The measurement run of the first-generation datalogger: preparation, reset, engine speed, sensor check,
// cylinder measurement and finish, with the status window.

#include "plugins/QVNDLog_RT40/QVNDLog_RT40_Run.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_StatusControl.h"

#include "common/CorvelConstants.h"
#include "platform/db/RowReader.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/LineText.h"
#include "platform/rtl/NumberText.h"
#include "platform/time/Clock.h"
#include "platform/time/Wait.h"
#include "platform/ui/Dialogs.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_DataModule.h"
#include "plugins/dataloggerkit/DataloggerRows.h"
#include "plugins/dataloggerkit/DataloggerTables.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <exception>
#include <memory>

namespace rt40 {

using platform::db::Table;
using platform::db::row::integer;
using platform::db::row::number;
using platform::ui::Button;
using platform::ui::Buttons;
using platform::ui::DialogType;
using ventrix::dataloggerkit::AbortRule;

namespace {

// Time-outs in whole seconds, handed to the link's routines. The reset, the LED switch-on and each
// settle exchange use kResetTimeout. The engine speed test and its RDY0? wait use kSpeedTimeout.
// kMeasureTimeout also bounds the revolutions a cylinder measurement may report in
// measurementFindings.
constexpr int kResetTimeout = 10;
constexpr int kSpeedTimeout = 10;
constexpr int kTestArrayTimeout = 15;
constexpr int kMeasureTimeout = 90;
constexpr int kCurveTimeout = 15;
constexpr int kAuxTimeout = 10;
// The pause in milliseconds before each settle exchange after the sensors are confirmed, given to
// platform::time::sleep.
constexpr qint64 kSettleMs = 900;

// A QString from a Latin-1 literal; the using below adds the table-field overload, text(table,
// "Field"), under the same name.
QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}
// text(table, "Field"): the field's text.
using platform::db::row::text;

// Writes a row through the dataloggerkit writer rather than the link's error sink, with the name
// and value columns left empty.
void row(const char* unit, const char* routine, const QString& message, uint8_t criticality) {
    ventrix::dataloggerkit::writeRow({text(unit), text(routine), message, {}, {}, criticality});
}

// Dereferenced without a check, so every step needs the datalogger data module to exist.
TDM_Datalogger& dl() {
    return *DM_Datalogger();
}

// The main data module, likewise dereferenced without a check; its tables are positioned by
// positionTables and read by the later steps.
qvnw::TDM_QVNW& dm() {
    return *mainDataModule();
}

// The data module's single link; its UserAbort flag is the run's shared abort state, read and set
// by every step below.
Rt40Link& link() {
    return dl().Link;
}

// Only a run shown in the status window counts as real: there the checks open dialogs. A
// sensor-test run instead hands the speed words to sensorTestWords.
bool realRun() {
    return dl().StatusTarget == stStatusWindow;
}

// Does nothing outside a real run or without a status display, so steps can set lights without
// checking either.
void setImage(Light light, int image) {
    if (realRun())
        if (TRt40Status* s = statusDisplay())
            s->setImage(light, image);
}

// Same guard as setImage, for the lit state of a light.
void setLit(Light light, bool lit) {
    if (realRun())
        if (TRt40Status* s = statusDisplay())
            s->setLit(light, lit);
}

// Repeats DL_Execute_RDY until the status word comes or the run is aborted.
bool untilStatusWord(const QString& command, const QString& expected, int timeout) {
    // No retry limit: only the status word arriving or UserAbort ends the loop. ProcessMessages
    // runs first on each pass so that the user's abort can be seen.
    for (;;) {
        platform::ui::ProcessMessages();
        if (link().DL_Execute_RDY(command, expected, timeout))
            return true;
        if (link().UserAbort)
            return false;
    }
}

// Turns a crank number into the cylinder's display ID through the main data module, for messages
// and the status window.
QString cylinderId(int crankNo) {
    QString id;
    dm().CylNoCrankToCylDisplayID(crankNo, id);
    return id;
}

// Shows one message box per problem, in the order the factor routines gave them.
void showProblems(const QStringList& problems) {
    for (const QString& p : problems)
        platform::ui::ShowMessage(p);
}

// ---- preparation ----

// Step 2: the engine, its type and its chain. A missing one fails the preparation: a run on another row's
// settings would measure with the wrong port and factors.
bool positionTables(int32_t EngineNo) {
    // Each FindKey below positions its table on the found row. The later steps read fields from
    // the current rows, so this step must succeed before any of them.
    const char* routine = "DataLogger_PrepareMeasurement";
    try {
        Table& engines = dm().TBL_Engines;
        Table& chains = dl().TBL_Datalogging;
        // The engine must exist before its Name, EngineType and DataloggerChain can be read from
        // the current row.
        if (!engines.FindKey({EngineNo})) {
            row(kPrepareUnit, routine,
                QStringLiteral(
                    "Could not find engine no. %1 in Engines.DB. Check the engines in system set-up.")
                    .arg(EngineNo),
                corvel::errSimpleBox);
            return false;
        }
        const QString engine = text(engines, "Name");
        const QString type = text(engines, "EngineType");
        // Positions the engine-type row that fuelPossible, strokeAndMux, the thresholds and the
        // speed checks all read later.
        if (!dm().TBL_EngineTypes.FindKey({type})) {
            row(kPrepareUnit, routine,
                QStringLiteral(
                    "Could not find engine type \"%1\" of engine \"%2\" in EngineTypes.DB. Check the "
                    "engine types in system set-up.")
                    .arg(type, engine),
                corvel::errSimpleBox);
            return false;
        }
        const QString chain = text(engines, "DataloggerChain");
        // An empty chain name is accepted only when the chain table is active and holds exactly
        // one row. First() positions it, and the note goes to the log only.
        if (chain.isEmpty() && chains.Active() && chains.RecordCount() == 1) {
            // Installations from before engines named their chain have exactly one.
            chains.First();
            row(kPrepareUnit, routine,
                QStringLiteral("Engine \"%1\" names no datalogger chain; the only chain \"%2\" is used.")
                    .arg(engine, text(chains, "Name")),
                corvel::errLogOnly);
            return true;
        }
        // Also reached with an empty name and several chains: FindKey({""}) then fails and the
        // user gets the box.
        if (!chains.Active() || !chains.FindKey({chain})) {
            row(kPrepareUnit, routine,
                QStringLiteral(
                    "The datalogger chain \"%1\" of engine \"%2\" is not in Transducers.db. Choose a "
                    "chain for the engine in system set-up, then measure again.")
                    .arg(chain, engine),
                corvel::errSimpleBox);
            return false;
        }
        return true;
    } catch (const std::exception&) {
        row(kPrepareUnit, routine,
            QStringLiteral("Error when setting database tables in QVNW12 PrepareMeasurement"),
            corvel::errSimpleBox);
        return false;
    }
}

// A four-stroke engine's strings carry cylinder samples only: its fuel sensor could never be seen connected,
// and the wait for it would not end.
bool fuelPossible(bool Fuel) {
    // Reads Stroke from the engine-type row positioned by positionTables. Without fuel, or on a
    // two-stroke engine, the check passes.
    if (!Fuel || integer(dm().TBL_EngineTypes, "Stroke") != 4)
        return true;
    row(kPrepareUnit, "DataLogger_PrepareMeasurement",
        // The error log and its box keep 255 characters of a message.
        QStringLiteral(
            "Engine \"%1\" is four-stroke: the RT40 datalogger measures fuel-injection pressure on "
            "two-stroke engines only. Measure it \"WITHOUT fuel\", or switch off \"Measure fuel\" "
            "for it in system set-up.")
            .arg(text(dm().TBL_Engines, "Name")),
        corvel::errSimpleBox);
    return false;
}

// Step 3: the port from the chain's row.
bool openPort() {
    // Every port setting comes from the chain row that positionTables positioned.
    Table& t = dl().TBL_Datalogging;
    platform::serial::PortSettings settings;
    settings.comPort = integer(t, "DataloggerCOMPort");
    settings.baudRate = integer(t, "DataloggerBaud");
    QString message;
    // An unknown parity text is shown to the user but does not stop the port from opening: it
    // falls back to None.
    settings.parity = parityFromRowText(text(t, "DataloggerParity"), &message);
    if (!message.isEmpty())
        platform::ui::ShowMessage(message);
    settings.dataBits = integer(t, "DataloggerDataBits");
    settings.stopBits = integer(t, "DataloggerStopBits");
    return link().open(settings, QStringLiteral("DataLogger_PrepareMeasurement"), text(kPrepareUnit));
}

// ---- engine speed ----

void checkFlywheelGaps(const QStringList& W, double rpm) {
    // W.mid(20, 31) takes words 20 to 50 of the S4 string, just below the three speed words 51 to
    // 53. A failed count shows its message, logs a beep row and aborts the run.
    const FlywheelCount count =
        checkFlywheel(W.mid(20, 31), rpm, number(dm().TBL_EngineTypes, "FlywheelTolrence"));
    if (count.passed())
        return;
    const QString message = flywheelMessage(count);
    setImage(Light::RPMScavAir, 1);
    {
        WindowBehind behind;
        platform::ui::MessageDlg(message, DialogType::Error, Buttons{Button::OK, Button::Help});
    }
    row(kRunUnit, "DataLogger_MeasureRPM", message, corvel::errBeep);
    link().UserAbort = true;
}

// Speeds at or above kMinimumRpm pass at once. Below it the user decides: only Yes continues, and
// any other answer writes the row and aborts.
bool speedAccepted(double rpm) {
    if (rpm >= kMinimumRpm)
        return true;
    setImage(Light::RPMScavAir, 1);
    const QString speed = platform::rtl::FormatFloat(QStringLiteral("0.0"), rpm);
    const QString limit = QStringLiteral("40");
    const QString question =
        QStringLiteral("The rpm measured by the data logger is ") + speed + u'\r' +
        QStringLiteral("The minimum rpm for the system to function correctly is ") + limit +
        QStringLiteral(" rpm.") + u'\r' + u'\r' + QStringLiteral("If the engine is running faster than ") +
        limit + QStringLiteral(" rpm, the rpm pulses are not properly detected by the data logger.") + u'\r' +
        QStringLiteral("In that case click Yes for further error messages") + u'\r' + u'\r' +
        QStringLiteral("Is the engine running faster than ") + limit + QStringLiteral(" rpm ?");
    platform::ui::ModalResult answer;
    {
        WindowBehind behind;
        answer = platform::ui::MessageDlg(question, DialogType::Error,
                                          Buttons{Button::Yes, Button::No, Button::Help});
    }
    if (answer == platform::ui::mrYes)
        return true;
    row(kRunUnit, "DataLogger_MeasureRPM",
        QStringLiteral("The rpm measured by the data logger is ") + speed + u'\r' +
            QStringLiteral("This is bellow minimum. The measurement will be aborted."),
        corvel::errBeep);
    link().UserAbort = true;
    return false;
}

// Asks until a value is accepted or the dialog is cancelled. An out-of-range value shows a box and
// a non-number writes a row; both ask again. Cancel aborts the run.
void askManualScavenge(int s) {
    for (;;) {
        QString value;
        if (!platform::ui::InputQuery(QStringLiteral("Scavenging Air"),
                                      QStringLiteral("Please enter scavenging air pressure (bar)"), value)) {
            link().UserAbort = true;
            return;
        }
        double bar = 0;
        switch (checkManualScavenge(value, bar)) {
        case ManualValue::Accepted:
            // Kept per sensor so CalculateAuxData can use it when that sensor's reading is too low
            // during the cylinder measurement.
            dl().ManualScavAirPressure[s] = bar;
            return;
        case ManualValue::OutOfRange:
            platform::ui::MessageDlg(
                QStringLiteral("Manual scavenging air value out of range\rValid range is 0-5 bar"),
                DialogType::Error, Button::OK);
            break;
        case ManualValue::NotANumber:
            row(kRunUnit, "DataLogger_MeasureRPM",
                QStringLiteral("'%1' is not a valid floating point value").arg(value), corvel::errSimpleBox);
            break;
        }
    }
}

// Checks one or two scavenging-air sensors, as the engine type says, and stops before the second
// once the run is aborted.
void checkScavenge(const QStringList& W) {
    const ChainValues chain = dl().chain();
    const int sensors =
        dm().TBL_EngineTypes.FieldByName(QStringLiteral("V_TwoScavAirSensors")).AsBoolean() ? 2 : 1;
    for (int s = 0; s < sensors && !link().UserAbort; ++s) {
        // Cleared on every speed test so that a manual value from an earlier test is not used
        // without being asked for again.
        dl().ManualScavAirPressure[s] = 0;
        int sum = 0;
        // Sensor s appears in five scans of four words each. Sensor 0 sits at words 2, 6, 10, 14
        // and 18, sensor 1 at words 3 to 19. Integer division: a sum of 1003 gives raw 200.
        for (int scan = 0; scan < 5; ++scan)
            sum += W[4 * scan + 2 + s].toInt();
        const int raw = sum / 5;
        QString fault;
        // The negated comparison treats a zero, negative or NaN multiplier alike as missing, and
        // it is checked before the signal level.
        if (!(chain.dataloggerScavMult[s] > 0))
            fault = QStringLiteral("No datalogger multiplier for scavenging air input given");
        else if (scavengeTooLow(chain, s, raw))
            fault = QStringLiteral("Signal is too low, indicating bad connection or sensor failure.");
        if (fault.isEmpty())
            continue;
        setImage(Light::RPMScavAir, 1);
        row(kRunUnit, "DataLogger_MeasureRPM", fault, corvel::errBeep);
        platform::ui::ModalResult answer;
        {
            WindowBehind behind;
            answer = platform::ui::MessageDlg(
                QStringLiteral("Scavenging air sensor error (Sensor #%1)").arg(s + 1) + u'\r' + fault +
                    u'\r' + u'\r' + QStringLiteral("Click OK to enter a manual value for scavenging air") +
                    u'\r' + QStringLiteral("or click Cancel to abort the measurement"),
                DialogType::Warning, Buttons{Button::OK, Button::Abort});
        }
        // OK leads to the manual entry; Abort or any other result aborts the run.
        if (answer == platform::ui::mrOk)
            askManualScavenge(s);
        else
            link().UserAbort = true;
    }
}

// ---- cylinders ----

struct Curves {
    // The samples of one data string, split by split() into cylinder pressure and fuel.
    QStringList cylinder, fuel;
};

// On a two-stroke engine the words alternate cylinder, fuel. With fuel, a b c d gives cylinder a c
// and fuel b d; without fuel, the odd words are dropped. On any other stroke all words are
// cylinder samples.
Curves split(const QStringList& words, int stroke, bool fuel) {
    Curves c;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (stroke == 2 && i % 2 == 1) {
            if (fuel)
                c.fuel << words[i];
        } else {
            c.cylinder << words[i];
        }
    }
    return c;
}

// Each sample that GetMinMax reports in bad gets its own beep row; min and max are taken as
// GetMinMax leaves them.
void minMax(const QStringList& samples, int& min, int& max) {
    QStringList bad;
    GetMinMax(samples, min, max, &bad);
    for (const QString& b : bad)
        row(kRunUnit, "GetMinMax", QStringLiteral("'%1' is not a valid integer value").arg(b),
            corvel::errBeep);
}

// The digits of the stroke and the mux number side by side: stroke 2 and mux 3 give "23", so the
// command becomes "ACK23".
QString strokeAndMux() {
    return QString::number(integer(dm().TBL_EngineTypes, "Stroke")) +
           QString::number(integer(dm().TBL_Engines, "DataloggerMuxNo"));
}

// What the auxiliary data and the curves of a cylinder say as a measurement of the engine. refusal: a
// speed or a count of revolutions it cannot have, curves no sensor gives on it. warning: a cycle that rose
// less than the start threshold its sensor passed. Both empty for a measurement as expected.
ventrix::engine::CurveFindings measurementFindings(const QStringList& A, const Curves& curves, bool Fuel,
                                                   int stroke) {
    Table& type = dm().TBL_EngineTypes;
    const ventrix::engine::Rating rating{number(type, "MCRRpm"), number(type, "MCRPower")};
    // Aux words 0 to 2 are the speed ticks, high to low, and word 5 the revolutions. stroke / 2 is
    // 1 on a two-stroke engine and 2 on a four-stroke one.
    const double rpm = rpmFromTicks(ticksOf(A[0].toInt(), A[1].toInt(), A[2].toInt()), stroke / 2);
    const int revolutions = A[5].toInt();
    QStringList problems;
    for (const QString& p : {ventrix::engine::runningSpeedProblem(rpm, rating),
                             ventrix::engine::revolutionsProblem(revolutions, kMeasureTimeout, rating)})
        if (!p.isEmpty())
            problems << p;
    ventrix::engine::CurveFindings found;
    // The curves are judged only when speed and revolutions are possible for the engine's rating.
    // Otherwise the refusal names only those problems.
    if (problems.isEmpty()) {
        // The fuel sensor counts as a current loop only when its unit text is exactly "bar/mA".
        const bool fuelLoop = text(dl().TBL_Datalogging, "FuelSensorMultUnit") == QLatin1String("bar/mA");
        found = curvesFindings(curves.cylinder, Fuel ? &curves.fuel : nullptr, revolutions, dl().chain(),
                               fuelLoop,
                               ventrix::engine::cylinderPressureRange(number(type, "PmaxAbs"),
                                                                      number(type, "CylMeasureStartLimit")));
        if (!found.refusal.isEmpty())
            problems << found.refusal;
    }
    const QString id = cylinderId(integer(dm().TBL_Measure, "CylinderNo"));
    // Any problems make one refusal sentence, joined with " and ", and the warning is then left
    // empty.
    if (!problems.isEmpty())
        return {QStringLiteral("The datalogger's data of cylinder #%1 are no measurement of the engine: ")
                        .arg(id) +
                    problems.join(QStringLiteral(" and ")),
                {}};
    // An empty result means both parts empty: the measurement is stored without a row.
    if (found.warning.isEmpty())
        return {};
    return {{}, ventrix::dataloggerkit::weakCurveMessage(id, found.warning)};
}

// Turns the aux string into RPM, scavenging pressure and revolutions on the positioned Measure
// row.
void CalculateAuxData(const QStringList& W) {
    Table& meas = dm().TBL_Measure;
    try {
        const int stroke = integer(dm().TBL_EngineTypes, "Stroke");
        const long long ticks = ticksOf(W[0].toInt(), W[1].toInt(), W[2].toInt());
        const ChainValues chain = dl().chain();
        int s = 0;
        // With two sensors, odd cylinders use sensor 0 and even ones sensor 1: cylinder 3 gives 3
        // % 2 == 1, so s is 0.
        if (dm().TBL_EngineTypes.FieldByName(QStringLiteral("V_TwoScavAirSensors")).AsBoolean())
            s = integer(meas, "CylinderNo") % 2 == 1 ? 0 : 1;
        // Sensor s is read from word 3 + s, so word 3 or word 4.
        const double raw = W[s + 3].toInt();
        double pressure = 0;
        // A low reading takes the manual value from the speed test, which is 0 when none was
        // entered. The note is added to the Mean row's comments after a blank line, and also
        // logged.
        if (scavengeTooLow(chain, s, raw)) {
            pressure = dl().ManualScavAirPressure[s];
            const QString note =
                QStringLiteral(
                    "Error in Measurement: Scavenging air pressure too low in measurement of cylinder #") +
                cylinderId(integer(meas, "CylinderNo")) + QStringLiteral(".") + u'\r' +
                QStringLiteral("The program has used the manually entered value of: ") +
                platform::rtl::FloatToStr(pressure) + QStringLiteral(" bar.") + u'\r' +
                QStringLiteral("This can cause inaccuracies in data.");
            Table& mean = dm().TBL_Mean;
            platform::db::editAndPost(mean, [&] {
                const QString comments = text(mean, "Comments");
                mean.FieldByName(QStringLiteral("Comments"))
                    .setAsString(comments.isEmpty() ? note : comments + QStringLiteral("\r\n\r\n") + note);
            });
            row(kRunUnit, "CalculateAndSaveConversionFactors", note, corvel::errBeep);
        } else {
            pressure = scavengePressure(chain, s, raw);
        }
        // One edit and post writes all three fields, with the same tick-to-rpm conversion used in
        // measurementFindings.
        platform::db::editAndPost(meas, [&] {
            meas.FieldByName(QStringLiteral("RPM")).setAsFloat(rpmFromTicks(ticks, stroke / 2));
            meas.FieldByName(QStringLiteral("ScavPress")).setAsFloat(pressure);
            meas.FieldByName(QStringLiteral("NumRevsMeasured")).setAsInteger(W[5].toInt());
        });
    } catch (const std::exception& e) {
        row(kRunUnit, "CalculateAuxData", QString::fromLocal8Bit(e.what()), corvel::errBeep);
        throw;
    }
}

// Problems with the factors are shown but do not stop the write: whatever cylinderFactors,
// fuelFactors and engineTdcOffset returned is stored.
void CalculateAndSaveConversionFactors(int32_t CylNo) {
    Table& meas = dm().TBL_Measure;
    const ChainValues chain = dl().chain();
    QStringList problems;
    const ConversionFactors cyl = cylinderFactors(chain, &problems);
    const ConversionFactors fuel = fuelFactors(chain, &problems);
    showProblems(problems);
    const ventrix::dataloggerkit::TdcOffset tdc = ventrix::dataloggerkit::engineTdcOffset(dm(), CylNo);
    if (!tdc.problem.isEmpty()) {
        platform::ui::ShowMessage(tdc.problem);
        row(kRunUnit, "CalculateAndSaveConversionFactors", tdc.problem, corvel::errBeep);
    }
    platform::db::editAndPost(meas, [&] {
        meas.FieldByName(QStringLiteral("CylinderMult1")).setAsFloat(cyl.mult1);
        meas.FieldByName(QStringLiteral("CylinderMult2")).setAsFloat(cyl.mult2);
        meas.FieldByName(QStringLiteral("CylinderOffset")).setAsFloat(cyl.offset);
        // Fixed for this datalogger on every measured row, whatever the chain says.
        meas.FieldByName(QStringLiteral("CylFloatingZero")).setAsBoolean(true);
        meas.FieldByName(QStringLiteral("CylismASensor")).setAsBoolean(false);
        meas.FieldByName(QStringLiteral("FuelMult1")).setAsFloat(fuel.mult1);
        meas.FieldByName(QStringLiteral("FuelMult2")).setAsFloat(fuel.mult2);
        meas.FieldByName(QStringLiteral("FuelOffset")).setAsFloat(fuel.offset);
        meas.FieldByName(QStringLiteral("TDCOffset")).setAsFloat(tdc.value);
    });
}

} // namespace

// ---- the steps ----

namespace {

// StatusTarget is set first, because realRun, setImage and the other steps branch on it.
bool prepare(int32_t EngineNo, uint8_t Mode, bool Fuel) {
    dl().StatusTarget = Mode;
    // The && order matters: fuelPossible reads the engine-type row that positionTables finds, and
    // openPort reads the chain row. A failure skips what follows.
    bool ok = positionTables(EngineNo) && fuelPossible(Fuel) && openPort();
    // The queue is emptied even on failure. DTR is raised whenever a port is open, including when
    // only the status window part fails.
    link().emptyQueue();
    if (link().isOpen())
        link().setDtr(true);
    // The status window is opened only for a real run; a failure there fails the whole
    // preparation.
    if (ok && Mode == stStatusWindow) {
        try {
            openStatusWindow(text(dm().TBL_Engines, "Name"), Fuel);
            const QString version = ventrix::dataloggerkit::dataloggerFileVersion(dm());
            ShowStatus(QStringLiteral("Loading Datalogger RT40"),
                       platform::rtl::DateTimeToStr(platform::time::now()) +
                           QStringLiteral(" : Loading Datalogger RT40 version ") + version);
        } catch (const std::exception& e) {
            row(kPrepareUnit, "DataLogger_PrepareMeasurement", QString::fromLocal8Bit(e.what()),
                corvel::errSimpleBox);
            ok = false;
        }
    }
    // The port line is shown only after everything succeeded.
    if (!ok)
        return false;
    Table& t = dl().TBL_Datalogging;
    ShowStatus(QStringLiteral("Datalogger driver prepared"),
               QStringLiteral("Datalogger driver prepared   (COM%1, %2 baud)")
                   .arg(integer(t, "DataloggerCOMPort"))
                   .arg(integer(t, "DataloggerBaud")));
    return true;
}

// Skipped when the run is already aborted. The ACK00 reset repeats until the datalogger answers
// RDY0?.
bool reset() {
    try {
        if (!link().UserAbort) {
            ShowStatus(QStringLiteral("Resetting Datalogger"), QStringLiteral("Resetting Datalogger"));
            untilStatusWord(QStringLiteral("ACK00"), QStringLiteral("RDY0?"), kResetTimeout);
        }
    } catch (const std::exception&) {
        link().UserAbort = true;
        row(kPrepareUnit, "DataLogger_Reset",
            QStringLiteral(
                "Datalogger error: (0102)\rDatalogger RESET failure \rPlease quit and restart program"),
            corvel::errSimpleBox);
    }
    // The communication light shows 1 after an abort or failure and 0 after a successful reset.
    setImage(Light::DataloggerComm, link().UserAbort ? 1 : 0);
    return !link().UserAbort;
}

// The command and its resend are the same "ACK0" plus the mux number. A successful S4 string
// carries the speed ticks in words 51 to 53.
bool measureRPM(int32_t EngineNo) {
    try {
        const QString command =
            QStringLiteral("ACK0") + QString::number(integer(dm().TBL_Engines, "DataloggerMuxNo"));
        ShowStatus(QStringLiteral("Checking RPM"),
                   QStringLiteral("Running RPM-test on engine #%1:").arg(EngineNo));
        QStringList W;
        if (link().ReceiveDataString(command, command, QStringLiteral("S4"), kSpeedTimeout, W) == 0) {
            const int high = W[51].toInt(), middle = W[52].toInt(), low = W[53].toInt();
            // With all three tick words at 0 or below no pulse was seen, and the speed is 0 rather
            // than a division by no ticks.
            const double rpm =
                high > 0 || middle > 0 || low > 0 ? rpmFromTicks(ticksOf(high, middle, low)) : 0;
            ShowStatus(QString(),
                       QStringLiteral("   RPM = ") + platform::rtl::FormatFloat(QStringLiteral("0.0"), rpm));
            // In a real run the flywheel is checked only after the speed is accepted. A refused
            // speed or a failed flywheel count sets UserAbort, which skips the scavenging check.
            if (realRun()) {
                if (speedAccepted(rpm))
                    checkFlywheelGaps(W, rpm);
                if (!link().UserAbort)
                    checkScavenge(W);
            } else if (dl().StatusTarget == stSensorTest && dl().sensorTestWords) {
                dl().sensorTestWords(W, rpm);
            }
            // The datalogger says it is idle again by itself; a datalogger that never does must not hold
            // the run for ever.
            if (!link().UserAbort) {
                // A time-out without an abort writes the row and aborts the run. An abort during
                // the wait ends the step without that row.
                if (!link().WaitForStatusWord(QStringLiteral("RDY0?"), kSpeedTimeout) && !link().UserAbort) {
                    row(kRunUnit, "DataLogger_MeasureRPM",
                        QStringLiteral(
                            "The datalogger did not report ready (RDY0?) within %1 sec after the engine "
                            "speed test. Check the datalogger, then measure again.")
                            .arg(kSpeedTimeout),
                        corvel::errSimpleBox);
                    link().UserAbort = true;
                }
            }
        }
    } catch (const std::exception& e) {
        row(kRunUnit, "DataLogger_MeasureRPM", QString::fromLocal8Bit(e.what()), corvel::errBeep);
        link().UserAbort = true;
    }
    // The speed light goes back to 0 only for a real run that succeeded.
    if (realRun() && !link().UserAbort)
        setImage(Light::RPMScavAir, 0);
    return !link().UserAbort;
}

// Modes 0 to 2 wait for sensors to be connected and confirmed; mode 3 waits until they are
// disconnected. Modes 1 and 2 first pause for WaitTimeBetweenCyl seconds, which an abort cuts
// short.
bool checkSensorConnection(int32_t CylNo, uint8_t Mode, bool Fuel) {
    const char* routine = "DataLogger_CheckSensorConnection";
    if (Mode > 3) {
        row(kRunUnit, routine, QStringLiteral("Unknown check mode %1; the modes are 0 to 3.").arg(Mode),
            corvel::errSimpleBox);
        return false;
    }
    qvnw::TDM_QVNW& m = dm();
    Rt40Link& l = link();
    if (TRt40Status* s = statusDisplay())
        s->setCylDisplayID(cylinderId(CylNo));
    platform::ui::ProcessMessages();
    const ChainValues chain = dl().chain();
    QStringList problems;
    // Only the second cylinder factor scales the span of the samples. The fuel factors are fetched
    // only when fuel is measured.
    const double K = cylinderFactors(chain, &problems).mult2;
    const ConversionFactors F = Fuel ? fuelFactors(chain, &problems) : ConversionFactors{};
    showProblems(problems);
    // CylMeasureStartLimit is a percentage of PmaxAbs: 10 and 150 give 15. The fuel threshold is
    // FuelMeasureStartLimit percent of 700, so 5 gives 35.
    const double thresholdCyl =
        number(m.TBL_EngineTypes, "CylMeasureStartLimit") * number(m.TBL_EngineTypes, "PmaxAbs") / 100;
    const double thresholdFuel = number(m.TBL_EngineTypes, "FuelMeasureStartLimit") * 700 / 100;
    // Fewer than one confirming test array would never end the wait.
    const int accept = std::max(1, integer(m.TBL_General, "AcceptConnect"));
    // Counts down the arrays that still have to confirm a connection before it is accepted.
    int counter = accept;
    bool done = false;
    if (Mode == 1 || Mode == 2) {
        const int wait = integer(m.TBL_General, "WaitTimeBetweenCyl");
        if (wait > 0) {
            ShowStatus(QStringLiteral("Waiting between cylinders"),
                       QStringLiteral("Waiting between cylinders to make sure that sensors really have been "
                                      "disconnected"));
            platform::time::pauseUntil([&] { return bool(l.UserAbort); }, qint64(wait) * 1000, 10);
        }
    }
    const int stroke = integer(m.TBL_EngineTypes, "Stroke");
    // The first test array is asked for with ACK plus stroke and mux; every later one uses NACK.
    QString command = QStringLiteral("ACK") + strokeAndMux();
    if (!l.UserAbort) {
        ShowStatus(QString(), QStringLiteral(" "));
        while (!done && !l.UserAbort) {
            if (Mode <= 2)
                ShowStatus(counter == accept ? QStringLiteral("Waiting for sensor(s) to be connected")
                                             : QStringLiteral("Sensor(s) are connected - confirming"),
                           QStringLiteral("   Receiving Test Array (%1)").arg(counter));
            else
                ShowStatus(QStringLiteral("Waiting for sensor(s) to be disconnected "),
                           QStringLiteral("   Receiving Test Array"));
            QStringList W;
            // A non-zero result means the run was aborted, and the loop ends with done still
            // false.
            if (l.ReceiveDataString(command, QStringLiteral("NACK"), QStringLiteral("S3"), kTestArrayTimeout,
                                    W) != 0)
                break;
            const Curves c = split(W, stroke, Fuel);
            int minC = 0, maxC = 0;
            minMax(c.cylinder, minC, maxC);
            // Connected when the sample span times K reaches the threshold. Min 10 and max 110
            // with K 0.2 give 20 ≥ 15. Stable when the lowest sample is at most 20.
            const bool connected = (double(maxC) - double(minC)) * K >= thresholdCyl;
            const bool stable = minC <= 20;
            bool fuelConnected = false;
            if (Fuel) {
                int minF = 0, maxF = 0;
                minMax(c.fuel, minF, maxF);
                // Fuel is judged by its maximum alone, converted with mult1, the offset and mult2.
                fuelConnected = (maxF * F.mult1 - F.offset) * F.mult2 >= thresholdFuel;
            }
            setLit(Light::CylConnected, connected);
            setLit(Light::CylStabilized, stable);
            if (Fuel)
                setLit(Light::FuelConnected, fuelConnected);
            if (Mode <= 2) {
                // With accept 3, good arrays count 3, 2, 1, and the third good one in a row sets
                // done. Any bad array restarts the count. Mode 3 ends once neither sensor is
                // connected, whatever the stability.
                if (stable && connected && (!Fuel || fuelConnected)) {
                    done = counter == 1;
                    --counter;
                } else {
                    counter = accept;
                }
            } else if (connected || (Fuel && fuelConnected)) {
                ShowStatus(QString(), QStringLiteral("   Sensor(s) are still connected"));
            } else {
                ShowStatus(QString(), QStringLiteral("   Sensor(s) are disconnected"));
                done = true;
            }
            if (!done)
                command = QStringLiteral("NACK");
        }
    }
    // After confirmation the LED is switched on with ACK until RDY1?. Then StableOtherCyl (mode 2)
    // or StableCyl1 (modes 0 and 1) rounds follow, each a kSettleMs pause and a NACK until RDY1?;
    // 5 gives five rounds.
    if (Mode <= 2 && done && !l.UserAbort) {
        ShowStatus(QStringLiteral("Sensor(s) are connected, switching on LED"),
                   QStringLiteral("   Sensor(s) are connected, switching on LED"));
        if (untilStatusWord(QStringLiteral("ACK") + strokeAndMux(), QStringLiteral("RDY1?"), kResetTimeout))
            setLit(Light::Measuring, true);
        int settle = integer(m.TBL_General, Mode == 2 ? "StableOtherCyl" : "StableCyl1");
        while (settle > 0 && !l.UserAbort) {
            platform::time::sleep(kSettleMs);
            ShowStatus(QStringLiteral("Waiting for stable conditions"),
                       QStringLiteral("Waiting for stable conditions (%1)").arg(settle));
            untilStatusWord(QStringLiteral("NACK"), QStringLiteral("RDY1?"), kResetTimeout);
            --settle;
        }
    }
    // Any ending other than a confirmed state without an abort writes one generic beep row.
    const bool result = done && !l.UserAbort;
    if (!result)
        row(kRunUnit, routine, QStringLiteral("An error occurred, or routine aborted by user."),
            corvel::errBeep);
    return result;
}

// A missing Mean row is only logged. A missing Measure row aborts the run.
bool measureCylinder(int32_t MeasureKey, int32_t CylNo, bool Fuel) {
    const char* routine = "Datalogger_MeasureCylinder";
    qvnw::TDM_QVNW& m = dm();
    Rt40Link& l = link();
    m.TBL_Mean.Refresh();
    if (!m.TBL_Mean.FindKey({MeasureKey}))
        row(kRunUnit, routine,
            QStringLiteral("Problems with findkey for TBL_Mean in Datalogger_MeasureCylinder for datalogger "
                           "RT40\rMeasure key = %1")
                .arg(MeasureKey),
            corvel::errSimpleBox);
    m.TBL_Measure.Refresh();
    if (!m.TBL_Measure.FindKey({MeasureKey, CylNo})) {
        // Without its row the curves would go to another cylinder's, or nowhere.
        row(kRunUnit, routine,
            QStringLiteral(
                "Problems with findkey for TBL_Measure in Datalogger_MeasureCylinder for datalogger "
                "RT40\rMeasure key = %1, CylNoCrank = %2")
                .arg(MeasureKey)
                .arg(CylNo),
            corvel::errSimpleBox);
        l.UserAbort = true;
        return false;
    }
    const QString command = QStringLiteral("ACK") + strokeAndMux();
    const int stroke = integer(m.TBL_EngineTypes, "Stroke");
    Curves curves;
    // Stays true unless the aux exchange is reached, and then no raw curves are stored.
    bool abortedBeforeAux = true;
    if (!l.UserAbort) {
        ShowStatus(QString(), QStringLiteral(" "));
        ShowStatus(QStringLiteral("Measuring data (15-60 seconds)"),
                   QStringLiteral("Measuring data (15-60 seconds)"));
        // The datalogger reports the measurement done with RDY2?, after at most kMeasureTimeout
        // seconds per try.
        untilStatusWord(command, QStringLiteral("RDY2?"), kMeasureTimeout);
    }
    QString refused, weakCurve;
    if (!l.UserAbort) {
        ShowStatus(QStringLiteral("Receiving data"), QStringLiteral("Receiving DATA string"));
        QStringList W;
        // The word count of the S1 string is checked first. The split curves are kept for the aux
        // findings and for storage.
        if (l.ReceiveDataString(command, QStringLiteral("NACK"), QStringLiteral("S1"), kCurveTimeout, W) ==
            0) {
            refused = cycleWordsProblem(W.size());
            curves = split(W, stroke, Fuel);
        }
    }
    if (!l.UserAbort && refused.isEmpty()) {
        abortedBeforeAux = false;
        ShowStatus(QStringLiteral("Receiving AUX-data"), QStringLiteral("Receiving AUX string"));
        QStringList A;
        const int got =
            l.ReceiveDataString(command, QStringLiteral("NACK"), QStringLiteral("S0"), kAuxTimeout, A);
        // The measuring light goes off once the aux exchange has ended, whatever its result.
        setLit(Light::Measuring, false);
        if (got == 0) {
            const ventrix::engine::CurveFindings found = measurementFindings(A, curves, Fuel, stroke);
            refused = found.refusal;
            weakCurve = found.warning;
        }
        // The aux data and the conversion factors are written only for a received aux string whose
        // findings raised no refusal.
        if (got == 0 && refused.isEmpty()) {
            CalculateAuxData(A);
            CalculateAndSaveConversionFactors(CylNo);
        }
    }
    // A refusal stores no curves and aborts the run with one row that says why.
    if (!refused.isEmpty()) {
        // Nothing of a measurement no engine can give is stored.
        row(kRunUnit, routine,
            refused +
                QStringLiteral("; the cylinder is not stored. Check the datalogger, its sensors and the "
                               "chain's settings, then measure again."),
            corvel::errSimpleBox);
        l.UserAbort = true;
    } else if (!abortedBeforeAux) {
        try {
            // Each curve is stored as its samples written as lines; the fuel curve only when fuel
            // was measured. A weak-curve warning is logged after the store.
            platform::db::editAndPost(m.TBL_Measure, [&] {
                m.TBL_Measure.FieldByName(QStringLiteral("CylinderRAW"))
                    .setAsString(platform::rtl::lines::write(curves.cylinder));
                if (Fuel)
                    m.TBL_Measure.FieldByName(QStringLiteral("FuelRAW"))
                        .setAsString(platform::rtl::lines::write(curves.fuel));
            });
            if (!weakCurve.isEmpty())
                row(kRunUnit, routine, weakCurve, corvel::errBeep);
        } catch (const std::exception& e) {
            row(kRunUnit, routine,
                QStringLiteral("Can't put measured data in the MEASURE table. ") +
                    QString::fromLocal8Bit(e.what()),
                corvel::errSimpleBox);
            l.UserAbort = true;
        }
    }
    // Both tables are refreshed on every path past the Measure lookup, whether the cylinder was
    // stored or not.
    m.TBL_Measure.Refresh();
    m.TBL_Mean.Refresh();
    return !l.UserAbort;
}

// Only with a status display is the datalogger told by closeWithAck before the window closes.
// close() then runs in every case and does nothing on a closed port.
bool finish() {
    try {
        if (statusDisplay()) {
            // The status window's close: the datalogger is told the run is over.
            link().closeWithAck();
            closeStatusWindow();
        }
        link().close();
        return true;
    } catch (const std::exception& e) {
        row(kRunUnit, "Datalogger_FinishMeasurement", QString::fromLocal8Bit(e.what()), corvel::errBeep);
        return false;
    }
}

} // namespace

// Each public step runs its body through life().step under its routine name and an abort rule.
// Preparation uses ClearedFirst, finishing uses Ignored, and the other four use StopsStep.
bool PrepareMeasurement(int32_t EngineNo, uint8_t Mode, bool Fuel) {
    return life().step("DataLogger_PrepareMeasurement", AbortRule::ClearedFirst,
                       [&] { return prepare(EngineNo, Mode, Fuel); });
}

bool Reset() {
    return life().step("DataLogger_Reset", AbortRule::StopsStep, [] { return reset(); });
}

bool MeasureRPM(int32_t EngineNo) {
    return life().step("DataLogger_MeasureRPM", AbortRule::StopsStep, [&] { return measureRPM(EngineNo); });
}

bool CheckSensorConnection(int32_t CylNo, uint8_t Mode, bool Fuel) {
    return life().step("DataLogger_CheckSensorConnection", AbortRule::StopsStep,
                       [&] { return checkSensorConnection(CylNo, Mode, Fuel); });
}

bool MeasureCylinder(int32_t MeasureKey, int32_t CylNo, bool Fuel) {
    return life().step("DataLogger_MeasureCylinder", AbortRule::StopsStep,
                       [&] { return measureCylinder(MeasureKey, CylNo, Fuel); });
}

bool FinishMeasurement() {
    return life().step("DataLogger_FinishMeasurement", AbortRule::Ignored, [] { return finish(); });
}

} // namespace rt40
