/*
 * Turns a datalogger's raw analog reading or counter increments into an SI value through the
 * channel's config row, and writes the results back into that row. Both public conversions get the
 * data module through conversionTables, find the config row by source and channel, find the wired
 * variable in EngineChannels.DB and whether it is On-Line in VarConfig.DB, compute, and only then
 * post the row, so a raise during calculation leaves the row unwritten. An analog reading passes
 * analogVoltage, then convertReading, which scales by the signal type's span, the row's MinRange,
 * MaxRange, Slope and Offset, and ConvertToSI. Counter increments are divided by Pulses/Unit and
 * checked against MaxInst.
 */
#include "common/CorvelConvert.h"

#include "common/CorvelConstants.h"
#include "common/CorvelMisc.h"
#include "common/CorvelUnit.h"
#include "common/Corvel_DM.h"
#include "platform/db/RowReader.h"
#include "platform/db/Table.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberText.h"

#include <optional>

namespace corvel {

using platform::db::Table;
using platform::db::row::number;
using platform::db::row::text;
namespace checked = platform::checked;

namespace {

// How a signal type forms its signal from the input voltage, and the signal's accepted range.
enum class SignalKind { Current, Voltage, Pt100 };

// min and max are the accepted signal span in the signal's own unit (mA for Current, V for
// Voltage); the Pt100 entry's 0 to 0 is never used, because Pt100 skips both the range check and
// the scaling.
struct SignalType {
    const char* name;
    SignalKind kind;
    double min;
    double max;
};

constexpr SignalType kSignalTypes[] = {
    {"0-20mA", SignalKind::Current, 0, 20},  {"4-20mA", SignalKind::Current, 4, 20},
    {"0-1V", SignalKind::Voltage, 0, 1},     {"0-2.5V", SignalKind::Voltage, 0, 2.5},
    {"0-3.6V", SignalKind::Voltage, 0, 3.6}, {"0-5V", SignalKind::Voltage, 0, 5},
    {"0-10V", SignalKind::Voltage, 0, 10},   {"Pt100", SignalKind::Pt100, 0, 0},
};

// The Type value of a channel without conversion: convertReading returns with converted false, so
// SensorSignal and MeasuredValue keep their stored values.
constexpr char kNoSignal[] = "N/A";

// Linear search by exact, case-sensitive name; gives nullptr for any name not in kSignalTypes,
// "N/A" included.
const SignalType* signalType(const QString& name) {
    for (const SignalType& type : kSignalTypes)
        if (name == QLatin1String(type.name))
            return &type;
    return nullptr;
}

// The data module with the tables a conversion works on.
TDM_Corvel& conversionTables(const char* routine, Table TDM_Corvel::*config) {
    // config names the conversion's own table through a pointer to member, so both conversions
    // share one check of it alongside EngineChannels.DB and VarConfig.DB; a null module or any of
    // the three closed raises before anything is read.
    TDM_Corvel* dm = DM_Corvel();
    if (!dm || !(dm->*config).Active() || !dm->Tab_Engine_Channels.Active() || !dm->Tab_VarConfig.Active())
        throw platform::Exception(QStringLiteral("%1 needs the channel tables, which are not open: create "
                                                 "the Corvel data module with all its tables "
                                                 "(CorvelCreateDM with 2) first.")
                                      .arg(QLatin1String(routine)));
    return *dm;
}

// The variable wired to the channel ("Ana3", "Pulse1") of the source; empty when there is none. The filter
// stays on the shared table, as its other users expect.
QString channelVariable(Table& channels, const QString& source, const QString& channel) {
    channels.setFilter(QStringLiteral("Source = %1 and Channel = %2")
                           .arg(platform::rtl::QuotedStr(source), platform::rtl::QuotedStr(channel)));
    channels.setFiltered(true);
    // With no matching row the table is empty and the variable comes back empty, which isLive
    // treats as not live.
    channels.First();
    return channels.IsEmpty() ? QString() : text(channels, "Variable");
}

bool isLive(Table& varConfig, const QString& variable) {
    // An empty name is never live and skips the lookup; otherwise the channel is live only when
    // the VarType found for the name reads exactly "On-Line".
    if (variable.isEmpty())
        return false;
    return varConfig.Lookup(QStringLiteral("VarName"), {variable}, QStringLiteral("VarType")).toString() ==
           QLatin1String(kVarTypeOnLine);
}

// The value in SI, or nothing when the unit cannot convert it (ConvertToSI has logged why).
std::optional<double> toSIChecked(const QString& unit, double value) {
    const std::optional<double> si = ConvertToSI(unit, value);
    // checked::finite raises on a non-finite SI value, so infinity or NaN from the unit conversion
    // never reaches the table; an empty optional passes through for the caller to report.
    if (si)
        checked::finite(*si);
    return si;
}

QString unitFailure(const QString& variable, const QString& source, const QString& unit) {
    return QStringLiteral("The value for %1 in %2 could not be converted from the unit \"%3\" to SI. "
                          "Add the unit to UnitsConfig.DB or correct the channel's unit.")
        .arg(variable, source, unit);
}

// The sensor signal, the value and the outcome of one analog reading, before anything is stored.
struct AnalogResult {
    bool converted = false; // false for "N/A": SensorSignal and MeasuredValue are left alone
    double signal = 0;
    double value = 0;
    // Starts ok with no message, so a reading that passes every check reports success.
    ConvertOutcome outcome{true, {}};
};

// A fault always sets ok to false, but only a live channel gets a message; a channel that is not
// live fails silently, which reported() passes on as false with no error text.
void failIfLive(AnalogResult& result, bool live, const QString& message) {
    result.outcome = {false, live ? message : QString()};
}

// Clamps a signal just outside the range to its end; beyond the tolerance a live channel fails and one that
// is not live keeps its signal.
void checkRange(AnalogResult& result, const SignalType& type, double tolerance, bool live,
                const QString& variable, const QString& source) {
    // Skips when an earlier check already failed or the signal is inside the span. Example for
    // 4-20mA with Error 0.5: 3.7 mA is within 3.5 and becomes 4; 3.2 mA fails a live channel,
    // while a channel that is not live keeps 3.2 and is scaled below MinRange.
    const auto check = [&](bool outside, bool withinTolerance, double end, const char* fault) {
        if (!result.outcome.ok || !outside)
            return;
        if (withinTolerance)
            result.signal = end;
        else if (live)
            result.outcome = {false,
                              QStringLiteral("Sensorsignal: %1 for %2 in %3 is %4")
                                  .arg(platform::rtl::FormatFloat(QStringLiteral("0.00"), result.signal),
                                       variable, source, QLatin1String(fault))};
    };
    // The minimum goes first; a failure there stops the maximum check through outcome.ok.
    check(result.signal < type.min, result.signal >= type.min - tolerance, type.min,
          "less than allowed minimum. (Malfunctioning sensor or damaged cable)");
    check(result.signal > type.max, result.signal <= type.max + tolerance, type.max,
          "greater than allowed maximum. (Malfunctioning sensor)");
}

// Computes without touching the table: Pt100 goes through the bridge and temperature formulas with
// no range check, current and voltage signals are range-checked and scaled, and every converted
// value ends in ConvertToSI.
AnalogResult convertReading(const Table& config, const AnalogReading& reading, double voltage, bool live,
                            const QString& variable, const QString& source) {
    AnalogResult result;
    const QString typeName = text(config, "Type");
    if (typeName == QLatin1String(kNoSignal))
        return result;
    result.converted = true;
    const SignalType* type = signalType(typeName);
    if (!type) {
        // The signal range of an unknown type is empty, so it can never scale.
        failIfLive(result, live, QStringLiteral("Cannot find signaltype (LV_SignalType = %1)").arg(typeName));
        return result;
    }
    if (type->kind == SignalKind::Pt100) {
        result.signal = pt100Resistance(voltage, reading);
        result.value = pt100Temperature(result.signal);
    } else {
        if (type->kind == SignalKind::Voltage)
            result.signal = voltage;
        else if (checked::finite(reading.shunt) > 0)
            result.signal = checked::mul(checked::div(voltage, reading.shunt), 1000);
        checkRange(result, *type, number(config, "Error"), live, variable, source);
        if (!result.outcome.ok)
            return result;
        const double minRange = number(config, "MinRange");
        // share is the signal's place in the type's span: 12 mA on 4-20mA gives (12 - 4) / 16 =
        // 0.5; with MinRange 0, MaxRange 100, Slope 1 and Offset 0 the value is 0 + 100 * 0.5 =
        // 50, then 1 * 50 + 0 = 50.
        const double share = checked::div(checked::sub(result.signal, type->min), type->max - type->min);
        const double scaled =
            checked::add(minRange, checked::mul(checked::sub(number(config, "MaxRange"), minRange), share));
        result.value = checked::add(checked::mul(number(config, "Slope"), scaled), number(config, "Offset"));
    }
    const QString unit = text(config, "RangeUnit");
    const std::optional<double> si = toSIChecked(unit, result.value);
    // A unit that cannot convert zeroes the value and fails, so a live channel stores 0 as
    // MeasuredValue.
    if (!si) {
        result.value = 0;
        failIfLive(result, live, unitFailure(variable, source, unit));
        return result;
    }
    result.value = *si;
    return result;
}

} // namespace

// A count of -1 takes the handed-in voltage, checked only for finiteness; any other count is
// interpolated linearly between the converter's two calibration ends.
double analogVoltage(const AnalogReading& reading) {
    if (reading.count == -1)
        return checked::finite(reading.voltage);
    // In 64 bits: the product of two 32-bit spans overflows 32 bits.
    const qint64 voltageSpan = qint64(reading.highVoltage) - reading.lowVoltage;
    const qint64 countSpan = qint64(reading.highCount) - reading.lowCount;
    const qint64 product = voltageSpan * (qint64(reading.count) - reading.lowCount);
    // Example: lowCount 0, highCount 4096, lowVoltage 0, highVoltage 10, count 2048 gives 10 *
    // 2048 = 20480, / 4096 = 5, plus 0 = 5 V; a count span of 0 raises in checked::div.
    return checked::add(reading.lowVoltage, checked::div(double(product), double(countSpan)));
}

// Every step goes through the checked helpers, so a k3 of 0 or a zero denominator raises instead
// of giving an infinite resistance.
double pt100Resistance(double voltage, const AnalogReading& r) {
    const double x = checked::div(voltage, r.k3);
    const double k01 = checked::mul(r.k0, r.k1);
    const double numerator =
        checked::add(checked::mul(k01, r.k2),
                     checked::mul(checked::add(checked::mul(r.k1, r.k1), checked::mul(r.k1, r.k2)), x));
    const double denominator = checked::sub(k01, checked::mul(checked::add(r.k1, r.k2), x));
    return checked::div(numerator, denominator);
}

double pt100Temperature(double resistance) {
    // The inverse of R = 100 (1 + A T + B T^2) with A = 0.003907 and B = -5.784e-7.
    const double radicand =
        checked::sub(1.5264649e-5, checked::mul(1 - checked::div(resistance, 100), -2.3136e-6));
    // checked::sqrt raises on a negative radicand, so a resistance the formula cannot invert never
    // yields a temperature.
    return checked::div(checked::sqrt(radicand) - 0.003907, -1.1568e-6);
}

ConvertOutcome convertAnalogData(const QString& source, int channel, const AnalogReading& reading) {
    TDM_Corvel& dm = conversionTables("ConvertAnalogData", &TDM_Corvel::Tab_Analog_Config);
    Table& config = dm.Tab_Analog_Config;
    // A missing row returns a failure with a message but writes neither the table nor the error
    // log.
    if (!config.FindKey({source, channel}))
        return {false, QStringLiteral(
                           "Tab_Analog_Config.FindKey failed for channel %1 of source %2 (AnalogConfig.DB "
                           "has no row for it: set the channel up) in Corvel")
                           .arg(QString::number(channel), source)};
    const QString variable =
        channelVariable(dm.Tab_Engine_Channels, source, QStringLiteral("Ana%1").arg(channel));
    const double voltage = analogVoltage(reading);
    const bool live = isLive(dm.Tab_VarConfig, variable);
    // Runs before editAndPost, so a raise in the conversion leaves the row unposted.
    const AnalogResult result = convertReading(config, reading, voltage, live, variable, source);
    // Number and ADVoltage are written for every channel; SensorSignal and MeasuredValue only for
    // a converted type, and as 0 for a channel that is not live.
    platform::db::editAndPost(config, [&] {
        config.FieldByName(QStringLiteral("Number")).setAsInteger(reading.count);
        config.FieldByName(QStringLiteral("ADVoltage")).setAsFloat(voltage);
        if (result.converted) {
            config.FieldByName(QStringLiteral("SensorSignal")).setAsFloat(live ? result.signal : 0.0);
            config.FieldByName(QStringLiteral("MeasuredValue")).setAsFloat(live ? result.value : 0.0);
        }
    });
    return result.outcome;
}

ConvertOutcome convertCounterData(const QString& source, int counter, int32_t increments) {
    TDM_Corvel& dm = conversionTables("ConvertCounterData", &TDM_Corvel::Tab_Counter_Config);
    Table& config = dm.Tab_Counter_Config;
    if (!config.FindKey({source, counter})) {
        const QString message =
            QStringLiteral(
                "Tab_Counter_Config.FindKey failed for counter %1 of source %2 (CounterConfig.DB has "
                "no row for it: set the counter up) in Corvel.")
                .arg(QString::number(counter), source);
        logLibraryError(QStringLiteral("CorvelMisc"), QStringLiteral("ConvertCounterData"), message, errBeep);
        return {false, message};
    }
    const QString variable =
        channelVariable(dm.Tab_Engine_Channels, source, QStringLiteral("Pulse%1").arg(counter));
    // A channel that is not live succeeds without writing the row, so IncNumber and InstantValue
    // keep their old values.
    if (!isLive(dm.Tab_VarConfig, variable))
        return {true, {}};
    const double pulsesPerUnit = number(config, "Pulses/Unit");
    // The negated test also catches a NaN Pulses/Unit; 0, below 0 or NaN succeeds with nothing
    // written.
    if (!(pulsesPerUnit > 0))
        return {true, {}};
    ConvertOutcome outcome{true, {}};
    const QString unit = text(config, "Unit");
    // Example: 500 increments at 100 Pulses/Unit give 5 in Unit, which is then brought to SI.
    std::optional<double> value = toSIChecked(unit, checked::div(increments, pulsesPerUnit));
    const double maxInst = number(config, "MaxInst");
    const QString instUnit = text(config, "InstUnit");
    // MaxInst 0 means no upper limit and InstUnit is not converted; otherwise the limit is brought
    // to SI so it compares with the SI value.
    const std::optional<double> limit =
        maxInst == 0 ? std::optional<double>() : toSIChecked(instUnit, maxInst);
    if (!value || (maxInst != 0 && !limit)) {
        // Names Unit when the value failed and InstUnit when only the limit failed; the stored
        // value becomes 0.
        outcome = {false, unitFailure(variable, source, value ? instUnit : unit)};
        value = 0.0;
    } else if (*value < 0 || (limit && *value > *limit)) {
        outcome = {false, QStringLiteral("Counter out of range (LV_Inc=%1) for %2 in driver %3")
                              .arg(QString::number(increments), variable, source)};
        value = 0.0;
    }
    // Reached on every path past the live and Pulses/Unit checks, so a failed counter still posts
    // its increments, with InstantValue 0.
    platform::db::editAndPost(config, [&] {
        config.FieldByName(QStringLiteral("IncNumber")).setAsInteger(increments);
        config.FieldByName(QStringLiteral("InstantValue")).setAsFloat(*value);
    });
    return outcome;
}

// Offers only "N/A" and "4-20mA", though convertReading also accepts the other names in
// kSignalTypes.
QStringList analogSignalTypes() {
    return {QLatin1String(kNoSignal), QStringLiteral("4-20mA")};
}

QStringList engineChannelDisplayTypes() {
    return {QStringLiteral("True"), QStringLiteral("False")};
}

} // namespace corvel
