// The checks of the engine-speed step on values alone.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Checks.h"

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/NumberText.h"

#include <climits>
#include <cmath>

namespace rt6000 {

// std::nearbyint follows the current rounding mode; in the default mode it rounds ties to even, so
// 2.5 gives 2 and 3.7 gives 4. The negated range test also rejects NaN, because every comparison
// with NaN is false, and it rejects values such as 4e9.
std::optional<int32_t> counterCount(double value) {
    // Checked before a count beyond 64 bits could raise in Round; NaN fails the check too.
    const double count = std::nearbyint(value);
    if (!(count >= double(INT32_MIN) && count <= double(INT32_MAX)))
        return std::nullopt;
    return int32_t(count);
}

QString counterBeyondMessage(const QString& Serial) {
    return QStringLiteral(
               "The pulse count of engine box %1 is beyond what its counter holds; the box's reply was "
               "damaged.")
        .arg(Serial);
}

PulseAngleCount CountPulseAngles(const QStringList& Angles, int PulsesPerRev, double IndexPulsePos,
                                 double Tolerance) {
    // The nominal gap between pulses. Example: 60 pulses per revolution give 6 degrees.
    const double nominal = platform::checked::div(360.0, double(PulsesPerRev));
    // IndexPulsePos is a percentage of the nominal gap: 50 % of 6 gives 3, so both parts of the
    // split gap are near 3.
    const double index = IndexPulsePos * nominal / 100;
    PulseAngleCount count;
    for (const QString& text : Angles) {
        const double a = platform::rtl::StrToFloat(text);
        // Normal is tested first, so a gap within Tolerance of both the nominal and an index part
        // counts as normal.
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
    // A single pulse per revolution passes with exactly one index gap. Otherwise 60 pulses must
    // give 59 normal gaps, 2 index gaps and none abnormal.
    if (c.normal == 0 && c.index == 1 && c.abnormal == 0 && PulsesPerRev == 1)
        return true;
    return c.normal == PulsesPerRev - 1 && c.index == 2 && c.abnormal == 0;
}

QString PulseCheckMessage(const PulseAngleCount& c, int PulsesPerRev) {
    QString hint;
    // The first matching case picks the hint. One abnormal gap with fewer than 2 index gaps gives
    // no hint, and the hint line is left out.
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
    // Worked example: input 5 at 2.3 gives c5 5.06. Input 6 at -4 gives -4 + (-4 - 5.06) * 1.2 =
    // -14.872. The limits are ±10 % of the nominal voltage, so 24 V gives 21.6 to 26.4.
    const double c3 = Values[3] * 11;
    const double c5 = Values[5] * 2.2;
    const double c6 = Values[6] + (Values[6] - c5) * 1.2;
    return {SupplyReading{3, c3, 21.6, 26.4, "24V"}, SupplyReading{5, c5, 4.5, 5.5, "5V"},
            SupplyReading{6, c6, -5.5, -4.5, "-5V"}};
}

bool SupplyInLimits(const SupplyReading& s) {
    // Both limits are inclusive, so exactly 21.6 V passes.
    return s.volts >= s.low && s.volts <= s.high;
}

QString SupplyLimitMessage(const SupplyReading& s) {
    // The 10 % in the text is fixed wording that matches the bounds set in ScaleSupplies.
    return QStringLiteral("Value on Analog channel ") + QString::number(s.input) + QStringLiteral(" (") +
           QLatin1String(s.channel) + QStringLiteral(" channel).") + QStringLiteral("\r") +
           QStringLiteral("is outside limit. The value is ") + platform::rtl::FloatToStr(s.volts) +
           QStringLiteral("\r") + QStringLiteral("The deviation limit is ") + QStringLiteral("10") +
           QStringLiteral("%.") + QStringLiteral("\r") +
           QStringLiteral("Please quit and check protable datalogger and restart program");
}

} // namespace rt6000
