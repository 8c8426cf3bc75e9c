// The five loggings of the sensor test. Each one asks the boxes, looks at the run state after every
// exchange (Pause, Stop and page changes are taken while it waits) and ends early when the run no longer
// goes on.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTest.h"

#include "base/contracts/ShortString.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/RowReader.h"
#include "platform/rtl/NumberText.h"
#include "platform/time/Clock.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Checks.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_DataModule.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_RunSupport.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTestCharts.h"
#include "shared/datamodule/QVNW_DataModule.h"

namespace rt6000 {

namespace db = platform::db;

namespace {

// Passed as the last argument of the three configuration rows RunEngineBoxAnalogTest writes; no
// other row in these loggings passes it.
constexpr char kEngineBoxUnit[] = "QVNW_RT6000_Sensortest";

// Every logging talks to the boxes through this one object of the data module, so state it keeps
// is shared by all five loggings. The oscilloscope, for example, reads CBoxVersion from it.
QVNW_RT6000_Communication& comm() {
    return DM_Datalogger()->Comm;
}

QString fixed(const char* pattern, double value) {
    return platform::rtl::FormatFloat(QString::fromLatin1(pattern), value);
}

// A unit conversion of Corvel; nullopt when it failed.
std::optional<double> fromSI(const QString& unit, double value) {
    // Corvel takes the unit as a ShortString and reports through ok. A failed conversion is turned
    // into nullopt, so a caller can never mistake the unconverted value for a result.
    const ShortString name = corvel::toShortString(unit);
    bool ok = false;
    const double converted = ConvertFromSI(&name, value, &ok);
    return ok ? std::optional<double>(converted) : std::nullopt;
}

} // namespace

// The message itself serves as the cause. Two different messages from one channel and routine
// therefore each appear once.
void TRt6000SensorTest::onceARun(const QString& channel, const QString& routine, const QString& message,
                                 uint8_t criticality) {
    onceARun(channel, message, routine, message, criticality);
}

void TRt6000SensorTest::onceARun(const QString& channel, const QString& cause, const QString& routine,
                                 const QString& message, uint8_t criticality) {
    // Line feeds separate the parts, so channel "C1" with routine "0x" cannot give the same key as
    // channel "C10" with routine "x".
    const QString key = channel + u'\n' + routine + u'\n' + cause;
    // A key already recorded in conversionRows_ writes nothing, so a fault that repeats at every
    // logging fills the log with a single row.
    if (conversionRows_.contains(key))
        return;
    conversionRows_.insert(key);
    row(routine, message, criticality);
}

bool TRt6000SensorTest::readingTaken(const QString& channel, const QString& where, double value,
                                     const QString& problem, const QString& routine) {
    // The key uses the problem, not the value. Readings that are bad for the same reason therefore
    // give one row between them, whatever their numbers, and that row quotes the first bad value.
    if (problem.isEmpty())
        return true;
    onceARun(channel, problem, routine,
             QStringLiteral("%1 read %2: %3. The reading counts as no value; when this repeats, check the "
                            "datalogger and its cable.")
                 .arg(where, QString::number(value, 'g', 6), problem),
             corvel::errBeep);
    return false;
}

void TRt6000SensorTest::conversionRow(const QString& channel, const QString& message) {
    // An empty message from the conversion gets a generic text naming the channel and the box. The
    // text said becomes the cause, so each distinct message is shown once per channel.
    const QString said = message.isEmpty()
                             ? QStringLiteral("The value of %1 of engine box %2 could not be converted; "
                                              "check the box's channel set-up.")
                                   .arg(channel, box_)
                             : message;
    onceARun(channel, QStringLiteral("RunEngineBoxAnalogTest"), said, corvel::errBeep);
}

// ---- portable datalogger ----

void TRt6000SensorTest::storeProgramVersion(const TCSetupData& setup) {
    bool numeric = false;
    const int serial = setup.SerialNo.toInt(&numeric);
    platform::db::Table& boxes = DM_Datalogger()->TBL_CBoxes;
    // The serial must be a number and must have a row in C-Boxes.DB; otherwise nothing is stored
    // and no row is written.
    if (!numeric || !boxes.FindKey({serial}))
        return;
    platform::db::Field& field = boxes.FieldByName(QStringLiteral("ProgramVersion"));
    // Only a version the preparation would take: a damaged status reply never replaces the stored one.
    if (const QString problem = programVersionProblem(setup.ProgramVersion, field.Size());
        !problem.isEmpty()) {
        const QString said = setup.ProgramVersion.isEmpty()
                                 ? QStringLiteral("carries no program version")
                                 : QStringLiteral("carries the program version \"%1\", which %2")
                                       .arg(setup.ProgramVersion, problem);
        // Keyed by the problem rather than the version text, so one row covers each kind of bad
        // version during the run.
        onceARun(
            QStringLiteral("STS"), problem, QStringLiteral("RunPortableEngineBoxAnalogTest"),
            QStringLiteral("The status reply of portable datalogger %1 %2; C-Boxes.DB keeps the version it "
                           "holds. When this repeats, check the portable datalogger and its cable.")
                .arg(setup.SerialNo, said),
            corvel::errBeep);
        return;
    }
    // Edits the row that FindKey positioned on above.
    platform::db::editAndPost(boxes, [&] { field.setAsString(setup.ProgramVersion); });
}

// The order is analog read, then status read, checking the run state after each exchange. The
// program version is stored even when the analog read failed. readLoggings_ counts only loggings
// whose analog read succeeded.
void TRt6000SensorTest::RunPortableEngineBoxAnalogTest() {
    try {
        if (state_ != Running)
            return;
        TCBoxAnalogValues values{};
        const bool read = comm().CBox_ReadAnalogInputs(values);
        if (state_ != Running)
            return;
        TCSetupData setup;
        const bool status = comm().CBox_ReadStatus(setup);
        if (state_ != Running)
            return;
        if (status)
            storeProgramVersion(setup);
        // A reading that failed gives the channels nothing: zeros in their means would be values never read.
        if (!read)
            return;
        setStatus(QStringLiteral("Calculating"));
        ++readLoggings_;
        const QString routine = QStringLiteral("RunPortableEngineBoxAnalogTest");
        std::array<bool, 6> taken{};
        TCBoxAnalogValues newest{};
        for (size_t c = 0; c < portable_.size(); ++c) {
            // kPortableInputs maps channel index to box input: channels 3, 4 and 5 read inputs 3,
            // 5 and 6.
            const double v = values[size_t(kPortableInputs[c])];
            const QString channel = QStringLiteral("C%1").arg(kPortableInputs[c]);
            taken[c] = readingTaken(channel,
                                    QStringLiteral("Input %1 (%2) of the portable datalogger")
                                        .arg(channel, QLatin1String(kPortableInputNames[c])),
                                    v, inputReadingProblem(v), routine);
            if (taken[c])
                addReading(portable_[c], float(v));
            // A rejected reading leaves Readings[0] at the channel's last accepted value, so the
            // conversion below works on that value. Inputs no channel takes stay 0.
            newest[size_t(kPortableInputs[c])] = portable_[c].Readings[0];
        }
        // With a failed status reply the conversion gets an empty serial.
        const QString serialText = status ? setup.SerialNo : QString();
        // Only C0 to C2 go through ConvertCBoxValue; the supply tests get their values from
        // supplyPhysicals. For these three c equals the input number, so the messages' channel key
        // matches the one used above.
        for (int c = 0; c < 3; ++c)
            if (taken[size_t(c)])
                portable_[size_t(c)].Physical = float(ConvertCBoxValue(
                    newest, c, serialText, [&](const QString& r, const QString& m, uint8_t k) {
                        onceARun(QStringLiteral("C%1").arg(c), r, m, k);
                    }));
        supplyPhysicals(portable_);
        // addReading has just shifted the reading in as Readings[0], so the simulator judges
        // exactly this logging's value. A rejected reading leaves its counts untouched.
        if (simulatorChecked_) {
            if (taken[0])
                classifySimulator(portable_[0], kCylinderStepSim);
            if (taken[1])
                classifySimulator(portable_[1], kFuelStepSim);
        }
        changed();
    } catch (const std::exception& e) {
        row(QStringLiteral("RunPortableEngineBoxAnalogTest"), QString::fromUtf8(e.what()), corvel::errBeep);
    }
}

// ---- engine datalogger ----

void TRt6000SensorTest::RunEngineBoxAnalogTest() {
    const QString routine = QStringLiteral("RunEngineBoxAnalogTest");
    try {
        // Only a missing engine ends the logging. A missing engine type or an engine with no
        // B-boxes writes its row and the reading still goes ahead.
        if (!positionEngine()) {
            row(routine,
                QStringLiteral("Could not find engine no. \"") + engine_.name +
                    QStringLiteral("\" in DM_QVNW.TBL_Engines"),
                corvel::errSimpleBox, kEngineBoxUnit);
            return;
        }
        qvnw::TDM_QVNW& dm = *mainDataModule();
        if (!dm.TBL_EngineTypes.FindKey({engine_.type}))
            row(routine,
                QStringLiteral("Could not find engine type \"") + engine_.type +
                    QStringLiteral("\" in DM_QVNW.TBL_EngineTypes"),
                corvel::errSimpleBox, kEngineBoxUnit);
        if (engineBoxSerials(dm, engine_.name).isEmpty())
            row(routine,
                QStringLiteral("Could not find any B-boxes. for engine \"") + engine_.name +
                    QStringLiteral("\" please check configuration."),
                corvel::errSimpleBox, kEngineBoxUnit);
        // A box_ that is not a number gives serial 0.
        const int serial = box_.toInt();
        int loadResistor = 0;
        // Without a B-Boxes row the conversion is given a load resistor of 0.
        if (DM_Datalogger()->TBL_BBoxes.FindKey({serial}))
            loadResistor = db::row::integer(DM_Datalogger()->TBL_BBoxes, "LoadResistor");
        // Checked only after the table work and just before the exchange, so a Pause or Stop taken
        // during a wait ends the logging at the latest moment.
        if (state_ != Running)
            return;
        TBBoxAnalogValues values{};
        const bool read = comm().BBox_ReadAnalogInputs(serial, values);
        // A reading that failed gives the channels nothing, as on the portable datalogger.
        if (state_ != Running || !read)
            return;
        ++readLoggings_;
        std::array<bool, 6> taken{};
        for (const BoxChannel& channel : kBoxChannels) {
            const size_t c = size_t(channel.value);
            const QString name = QString::fromLatin1(channel.name);
            // Indices 0 to 4 are analog inputs, judged in volts. Index 5 is the pulse counter,
            // which counterCount must accept.
            if (c < 5) {
                taken[c] = readingTaken(name, QStringLiteral("Input %1 of engine box %2").arg(name, box_),
                                        values[c], inputReadingProblem(values[c]), routine);
            } else {
                // Said as a measurement says it.
                taken[c] = counterCount(values[c]).has_value();
                if (!taken[c])
                    onceARun(name, routine, counterBeyondMessage(box_), corvel::errBeep);
            }
            if (taken[c])
                addReading(engineBoxChannels_[c], float(values[c]));
        }
        engineBoxPhysicals(loadResistor, taken);
        changed();
    } catch (const std::exception& e) {
        row(routine, QString::fromUtf8(e.what()), corvel::errBeep);
    }
}

// Converts each accepted channel's newest reading with convertChannel, the same conversion the
// measurement uses. It then reads the converted value back from TBL_Counters for the pulse channel
// (key serial, 0) or from TBL_Analog (key serial, input) and brings it from SI to the row's unit.
// A failed conversion, a missing row or a failed unit conversion leaves Physical at its previous
// value.
void TRt6000SensorTest::engineBoxPhysicals(int loadResistor, const std::array<bool, 6>& taken) {
    TDM_Datalogger& dl = *DM_Datalogger();
    const int serial = box_.toInt();
    // One rule with the measurement: the same conversion refuses what the measurement refuses.
    for (const BoxChannel& channel : kBoxChannels) {
        if (!taken[size_t(channel.value)])
            continue;
        SensorChannel& c = engineBoxChannels_[size_t(channel.value)];
        QString error;
        if (!convertChannel(box_, {channel, {}}, c.Readings[0], loadResistor, &error)) {
            conversionRow(QString::fromLatin1(channel.name), error);
            continue;
        }
        const bool pulse = channel.value == 5;
        db::Table& converted = pulse ? dl.TBL_Counters : dl.TBL_Analog;
        // Refreshed before FindKey so the lookup sees the table's current content rather than a
        // cached row.
        converted.Refresh();
        if (!converted.FindKey({serial, pulse ? 0 : channel.value}))
            continue;
        if (const std::optional<double> v =
                fromSI(db::row::text(converted, pulse ? "InstUnit" : "RangeUnit"),
                       db::row::number(converted, pulse ? "InstantValue" : "MeasuredValue")))
            c.Physical = float(*v);
    }
}

// ---- speed pulses ----

void TRt6000SensorTest::RunRPMSensorTest() {
    try {
        if (positionEngine())
            readEngine();
        // nominalAngles and addSpeedLogging need at least one pulse a revolution, so an engine
        // without it logs nothing.
        if (engine_.pulses < 1) {
            conversionRow(
                QStringLiteral("RpmPulsesPerRev"),
                QStringLiteral("Number of RPM pulses pr. revolution is not configured for the engine \"") +
                    engine_.name + QStringLiteral("\". Set it in the datalogger set-up."));
            return;
        }
        // A reply that leaves the speed at its -1 start value ends the logging without a row. The
        // call's result is not consulted here.
        double rpm = -1;
        QStringList angles;
        comm().CBox_RPMTestMeasurement(rpm, angles);
        if (state_ != Running || rpm == -1.0)
            return;
        // A standing engine (0 rpm) or a damaged reply gives no pulses to compare: no reading, as on the
        // other pages, said once a run.
        const QString routine = QStringLiteral("RunRPMSensorTest");
        if (const QString problem = ventrix::engine::runningSpeedProblem(rpm, engine_.rating);
            !problem.isEmpty()) {
            // The cause separates a speed that is too high from a standing or negative one, so
            // each is reported once even though the message text carries the value.
            onceARun(QStringLiteral("RPM"), rpm > 0 ? QStringLiteral("fast") : QStringLiteral("standing"),
                     routine,
                     QStringLiteral("The portable datalogger measured %1. The speed pulses are compared only "
                                    "at a speed a running engine turns: the reading counts as none.")
                         .arg(problem),
                     corvel::errBeep);
            return;
        }
        if (const QString problem = pulseAnglesProblem(angles); !problem.isEmpty()) {
            onceARun(
                QStringLiteral("RPM"), problem, routine,
                QStringLiteral("The speed-pulse reply of the portable datalogger holds %1. The reply was "
                               "damaged and counts as none; when this repeats, check the portable "
                               "datalogger and its cable.")
                    .arg(problem),
                corvel::errBeep);
            return;
        }
        setStatus(QStringLiteral("Calculating"));
        // addSpeedLogging must come first: the red light and the chart read speed_.outside and
        // speed_.bars, which it has just filled. TestEndTime ends up at the last accepted speed
        // logging.
        ++readLoggings_;
        rpmText_ = fixed("0.0", rpm);
        addSpeedLogging(speed_, engine_.pulses, engine_.indexPos, engine_.tolerance, rpm, angles);
        speedLightRed_ = speed_.outside;
        drawPulseDeviations(pulseChart_, speed_.bars, engine_.tolerance);
        TestEndTime = platform::time::now();
        changed();
    } catch (const std::exception& e) {
        row(QStringLiteral("RunRPMSensorTest"), QString::fromUtf8(e.what()), corvel::errBeep);
    }
}

// ---- cylinder and fuel signals ----

std::optional<double> TRt6000SensorTest::speedOrManual(bool askEveryTime) {
    // With askEveryTime the engineer is asked each time, and the answer is never kept. Without it,
    // the question comes only while ManualRpm_ is 0: typing 750 stores 750, and later calls return
    // it without asking. Typing 0 is stored too, writes a row and returns nullopt, so the next
    // call asks again. Cancel changes nothing.
    if (askEveryTime || ManualRpm_ == 0) {
        // Nobody to ask (no window) counts as Cancel.
        const std::optional<int> typed = askManualRpm ? askManualRpm() : std::nullopt;
        if (!typed)
            return std::nullopt;
        if (!askEveryTime) {
            ManualRpm_ = *typed;
            if (*typed == 0) {
                row(QStringLiteral("RunOscilloscopeTest"),
                    QStringLiteral("Not possible to use 0 as RPM value"), corvel::errBeep);
                return std::nullopt;
            }
        }
        if (*typed == 0)
            return std::nullopt;
        return *typed;
    }
    return ManualRpm_;
}

void TRt6000SensorTest::RunCylFuelSensorTest() {
    try {
        if (positionEngine())
            readEngine();
        double rpm = -1;
        QStringList angles;
        const bool measured = comm().CBox_RPMTestMeasurement(rpm, angles);
        if (state_ != Running)
            return;
        cylRpmText_ = fixed("###.0", rpm);
        changed();
        // A standing engine gives no speed to sample by: as a failed reading, the engineer types one.
        if (!measured || !(rpm > 0)) {
            const std::optional<double> typed = speedOrManual(true);
            if (!typed || state_ != Running)
                return;
            rpm = *typed;
        }
        const std::optional<Sampling> sampling = cylinderSampling(engine_.stroke, rpm);
        // No sampling fits this speed, for instance when the interval would exceed what a box
        // takes. The logging ends without a row.
        if (!sampling)
            return;
        cylPoints_ = QString::number(sampling->points);
        cylInterval_ = QString::number(sampling->intervalUs);
        setStatus(QStringLiteral("Waiting for Cylinder data"));
        const bool fuel = measureFuel();
        std::array<QStringList, 4> lists;
        const bool sampled =
            comm().CBox_FastReadAnalogInputs(lists, 0, fuel ? 1 : 0, sampling->points, sampling->intervalUs);
        if (state_ != Running)
            return;
        setStatus(QStringLiteral("Calculating"));
        const QStringList crankAngles = cylinderAngles(lists[0], engine_.stroke);
        // Without a zoom callback the axis is reset at every logging. A zoomed chart keeps its
        // axis.
        if (!cylinderChartZoomed || !cylinderChartZoomed())
            setCylinderAxis(cylChart_, engine_.stroke);
        // A failed fast read leaves the previous curves on the chart and is not counted as a
        // logging.
        if (sampled) {
            ++readLoggings_;
            PlotSignal(cylChart_, false, lists[0], crankAngles, 0, false);
            if (fuel)
                PlotSignal(cylChart_, false, lists[1], crankAngles, 0, true);
        }
        changed();
    } catch (const std::exception& e) {
        row(QStringLiteral("RunCylFuelSensorTest"), QString::fromUtf8(e.what()), corvel::errBeep);
    }
}

// ---- oscilloscope ----

void TRt6000SensorTest::RunOscilloscopeTest() {
    const QString routine = QStringLiteral("RunOscilloscopeTest");
    try {
        if (positionEngine())
            readEngine();
        // The notice comes only while LogCount_ is 1, not at every logging of an engine without
        // pulses.
        if (engine_.pulses == 0 && LogCount_ == 1)
            row(routine,
                QStringLiteral("Number of RPM pulses pr. revolution is not configured.") + u'\r' +
                    QStringLiteral("You will therfore be asked to enter approximately RPM manualy") + u'\r' +
                    QStringLiteral("so that system can measure the rpm pulses."),
                corvel::errSimpleBox);
        // The potmeter is sent only when it differs from the last value recorded, converted for
        // the box's version.
        if (engine_.potmeter != LastPotmeterValue_) {
            LastPotmeterValue_ = engine_.potmeter;
            if (state_ != Running)
                return;
            comm().CBox_SetPotmeter(0, potmeterValueForBox(comm().CBoxVersion, engine_.potmeter));
        }
        double rpm = -1;
        QStringList angles;
        const bool measured = comm().CBox_RPMTestMeasurement(rpm, angles);
        // Shown unless the run has stopped, so a paused run still shows the speed just measured.
        if (state_ != Stopped)
            oscRpmText_ = fixed("###.0", rpm);
        if (state_ != Running)
            return;
        changed();
        if (!measured || !(rpm > 0)) {
            // Asks only until a non-zero speed is stored, then uses it for the rest of the
            // loggings.
            const std::optional<double> typed = speedOrManual(false);
            if (!typed || state_ != Running)
                return;
            rpm = *typed;
        }
        // Samples one revolution, and the points actually used are written back to the field. For
        // example, at 1000 rpm 8192 points give about 7.3 us, so the points halve to 4096 (14.6
        // us) and then 2048 (29.3 us, rounded to 29). The field then reads 2048, and later
        // loggings start from that.
        const std::optional<Sampling> sampling = sampleCycle(60, rpm, oscilloscopePoints(oscPointsText_));
        if (!sampling)
            return;
        oscPointsText_ = QString::number(sampling->points);
        oscInterval_ = QString::number(sampling->intervalUs);
        setStatus(QStringLiteral("Waiting for RPM signals"));
        std::array<QStringList, 4> lists;
        const bool sampled =
            comm().CBox_FastReadAnalogInputs(lists, 4, 4, sampling->points, sampling->intervalUs);
        if (state_ != Running)
            return;
        setStatus(QStringLiteral("Calculating"));
        if (sampled) {
            ++readLoggings_;
            PlotSignal(oscChart_, true, lists[0], {}, -1.25, false);
            addOscilloscopeLevels(oscChart_);
        }
        changed();
    } catch (const std::exception& e) {
        row(routine, QString::fromUtf8(e.what()), corvel::errBeep);
    }
}

} // namespace rt6000
