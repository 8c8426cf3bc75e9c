// Preparation, reset and the engine-speed step of a run, with the status window's buttons.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Prepare.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_RunSupport.h"

#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/Table.h"
#include "platform/os/Folders.h"
#include "platform/os/Library.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/NumberText.h"
#include "platform/time/Clock.h"
#include "platform/time/Wait.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_DataModule.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_MeasureLogReport.h"
#include "shared/DataloggerContract.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "shared/versioninfo/VersionInfo.h"

#include "platform/rtl/Exception.h"
#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace rt6000 {

using platform::db::Table;
using platform::ui::Button;
using platform::ui::DialogType;

namespace {

constexpr qint64 kAfterAllOffMs = 500;
constexpr qint64 kAfterConnectAttemptMs = 1000;
constexpr qint64 kStatusRetryMs = 1000;
constexpr qint64 kCountDownStepMs = 1000;
constexpr qint64 kAfterSpeedTestMs = 500;
constexpr qint64 kAfterSupplyReadMs = 500;
constexpr uint8_t kBoxReady = 7;
// The communication log's limit counts in these units, as it always has.
constexpr qint64 kLogSizeUnit = 1048;
constexpr double kMinimumRpm = 40;
constexpr char kPulseRoutine[] = "DataLogger_MeasureRPM-Check RPM pulses";
constexpr char kSensorTestUnit[] = "QVNW_RT_6000_Sensortest";
constexpr char kSensorTestRoutine[] = "RunRPMSensorTest";

// A run's state beyond the link's flags.
struct RunState {
    uint8_t mode = 0;
    bool singleBBox = false;
    bool engineBoxesDisabled = false;
    // The user answered Yes to the abort question, and a step has ended because of it.
    bool userAborted = false;
    bool abortEndedStep = false;
    std::unique_ptr<TDataloggerStatus> status;
    QPointer<TFRM_Datalogger> window;
    RunRowSink sink;
};

RunState& run() {
    static RunState s;
    return s;
}

} // namespace

void writeRow(const RunRow& row) {
    if (run().sink) {
        run().sink(row);
        return;
    }
    TErrVarArray names{};
    TErrVarArray values{};
    for (int i = 0; i < row.names.size() && i < 9; ++i)
        corvel::setErrVar(names, i + 1, row.names[i]);
    for (int i = 0; i < row.values.size() && i < 9; ++i)
        corvel::setErrVar(values, i + 1, row.values[i]);
    corvel::writeToErrSystemDB(row.unit, row.routine, row.message, names, values, row.criticality);
}

void row(const QString& routine, const QString& message, uint8_t criticality, const QString& unit) {
    writeRow({unit.isEmpty() ? QString::fromLatin1(kRunUnit) : unit, routine, message, {}, {}, criticality});
}

QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

QString field(Table& table, const char* name) {
    return table.FieldByName(QLatin1String(name)).AsString();
}

Modules measuringModules(const char* entryPoint) {
    if (!measuringModulesExist(entryPoint))
        return {nullptr, nullptr};
    return {DM_Datalogger(), mainDataModule()};
}

bool positionEngine(qvnw::TDM_QVNW& dm, int32_t EngineNo, const QString& routine,
                    const QString& consequence) {
    if (dm.TBL_Engines.FindKey({EngineNo}) &&
        dm.TBL_EngineTypes.FindKey({field(dm.TBL_Engines, "EngineType")}))
        return true;
    row(routine,
        QStringLiteral("The engine no. \"%1\" or its engine type is not in the engine tables any more")
                .arg(EngineNo) +
            (consequence.isEmpty() ? QString() : QStringLiteral("; ") + consequence) +
            QStringLiteral(". Check the engine in the system set-up."),
        corvel::errSimpleBox);
    return false;
}

void setLED(Light light, bool green) {
    if (TDataloggerStatus* status = statusDisplay())
        status->SetLED(light, green ? kImageGreen : kImageRed);
}

void windowToFront(bool front) {
    if (TDataloggerStatus* status = statusDisplay())
        status->setInFront(front);
}

