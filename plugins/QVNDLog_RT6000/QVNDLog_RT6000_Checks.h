#pragma once
// The checks of the engine-speed step on values alone: the gaps between speed pulses and the portable
// datalogger's supplies, with the diagnostics the user reads when they fail.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Protocol.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

namespace rt6000 {

// The count of a reading of an engine box's pulse counter, rounded as Round does; nullopt for a reading the
// counter cannot hold (beyond the 32 bits the counter conversion takes, or no number): a damaged reading,
// never a wrapped small count.
std::optional<int32_t> counterCount(double value);
// What is said of such a reading of engine box Serial.
QString counterBeyondMessage(const QString& Serial);

struct PulseAngleCount {
    int normal = 0;
    int index = 0;
    int abnormal = 0;
};
// Sorts the gaps between speed pulses: normal near 360 / PulsesPerRev, index near the parts the index pulse
// splits a gap into, else abnormal. PulsesPerRev must be above 0; an angle that is no number raises.
PulseAngleCount CountPulseAngles(const QStringList& Angles, int PulsesPerRev, double IndexPulsePos,
                                 double Tolerance);
bool PulseAnglesPass(const PulseAngleCount& count, int PulsesPerRev);
// The diagnostic the user reads when the check fails.
QString PulseCheckMessage(const PulseAngleCount& count, int PulsesPerRev);

// A supply of the portable datalogger, scaled to volts.
struct SupplyReading {
    int input;
    double volts;
    double low;
    double high;
    const char* channel; // "24V", "5V", "-5V"
};
// Inputs 3, 5 and 6 scaled: x 11, x 2.2, and -5 V corrected by the scaled 5 V.
std::array<SupplyReading, 3> ScaleSupplies(const TCBoxAnalogValues& Values);
bool SupplyInLimits(const SupplyReading& supply);
QString SupplyLimitMessage(const SupplyReading& supply);

} // namespace rt6000
