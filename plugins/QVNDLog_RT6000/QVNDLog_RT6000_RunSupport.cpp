// What the run's steps share: rows and fields, the modules a step needs, the lights, and the engine boxes'
// channels with their conversion; the routines the sensor test uses as well.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_RunSupport.h"

#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/Table.h"
#include "platform/rtl/NumberText.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Checks.h"
#include "plugins/dataloggerkit/DataloggerRows.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <algorithm>
#include <stdexcept>

namespace rt6000 {

using platform::db::Table;

namespace {

// Unit and routine under which ConvertCBoxValue writes its rows when no CBoxRowWriter is given; a
// given writer receives only the routine and message, so this unit is then not used.
constexpr char kSensorTestUnit[] = "QVNW_RT_6000_Sensortest";
constexpr char kSensorTestRoutine[] = "RunRPMSensorTest";

} // namespace

// ---- rows, fields, modules, lights ----

void row(const QString& routine, const QString& message, uint8_t criticality, const QString& unit) {
    // The two empty lists are the row's variables and their values, which reportFailedConversion
    // fills for its own rows; an empty unit falls back to kRunUnit so callers inside a run need
    // not pass one.
    ventrix::dataloggerkit::writeRow(
        {unit.isEmpty() ? QString::fromLatin1(kRunUnit) : unit, routine, message, {}, {}, criticality});
}

// Latin-1 conversion for the plain char constants of this plug-in; the using-declaration in the
// header adds the text(table, "Field") overload beside it.
QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

// The type lookup reads EngineType from the engine row just found, so the engine must be
// positioned first; && skips the second FindKey when the first fails. On success both tables stay
// on the found rows. For example, EngineNo 7 with consequence "the run cannot start" gives: The
// engine no. "7" or its engine type is not in the engine tables any more; the run cannot start.
// Check the engine in the system set-up.
bool positionEngine(qvnw::TDM_QVNW& dm, int32_t EngineNo, const QString& routine,
                    const QString& consequence) {
    if (dm.TBL_Engines.FindKey({EngineNo}) &&
        dm.TBL_EngineTypes.FindKey({text(dm.TBL_Engines, "EngineType")}))
        return true;
    row(routine,
        QStringLiteral("The engine no. \"%1\" or its engine type is not in the engine tables any more")
                .arg(EngineNo) +
            (consequence.isEmpty() ? QString() : QStringLiteral("; ") + consequence) +
            QStringLiteral(". Check the engine in the system set-up."),
        corvel::errSimpleBox);
    return false;
}

// Does nothing while there is no status display, so callers need not check for the window.
void setLED(Light light, bool green) {
    if (TDataloggerStatus* status = statusDisplay())
        status->SetLED(light, green ? kImageGreen : kImageRed);
}

// WindowBehind calls this with false on construction and true on destruction; without a status
// display both calls do nothing.
void windowToFront(bool front) {
    if (TDataloggerStatus* status = statusDisplay())
        status->setInFront(front);
}

// ---- engine boxes ----

QList<UsedChannel> usedChannels(qvnw::TDM_QVNW& dm, const QString& serial, const QString& engine) {
    // The filter keeps only the rows of this box and engine. Both names are quoted, so a quote
    // inside a name stays part of the name. KeepFilter puts the previous filter back when the
    // function returns.
    Table& channels = dm.TBL_EngineChannels;
    KeepFilter keep(channels);
    channels.setFilter(QStringLiteral("Source = ") + platform::rtl::QuotedStr(serial) +
                       QStringLiteral(" and EngineName = ") + platform::rtl::QuotedStr(engine));
    channels.setFiltered(true);
    QList<UsedChannel> used;
    // The result follows kBoxChannels, not table order: Ana0 to Ana4, then Pulse0. A channel
    // without a row is left out, and each channel is added at most once.
    for (const BoxChannel& c : kBoxChannels)
        if (channels.Locate(QStringLiteral("Channel"), QString::fromLatin1(c.name)))
            used.append({c, text(channels, "Variable")});
    return used;
}

QStringList engineBoxSerials(qvnw::TDM_QVNW& dm, const QString& engine) {
    // GetEngineBBoxSerials leaves its EngineName filter on EngineChannels.DB; this guard restores
    // the filter the caller had.
    KeepFilter keep(dm.TBL_EngineChannels);
    return GetEngineBBoxSerials(engine);
}

EngineBox engineBox(TDM_Datalogger& dl, qvnw::TDM_QVNW& dm, const QString& serial, const QString& engine) {
    // A serial that is not a number becomes 0 through QString::toInt, and FindKey then looks for
    // box 0.
    EngineBox box{serial.toInt(), 0, 0, {}, false};
    if (!dl.TBL_BBoxes.FindKey({box.number}))
        throw std::runtime_error(
            QStringLiteral("the engine box %1 is not in B-Boxes.DB any more").arg(serial).toStdString());
    // A stored value outside the range is pulled into it: -3 becomes 0, and anything above
    // kMaxRetriesLimit becomes the limit.
    box.maxRetries =
        std::clamp(dl.TBL_BBoxes.FieldByName(QStringLiteral("MaxRetries")).AsInteger(), 0, kMaxRetriesLimit);
    box.loadResistor = dl.TBL_BBoxes.FieldByName(QStringLiteral("LoadResistor")).AsInteger();
    box.channels = usedChannels(dm, serial, engine);
    // usedChannels has already restored its own filter. This guard covers SourceHasOnLineChannel,
    // so the caller's filter on EngineChannels.DB survives both steps.
    KeepFilter keep(dm.TBL_EngineChannels);
    box.online = SourceHasOnLineChannel(dm, serial);
    return box;
}

bool varConfigHolds(qvnw::TDM_QVNW& dm, const QString& variable) {
    // An empty variable is false without a lookup. Otherwise the result is true only when
    // VarConfig.DB has a row with that VarName, because Lookup then returns a valid value.
    return !variable.isEmpty() &&
           dm.TBL_VarConfig.Lookup(QStringLiteral("VarName"), {variable}, QStringLiteral("VarName"))
               .isValid();
}

// The variable "Off-Line" in VarConfig.DB and in the channel's EngineChannels.DB row, when VarConfig.DB has
// it "On-Line".
void setOffLine(qvnw::TDM_QVNW& dm, const QString& variable, const QString& serial, const QString& engine,
                const BoxChannel& channel) {
    // Variables that are already off-line, or of any other type, are left untouched in both
    // tables.
    if (GetVarType(dm, variable) != kOnLine)
        return;
    Table& vars = dm.TBL_VarConfig;
    if (vars.FindKey({variable}))
        platform::db::editAndPost(vars,
                                  [&] { vars.FieldByName(QStringLiteral("VarType")).setAsString(kOffLine); });
    Table& channels = dm.TBL_EngineChannels;
    KeepFilter keep(channels);
    // The filter is switched off so that Locate searches the whole table, whatever filter an
    // earlier step left on. KeepFilter switches the old filter back on afterwards.
    channels.setFiltered(false);
    if (channels.Locate(QStringLiteral("Source;EngineName;Channel"),
                        {serial, engine, QString::fromLatin1(channel.name)}))
        platform::db::editAndPost(
            channels, [&] { channels.FieldByName(QStringLiteral("VarType")).setAsString(kOffLine); });
}

bool convertChannel(const QString& serial, const UsedChannel& used, double value, double loadResistor,
                    QString* error) {
    const ShortString source = corvel::toShortString(serial);
    ShortString errorText{};
    bool converted = false;
    // Values 0 to 4 are the analog inputs Ana0 to Ana4, passed on as the Corvel channel number
    // together with the box's load resistor. Only Pulse0 (value 5) takes the counter branch.
    if (used.channel.value < 5) {
        converted = ConvertAnalogData(&source, uint8_t(used.channel.value), -1, value, 0, 0, 0, 0,
                                      loadResistor, 0, 0, 0, 0, &errorText, 255);
    } else {
        const std::optional<int32_t> count = counterCount(value);
        // When the reading cannot be a counter value, Corvel is never called. The caller gets
        // counterBeyondMessage and false.
        if (!count) {
            if (error)
                *error = counterBeyondMessage(serial);
            return false;
        }
        converted = ConvertCounterData(&source, 0, *count, &errorText, 255);
    }
    // errorText starts zeroed, so a Corvel failure that writes no text yields an empty error
    // string.
    if (!converted && error)
        *error = corvel::fromShortString(&errorText);
    return converted;
}

// Reports a conversion that failed in the last attempt. True when the box still counts as read.
bool reportFailedConversion(qvnw::TDM_QVNW& dm, const QString& engine, const QString& serial,
                            const UsedChannel& used, double value, const ConversionReport& how) {
    // Only Pulse0 counts as a pulse channel, which selects the wording of both messages.
    const bool pulse = used.channel.value == 5;
    const QString variable = used.variable;
    // A variable that VarConfig.DB knows can fall back to off-line. It is reported at
    // heldCriticality, switched off-line, and the box still counts as read. An unknown variable
    // leaves nothing to fall back to, so it is reported at otherCriticality and the function
    // returns false.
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
            // The inner block limits the blinking to the writeRow call, during which the user
            // reads the message. The lights stop before setOffLine changes the tables.
            ErrorLEDs blink;
            ventrix::dataloggerkit::writeRow({text(kRunUnit),
                                              how.routine,
                                              message,
                                              {variable},
                                              {platform::rtl::FloatToStr(value)},
                                              how.heldCriticality});
        }
        // setOffLine changes nothing unless VarConfig.DB lists the variable as on-line.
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
    // No variable is set off-line here, because VarConfig.DB has no row for it.
    ventrix::dataloggerkit::writeRow({text(kRunUnit),
                                      how.routine,
                                      message,
                                      {variable},
                                      {platform::rtl::FloatToStr(value)},
                                      how.otherCriticality});
    return false;
}

