// The preparation and the engine-speed step of a run.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Prepare.h"

#include "common/CorvelConstants.h"
#include "platform/db/Table.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/NumberText.h"
#include "platform/time/Clock.h"
#include "platform/time/Wait.h"
#include "platform/ui/Dialogs.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Checks.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_DataModule.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_RunSupport.h"
#include "plugins/dataloggerkit/DataloggerRows.h"
#include "plugins/dataloggerkit/DataloggerTables.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <stdexcept>

namespace rt6000 {

using platform::ui::Button;
using platform::ui::DialogType;
using ventrix::dataloggerkit::AbortRule;

namespace {

constexpr qint64 kAfterAllOffMs = 500;
constexpr qint64 kAfterConnectAttemptMs = 1000;
constexpr qint64 kStatusRetryMs = 1000;
constexpr qint64 kCountDownStepMs = 1000;
constexpr qint64 kAfterSpeedTestMs = 500;
constexpr qint64 kAfterSupplyReadMs = 500;
// connectEngineBox keeps retrying until a box's status byte equals this value.
constexpr uint8_t kBoxReady = 7;
// The communication log's limit counts in these units, as it always has.
constexpr qint64 kLogSizeUnit = 1048;
// checkSpeed asks its question below this speed, but the question's text writes the minimum as its
// own string "40", so a change here must be made there too.
constexpr double kMinimumRpm = 40;
// The routine name of every row checkSpeed writes; it goes through text() before use.
constexpr char kPulseRoutine[] = "DataLogger_MeasureRPM-Check RPM pulses";

QString programVersionOfDatalogger(qvnw::TDM_QVNW& dm) {
    return ventrix::dataloggerkit::dataloggerFileVersion(dm);
}

// ---- preparation ----

struct Positioned {
    QString engineName;
    // The engine's box serials in the order GetEngineBBoxSerials gives them; only the first one is
    // used to find the network's A-box.
    QStringList boxes;
};

// Steps 2 to 4: the engine, its type, its boxes and the communication box, positioned for the run.
bool positionConfiguration(TDM_Datalogger& dl, qvnw::TDM_QVNW& dm, int32_t EngineNo, Positioned& out) {
    const QString routine = QStringLiteral("DataLogger_PrepareMeasurement");
    try {
        // FindKey leaves the table on the found row, and the text() and FieldByName reads that
        // follow take their values from that current row, so these lookups must come first.
        if (!dm.TBL_Engines.FindKey({EngineNo})) {
            row(routine,
                QStringLiteral("Could not find engine no. \"") + QString::number(EngineNo) +
                    QStringLiteral("\" in DM_QVNW.TBL_Engines"),
                corvel::errSimpleBox);
            return false;
        }
        const QString type = text(dm.TBL_Engines, "EngineType");
        if (!dm.TBL_EngineTypes.FindKey({type})) {
            row(routine,
                QStringLiteral("Could not find engine type \"") + type +
                    QStringLiteral("\" in DM_QVNW.TBL_EngineTypes"),
                corvel::errSimpleBox);
            return false;
        }
        out.engineName = text(dm.TBL_Engines, "Name");
        out.boxes = GetEngineBBoxSerials(out.engineName);
        if (out.boxes.isEmpty()) {
            row(routine,
                QStringLiteral("Could not find any B-boxes. for engine \"") + out.engineName +
                    QStringLiteral("\" please check configuration."),
                corvel::errSimpleBox);
            return false;
        }
        // A first serial that is not a number converts to 0. A missing row throws, and the catch
        // below reports it under "OpenConfigurationtables".
        if (!dl.TBL_BBoxes.FindKey({out.boxes.first().toInt()}))
            throw std::runtime_error("the engine box vanished from B-Boxes.DB");
        const QString network = text(dl.TBL_BBoxes, "NetworkID");
        // The A-box table stays on this row; prepareRun opens the link with dl.currentABox() only
        // after this step has returned true.
        if (!dl.TBL_ABoxes.FindKey({network})) {
            row(routine,
                QStringLiteral("Could not find A-box no. \"") + network +
                    QStringLiteral("\" in DM_Datalogger.TBL_ABoxes"),
                corvel::errSimpleBox);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        row(QStringLiteral("OpenConfigurationtables"),
            QStringLiteral("Error when setting database tables in RT6000 Datalogger_PrepareMeasurement ") +
                QString::fromUtf8(e.what()),
            corvel::errSimpleBox, QStringLiteral("DataLogger_PrepareMeasurement"));
        return false;
    }
}

} // namespace

// Reads the current rows of TBL_EngineTypes and TBL_Engines, so both must already be positioned on
// the run's engine, as positionConfiguration leaves them.
TEngineSetup engineSetup(qvnw::TDM_QVNW& dm) {
    TEngineSetup setup;
    setup.Stroke = dm.TBL_EngineTypes.FieldByName(QStringLiteral("Stroke")).AsInteger();
    setup.CBoxMeasMode = text(dm.TBL_EngineTypes, "CBoxMeasMode");
    setup.RpmPotMeter = dm.TBL_Engines.FieldByName(QStringLiteral("RpmPotMeter")).AsInteger();
    setup.RpmPulsesPerRev = dm.TBL_Engines.FieldByName(QStringLiteral("RpmPulsesPerRev")).AsInteger();
    setup.RpmIndexPulsePos = dm.TBL_Engines.FieldByName(QStringLiteral("RpmIndexPulsePos")).AsFloat();
    return setup;
}

namespace {

// A serial number no box can have stops the preparation, with a box saying what to correct.
bool serialCanBeSent(const QString& serial) {
    // An empty problem text means the serial can be sent.
    const QString problem = engineBoxSerialProblem(serial);
    if (!problem.isEmpty())
        row(QStringLiteral("DataLogger_PrepareMeasurement"), problem, corvel::errSimpleBox);
    return problem.isEmpty();
}

// Connects one engine box until it reports itself ready (or the run is aborted). A serial number that
// cannot be sent fails at once: asking again would only repeat its row.
bool connectEngineBox(QVNW_RT6000_Communication& comm, const QString& serial, bool showLights) {
    if (!serialCanBeSent(serial))
        return false;
    // Reset on every attempt, so a failed connect leaves 0 rather than the previous attempt's
    // status.
    uint8_t status = 0;
    do {
        status = 0;
        const bool replied = comm.BBox_Connect(serial, status);
        if (showLights)
            setLED(Light::EngineInterfaceComm, replied);
        // LastBBoxStatus is updated only from real replies; PrepareMeasurement clears it to 0
        // before the run.
        if (replied)
            comm.LastBBoxStatus = status;
        if (status != kBoxReady)
            platform::time::pause(kAfterConnectAttemptMs);
    } while (status != kBoxReady && !comm.UserAbort);
    return status == kBoxReady;
}

// Reads the portable datalogger's status until it names its serial number; positions its C-Boxes.DB row.
bool findPortableDatalogger(TDM_Datalogger& dl) {
    QVNW_RT6000_Communication& comm = dl.Comm;
    // Kept across passes, so a reply without a program version reuses the last version reported.
    QString version;
    for (;;) {
        TCSetupData setup;
        const bool ok = comm.CBox_ReadStatus(setup);
        if (comm.UserAbort)
            return false;
        if (!setup.ProgramVersion.isEmpty())
            version = setup.ProgramVersion;
        // In mode 1 the sensor test's callback gets the version on every pass, before the version
        // is checked.
        if (runState().mode == 1 && runState().sensorTestVersion)
            runState().sensorTestVersion(version);
        double number = 0;
        // A version that is not a number throws. prepareAllBoxes catches the exception, sets
        // UserAbort and reports it.
        if (!parseReplyNumber(version, number))
            throw std::runtime_error(
                version.isEmpty()
                    ? "the portable datalogger did not report its program version"
                    : QStringLiteral("the program version \"%1\" of the portable datalogger is not a number")
                          .arg(version)
                          .toStdString());
        comm.CBoxVersion = number;
        // A reply with a serial ends the search either way: a numeric serial found in C-Boxes.DB
        // leaves that row positioned; any other serial writes a row and aborts the run.
        if (ok && !setup.SerialNo.isEmpty()) {
            bool numeric = false;
            const int serial = setup.SerialNo.toInt(&numeric);
            if (numeric && dl.TBL_CBoxes.FindKey({serial}))
                return true;
            row(QStringLiteral("DataLogger_PrepareMeasurement"),
                QStringLiteral("Datalogger error:\rCould not find datalogger with serial number ") +
                    setup.SerialNo + QStringLiteral("\r") +
                    QStringLiteral("Please check configuration for portable datalogger."),
                corvel::errSimpleBox);
            comm.UserAbort = true;
            return false;
        }
        if (comm.UserAbort)
            return false;
        // A failed read or a reply without a serial is retried every second with no count limit,
        // until a serial arrives or the run is aborted.
        platform::time::pause(kStatusRetryMs);
        if (comm.UserAbort)
            return false;
    }
}

bool prepareAllBoxes(TDM_Datalogger& dl, qvnw::TDM_QVNW& dm, const Positioned& config, int32_t MaxRetries) {
    QVNW_RT6000_Communication& comm = dl.Comm;
    const uint8_t mode = runState().mode;
    bool prepared = false;
    try {
        ShowStatus(QStringLiteral("Enabling datalogger"), QStringLiteral("Enabling datalogger"));
        // In mode 1 with the engine boxes disabled, the engine boxes are not switched or
        // connected, and ready starts true.
        bool ready = mode == 1 && runState().engineBoxesDisabled;
        if (!ready) {
            comm.BBox_AllOff();
            platform::time::pause(kAfterAllOffMs);
            ready = true;
            // Boxes are connected one by one in list order; the first failure or abort stops the
            // rest. The LEDs show only in mode 0.
            for (const QString& box : config.boxes)
                if (comm.UserAbort || !connectEngineBox(comm, box, mode == 0)) {
                    ready = false;
                    break;
                }
            ready = ready && !comm.UserAbort;
        }
        const int waitTime = dm.TBL_General.FieldByName(QStringLiteral("WaitTimeBetweenCyl")).AsInteger();
        // Only in mode 0 after a successful connect. The count is (WaitTimeBetweenCyl − 10) × 10
        // one-second steps, so a setting of 12 counts down from 20 to 1 (about 20 s); 10 or less
        // skips the wait.
        if (ready && mode == 0 && waitTime > 10) {
            for (int n = (waitTime - 10) * 10; n >= 1 && !comm.UserAbort; --n) {
                ShowStatus(QStringLiteral("Waiting %1 sec.").arg(n),
                           QStringLiteral("Waiting %1 sec. for datalogger to stabilize.").arg(n));
                platform::time::pause(kCountDownStepMs);
                // Lets pending window events run between steps while the countdown shows n.
                platform::ui::ProcessMessages();
            }
        }
        if (!ready)
            return false;
        const bool found = !comm.UserAbort && findPortableDatalogger(dl);
        if (comm.UserAbort)
            return false;
        // Sent whenever the run is not aborted, even when findPortableDatalogger returned false.
        comm.CBox_SetLED(1, 2);
        if (found && !comm.UserAbort) {
            // The setup comes from the engine rows positioned by positionConfiguration.
            if (!comm.CBox_SendSetup(engineSetup(dm)))
                return false;
            TCBoxAnalogValues values{};
            // A final analog read of the portable datalogger, tried up to MaxRetries times; only
            // its success is used, not the values.
            for (int attempt = 0; attempt < MaxRetries && !prepared && !comm.UserAbort; ++attempt)
                prepared = comm.CBox_ReadAnalogInputs(values);
        }
        return prepared && !comm.UserAbort;
    } catch (const std::exception& e) {
        // Any exception here, including the version check in findPortableDatalogger, aborts the
        // whole run.
        comm.UserAbort = true;
        row(QStringLiteral("OpenConfigurationtables"),
            QStringLiteral(
                "Datalogger error:\rFailure in Datalogger_Reset \rPlease quit and restart program") +
                QString::fromUtf8(e.what()),
            corvel::errBeep, QStringLiteral("DataLogger_PrepareMeasurement"));
        return false;
    }
}

// The single-box path: no pause after switching all off and no portable datalogger setup. Any
// reply counts as success whatever its status, and LastBBoxStatus stays at the 0
// PrepareMeasurement set.
bool prepareSingleBox(QVNW_RT6000_Communication& comm, int32_t BBoxSerialNo) {
    try {
        ShowStatus(QStringLiteral("Enabling datalogger"), QStringLiteral("Enabling datalogger"));
        comm.BBox_AllOff();
        bool replied = false;
        const QString serial = QString::number(BBoxSerialNo);
        if (!serialCanBeSent(serial))
            return false;
        // Like connectEngineBox, this retries without a count limit until a reply arrives or the
        // run is aborted, but with no pause between attempts.
        do {
            uint8_t status = 0;
            replied = comm.BBox_Connect(serial, status);
            if (runState().mode == 0)
                setLED(Light::EngineInterfaceComm, replied);
        } while (!replied && !comm.UserAbort);
        return replied && !comm.UserAbort;
    } catch (const std::exception& e) {
        comm.UserAbort = true;
        row(QStringLiteral("DataLogger_PrepareMeasurement"),
            QStringLiteral(
                "Datalogger error:\rFailure in Datalogger_Reset \rPlease quit and restart program") +
                QString::fromUtf8(e.what()),
            corvel::errBeep);
        return false;
    }
}

void offLineReminder(qvnw::TDM_QVNW& dm, const QString& engine, const QString& serial,
                     const UsedChannel& used, double value) {
    // Without a matching variable configuration, no reminder is written and the channel is not set
    // off-line.
    if (!varConfigHolds(dm, used.variable))
        return;
    {
        // The inner block ends the ErrorLEDs object's life once the row is written, before
        // setOffLine runs.
        ErrorLEDs blink;
        ventrix::dataloggerkit::writeRow(
            {text(kRunUnit),
             QStringLiteral("DataLogger_MeasureRPM"),
             QStringLiteral("The signal: \"") + used.variable + QStringLiteral("\" for engine: \"") + engine +
                 QStringLiteral("\" is set Off-line.") + QStringLiteral("\r") +
                 QStringLiteral("Please verify that Off-line value is correct. "),
             {used.variable},
             {platform::rtl::FloatToStr(value)},
             corvel::errSensorBox});
    }
    setOffLine(dm, used.variable, serial, engine, used.channel);
}

enum class BoxOutcome { Read, Failed };

BoxOutcome readEngineBox(TDM_Datalogger& dl, qvnw::TDM_QVNW& dm, const QString& engine,
                         const QString& serial) {
    QVNW_RT6000_Communication& comm = dl.Comm;
    const EngineBox box = engineBox(dl, dm, serial, engine);
    // A box that is not on-line counts as read: its off-line variables get a reminder with value 0
    // and nothing is asked of the box.
    if (!box.online) {
        for (const UsedChannel& used : box.channels)
            if (GetVarType(dm, used.variable) == kOffLine)
                offLineReminder(dm, engine, serial, used, 0);
        return BoxOutcome::Read;
    }

    // maxRetries 2 gives 3 attempts; a negative setting is clamped to 0, giving 1 attempt.
    const int attempts = qMax(0, box.maxRetries) + 1;
    for (int attempt = 1; attempt <= attempts && !comm.UserAbort; ++attempt) {
        const bool last = attempt == attempts;
        TBBoxAnalogValues values{};
        // A failed read uses up one attempt and moves on to the next.
        if (!comm.BBox_ReadAnalogInputs(box.number, values))
            continue;
        bool attemptOk = true;
        for (const UsedChannel& used : box.channels) {
            const double value = values[size_t(used.channel.value)];
            const QString type = GetVarType(dm, used.variable);
            // Off-line variables get their reminder with the value read, on every attempt that
            // reaches them, so a retried box can write the reminder again.
            if (type == kOffLine) {
                offLineReminder(dm, engine, serial, used, value);
                continue;
            }
            // Variables that are neither off-line nor on-line are skipped; an on-line variable
            // whose conversion succeeds needs nothing more.
            if (type != kOnLine || convertChannel(serial, used, value, box.loadResistor))
                continue;
            // Before the last attempt, one failed conversion restarts the whole box read.
            if (!last) {
                attemptOk = false;
                break;
            }
            // On the last attempt, reportFailedConversion decides: false fails the box, true
            // carries on with the next channel.
            if (!reportFailedConversion(
                    dm, engine, serial, used, value,
                    {QStringLiteral("DataLogger_MeasureRPM"), corvel::errSensorBox, corvel::errSimpleBox}))
                return BoxOutcome::Failed;
        }
        if (attemptOk)
            return BoxOutcome::Read;
    }
    return BoxOutcome::Failed;
}

// Step 8: every engine box of the engine read into the channel tables.
bool readEngineBoxes(TDM_Datalogger& dl, qvnw::TDM_QVNW& dm, const QString& engine) {
    QVNW_RT6000_Communication& comm = dl.Comm;
    try {
        const QStringList boxes = engineBoxSerials(dm, engine);
        if (boxes.isEmpty()) {
            ErrorLEDs blink;
            row(QStringLiteral("DataLogger_MeasureRPM"),
                QStringLiteral("Could not find any B-boxes. for engine \"") + engine +
                    QStringLiteral("\" please check configuration."),
                corvel::errSimpleBox);
            return false;
        }
        // A failed box sets UserAbort, so the loop stops before the next box. The ScavAir light
        // shows the result of the last box handled.
        for (const QString& box : boxes) {
            if (comm.UserAbort)
                break;
            if (readEngineBox(dl, dm, engine, box) == BoxOutcome::Read) {
                setLED(Light::ScavAir, true);
                continue;
            }
            setLED(Light::ScavAir, false);
            {
                ErrorLEDs blink;
                row(QStringLiteral("DataLogger_MeasureRPM"),
                    QStringLiteral(
                        "An error occured when measuring signals from engine datalogger\r on engine \"") +
                        engine + QStringLiteral("\" please check configuration. Measurement wil be aborted"),
                    corvel::errSimpleBox);
            }
            comm.UserAbort = true;
        }
        // Also false when something else aborted the run during the reads.
        return !comm.UserAbort;
    } catch (const std::exception& e) {
        row(QStringLiteral("DataLogger_MeasureRPM-Check Ana B channels"), QString::fromUtf8(e.what()),
            corvel::errBeep);
        return false;
    }
}

// ---- speed and supplies ----

// Steps 3 to 6: the speed, the question below 40 rpm and the pulse check.
bool checkSpeed(TDM_Datalogger& dl, qvnw::TDM_QVNW& dm, const QString& engine, int32_t MaxRetries) {
    QVNW_RT6000_Communication& comm = dl.Comm;
    try {
        double rpm = -1;
        QStringList angles;
        bool measured = false;
        // Up to MaxRetries speed tests; the 500 ms pause follows every attempt, the successful one
        // too. The speed starts at −1.
        for (int attempt = 0; attempt < MaxRetries && !measured && !comm.UserAbort; ++attempt) {
            measured = comm.CBox_RPMTestMeasurement(rpm, angles);
            platform::time::pause(kAfterSpeedTestMs);
        }
        if (!measured || comm.UserAbort)
            return false;
        ShowStatus(QString(),
                   QStringLiteral("   RPM = ") + platform::rtl::FormatFloat(QStringLiteral("0.0"), rpm));

        if (rpm < kMinimumRpm) {
            setLED(Light::RPM, false);
            const QString minimum = QStringLiteral("40");
            const QString question =
                QStringLiteral("The rpm measured by the datalogger is ") +
                platform::rtl::FormatFloat(QStringLiteral("0.0"), rpm) + QStringLiteral("\r") +
                QStringLiteral("The minimum rpm for the system to function correctly is ") + minimum +
                QStringLiteral(" rpm.") + QStringLiteral("\r\r") +
                QStringLiteral("If the engine is running faster than ") + minimum +
                QStringLiteral(" rpm, the rpm pulses are not properly detected by the datalogger.") +
                QStringLiteral("\r") + QStringLiteral("In that case click Yes for further error messages") +
                QStringLiteral("\r\r") + QStringLiteral("Is the engine running faster than ") + minimum +
                QStringLiteral(" rpm ?");
            WindowBehind behind;
            // Only Yes goes on to the pulse check. No or Help writes the question as a row and
            // fails the step.
            if (platform::ui::MessageDlg(question, DialogType::Error,
                                         {Button::Yes, Button::No, Button::Help}) != platform::ui::mrYes) {
                row(text(kPulseRoutine), question, corvel::errBeep);
                return false;
            }
        }

        const int pulses = dm.TBL_Engines.FieldByName(QStringLiteral("RpmPulsesPerRev")).AsInteger();
        // Checked before CountPulseAngles, which needs at least one pulse per revolution to check
        // the angles against.
        if (pulses < 1) {
            // Without pulses per revolution there is no nominal angle to check against.
            WindowBehind behind;
            row(text(kPulseRoutine),
                QStringLiteral(
                    "The engine \"%1\" has %2 speed pulses per revolution (RpmPulsesPerRev), so its "
                    "speed pulses cannot be checked. Set the number of pulses per revolution on the "
                    "page \"Engine setup\" of the datalogger set-up.")
                    .arg(engine)
                    .arg(pulses),
                corvel::errSimpleBox);
            return false;
        }
        const PulseAngleCount count = CountPulseAngles(
            angles, pulses, dm.TBL_Engines.FieldByName(QStringLiteral("RpmIndexPulsePos")).AsFloat(),
            dm.TBL_EngineTypes.FieldByName(QStringLiteral("FlywheelTolrence")).AsFloat());
        // A failed check shows its dialog with the error lights blinking, then logs every measured
        // angle on its own line.
        if (!PulseAnglesPass(count, pulses)) {
            setLED(Light::RPM, false);
            WindowBehind behind;
            {
                ErrorLEDs blink;
                platform::ui::MessageDlg(PulseCheckMessage(count, pulses), DialogType::Error,
                                         {Button::OK, Button::Help});
            }
            QString list;
            for (const QString& angle : angles)
                list += angle + QStringLiteral("\r\n");
            row(text(kPulseRoutine), QStringLiteral("Angles: ") + list, corvel::errBeep);
            return false;
        }
        // The RPM light turns green only here, after both the speed question and the pulse check
        // have passed.
        setLED(Light::RPM, true);
        return true;
    } catch (const std::exception& e) {
        WindowBehind behind;
        row(text(kPulseRoutine), QString::fromUtf8(e.what()), corvel::errSimpleBox);
        return false;
    }
}

// Step 7: the portable datalogger's supplies.
bool checkSupplies(QVNW_RT6000_Communication& comm, int32_t MaxRetries) {
    try {
        TCBoxAnalogValues values{};
        bool read = false;
        // Up to MaxRetries reads with a 500 ms pause after each; a failure with no exception
        // returns false without a row.
        for (int attempt = 0; attempt < MaxRetries && !read && !comm.UserAbort; ++attempt) {
            read = comm.CBox_ReadAnalogInputs(values);
            platform::time::pause(kAfterSupplyReadMs);
        }
        if (!read)
            return false;
        bool inLimits = true;
        // Every supply is checked, and each one out of its limits writes its own row, so one pass
        // can report several supplies.
        for (const SupplyReading& supply : ScaleSupplies(values)) {
            if (SupplyInLimits(supply))
                continue;
            inLimits = false;
            WindowBehind behind;
            ErrorLEDs blink;
            row(QStringLiteral("DataLogger_MeasureRPM"), SupplyLimitMessage(supply), corvel::errSimpleBox);
        }
        return inLimits;
    } catch (const std::exception& e) {
        row(QStringLiteral("DataLogger_MeasureRPM-Check Ana C channels"), QString::fromUtf8(e.what()),
            corvel::errBeep);
        return false;
    }
}

bool prepareRun(TDM_Datalogger& dl, qvnw::TDM_QVNW& dm, int32_t EngineNo, uint8_t Mode, bool Fuel,
                bool SingleBBox, int32_t BBoxSerialNo, int32_t MaxRetries) {
    QVNW_RT6000_Communication& comm = dl.Comm;
    Positioned config;
    // Nothing of the link is touched when the configuration cannot be positioned.
    if (!positionConfiguration(dl, dm, EngineNo, config))
        return false;

    // A pulled cable is told once, in a box naming the port, and the link lights go red.
    comm.setLineLostHandler([](const QString& routine, const QString& why) {
        setLED(Light::DataloggerComm, false);
        setLED(Light::EngineInterfaceComm, false);
        row(routine, why, corvel::errSimpleBox, QString::fromLatin1(kCommunicationUnit));
    });
    // The log stays within the size the start keeps it to, rotated the same way.
    const qint64 maxUnits = qMax(0, dm.TBL_General.FieldByName(QStringLiteral("MaxLogFileSize")).AsInteger());
    // The limit is (MaxLogFileSize + 1) × 1048: a setting of 0 gives 1048, 9 gives 10480, and
    // negatives count as 0. The rotation callback holds a reference to dm, so it is valid only
    // while that data module lives.
    comm.setLogRotation((maxUnits + 1) * kLogSizeUnit, [&dm] { dm.rotateCommLog(); });

    bool opened = false;
    const int attempts = qMax(1, MaxRetries);
    // At least one attempt; only the last one passes true as the final argument. With MaxRetries
    // 3, attempts 1 and 2 pass false and attempt 3 passes true.
    for (int attempt = 0; attempt < attempts && !opened; ++attempt)
        opened = comm.OpenCommunication(dl.currentABox(), true, Mode, attempt + 1 == attempts);
    if (!opened)
        return false;

    // The status window and its messages are used only in mode 0; an exception while opening it is
    // reported with its class name and ends the preparation.
    if (Mode == 0) {
        try {
            openStatusWindow(config.engineName, Fuel);
            ShowStatus(QStringLiteral("Loading Datalogger RT6000"),
                       platform::rtl::DateTimeToStr(platform::time::now()) +
                           QStringLiteral(" : Loading Datalogger RT6000 version ") +
                           programVersionOfDatalogger(dm));
        } catch (const std::exception& e) {
            row(QStringLiteral("DataLogger_PrepareMeasurement"),
                QStringLiteral("An ") + platform::exceptionClassName(e) +
                    QStringLiteral(" occurred in RT6000 DataLogger_PrepareMeasurement") +
                    QString::fromUtf8(e.what()),
                corvel::errSimpleBox);
            return false;
        }
        ShowStatus(QStringLiteral("Datalogger driver prepared"),
                   QStringLiteral("Datalogger driver prepared \r  "));
    }
    if (comm.UserAbort)
        return false;

    // Both paths run only after the link is open and the run has not been aborted.
    const bool prepared = SingleBBox ? prepareSingleBox(comm, BBoxSerialNo)
                                     : prepareAllBoxes(dl, dm, config, qMax(1, MaxRetries));
    if (Mode == 0)
        setLED(Light::DataloggerComm, prepared);
    return prepared;
}

} // namespace

// ---- entry points ----

bool PrepareMeasurement(int32_t EngineNo, uint8_t Mode, bool Fuel, bool SingleBBox, int32_t BBoxSerialNo,
                        int32_t MaxRetries) {
    // The run state is reset before prepareRun, because the steps below read runState().mode and
    // LastBBoxStatus while they run.
    return life().step("DataLogger_PrepareMeasurement", AbortRule::ClearedFirst, [&] {
        TDM_Datalogger& dl = *DM_Datalogger();
        // A later finish may only talk to the boxes this run connected.
        dl.Comm.LastBBoxStatus = 0;
        RunState& r = runState();
        r.mode = Mode;
        r.singleBBox = SingleBBox;
        r.userAborted = false;
        r.abortEndedStep = false;
        return prepareRun(dl, *mainDataModule(), EngineNo, Mode, Fuel, SingleBBox, BBoxSerialNo, MaxRetries);
    });
}

bool MeasureRPM(int32_t EngineNo, int32_t MaxRetries) {
    return life().step("DataLogger_MeasureRPM", AbortRule::StopsStep, [&] {
        TDM_Datalogger& dl = *DM_Datalogger();
        qvnw::TDM_QVNW& dm = *mainDataModule();
        QVNW_RT6000_Communication& comm = dl.Comm;
        ShowStatus(QStringLiteral("Checking RPM"), QStringLiteral("Running RPM-test on engine #") +
                                                       QString::number(EngineNo) + QStringLiteral(":"));
        // positionEngine moves TBL_Engines to this engine; the name and the RpmPulsesPerRev read
        // later both come from that row.
        if (!positionEngine(dm, EngineNo, QStringLiteral("DataLogger_MeasureRPM"),
                            QStringLiteral("the engine speed cannot be checked")))
            return false;
        const QString engine = text(dm.TBL_Engines, "Name");
        const int attempts = qMax(1, MaxRetries);
        // The checks run in order and stop at the first failure or abort: speed and pulses, then
        // the supplies, then the engine boxes.
        return checkSpeed(dl, dm, engine, attempts) && !comm.UserAbort && checkSupplies(comm, attempts) &&
               !comm.UserAbort && readEngineBoxes(dl, dm, engine);
    });
}

} // namespace rt6000