namespace {

QString programVersionOfDatalogger(qvnw::TDM_QVNW& dm) {
    const QString stored = field(dm.TBL_General, "DataloggerType");
    qvnw::TVersionInfo info;
    if (platform::os::Library::isBareFileName(stored))
        qvnw::GetVersionInfo(platform::os::joinPath(platform::os::ProgramFolder(),
                                                    platform::os::Library::platformFileName(stored)),
                             info);
    return info.FileVersion;
}

QString programVersionOfHost() {
    qvnw::TVersionInfo info;
    qvnw::GetVersionInfo(QCoreApplication::applicationFilePath(), info);
    return info.FileVersion;
}

// ---- preparation ----

struct Positioned {
    QString engineName;
    QStringList boxes;
};

// Steps 2 to 4: the engine, its type, its boxes and the communication box, positioned for the run.
bool positionConfiguration(TDM_Datalogger& dl, qvnw::TDM_QVNW& dm, int32_t EngineNo, Positioned& out) {
    const QString routine = QStringLiteral("DataLogger_PrepareMeasurement");
    try {
        if (!dm.TBL_Engines.FindKey({EngineNo})) {
            row(routine,
                QStringLiteral("Could not find engine no. \"") + QString::number(EngineNo) +
                    QStringLiteral("\" in DM_QVNW.TBL_Engines"),
                corvel::errSimpleBox);
            return false;
        }
        const QString type = field(dm.TBL_Engines, "EngineType");
        if (!dm.TBL_EngineTypes.FindKey({type})) {
            row(routine,
                QStringLiteral("Could not find engine type \"") + type +
                    QStringLiteral("\" in DM_QVNW.TBL_EngineTypes"),
                corvel::errSimpleBox);
            return false;
        }
        out.engineName = field(dm.TBL_Engines, "Name");
        out.boxes = GetEngineBBoxSerials(out.engineName);
        if (out.boxes.isEmpty()) {
            row(routine,
                QStringLiteral("Could not find any B-boxes. for engine \"") + out.engineName +
                    QStringLiteral("\" please check configuration."),
                corvel::errSimpleBox);
            return false;
        }
        if (!dl.TBL_BBoxes.FindKey({out.boxes.first().toInt()}))
            throw std::runtime_error("the engine box vanished from B-Boxes.DB");
        const QString network = field(dl.TBL_BBoxes, "NetworkID");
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

TEngineSetup engineSetup(qvnw::TDM_QVNW& dm) {
    TEngineSetup setup;
    setup.Stroke = dm.TBL_EngineTypes.FieldByName(QStringLiteral("Stroke")).AsInteger();
    setup.CBoxMeasMode = field(dm.TBL_EngineTypes, "CBoxMeasMode");
    setup.RpmPotMeter = dm.TBL_Engines.FieldByName(QStringLiteral("RpmPotMeter")).AsInteger();
    setup.RpmPulsesPerRev = dm.TBL_Engines.FieldByName(QStringLiteral("RpmPulsesPerRev")).AsInteger();
    setup.RpmIndexPulsePos = dm.TBL_Engines.FieldByName(QStringLiteral("RpmIndexPulsePos")).AsFloat();
    return setup;
}

// A serial number no box can have stops the preparation, with a box saying what to correct.
bool serialCanBeSent(const QString& serial) {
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
    uint8_t status = 0;
    do {
        status = 0;
        const bool replied = comm.BBox_Connect(serial, status);
        if (showLights)
            setLED(Light::EngineInterfaceComm, replied);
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
    QString version;
    for (;;) {
        TCSetupData setup;
        const bool ok = comm.CBox_ReadStatus(setup);
        if (comm.UserAbort)
            return false;
        if (!setup.ProgramVersion.isEmpty())
            version = setup.ProgramVersion;
        double number = 0;
        if (!parseReplyNumber(version, number))
            throw std::runtime_error(
                version.isEmpty()
                    ? "the portable datalogger did not report its program version"
                    : QStringLiteral("the program version \"%1\" of the portable datalogger is not a number")
                          .arg(version)
                          .toStdString());
        comm.CBoxVersion = number;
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
        platform::time::pause(kStatusRetryMs);
        if (comm.UserAbort)
            return false;
    }
}

bool prepareAllBoxes(TDM_Datalogger& dl, qvnw::TDM_QVNW& dm, const Positioned& config, int32_t MaxRetries) {
    QVNW_RT6000_Communication& comm = dl.Comm;
    const uint8_t mode = run().mode;
    bool prepared = false;
    try {
        ShowStatus(QStringLiteral("Enabling datalogger"), QStringLiteral("Enabling datalogger"));
        bool ready = mode == 1 && run().engineBoxesDisabled;
        if (!ready) {
            comm.BBox_AllOff();
            platform::time::pause(kAfterAllOffMs);
            ready = true;
            for (const QString& box : config.boxes)
                if (comm.UserAbort || !connectEngineBox(comm, box, mode == 0)) {
                    ready = false;
                    break;
                }
            ready = ready && !comm.UserAbort;
        }
        const int waitTime = dm.TBL_General.FieldByName(QStringLiteral("WaitTimeBetweenCyl")).AsInteger();
        if (ready && mode == 0 && waitTime > 10) {
            for (int n = (waitTime - 10) * 10; n >= 1 && !comm.UserAbort; --n) {
                ShowStatus(QStringLiteral("Waiting %1 sec.").arg(n),
                           QStringLiteral("Waiting %1 sec. for datalogger to stabilize.").arg(n));
                platform::time::pause(kCountDownStepMs);
                platform::ui::ProcessMessages();
            }
        }
        if (!ready)
            return false;
        const bool found = !comm.UserAbort && findPortableDatalogger(dl);
        if (comm.UserAbort)
            return false;
        comm.CBox_SetLED(1, 2);
        if (found && !comm.UserAbort) {
            if (!comm.CBox_SendSetup(engineSetup(dm)))
                return false;
            TCBoxAnalogValues values{};
            for (int attempt = 0; attempt < MaxRetries && !prepared && !comm.UserAbort; ++attempt)
                prepared = comm.CBox_ReadAnalogInputs(values);
        }
        return prepared && !comm.UserAbort;
    } catch (const std::exception& e) {
        comm.UserAbort = true;
        row(QStringLiteral("OpenConfigurationtables"),
            QStringLiteral(
                "Datalogger error:\rFailure in Datalogger_Reset \rPlease quit and restart program") +
                QString::fromUtf8(e.what()),
            corvel::errBeep, QStringLiteral("DataLogger_PrepareMeasurement"));
        return false;
    }
}

bool prepareSingleBox(QVNW_RT6000_Communication& comm, int32_t BBoxSerialNo) {
    try {
        ShowStatus(QStringLiteral("Enabling datalogger"), QStringLiteral("Enabling datalogger"));
        comm.BBox_AllOff();
        bool replied = false;
        const QString serial = QString::number(BBoxSerialNo);
        if (!serialCanBeSent(serial))
            return false;
        do {
            uint8_t status = 0;
            replied = comm.BBox_Connect(serial, status);
            if (run().mode == 0)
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

} // namespace

// ---- engine boxes ----

QList<UsedChannel> usedChannels(qvnw::TDM_QVNW& dm, const QString& serial, const QString& engine) {
    Table& channels = dm.TBL_EngineChannels;
    KeepFilter keep(channels);
    channels.setFilter(QStringLiteral("Source = ") + platform::rtl::QuotedStr(serial) +
                       QStringLiteral(" and EngineName = ") + platform::rtl::QuotedStr(engine));
    channels.setFiltered(true);
    QList<UsedChannel> used;
    for (const BoxChannel& c : kBoxChannels)
        if (channels.Locate(QStringLiteral("Channel"), QString::fromLatin1(c.name)))
            used.append({c, field(channels, "Variable")});
    return used;
}

QStringList engineBoxSerials(qvnw::TDM_QVNW& dm, const QString& engine) {
    KeepFilter keep(dm.TBL_EngineChannels);
    return GetEngineBBoxSerials(engine);
}

EngineBox engineBox(TDM_Datalogger& dl, qvnw::TDM_QVNW& dm, const QString& serial, const QString& engine) {
    EngineBox box{serial.toInt(), 0, 0, {}, false};
    if (!dl.TBL_BBoxes.FindKey({box.number}))
        throw std::runtime_error(
            QStringLiteral("the engine box %1 is not in B-Boxes.DB any more").arg(serial).toStdString());
    box.maxRetries =
        std::clamp(dl.TBL_BBoxes.FieldByName(QStringLiteral("MaxRetries")).AsInteger(), 0, kMaxRetriesLimit);
    box.loadResistor = dl.TBL_BBoxes.FieldByName(QStringLiteral("LoadResistor")).AsInteger();
    box.channels = usedChannels(dm, serial, engine);
    KeepFilter keep(dm.TBL_EngineChannels);
    box.online = SourceHasOnLineChannel(dm, serial);
    return box;
}

bool varConfigHolds(qvnw::TDM_QVNW& dm, const QString& variable) {
    return !variable.isEmpty() &&
           dm.TBL_VarConfig.Lookup(QStringLiteral("VarName"), {variable}, QStringLiteral("VarName"))
               .isValid();
}

// The variable "Off-Line" in VarConfig.DB and in the channel's EngineChannels.DB row, when VarConfig.DB has
// it "On-Line".
void setOffLine(qvnw::TDM_QVNW& dm, const QString& variable, const QString& serial, const QString& engine,
                const BoxChannel& channel) {
    if (GetVarType(dm, variable) != kOnLine)
        return;
    Table& vars = dm.TBL_VarConfig;
    if (vars.FindKey({variable}))
        platform::db::editAndPost(vars,
                                  [&] { vars.FieldByName(QStringLiteral("VarType")).setAsString(kOffLine); });
    Table& channels = dm.TBL_EngineChannels;
    KeepFilter keep(channels);
    channels.setFiltered(false);
    if (channels.Locate(QStringLiteral("Source;EngineName;Channel"),
                        {serial, engine, QString::fromLatin1(channel.name)}))
        platform::db::editAndPost(
            channels, [&] { channels.FieldByName(QStringLiteral("VarType")).setAsString(kOffLine); });
}

namespace {

void offLineReminder(qvnw::TDM_QVNW& dm, const QString& engine, const QString& serial,
                     const UsedChannel& used, double value) {
    if (!varConfigHolds(dm, used.variable))
        return;
    {
        ErrorLEDs blink;
        writeRow({text(kRunUnit),
                  QStringLiteral("DataLogger_MeasureRPM"),
                  QStringLiteral("The signal: \"") + used.variable + QStringLiteral("\" for engine: \"") +
                      engine + QStringLiteral("\" is set Off-line.") + QStringLiteral("\r") +
                      QStringLiteral("Please verify that Off-line value is correct. "),
                  {used.variable},
                  {platform::rtl::FloatToStr(value)},
                  corvel::errSensorBox});
    }
    setOffLine(dm, used.variable, serial, engine, used.channel);
}

} // namespace

bool convertChannel(const QString& serial, const UsedChannel& used, double value, double loadResistor) {
    const ShortString source = corvel::toShortString(serial);
    ShortString errorText{};
    if (used.channel.value < 5)
        return ConvertAnalogData(&source, uint8_t(used.channel.value), -1, value, 0, 0, 0, 0, loadResistor, 0,
                                 0, 0, 0, &errorText, 255);
    // A count the counter cannot hold is a damaged reading, never a wrapped small count.
    if (!std::isfinite(value))
        return false;
    const double count = platform::rtl::Round(value);
    if (count < double(INT32_MIN) || count > double(INT32_MAX))
        return false;
    return ConvertCounterData(&source, 0, int32_t(count), &errorText, 255);
}

// Reports a conversion that failed in the last attempt. True when the box still counts as read.
bool reportFailedConversion(qvnw::TDM_QVNW& dm, const QString& engine, const QString& serial,
                            const UsedChannel& used, double value, const ConversionReport& how) {
    const bool pulse = used.channel.value == 5;
    const QString variable = used.variable;
    if (varConfigHolds(dm, variable)) {
        const QString message =
            pulse
                ? QStringLiteral("An error occured when converting pulse signals from engine datalogger\r on "
                                 "engine \"") +
                      engine + QStringLiteral("\" please check sensors for signal: \"") + variable +
                      QStringLiteral("\".") + QStringLiteral("\r") +
                      QStringLiteral("The system will use the offline value.")
                : QStringLiteral(
                      "An error occured when converting analog signals from engine datalogger\r on "
                      "engine: \"") +
                      engine + QStringLiteral("\" please check sensors for signal: \"") + variable +
                      QStringLiteral("\", or set the variable Off-line") + QStringLiteral("\r") +
                      QStringLiteral(
                          "If not, the system will set variable offline and use the default off-line "
                          "value during measurement.");
        {
            ErrorLEDs blink;
            writeRow({text(kRunUnit),
                      how.routine,
                      message,
                      {variable},
                      {platform::rtl::FloatToStr(value)},
                      how.heldCriticality});
        }
        setOffLine(dm, variable, serial, engine, used.channel);
        return true;
    }
    const QString message =
        (pulse ? QStringLiteral(
                     "An error occured when converting analog/pulse signals from engine datalogger\r on "
                     "engine \"")
               : QStringLiteral("An error occured when converting analog signals from engine datalogger\r on "
                                "engine \"")) +
        engine + QStringLiteral("\". Please check configuration and sensors for signal: \"") + variable +
        QStringLiteral("\".") + QStringLiteral("\r") + QStringLiteral("The meassurement will be aborted.");
    writeRow({text(kRunUnit),
              how.routine,
              message,
              {variable},
              {platform::rtl::FloatToStr(value)},
              how.otherCriticality});
    return false;
}

namespace {

enum class BoxOutcome { Read, Failed };

BoxOutcome readEngineBox(TDM_Datalogger& dl, qvnw::TDM_QVNW& dm, const QString& engine,
                         const QString& serial) {
    QVNW_RT6000_Communication& comm = dl.Comm;
    const EngineBox box = engineBox(dl, dm, serial, engine);
    if (!box.online) {
        for (const UsedChannel& used : box.channels)
            if (GetVarType(dm, used.variable) == kOffLine)
                offLineReminder(dm, engine, serial, used, 0);
        return BoxOutcome::Read;
    }

    const int attempts = qMax(0, box.maxRetries) + 1;
    for (int attempt = 1; attempt <= attempts && !comm.UserAbort; ++attempt) {
        const bool last = attempt == attempts;
        TBBoxAnalogValues values{};
        if (!comm.BBox_ReadAnalogInputs(box.number, values))
            continue;
        bool attemptOk = true;
        for (const UsedChannel& used : box.channels) {
            const double value = values[size_t(used.channel.value)];
            const QString type = GetVarType(dm, used.variable);
            if (type == kOffLine) {
                offLineReminder(dm, engine, serial, used, value);
                continue;
            }
            if (type != kOnLine || convertChannel(serial, used, value, box.loadResistor))
                continue;
            if (!last) {
                attemptOk = false;
                break;
            }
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
            if (platform::ui::MessageDlg(question, DialogType::Error,
                                         {Button::Yes, Button::No, Button::Help}) != platform::ui::mrYes) {
                row(text(kPulseRoutine), question, corvel::errBeep);
                return false;
            }
        }

        const int pulses = dm.TBL_Engines.FieldByName(QStringLiteral("RpmPulsesPerRev")).AsInteger();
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
        for (int attempt = 0; attempt < MaxRetries && !read && !comm.UserAbort; ++attempt) {
            read = comm.CBox_ReadAnalogInputs(values);
            platform::time::pause(kAfterSupplyReadMs);
        }
        if (!read)
            return false;
        bool inLimits = true;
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

} // namespace

// ---- the run's state ----

void setRunRowSink(RunRowSink sink) {
    run().sink = std::move(sink);
}

TDataloggerStatus* statusDisplay() {
    return run().status.get();
}

TFRM_Datalogger* statusWindow() {
    return run().window.data();
}

void openStatusWindow(const QString& engineName, bool fuel) {
    closeStatusWindow();
    RunState& r = run();
    r.status = std::make_unique<TDataloggerStatus>();
    r.status->start(engineName, fuel);
    if (!platform::ui::canShowWindows())
        return;
    auto* window = new TFRM_Datalogger(*r.status);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->onAbort = [] { UserAbortClick(); };
    window->onPrintLog = [] { PrintLogClick(); };
    r.status->onChange = [window] { window->refresh(); };
    r.window = window;
    window->show();
    window->refresh();
}

void closeStatusWindow() {
    RunState& r = run();
    if (r.status)
        r.status->onChange = nullptr;
    if (TFRM_Datalogger* window = r.window.data()) {
        window->hide();
        // A button's question may still be open inside it; otherwise it goes now, before the library may be
        // unloaded.
        if (window->handlerRunning())
            window->deleteLater();
        else
            delete window;
    }
    r.window = nullptr;
    r.status.reset();
}

void setEngineBoxesDisabled(bool disabled) {
    run().engineBoxesDisabled = disabled;
}

void ShowStatus(const QString& Caption, const QString& Message) {
    if (TDataloggerStatus* status = statusDisplay())
        status->ShowStatus(Caption, Message);
}

void UserAbortClick() {
    windowToFront(false);
    const platform::ui::ModalResult answer =
        platform::ui::MessageDlg(QString::fromLatin1(ventrix::kAbortMeasurementQuestion), DialogType::Warning,
                                 {Button::Yes, Button::No, Button::Help}, kStatusWindowHelpContext);
    if (answer != platform::ui::mrYes)
        return;
    if (TDM_Datalogger* dl = DM_Datalogger()) {
        dl->Comm.UserAbort = true;
        run().userAborted = true;
    }
}

bool abortEndedRun() {
    return run().abortEndedStep;
}

void PrintLogClick() {
    TDataloggerStatus* status = statusDisplay();
    if (!status)
        return;
    MeasureLogReportData data;
    data.engine = status->engineName();
    data.lines = status->log();
    data.version = programVersionOfHost();
    if (qvnw::TDM_QVNW* dm = mainDataModule(); dm && dm->TBL_General.Active())
        data.vessel = field(dm->TBL_General, "ShipName");
    try {
        printMeasureLogReport(data);
    } catch (const std::exception& e) {
        platform::ui::ShowMessage(
            QStringLiteral("The measurement log could not be printed: %1\rCheck the printer "
                           "and try again.")
                .arg(QString::fromUtf8(e.what())));
    }
}

namespace {

bool prepareRun(TDM_Datalogger& dl, qvnw::TDM_QVNW& dm, int32_t EngineNo, uint8_t Mode, bool Fuel,
                bool SingleBBox, int32_t BBoxSerialNo, int32_t MaxRetries) {
    QVNW_RT6000_Communication& comm = dl.Comm;
    Positioned config;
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
    comm.setLogRotation((maxUnits + 1) * kLogSizeUnit, [&dm] { dm.rotateCommLog(); });

    bool opened = false;
    const int attempts = qMax(1, MaxRetries);
    for (int attempt = 0; attempt < attempts && !opened; ++attempt)
        opened = comm.OpenCommunication(dl.currentABox(), true, Mode, attempt + 1 == attempts);
    if (!opened)
        return false;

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

    const bool prepared = SingleBBox ? prepareSingleBox(comm, BBoxSerialNo)
                                     : prepareAllBoxes(dl, dm, config, qMax(1, MaxRetries));
    if (Mode == 0)
        setLED(Light::DataloggerComm, prepared);
    return prepared;
}

} // namespace

// ---- entry points ----

bool abortOnFault(const std::function<bool()>& step) {
    try {
        const bool result = step();
        if (!result && run().userAborted)
            run().abortEndedStep = true;
        return result;
    } catch (...) {
        if (TDM_Datalogger* dl = DM_Datalogger())
            dl->Comm.UserAbort = true;
        throw;
    }
}

bool PrepareMeasurement(int32_t EngineNo, uint8_t Mode, bool Fuel, bool SingleBBox, int32_t BBoxSerialNo,
                        int32_t MaxRetries) {
    const Modules m = measuringModules("DataLogger_PrepareMeasurement");
    if (!m.dl)
        return false;
    QVNW_RT6000_Communication& comm = m.dl->Comm;
    comm.UserAbort = false;
    // A later finish may only talk to the boxes this run connected.
    comm.LastBBoxStatus = 0;
    run().mode = Mode;
    run().singleBBox = SingleBBox;
    run().userAborted = false;
    run().abortEndedStep = false;
    // A preparation that fails is a failed step: the later steps of the run return at once.
    const bool prepared =
        prepareRun(*m.dl, *m.dm, EngineNo, Mode, Fuel, SingleBBox, BBoxSerialNo, MaxRetries);
    if (!prepared)
        comm.UserAbort = true;
    return prepared;
}

bool MeasureRPM(int32_t EngineNo, int32_t MaxRetries) {
    const Modules m = measuringModules("DataLogger_MeasureRPM");
    if (!m.dl)
        return false;
    QVNW_RT6000_Communication& comm = m.dl->Comm;
    if (comm.UserAbort)
        return false;
    ShowStatus(QStringLiteral("Checking RPM"), QStringLiteral("Running RPM-test on engine #") +
                                                   QString::number(EngineNo) + QStringLiteral(":"));
    bool passed = false;
    if (positionEngine(*m.dm, EngineNo, QStringLiteral("DataLogger_MeasureRPM"),
                       QStringLiteral("the engine speed cannot be checked"))) {
        const QString engine = field(m.dm->TBL_Engines, "Name");
        const int attempts = qMax(1, MaxRetries);
        passed = checkSpeed(*m.dl, *m.dm, engine, attempts) && !comm.UserAbort &&
                 checkSupplies(comm, attempts) && !comm.UserAbort && readEngineBoxes(*m.dl, *m.dm, engine);
    }
    if (!passed)
        comm.UserAbort = true;
    return passed;
}

// ---- routines ----

void ShowErrorLEDs(bool On) {
    TDM_Datalogger* dl = DM_Datalogger();
    if (!dl || !dl->Comm.isOpen())
        return;
    if (On) {
        dl->Comm.CBox_SetLED(3, 1);
        dl->Comm.CBox_SetLED(2, 1);
    } else {
        dl->Comm.CBox_SetLED(3, 0);
        dl->Comm.CBox_SetLED(2, 0);
        dl->Comm.CBox_SetLED(1, 2);
    }
}

QStringList GetEngineBBoxSerials(const QString& EngineName) {
    QStringList list;
    TDM_Datalogger* dl = DM_Datalogger();
    qvnw::TDM_QVNW* dm = mainDataModule();
    if (!dl || !dm)
        return list;
    try {
        Table& channels = dm->TBL_EngineChannels;
        QList<int> numbers;
        channels.setFilter(QStringLiteral("EngineName = ") + platform::rtl::QuotedStr(EngineName));
        channels.setFiltered(true);
        for (channels.First(); !channels.Eof(); channels.Next()) {
            const QString source = field(channels, "Source");
            bool numeric = false;
            const int serial = source.toInt(&numeric);
            // "01234" and "1234" are one box.
            if (!numeric || numbers.contains(serial))
                continue;
            if (dl->TBL_BBoxes.Lookup(QStringLiteral("SerialNo"), {serial}, QStringLiteral("SerialNo"))
                    .isValid()) {
                list.append(source);
                numbers.append(serial);
            }
        }
    } catch (...) {
        // What was found before the fault is the list.
    }
    return list;
}

double ConvertCBoxValue(const TCBoxAnalogValues& Values, int Index, const QString& Serial) {
    const QString unit = text(kSensorTestUnit);
    const QString routine = text(kSensorTestRoutine);
    try {
        TDM_Datalogger* dl = DM_Datalogger();
        if (Serial.isEmpty())
            return 0;
        if (!dl)
            throw std::runtime_error("the datalogger plug-in has no data module");
        bool numeric = false;
        const int serial = Serial.toInt(&numeric);
        Table& boxes = dl->TBL_CBoxes;
        if (!numeric || !boxes.FindKey({serial})) {
            row(routine, QStringLiteral("An error Occured, Could not find datalogger") + Serial,
                corvel::errSimpleBox, unit);
            return 0;
        }
        static const char* const prefixes[] = {"CylSensor", "FuelSensor", "CylTSensor"};
        static const char* const sensorNames[] = {"cylinder pressure sensor", "fuel pressure sensor",
                                                  "cylinder temperature sensor"};
        if (Index < 0 || Index > 2)
            throw std::out_of_range(QStringLiteral("input %1 is no sensor input of the portable datalogger")
                                        .arg(Index)
                                        .toStdString());
        const QString prefix = QString::fromLatin1(prefixes[Index]);
        const auto number = [&](const char* name) {
            return boxes.FieldByName(prefix + QLatin1String(name)).AsFloat();
        };
        double conversion = number("SignalConv");
        // An amplifier gain left at 0 means none.
        if (conversion == 0)
            conversion = 1.0;
        const double offset = number("Offset");
        const double sensitivity = number("Sensitivity");
        const double x = Values[size_t(Index)] / conversion;
        if (x < offset - 0.5)
            return 0;
        if (sensitivity <= 0) {
            row(routine,
                QStringLiteral(
                    "The sensitivity of the %1 of portable datalogger %2 is %3; it must be above 0. "
                    "Correct the sensor settings of the portable datalogger in the datalogger set-up.")
                    .arg(QLatin1String(sensorNames[Index]), Serial, platform::rtl::FloatToStr(sensitivity)),
                corvel::errBeep, unit);
            return 0;
        }
        double value = (x - offset) * sensitivity;
        if (Index == 0 && field(boxes, "CylSensorSensitivityUnit") != QStringLiteral("bar/mA"))
            value = (x - offset) / sensitivity * 1000;
        return value < 0 ? 0 : value;
    } catch (const std::exception& e) {
        row(routine, QString::fromUtf8(e.what()), corvel::errBeep, unit);
        return 0;
    }
}

// ---- the checks ----

PulseAngleCount CountPulseAngles(const QStringList& Angles, int PulsesPerRev, double IndexPulsePos,
                                 double Tolerance) {
    const double nominal = platform::checked::div(360.0, double(PulsesPerRev));
    const double index = IndexPulsePos * nominal / 100;
    PulseAngleCount count;
    for (const QString& text : Angles) {
        const double a = platform::rtl::StrToFloat(text);
        if (std::fabs(a - nominal) < Tolerance)
            ++count.normal;
        else if (std::fabs(a - index) < Tolerance || std::fabs(a - (nominal - index)) < Tolerance)
            ++count.index;
        else
            ++count.abnormal;
    }
    return count;
}

bool PulseAnglesPass(const PulseAngleCount& c, int PulsesPerRev) {
    if (c.normal == 0 && c.index == 1 && c.abnormal == 0 && PulsesPerRev == 1)
        return true;
    return c.normal == PulsesPerRev - 1 && c.index == 2 && c.abnormal == 0;
}

QString PulseCheckMessage(const PulseAngleCount& c, int PulsesPerRev) {
    QString hint;
    if (c.abnormal > 2)
        hint = QStringLiteral("Multiple errors are detected in rpm measurements.");
    else if (c.index >= 2)
        hint = QStringLiteral("It seems like one of the normal pulses is not detected properly.");
    else if (c.abnormal == 0)
        hint = QStringLiteral("Datalogger seems unable to detect index pulse.");
    else if (c.abnormal == 2)
        hint = QStringLiteral("Index pulse is not detected in correct position.");
    return QStringLiteral("Error in rpm measuring chain.") + QStringLiteral("\r") +
           QStringLiteral("Refer to section \"Error in rpm measuring chain\" in manual.") +
           QStringLiteral("\r\r") + QStringLiteral("    No. of normal pulse angles: Expected ") +
           QString::number(PulsesPerRev - 1) + QStringLiteral(", Found ") + QString::number(c.normal) +
           QStringLiteral("\r") + QStringLiteral("    No. of index pulse angles: Expected 2, Found ") +
           QString::number(c.index) + QStringLiteral("\r") +
           QStringLiteral("    No. of abnormal pulse angles: Expected 0, Found ") +
           QString::number(c.abnormal) + QStringLiteral("\r") + (hint.isEmpty() ? QString() : u'\r' + hint) +
           QStringLiteral("\r\r") + QStringLiteral("Measurement will be aborted");
}

std::array<SupplyReading, 3> ScaleSupplies(const TCBoxAnalogValues& Values) {
    const double c3 = Values[3] * 11;
    const double c5 = Values[5] * 2.2;
    const double c6 = Values[6] + (Values[6] - c5) * 1.2;
    return {SupplyReading{3, c3, 21.6, 26.4, "24V"}, SupplyReading{5, c5, 4.5, 5.5, "5V"},
            SupplyReading{6, c6, -5.5, -4.5, "-5V"}};
}

bool SupplyInLimits(const SupplyReading& s) {
    return s.volts >= s.low && s.volts <= s.high;
}

QString SupplyLimitMessage(const SupplyReading& s) {
    return QStringLiteral("Value on Analog channel ") + QString::number(s.input) + QStringLiteral(" (") +
           QLatin1String(s.channel) + QStringLiteral(" channel).") + QStringLiteral("\r") +
           QStringLiteral("is outside limit. The value is ") + platform::rtl::FloatToStr(s.volts) +
           QStringLiteral("\r") + QStringLiteral("The deviation limit is ") + QStringLiteral("10") +
           QStringLiteral("%.") + QStringLiteral("\r") +
           QStringLiteral("Please quit and check protable datalogger and restart program");
}

} // namespace rt6000
