// The cylinder steps of a run: the sensor-connection check, the cylinder measurement with its conversion
// factors, and the end of the run.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Measure.h"
#include "plugins/dataloggerkit/DataloggerRows.h"
#include "plugins/dataloggerkit/DataloggerTables.h"

#include "base/enginelimits/EngineLimits.h"
#include "common/CorvelConstants.h"
#include "platform/db/Filter.h"
#include "platform/db/RowReader.h"
#include "platform/db/Schema.h"
#include "platform/db/TableFile.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/LineText.h"
#include "platform/rtl/NumberText.h"
#include "platform/time/Wait.h"
#include "platform/ui/Dialogs.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_RunSupport.h"

#include <QRegularExpression>
#include <array>
#include <climits>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace rt6000 {

using platform::db::Table;
using platform::db::row::integer;
using platform::db::row::number;
using ventrix::dataloggerkit::AbortRule;

namespace {

constexpr char kCheckRoutine[] = "DataLogger_CheckSensorConnection";
constexpr char kMeasureRoutine[] = "Datalogger_MeasureCylinder";
// The pauses of the run, in milliseconds: between connection test passes, for each settling step,
// for each disconnection poll, before the transfer, and after each RPM-angle reading.
constexpr qint64 kPassPauseMs = 1000;
constexpr qint64 kSettleStepMs = 900;
constexpr qint64 kDisconnectPollMs = 1000;
constexpr qint64 kBeforeTransferMs = 150;
constexpr qint64 kAfterAnglesMs = 500;
// Samples per connection test pass; also the divisor in TestScanTime, which spreads these samples
// over one cycle.
constexpr int kTestPoints = 1024;
// Points per cycle used when the engine type's PointPSegMultRpmPulsePRev is 0; MeasurePoints
// divides it by the pulses per revolution.
constexpr int kDefaultMeasurePoints = 2048;
// The highest lowest-sample voltage that still counts a mV/bar sensor as stable; used when the
// C-Box row leaves CylSensorStabilizedVolt at 0.
constexpr double kDefaultStabilizedVolt = 0.2;
// Two input-0 readings agree when they differ by less than this (AgreedInput0).
constexpr double kInputAgreement = 0.3;
// Compared with the link's LastBBoxStatus in FinishMeasurement; the C-Box LEDs are switched off
// only on a match.
constexpr uint8_t kBoxReady = 7;
// The values CBox_SetLED is given to switch an LED off or on.
constexpr int kLedOff = 0;
constexpr int kLedOn = 2;

const QString kBarPerMA = QStringLiteral("bar/mA");
const QString kMVPerBar = QStringLiteral("mV/bar");

void setLit(Light light, bool lit) {
    // Without a status display the light is not set.
    if (TDataloggerStatus* status = statusDisplay())
        status->setLit(light, lit);
}

// The sensor settings of the portable datalogger the preparation found.
struct SensorSettings {
    QString unit;
    double sensitivity = 0;
    double offset = 0;
    double signalConv = 1;
    double stabilizedVolt = kDefaultStabilizedVolt;
    double tSensitivity = 0;
    double tOffset = 0;
    double tSignalConv = 0;
    double tLimit = 0;
    double fuelSensitivity = 0;
    double fuelSignalConv = 1;
};

// A signal conversion of 0 for the cylinder or fuel sensor becomes 1, so the divisions in
// evaluatePass stay defined. The temperature sensor's conversion is kept as read and is checked
// where it is used.
SensorSettings sensorSettings(Table& cbox) {
    SensorSettings s;
    s.unit = text(cbox, "CylSensorSensitivityUnit");
    s.sensitivity = number(cbox, "CylSensorSensitivity");
    s.offset = number(cbox, "CylSensorOffset");
    // An amplifier gain left at 0 means none.
    s.signalConv = number(cbox, "CylSensorSignalConv");
    if (s.signalConv == 0)
        s.signalConv = 1;
    s.stabilizedVolt = number(cbox, "CylSensorStabilizedVolt");
    s.tSensitivity = number(cbox, "CylTSensorSensitivity");
    s.tOffset = number(cbox, "CylTSensorOffset");
    s.tSignalConv = number(cbox, "CylTSensorSignalConv");
    s.tLimit = number(cbox, "CylTSensorLimitValue");
    s.fuelSensitivity = number(cbox, "FuelSensorSensitivity");
    s.fuelSignalConv = number(cbox, "FuelSensorSignalConv");
    if (s.fuelSignalConv == 0)
        s.fuelSignalConv = 1;
    return s;
}

// One evaluated test sampling.
struct PassResult {
    bool connected = false;
    bool stable = false;
    bool fuelConnected = false;
};

// lists[0] holds the cylinder samples and lists[1] the fuel samples, each reduced to a filtered
// minimum and maximum. A unit other than mV/bar or bar/mA, or a sensitivity of 0, leaves the pass
// neither connected nor stable.
PassResult evaluatePass(TDM_Datalogger& dl, const SensorSettings& s, const std::array<QStringList, 4>& lists,
                        bool fuel, double pressureLimit, double fuelLimit) {
    QVNW_RT6000_Communication& comm = dl.Comm;
    PassResult r;
    double min = 0, max = 0;
    GetMinMaxFiltered(lists[0], min, max);
    if (s.sensitivity != 0 && s.unit == kMVPerBar) {
        // Example: max 1.5, min 0.1, conversion 1, offset 0 and sensitivity 20 give 1.4*1000/20 =
        // 70 bar, which is connected when pressureLimit is 60. The pass is stable because 0.1 is
        // not above the default 0.2.
        const double swing = ((max - min) / s.signalConv - s.offset) * 1000 / s.sensitivity;
        r.connected = swing >= pressureLimit;
        r.stable = min <= s.stabilizedVolt;
    } else if (s.sensitivity != 0 && s.unit == kBarPerMA) {
        // A current-loop sensor is judged on its highest sample alone. Its stability comes from
        // the temperature on analog input 2, compared with CylTSensorLimitValue.
        const double pressure = (max / s.signalConv - s.offset) * s.sensitivity;
        r.connected = pressure >= pressureLimit;
        TCBoxAnalogValues values{};
        // Without a temperature the amplifier cannot be called stable.
        if (comm.CBox_ReadAnalogInputs(values) && s.tSignalConv != 0) {
            const double t = (values[2] / s.tSignalConv - s.tOffset) * s.tSensitivity;
            r.stable = t >= s.tLimit;
            // waitForConnection resets this to 0 before each pass, so it holds a temperature only
            // when the latest pass read one.
            dl.CylinderTemperature = t;
        }
    }
    if (fuel) {
        double fuelMin = 0, fuelMax = 0;
        GetMinMaxFiltered(lists[1], fuelMin, fuelMax);
        // The fuel sensor's swing between its filtered extremes, scaled by its conversion and
        // sensitivity, is compared with fuelLimit.
        r.fuelConnected = (fuelMax - fuelMin) / s.fuelSignalConv * s.fuelSensitivity >= fuelLimit;
    }
    return r;
}

bool waitForDisconnection(QVNW_RT6000_Communication& comm) {
    // An abort that is already raised ends mode 3 at once, with false.
    if (comm.UserAbort)
        return false;
    ShowStatus(QStringLiteral("Waiting for sensor(s) to be disconnected "),
               QStringLiteral("   Waiting for sensor(s) to be disconnected"));
    bool read = false;
    bool off = false;
    do {
        // Each poll waits a second first; a poll that fails to read is skipped and leaves off as
        // it was.
        platform::time::pause(kDisconnectPollMs);
        if (comm.UserAbort)
            break;
        bool cylinderOff = false, fuelOff = false;
        read = comm.CBox_ReadDisconnectTest(cylinderOff, fuelOff);
        if (!read)
            continue;
        off = cylinderOff && fuelOff;
        // Both sensors must read off; then LEDs 3 and 2 are switched off and the connected light
        // goes out.
        if (off) {
            comm.CBox_SetLED(3, kLedOff);
            comm.CBox_SetLED(2, kLedOff);
            ShowStatus(QString(), QStringLiteral("   Sensor(s) are disconnected"));
            setLit(Light::CylConnected, false);
        } else {
            ShowStatus(QString(), QStringLiteral("   Sensor(s) are still connected"));
        }
    } while (!off && !comm.UserAbort);
    // True only when the last poll read the box, both sensors were off and no abort came.
    return read && off && !comm.UserAbort;
}

bool waitForConnection(TDM_Datalogger& dl, qvnw::TDM_QVNW& dm, uint8_t Mode, bool Fuel) {
    QVNW_RT6000_Communication& comm = dl.Comm;
    const QString routine = text(kCheckRoutine);
    SensorSettings s = sensorSettings(dl.TBL_CBoxes);
    // A level of 0 is reported and replaced by the default, so evaluatePass has a level to compare
    // with.
    if (s.stabilizedVolt == 0) {
        row(routine,
            QStringLiteral(
                "CylSensorStabilizedLevel is not configured. Please check C-Box setup. Using default value"),
            corvel::errBeep);
        s.stabilizedVolt = kDefaultStabilizedVolt;
    }
    // Only reported: with sensitivity 0, evaluatePass never marks the cylinder connected, so the
    // loop below runs until the user aborts.
    if (s.sensitivity == 0)
        row(routine,
            QStringLiteral(
                "The sensitivity of the cylinder pressure sensor of portable datalogger %1 is 0, so "
                "the sensor cannot be seen as connected. Correct the sensor settings of the "
                "portable datalogger in the datalogger set-up.")
                .arg(text(dl.TBL_CBoxes, "SerialNo")),
            corvel::errBeep);
    Table& type = dm.TBL_EngineTypes;
    Table& general = dm.TBL_General;
    // Example: PmaxAbs 200 and CylMeasureStartLimit 30 give a threshold of 60 bar;
    // FuelMeasureStartLimit 10 gives 10*700/100 = 70 for the fuel swing.
    const double pressureLimit = number(type, "PmaxAbs") * number(type, "CylMeasureStartLimit") / 100;
    const double fuelLimit = number(type, "FuelMeasureStartLimit") * 700 / 100;
    const int stroke = integer(type, "Stroke");

    // Modes 1 and 2 first wait WaitTimeBetweenCyl seconds, cut short by an abort.
    if (Mode == 1 || Mode == 2) {
        ShowStatus(QStringLiteral("Waiting between cylinders"),
                   QStringLiteral("Waiting between cylinders to make sure that sensors really have been "
                                  "disconnected"));
        platform::time::pauseUntil([&] { return comm.UserAbort; },
                                   qint64(integer(general, "WaitTimeBetweenCyl")) * 1000);
    }

    int accept = integer(general, "AcceptConnect");
    // A value below 1 would never let the pass counter reach 1, so it is reported and treated as
    // 1.
    if (accept < 1) {
        row(routine,
            QStringLiteral("AcceptConnect is %1 in the system set-up; one good test measurement is needed "
                           "instead. Set AcceptConnect to 1 or more.")
                .arg(accept),
            corvel::errBeep);
        accept = 1;
    }
    ShowStatus(QString(), QStringLiteral(" "));
    // good counts down the good passes still needed in a row. With AcceptConnect 3, three good
    // passes take it 3, 2, 1 and end the wait. Any judged pass that is not good starts it over at
    // 3, while a failed sampling leaves it unchanged.
    int good = accept;
    bool done = false;
    while (!done && !comm.UserAbort) {
        ShowStatus(good == accept ? QStringLiteral("Waiting for sensor(s) to be connected")
                                  : QStringLiteral("Sensor(s) are connected - confirming"),
                   QStringLiteral("   Receiving test measurement (%1)").arg(good));
        double rpm = -1;
        QStringList angles;
        std::array<QStringList, 4> lists;
        bool sampled = comm.CBox_RPMTestMeasurement(rpm, angles);
        // A speed that is not above 0 gives no scan time: the pass is a failed sampling.
        const std::optional<int> scan = sampled ? TestScanTime(stroke, rpm) : std::nullopt;
        sampled = scan && comm.CBox_FastReadAnalogInputs(lists, 0, Fuel ? 1 : 0, kTestPoints, *scan);
        // Keeps the windows answering between the long link calls.
        platform::ui::ProcessMessages();
        dl.CylinderTemperature = 0;
        if (sampled && !comm.UserAbort) {
            const PassResult r = evaluatePass(dl, s, lists, Fuel, pressureLimit, fuelLimit);
            platform::ui::ProcessMessages();
            if (r.connected) {
                setLit(Light::CylConnected, true);
                setLED(Light::CylStabilized, r.stable);
                if (Fuel)
                    setLit(Light::FuelConnected, r.fuelConnected);
            }
            if (r.connected && r.stable && (!Fuel || r.fuelConnected)) {
                if (good == 1)
                    done = true;
                else
                    --good;
            } else {
                good = accept;
            }
        }
        // One second between passes, skipped once the wait is done or aborted.
        if (!done && !comm.UserAbort)
            platform::time::pause(kPassPauseMs);
    }
    if (!done || comm.UserAbort)
        return false;

    ShowStatus(QStringLiteral("Sensor(s) are connected, switching on LED"),
               QStringLiteral("   Sensor(s) are connected, switching on LED"));
    // measureCylinder switches this LED off again before the transfer.
    comm.CBox_SetLED(2, kLedOn);
    setLit(Light::Measuring, true);
    // Settling steps are StableOtherCyl, plus StableCyl1 unless Mode is 2. For example, 3 and 5
    // give 8 steps in modes 0 and 1 and 3 steps in mode 2; each step takes about 900 ms and
    // includes an RPM test measurement.
    const int settle = integer(general, "StableOtherCyl") + (Mode == 2 ? 0 : integer(general, "StableCyl1"));
    bool result = true;
    for (int n = settle; n >= 1 && !comm.UserAbort; --n) {
        platform::time::pause(kSettleStepMs);
        ShowStatus(QStringLiteral("Waiting for stable conditions"),
                   QStringLiteral("Waiting for stable conditions (%1)").arg(n));
        double rpm = -1;
        QStringList angles;
        result = comm.CBox_RPMTestMeasurement(rpm, angles);
        platform::ui::ProcessMessages();
    }
    // The outcome is that of the last settling RPM test; with no settling steps, result stays
    // true.
    return result && !comm.UserAbort;
}

// ---- the cylinder measurement ----

// What a measurement step knows of the cylinder it measures.
struct Cylinder {
    // engine stays empty until positionDataSet has found the engine row; measureCylinder then
    // fills it with the engine's name, used in messages and box lookups.
    int32_t measureKey;
    int32_t cylNo;
    QString engine;
};

// The engine's TDC offset of the cylinder, from its line of the engine's TDCOffsets (a line ends at CR LF,
// LF or CR): 0 without a line; a line that is no number gives 0 and the text that says so, where Code is
// the place of the first character that does not belong to the number.
using ventrix::dataloggerkit::TdcOffset;

TdcOffset tdcOffset(qvnw::TDM_QVNW& dm, int32_t CylNo) {
    return ventrix::dataloggerkit::engineTdcOffset(dm, CylNo);
}

double constantValue(qvnw::TDM_QVNW& dm, const QString& variable) {
    return dm.TBL_VarConfig.Lookup(QStringLiteral("VarName"), {variable}, QStringLiteral("ConstantValue"))
        .toDouble();
}

void store(qvnw::TDM_QVNW& dm, const Cylinder& cyl, const QString& variable, double value,
           uint8_t criticality) {
    // Only a failed write is reported, at the criticality the caller picks.
    if (dm.StoreMeasMeanAnalogData(dm.TBL_Measure, variable, value))
        return;
    row(text(kMeasureRoutine),
        QStringLiteral("An error occured when writing data to Measure table\r on engine \"") + cyl.engine +
            QStringLiteral("\"."),
        criticality);
}

// The converted value Corvel left in the channel tables.
double convertedValue(TDM_Datalogger& dl, const Cylinder& cyl, const QString& serial,
                      const UsedChannel& used) {
    // Refreshed so the values the conversion wrote are seen. A missing key in this table is only
    // reported, and the lookup goes on.
    dl.TBL_Meas.Refresh();
    if (!dl.TBL_Meas.FindKey({cyl.measureKey, cyl.cylNo}))
        row(text(kMeasureRoutine),
            QStringLiteral(
                "Problems with findkey for DM_Datalogger.TBL_Meas in Datalogger_MeasureCylinder for "
                "datalogger RT6000\rMeasure key = ") +
                QString::number(cyl.measureKey) + QStringLiteral(", CylNoCrank = ") +
                QString::number(cyl.cylNo),
            corvel::errSimpleBox);
    // A serial number that is no number gives box 0 (QString::toInt).
    const int box = serial.toInt();
    // Channels below 5 are analog inputs, looked up by serial number and channel; the others read
    // the instant value of counter 0.
    if (used.channel.value < 5) {
        dl.TBL_Analog.Refresh();
        return dl.TBL_Analog
            .Lookup(QStringLiteral("SerialNo;Channel"), {box, used.channel.value},
                    QStringLiteral("MeasuredValue"))
            .toDouble();
    }
    dl.TBL_Counters.Refresh();
    return dl.TBL_Counters
        .Lookup(QStringLiteral("SerialNo;Counter"), {box, 0}, QStringLiteral("InstantValue"))
        .toDouble();
}

enum class BoxRead { Read, Failed };

BoxRead readBoxForCylinder(TDM_Datalogger& dl, qvnw::TDM_QVNW& dm, const Cylinder& cyl, const QString& serial,
                           int& maxRetries) {
    QVNW_RT6000_Communication& comm = dl.Comm;
    // maxRetries is set from the box before anything is read, so the caller sees the retries of
    // the last box asked, even one that failed.
    const EngineBox box = engineBox(dl, dm, serial, cyl.engine);
    maxRetries = box.maxRetries;
    // A box that is not on-line is not read; each of its variables that VarConfig holds gets its
    // constant value.
    if (!box.online) {
        for (const UsedChannel& used : box.channels)
            if (varConfigHolds(dm, used.variable))
                store(dm, cyl, used.variable, constantValue(dm, used.variable), corvel::errBeep);
        return BoxRead::Read;
    }
    // One attempt more than the box's MaxRetries, with negative values counting as 0: MaxRetries 2
    // gives 3 attempts.
    const int attempts = qMax(0, box.maxRetries) + 1;
    for (int attempt = 1; attempt <= attempts && !comm.UserAbort; ++attempt) {
        const bool last = attempt == attempts;
        std::array<TBBoxAnalogValues, 3> reads{};
        bool read = false;
        // Three readings are taken for the input-0 vote below; the other inputs come from the
        // third reading.
        for (TBBoxAnalogValues& values : reads)
            read = comm.BBox_ReadAnalogInputs(box.number, values);
        // A failed reading, or input-0 values that do not agree, use up the attempt.
        if (!read)
            continue;
        // Input 0 carries the scavenge air pressure: a single disturbed reading must not reach the data set.
        const std::optional<double> input0 = AgreedInput0(reads[0][0], reads[1][0], reads[2][0]);
        if (!input0)
            continue;
        TBBoxAnalogValues values = reads[2];
        values[0] = *input0;
        bool attemptOk = true;
        for (const UsedChannel& used : box.channels) {
            const double value = values[size_t(used.channel.value)];
            const QString type = GetVarType(dm, used.variable);
            const bool analog = used.channel.value < 5;
            // Off-Line variables take their constant value; variables of any type other than
            // On-Line are skipped.
            if (type == kOffLine) {
                store(dm, cyl, used.variable, constantValue(dm, used.variable), corvel::errBeep);
                continue;
            }
            if (type != kOnLine)
                continue;
            if (convertChannel(serial, used, value, box.loadResistor)) {
                store(dm, cyl, used.variable, convertedValue(dl, cyl, serial, used),
                      analog ? corvel::errSimpleBox : corvel::errBeep);
                continue;
            }
            // A conversion that fails before the last attempt drops the whole attempt, and the box
            // is read again.
            if (!last) {
                attemptOk = false;
                break;
            }
            // On the last attempt the failure is reported. When reportFailedConversion gives false
            // the box fails; otherwise the variable gets its constant value and the remaining
            // channels go on.
            if (!reportFailedConversion(dm, cyl.engine, serial, used, value,
                                        {text(kMeasureRoutine), corvel::errBeep, corvel::errBeep}))
                return BoxRead::Failed;
            store(dm, cyl, used.variable, constantValue(dm, used.variable), corvel::errBeep);
        }
        if (attemptOk)
            return BoxRead::Read;
    }
    // Reached when every attempt failed or an abort came.
    return BoxRead::Failed;
}

// Step 3: every engine box of the engine into the cylinder's row. Gives the last box's MaxRetries.
int readEngineBoxesForCylinder(TDM_Datalogger& dl, qvnw::TDM_QVNW& dm, const Cylinder& cyl) {
    QVNW_RT6000_Communication& comm = dl.Comm;
    // Stays 1 for an engine without engine boxes.
    int maxRetries = 1;
    for (const QString& box : engineBoxSerials(dm, cyl.engine)) {
        if (comm.UserAbort)
            break;
        if (readBoxForCylinder(dl, dm, cyl, box, maxRetries) == BoxRead::Read)
            continue;
        // A failed box is reported and raises UserAbort, which stops the loop before the next box
        // and stops the remaining steps of measureCylinder.
        row(text(kMeasureRoutine),
            QStringLiteral("An error occured when measuring signals from engine datalogger\r on engine \"") +
                cyl.engine + QStringLiteral("\" please check configuration. Measurement wil be aborted"),
            corvel::errBeep);
        comm.UserAbort = true;
    }
    return maxRetries;
}

// Repeats a transfer until it succeeds or the run is aborted; a line that went away (a pulled cable) aborts
// the run, so the transfer is not asked for again and again. True when the samples came.
bool transfer(QVNW_RT6000_Communication& comm, const char* channel, QStringList& samples) {
    // Without a user abort the loop keeps asking; ProcessMessages between tries keeps the windows
    // answering.
    while (!comm.CBox_TransferData(QString::fromLatin1(channel), samples)) {
        if (comm.UserAbort)
            return false;
        platform::ui::ProcessMessages();
    }
    return true;
}

// Positions the data set's rows, the engine and its type (step 1); a missing one aborts the run.
bool positionDataSet(qvnw::TDM_QVNW& dm, QVNW_RT6000_Communication& comm, const Cylinder& cyl,
                     int32_t EngineNo) {
    const QString routine = text(kMeasureRoutine);
    const QString prefix = QStringLiteral("Problems with findkey for ");
    const QString suffix =
        QStringLiteral(" in Datalogger_MeasureCylinder for datalogger RT6000\rMeasure key = ");
    // Each missing row is reported and raises UserAbort, yet all four lookups are still made, so
    // every missing row is named.
    const auto missing = [&](const char* table, const QString& key) {
        row(routine, prefix + text(table) + suffix + key, corvel::errSimpleBox);
        comm.UserAbort = true;
    };
    for (Table* t : {&dm.TBL_Mean, &dm.TBL_Measure, &dm.TBL_Engines, &dm.TBL_EngineTypes})
        t->Refresh();
    if (!dm.TBL_Mean.FindKey({cyl.measureKey}))
        missing("TBL_Mean", QString::number(cyl.measureKey));
    if (!dm.TBL_Measure.FindKey({cyl.measureKey, cyl.cylNo}))
        missing("TBL_Measure", QString::number(cyl.measureKey) + QStringLiteral(", CylNoCrank = ") +
                                   QString::number(cyl.cylNo));
    // Without the engine row its type cannot be found either, so both are reported.
    if (!dm.TBL_Engines.FindKey({EngineNo})) {
        missing("TBL_Engine", QString::number(EngineNo));
        missing("TBL_EngineTypes", QString::number(EngineNo));
    } else if (!dm.TBL_EngineTypes.FindKey({text(dm.TBL_Engines, "EngineType")})) {
        missing("TBL_EngineTypes", QString::number(EngineNo));
    }
    return !comm.UserAbort;
}

bool startMeasurement(qvnw::TDM_QVNW& dm, QVNW_RT6000_Communication& comm, double& rpm, int& samples) {
    ShowStatus(QString(), QStringLiteral(" "));
    ShowStatus(QStringLiteral("Measuring data (15-60 seconds)"),
               QStringLiteral("Measuring data (15-60 seconds)"));
    const int pulses = integer(dm.TBL_Engines, "RpmPulsesPerRev");
    // Checked here because MeasurePoints throws for fewer than 1 pulse; this way the refusal is a
    // row instead.
    if (pulses < 1) {
        row(text(kMeasureRoutine),
            QStringLiteral("The engine \"%1\" has %2 speed pulses per revolution (RpmPulsesPerRev), so the "
                           "samples per revolution cannot be set. Set the number of pulses per revolution on "
                           "the page \"Engine setup\" of the datalogger set-up.")
                .arg(text(dm.TBL_Engines, "Name"))
                .arg(pulses),
            corvel::errSimpleBox);
        return false;
    }
    // Example: a setting of 0 and 4 pulses give 2048/4 = 512 points. A 4-stroke cycle then has
    // 512*4*2 = 4096 samples, and the box is started with 510 points.
    const int points = MeasurePoints(integer(dm.TBL_EngineTypes, "PointPSegMultRpmPulsePRev"), pulses);
    samples = CycleSamples(points, pulses, integer(dm.TBL_EngineTypes, "Stroke"));
    if (!comm.CBox_StartMeasurement(integer(dm.TBL_EngineTypes, "NumRevs"), points - 2, rpm))
        return false;
    // The speed the box reports is checked against the engine type's MCR speed and power; any
    // problem refuses the cylinder.
    const QString problem = ventrix::engine::runningSpeedProblem(
        rpm, {number(dm.TBL_EngineTypes, "MCRRpm"), number(dm.TBL_EngineTypes, "MCRPower")});
    if (problem.isEmpty())
        return true;
    row(text(kMeasureRoutine),
        QStringLiteral("The datalogger reported %1 for this cylinder; the cylinder is not stored. Check the "
                       "speed pick-up and the portable datalogger, then measure again.")
            .arg(problem),
        corvel::errBeep);
    return false;
}

// The samples of a transfer must be the one cycle the measurement asked for: any other count cannot be
// placed on the crank angle.
bool samplesAsAsked(const QStringList& samples, int asked, const char* curve) {
    // asked is the count CycleSamples gave for this engine.
    if (samples.size() == asked)
        return true;
    row(text(kMeasureRoutine),
        QStringLiteral("The datalogger sent %1 samples of the %2 curve where the measurement asked for %3; "
                       "the cylinder is not stored. Check the portable datalogger, then measure again.")
            .arg(samples.size())
            .arg(QLatin1String(curve))
            .arg(asked),
        corvel::errBeep);
    return false;
}

// False, with the row that says why, for curves no sensor on this engine gives; warning gets what the
// engineer should know of curves that are a measurement.
bool curvesPossible(const QStringList& cylinder, const QStringList* fuel, QString& warning) {
    const ventrix::engine::CurveFindings found = MeasuredCurvesFindings(cylinder, fuel);
    warning = found.warning;
    // found.warning is passed out even for refused curves, but MeasuredCurvesFindings has already
    // cleared it in that case.
    if (found.refusal.isEmpty())
        return true;
    row(text(kMeasureRoutine),
        QStringLiteral("The datalogger sent curves no sensor gives on this engine: %1; the cylinder is not "
                       "stored. Check the sensors, their settings for the portable datalogger and the "
                       "portable datalogger, then measure again.")
            .arg(found.refusal),
        corvel::errBeep);
    return false;
}

// A stored cylinder whose curve rose less than its sensor did at the connection test: a cylinder that
// misfired on some of the averaged revolutions, or whose load fell, is what the engineer came to record.
void warnOfWeakCurve(qvnw::TDM_QVNW& dm, const Cylinder& cyl, const QString& warning) {
    QString id;
    // The crank number is turned into the cylinder's display ID for the message.
    dm.CylNoCrankToCylDisplayID(cyl.cylNo, id);
    row(text(kMeasureRoutine), ventrix::dataloggerkit::weakCurveMessage(id, warning), corvel::errBeep);
}

// The scavenging-air pressure the engine boxes stored into the cylinder's row (step 3), when the engine
// names its variable and MeasData.DB has that column. The cursor shows only the declared columns, so the
// variable's column is read from the file, as it was stored.
std::optional<double> storedScavPress(Table& meas, const Cylinder& cyl, const QString& variable) {
    if (variable.isEmpty())
        return std::nullopt;
    // Reads the stored table definition, so a variable with no column in the file gives nullopt
    // before any query is made.
    const platform::db::TableDef stored = platform::db::readTableDef(meas.databaseFolder(), meas.TableName());
    const platform::db::FieldDef* column = stored.field(variable);
    if (!column)
        return std::nullopt;
    platform::db::Connection c = platform::db::Connection::open(meas.filePath());
    // The column and table names are quoted as SQL identifiers, and the keys are bound as
    // parameters.
    platform::db::Statement st =
        c.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE \"MeasureKey\" = ? AND \"CylinderNo\" = ?")
                      .arg(platform::db::quoteSqlIdentifier(column->name),
                           platform::db::quoteSqlIdentifier(c.tableName())));
    st.bindAll({cyl.measureKey, cyl.cylNo});
    // A missing row throws; storeCylinder turns that into a row and false.
    if (!st.next())
        throw std::runtime_error("the cylinder's row is gone");
    // A channel that gave no value leaves the pressure blank, as the column is.
    return st.isNull(0) ? std::nullopt : std::optional<double>(st.real(0));
}

