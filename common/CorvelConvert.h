#pragma once
// Raw channel conversion: the analog inputs and pulse counters of the engine dataloggers, turned into a
// sensor signal and an SI value by the channel's row in AnalogConfig.DB or CounterConfig.DB, which also
// receives the results for the datalogger plug-in to pick up. Faults are reported only for live channels:
// those whose variable in EngineChannels.DB is "On-Line".

#include <QString>
#include <QStringList>
#include <cstdint>

namespace corvel {

// One analog reading as the datalogger plug-in hands it in.
struct AnalogReading {
    int32_t count = -1;    // the AD count; -1: the voltage is handed in directly
    double voltage = 0;    // volts, used when count is -1
    int32_t lowCount = 0;  // the AD converter's counts and voltages at both ends of its span,
    int32_t highCount = 0; // used when count is not -1
    int32_t lowVoltage = 0;
    int32_t highVoltage = 0;
    double shunt = 0;                      // ohms, for the current signals
    double k0 = 0, k1 = 0, k2 = 0, k3 = 0; // the Pt100 bridge constants
};

// ok: the reading was converted and is plausible, or the channel needs no conversion. message: what the
// user is told when it is not; empty when there is nothing to tell.
struct ConvertOutcome {
    bool ok = false;
    QString message;
};

// The input voltage of a reading. Raises EMathError when the AD converter's count span is 0 or the
// result is not a finite number.
double analogVoltage(const AnalogReading& reading);

// The resistance of a Pt100 bridge at voltage v, and the temperature (degrees Celsius) of a Pt100 of that
// resistance. Raise EMathError where the constants or the resistance give no result (a constant of 0 in a
// divisor, a negative root).
double pt100Resistance(double voltage, const AnalogReading& reading);
double pt100Temperature(double resistance);

// Converts the reading of analog channel `channel` of the datalogger `source` (its serial number as text)
// and stores Number, ADVoltage, SensorSignal and MeasuredValue in its AnalogConfig.DB row in one post.
// Leaves the filter for the channel on the library's EngineChannels.DB. Raises (with nothing written) when
// the tables are not open, and when the calculation fails.
ConvertOutcome convertAnalogData(const QString& source, int channel, const AnalogReading& reading);

// Converts the increments of pulse counter `counter` and stores IncNumber and InstantValue in its
// CounterConfig.DB row. A missing row also writes an error-log row. Leaves the filter for the counter on the
// library's EngineChannels.DB. Raises (with nothing written) when the tables are not open, and when the
// calculation fails.
ConvertOutcome convertCounterData(const QString& source, int counter, int32_t increments);

// The signal types that the set-up offers, and the choices of EngineChannels.DB's Display.
QStringList analogSignalTypes();
QStringList engineChannelDisplayTypes();

} // namespace corvel