// ---- routines ----

void ShowErrorLEDs(bool On) {
    TDM_Datalogger* dl = DM_Datalogger();
    // Without the datalogger module or an open port the LEDs are not touched. ErrorLEDs can
    // therefore be used even when no link exists.
    if (!dl || !dl->Comm.isOpen())
        return;
    if (On) {
        dl->Comm.CBox_SetLED(3, 1);
        dl->Comm.CBox_SetLED(2, 1);
    } else {
        // Switching off also sets LED 1. The header describes it as going on again when the error
        // display ends.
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
        // The filter is left set on purpose; engineBoxSerials is the wrapper that restores it.
        channels.setFilter(QStringLiteral("EngineName = ") + platform::rtl::QuotedStr(EngineName));
        channels.setFiltered(true);
        for (channels.First(); !channels.Eof(); channels.Next()) {
            const QString source = text(channels, "Source");
            bool numeric = false;
            // Sources that are not numbers are skipped. A number seen before is skipped too, so of
            // "01234" and "1234" only the first spelling in table order is listed.
            const int serial = source.toInt(&numeric);
            // "01234" and "1234" are one box.
            if (!numeric || numbers.contains(serial))
                continue;
            // Only sources whose number has a SerialNo row in B-Boxes.DB count as engine boxes.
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

// Rows go through the local row lambda, which sends them to the caller's writer when one is given
// and otherwise to rt6000::row with the sensor-test unit. Any exception inside becomes an errBeep
// row and the result 0.
double ConvertCBoxValue(const TCBoxAnalogValues& Values, int Index, const QString& Serial,
                        const CBoxRowWriter& rows) {
    const QString unit = text(kSensorTestUnit);
    const QString routine = text(kSensorTestRoutine);
    const auto row = [&](const QString& routine, const QString& message, uint8_t criticality,
                         const QString& unit) {
        if (rows)
            rows(routine, message, criticality);
        else
            rt6000::row(routine, message, criticality, unit);
    };
    try {
        TDM_Datalogger* dl = DM_Datalogger();
        // An empty serial means no box is chosen: the result is 0 and no row is written.
        if (Serial.isEmpty())
            return 0;
        if (!dl)
            throw std::runtime_error("the datalogger plug-in has no data module");
        bool numeric = false;
        const int serial = Serial.toInt(&numeric);
        Table& boxes = dl->TBL_CBoxes;
        // A serial that is not a number, or a number missing from C-Boxes.DB, gives one
        // errSimpleBox row and 0. The message has the serial appended directly to its text.
        if (!numeric || !boxes.FindKey({serial})) {
            row(routine, QStringLiteral("An error Occured, Could not find datalogger") + Serial,
                corvel::errSimpleBox, unit);
            return 0;
        }
        static const char* const prefixes[] = {"CylSensor", "FuelSensor", "CylTSensor"};
        static const char* const sensorNames[] = {"cylinder pressure sensor", "fuel pressure sensor",
                                                  "cylinder temperature sensor"};
        // The box is found before Index is checked, so a bad Index is reported through the catch
        // below. The check also keeps the array accesses below within their three entries.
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
        // Readings more than 0.5 below the offset give 0 without a row. Readings between offset -
        // 0.5 and the offset come out negative and are clamped to 0 at the end.
        if (x < offset - 0.5)
            return 0;
        // Only a cylinder sensor in mV/bar divides by its sensitivity; the others multiply by it, where 0 (no
        // such sensor fitted) simply gives 0. A negative one is a set-up mistake either way.
        const bool divides =
            Index == 0 && text(boxes, "CylSensorSensitivityUnit") != QStringLiteral("bar/mA");
        // A zero sensitivity is rejected only where it would be a divisor.
        if (sensitivity < 0 || (divides && sensitivity == 0)) {
            row(routine,
                QStringLiteral(
                    "The sensitivity of the %1 of portable datalogger %2 is %3; it must be above 0. "
                    "Correct the sensor settings of the portable datalogger in the datalogger set-up.")
                    .arg(QLatin1String(sensorNames[Index]), Serial, platform::rtl::FloatToStr(sensitivity)),
                corvel::errBeep, unit);
            return 0;
        }
        // Cylinder input in mV/bar: raw 1010, SignalConv 2, Offset 5 and Sensitivity 10 give x =
        // 505 and (505 - 5) / 10 * 1000 = 50000. Fuel input: raw 12, SignalConv 0 (so 1), Offset 4
        // and Sensitivity 2.5 give (12 - 4) * 2.5 = 20.
        const double value = divides ? (x - offset) / sensitivity * 1000 : (x - offset) * sensitivity;
        return value < 0 ? 0 : value;
    } catch (const std::exception& e) {
        row(routine, QString::fromUtf8(e.what()), corvel::errBeep, unit);
        return 0;
    }
}

} // namespace rt6000