// Step 9: the samples and the speed into the cylinder's row, then its factors.
bool storeCylinder(qvnw::TDM_QVNW& dm, const Cylinder& cyl, const QStringList& cylinder,
                   const QStringList& fuel, bool Fuel, double rpm) {
    try {
        Table& meas = dm.TBL_Measure;
        meas.Refresh();
        // The row is found again after a refresh, because the engine boxes and the RPM angles were
        // posted to it earlier in the run.
        if (!meas.FindKey({cyl.measureKey, cyl.cylNo}))
            throw std::runtime_error("the cylinder's row is gone");
        // Read from the file before the edit starts, so the value the engine boxes stored is
        // copied into ScavPress.
        const std::optional<double> scav =
            storedScavPress(meas, cyl, text(dm.TBL_Engines, "ScavAirVariable"));
        platform::db::editAndPost(meas, [&] {
            // The samples are written as one text, with one line per sample (linesText).
            meas.FieldByName(QStringLiteral("CylinderRAW")).setAsString(linesText(cylinder));
            if (Fuel)
                meas.FieldByName(QStringLiteral("FuelRAW")).setAsString(linesText(fuel));
            meas.FieldByName(QStringLiteral("RPM")).setAsFloat(rpm);
            if (scav)
                meas.FieldByName(QStringLiteral("ScavPress")).setAsFloat(*scav);
            meas.FieldByName(QStringLiteral("NumRevsMeasured"))
                .setAsInteger(integer(dm.TBL_EngineTypes, "NumRevs"));
        });
    } catch (const std::exception& e) {
        row(text(kMeasureRoutine),
            QStringLiteral("Can't put measured data in the MEASURE table: ") + QString::fromUtf8(e.what()),
            corvel::errBeep);
        return false;
    }
    // The factors are calculated only once the samples are posted, and their result is the step's
    // result.
    return CalculateAndSaveConversionFactors(cyl.cylNo);
}

} // namespace

// ---- on values alone ----

std::optional<int> TestScanTime(int Stroke, double Rpm) {
    // Zero, negative, infinite or NaN speeds give no scan time.
    if (!(Rpm > 0) || !std::isfinite(Rpm))
        return std::nullopt;
    // Microseconds per test sample: a 2-stroke cycle is one revolution (60 s / rpm), any other
    // stroke two (120 s / rpm). Example: stroke 4 at 600 rpm gives 0.2 s / 1024 * 1000000 = 195.3,
    // rounded to 195.
    const double micros = (Stroke == 2 ? 60.0 : 120.0) / Rpm / kTestPoints * 1000000;
    // Values too large for an int give nullopt.
    if (!(micros < double(INT_MAX)))
        return std::nullopt;
    return int(platform::rtl::Round(micros));
}

std::optional<double> AgreedInput0(double First, double Second, double Third) {
    // First is preferred when it agrees with either of the other readings. Examples: 5.0, 5.9, 5.1
    // gives 5.0; 5.0, 5.5, 5.6 gives 5.5; 5.0, 5.5, 6.0 gives nullopt.
    const auto agree = [](double a, double b) { return std::fabs(a - b) < kInputAgreement; };
    if (agree(First, Second) || agree(First, Third))
        return First;
    if (agree(Second, Third))
        return Second;
    return std::nullopt;
}

int CycleSamples(int Points, int PulsesPerRev, int Stroke) {
    // Only a 4-stroke cycle doubles the count; any other stroke counts one revolution.
    return Points * PulsesPerRev * (Stroke == 4 ? 2 : 1);
}

int MeasurePoints(int PointsSetting, int PulsesPerRev) {
    if (PulsesPerRev <= 0)
        throw std::invalid_argument("the number of speed pulses per revolution must be above 0");
    // Integer division: a setting of 2048 with 3 pulses gives 682.
    return (PointsSetting == 0 ? kDefaultMeasurePoints : PointsSetting) / PulsesPerRev;
}

QString linesText(const QStringList& lines) {
    return platform::rtl::lines::write(lines);
}

// ---- entry points ----

bool FinishMeasurement() {
    TDM_Datalogger* dl = DM_Datalogger();
    // Read first, before the link is closed, so the abort message below reflects how the run
    // ended.
    const bool userAborted = abortEndedRun();
    bool result = true;
    if (dl && dl->Comm.isOpen()) {
        QVNW_RT6000_Communication& comm = dl->Comm;
        // The C-Box LEDs are switched off only when the last engine-box status equals kBoxReady;
        // the engine boxes are switched off in any case before the link closes.
        if (comm.LastBBoxStatus == kBoxReady) {
            comm.CBox_SetLED(2, kLedOff);
            comm.CBox_SetLED(3, kLedOff);
        }
        comm.BBox_AllOff();
        result = comm.CloseCommunication();
    } else if (dl && dl->Comm.wasOpened()) {
        // The line went away during the run: nothing can be sent, but the port and the log are closed.
        result = dl->Comm.CloseCommunication();
    }
    // The status window is closed here on every path, and the result stays true when there is no
    // module or the link was never opened.
    closeStatusWindow();
    if (userAborted)
        platform::ui::ShowMessage(
            QStringLiteral("Measurement has been aborted.\rData measured up to this point will be deleted."));
    return result;
}

namespace {

bool checkSensorConnection(int32_t EngineNo, int32_t CylNo, uint8_t Mode, bool Fuel) {
    const Modules m{DM_Datalogger(), mainDataModule()};
    QVNW_RT6000_Communication& comm = m.dl->Comm;
    // Modes above 3 are refused; mode 3 only waits for disconnection and needs no engine row.
    if (Mode > 3) {
        row(text(kCheckRoutine), QStringLiteral("Unknown mode value passed to \"TestMeasureCheck\""),
            corvel::errSimpleBox);
        return false;
    }
    if (Mode == 3)
        return waitForDisconnection(comm);
    if (!positionEngine(*m.dm, EngineNo, text(kCheckRoutine)))
        return false;
    QString id;
    m.dm->CylNoCrankToCylDisplayID(CylNo, id);
    // The status window shows the cylinder's display ID, not its crank number.
    if (TDataloggerStatus* status = statusDisplay())
        status->setCylDisplayID(id);
    platform::ui::ProcessMessages();
    return waitForConnection(*m.dl, *m.dm, Mode, Fuel);
}

bool measureCylinder(int32_t EngineNo, int32_t MeasureKey, int32_t CylNo, bool Fuel) {
    const Modules m{DM_Datalogger(), mainDataModule()};
    TDM_Datalogger& dl = *m.dl;
    qvnw::TDM_QVNW& dm = *m.dm;
    QVNW_RT6000_Communication& comm = dl.Comm;
    const QString routine = text(kMeasureRoutine);
    // Each step below runs only while the cylinder still counts as measured and no abort came. The
    // order is: positioning and start, engine boxes, transfer and curve checks, TDC report, RPM
    // angles, storing.
    Cylinder cyl{MeasureKey, CylNo, {}};
    bool measured = false;
    bool stored = false;
    try {
        double rpm = -1;
        int samples = 0;
        if (positionDataSet(dm, comm, cyl, EngineNo) && !comm.UserAbort) {
            cyl.engine = text(dm.TBL_Engines, "Name");
            measured = startMeasurement(dm, comm, rpm, samples);
        }
        int maxRetries = 1;
        if (measured && !comm.UserAbort) {
            ShowStatus(QStringLiteral("Reading engine datalogger"),
                       QStringLiteral("Reading engine datalogger"));
            maxRetries = readEngineBoxesForCylinder(dl, dm, cyl);
        }
        if (measured && !comm.UserAbort) {
            comm.CBox_SetLED(2, kLedOff);
            // LED 2 goes off and LED 3 on before the transfer, only for a started measurement with
            // no abort.
            comm.CBox_SetLED(3, kLedOn);
        }
        // This pause is taken even when the measurement never started.
        platform::time::pause(kBeforeTransferMs);
        QStringList cylinder, fuel;
        QString weakCurve;
        bool transferred = false;
        if (measured && !comm.UserAbort) {
            ShowStatus(QStringLiteral("Transferring data from datalogger"),
                       QStringLiteral("Transferring cylinder pressure data from datalogger"));
            // The cylinder curve comes over channel "C"; when fuel is measured, the fuel curve
            // follows over "F".
            transferred = transfer(comm, "C", cylinder);
            if (transferred && Fuel && !comm.UserAbort) {
                ShowStatus(QString(), QStringLiteral("Transferring fuel pressure data from datalogger"));
                transferred = transfer(comm, "F", fuel);
            }
            // Curves of another length than the cycle asked for, or that no sensor on this engine gives, are
            // no measurement of this cylinder.
            if (transferred && !comm.UserAbort &&
                (!samplesAsAsked(cylinder, samples, "cylinder pressure") ||
                 (Fuel && !samplesAsAsked(fuel, samples, "fuel pressure")) ||
                 !curvesPossible(cylinder, Fuel ? &fuel : nullptr, weakCurve)))
                measured = transferred = false;
        }
        // The TDC offset problem is reported whenever measured is still true, even if an abort
        // came.
        if (measured)
            if (const QString problem = tdcOffset(dm, CylNo).problem; !problem.isEmpty())
                row(routine, problem, corvel::errBeep);
        if (measured && !comm.UserAbort &&
            dm.TBL_General.FieldByName(QStringLiteral("IncludeRPMAngles")).AsBoolean()) {
            QStringList angles;
            double speed = -1;
            bool got = false;
            // Up to maxRetries attempts, each followed by a 500 ms pause; when none succeeds, or
            // maxRetries is below 1, RPMAngles is written empty.
            for (int attempt = 0; attempt < maxRetries && !got; ++attempt) {
                got = comm.CBox_RPMTestMeasurement(speed, angles);
                platform::time::pause(kAfterAnglesMs);
            }
            platform::db::editAndPost(dm.TBL_Measure, [&] {
                dm.TBL_Measure.FieldByName(QStringLiteral("RPMAngles"))
                    .setAsString(got ? linesText(angles) : QString());
            });
        }
        // The cylinder is stored only after a full transfer whose curves were accepted, and a weak
        // curve is warned of only for a stored cylinder.
        if (measured && transferred && !comm.UserAbort)
            stored = storeCylinder(dm, cyl, cylinder, fuel, Fuel, rpm);
        if (stored && !weakCurve.isEmpty())
            warnOfWeakCurve(dm, cyl, weakCurve);
        // The datalogger and the error log show a cylinder that was not measured whatever ended it; the box
        // is not raised for a run the user's answer, the program's end or a lost line the user was told of
        // ended.
        if (!measured) {
            ErrorLEDs blink;
            ventrix::dataloggerkit::writeRow(
                {text(kRunUnit),
                 routine,
                 QStringLiteral(
                     "Unable to measure cylinder. Measurement has been aborted.\rPlease check Error "
                     "Log for details"),
                 {},
                 {},
                 corvel::errSimpleBox,
                 bool(comm.UserAbort)});
        }
    } catch (const std::exception& e) {
        // An exception anywhere in the steps is reported and counts as not stored; the measuring
        // light still goes out below.
        row(routine, QString::fromUtf8(e.what()), corvel::errBeep);
        stored = false;
    }
    setLit(Light::Measuring, false);
    platform::ui::ProcessMessages();
    // True only when the cylinder was measured and stored and no abort came.
    return measured && stored && !comm.UserAbort;
}

} // namespace

bool CheckSensorConnection(int32_t EngineNo, int32_t CylNo, uint8_t Mode, bool Fuel) {
    // Runs as a step of the plug-in's life, under AbortRule::StopsStep.
    return life().step(kCheckRoutine, AbortRule::StopsStep,
                       [&] { return checkSensorConnection(EngineNo, CylNo, Mode, Fuel); });
}

bool MeasureCylinder(int32_t EngineNo, int32_t MeasureKey, int32_t CylNo, bool Fuel) {
    return life().step("DataLogger_MeasureCylinder", AbortRule::StopsStep,
                       [&] { return measureCylinder(EngineNo, MeasureKey, CylNo, Fuel); });
}

} // namespace rt6000
