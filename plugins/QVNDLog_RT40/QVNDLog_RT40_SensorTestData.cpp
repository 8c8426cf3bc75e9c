/*
 * Turns each logging's words into running statistics in TSensorTestData and judges the simulator's
 * step signal. reset starts a run, and resetSimulator clears only the simulator counters of
 * channels 0 and 1. addLogging adds each logging to the channel means, the deviations and the 31
 * flywheel angles. analyseSimulator, called after it, sorts that logging's readings into low, high
 * and outside bands and writes a verdict comment. fuelStepSim and drawnInRed are lookups for the
 * caller and the table display.
 */
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_SensorTestData.h"

#include "platform/rtl/NumberText.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_Checks.h"

#include <cmath>

namespace rt40 {

// Returns pointers to function-local statics, which live for the whole program; a type name must
// match exactly, otherwise the result is nullptr.
const StepSimData* fuelStepSim(const QString& type) {
    static const StepSimData intersonde{4.99, 0.05, QStringLiteral("mV")};
    static const StepSimData loop{16.0, 0.2, QStringLiteral("mA")};
    if (type == QLatin1String("Intersonde GX-22"))
        return &intersonde;
    if (type == QLatin1String("Omega PX605-20K") || type == QLatin1String("ScanSense PS2000") ||
        type == QLatin1String("IPT-01 1000 bar") || type == QLatin1String("Special 0-1500 bar"))
        return &loop;
    return nullptr;
}

void TSensorTestData::reset() {
    LogCount = 0;
    FirstRpm = LastRpm = MeanRpm = 0;
    channels = {};
    rpm = {};
    // The other rows keep their default nominal of 12, so the nominal angles run 3, 9, 12, 12 and
    // so on.
    rpm[0].Expected = 3.0f;
    rpm[1].Expected = 9.0f;
}

void TSensorTestData::resetSimulator() {
    for (int c = 0; c < 2; ++c) {
        ChannelRecord& r = channels[std::size_t(c)];
        r.HighCount = r.LowCount = r.OutsideCount = 0;
        r.HighTotal = r.HighMean = r.LowTotal = r.LowMean = 0;
        r.Comment = notEnoughDataComment();
    }
}

void TSensorTestData::addLogging(const QStringList& W, double speed, double tolerance, double scav1Mult,
                                 double scav2Mult, double scavOffset, double scavSensitivity) {
    ++LogCount;
    for (int c = 0; c < 4; ++c) {
        ChannelRecord& r = channels[std::size_t(c)];
        for (int k = 0; k < 5; ++k) {
            // The words are interleaved by sample: reading k of channel c is word 4k+c, so words 0
            // to 19 hold five samples of each of the four channels.
            r.readings[std::size_t(k)] = float(W[4 * k + c].toInt());
            // Total covers the whole run, so Mean = Total / (5 * LogCount); after two loggings,
            // for example, it is the mean of ten readings.
            r.Total += r.readings[std::size_t(k)];
        }
        r.Mean = r.Total / (5.0 * LogCount);
        // SumSq adds only this logging's readings, measured from the current mean; the divisor is
        // 5n-1, which is 4 for the first logging.
        for (const float x : r.readings)
            r.SumSq += (x - r.Mean) * (x - r.Mean);
        r.StdDev = std::sqrt(r.SumSq / (5.0 * LogCount - 1));
    }
    // Channels 0 and 1 have no physical value; a scavenging channel whose multiplier is not
    // positive keeps its previous Physical.
    channels[0].Physical = channels[1].Physical = 0;
    if (scav1Mult > 0)
        channels[2].Physical = float((channels[2].Mean / scav1Mult - scavOffset) * scavSensitivity);
    if (scav2Mult > 0)
        channels[3].Physical = float((channels[3].Mean / scav2Mult - scavOffset) * scavSensitivity);

    // The angles from the first smallest gap, walking towards its smaller neighbour.
    // Seconds per degree; without a speed every angle is 0.
    const double t1 = speed > 0 ? 60.0 / (speed * 360.0) : 0;
    std::array<int, 31> gap{};
    int h = 0;
    // The gaps are words 20 to 50; the strict comparison keeps the earliest of several equal
    // smallest gaps as the start h.
    for (int g = 0; g < 31; ++g) {
        gap[std::size_t(g)] = W[20 + g].toInt();
        if (gap[std::size_t(g)] < gap[std::size_t(h)])
            h = g;
    }
    const int next = (h + 1) % 31, previous = (h + 30) % 31;
    // A tie between the neighbours walks backwards. With h = 0, for example, the order is 0, 1, 2,
    // ... if gap 1 < gap 30, otherwise 0, 30, 29, ...; adding 31 keeps the index non-negative.
    const int step = gap[std::size_t(next)] < gap[std::size_t(previous)] ? 1 : -1;
    // t1 is seconds per degree (at 100 rpm, 60/36000 s), so gap * 8 * kClockTick / t1 turns a
    // gap's ticks into degrees.
    for (int i = 0, g = h; i < 31; ++i, g = (g + step + 31) % 31)
        rpm[std::size_t(i)].Actual = t1 > 0 ? float(gap[std::size_t(g)] * 8 * kClockTick / t1) : 0.0f;
    for (RpmRow& row : rpm) {
        row.Deviation = row.Actual - row.Expected;
        // This is a running mean over the loggings: with n = 2, a previous Mean of 3.0 and an
        // Actual of 3.2 give 3.1.
        row.Mean = float(((LogCount - 1) * double(row.Mean) + row.Actual) / LogCount);
        row.MeanDev = row.Mean - row.Expected;
        // Only deviations strictly beyond the tolerance are counted, the same test drawnInRed
        // uses.
        if (row.Deviation < -tolerance)
            ++row.TimesLow;
        if (row.Deviation > tolerance)
            ++row.TimesHigh;
    }
    if (LogCount == 1)
        FirstRpm = speed;
    LastRpm = speed;
    MeanRpm = ((LogCount - 1) * MeanRpm + speed) / LogCount;
}

void TSensorTestData::analyseSimulator(int c, const StepSimData& d, double m1, double m2) {
    ChannelRecord& r = channels[std::size_t(c)];
    // Only this logging's five readings are sorted, but the counts and totals keep growing until
    // resetSimulator. Values from 101 to 119, and any value outside 0 to 255, count as outside.
    for (const float x : r.readings) {
        if (x >= 0 && x <= 100) {
            ++r.LowCount;
            r.LowTotal += x;
        } else if (x >= 120 && x <= 255) {
            ++r.HighCount;
            r.HighTotal += x;
        } else {
            ++r.OutsideCount;
        }
    }
    r.HighMean = r.HighCount > 0 ? r.HighTotal / r.HighCount : 0;
    r.LowMean = r.LowCount > 0 ? r.LowTotal / r.LowCount : 0;
    // Until both bands exceed kStepSimMinCount, the comment set by resetSimulator stays.
    if (r.HighCount <= kStepSimMinCount || r.LowCount <= kStepSimMinCount)
        return;
    using platform::rtl::FormatFloat;
    // With 10 high and 10 low readings, for example, 4 or more outside readings give this verdict.
    if (r.OutsideCount >= 0.2 * (r.HighCount + r.LowCount)) {
        r.Comment = QStringLiteral(
            "Simulator not connected, not stable or malfunctioning\n\n(Too high \"Outside\" count)");
    } else if (m1 > 0 && m2 > 0) {
        // The amplitude is in the constant's unit: means of 200 and 50 with m1*m2 = 60 give 2.5,
        // inside the cylinder window of 2.475 to 2.525.
        const double a = (r.HighMean - r.LowMean) / (m1 * m2);
        // The limits count as inside: an amplitude on a limit is not failed by the last bit of a double.
        constexpr double kEdge = 1e-9;
        const bool ok = d.Expected - d.Tolerance - kEdge <= a && a <= d.Expected + d.Tolerance + kEdge;
        r.Comment =
            QStringLiteral("Simulator signal oscillation:\n\n") + QStringLiteral("  - Measured:  ") +
            FormatFloat(QStringLiteral("0.00"), a) + u' ' + d.Unit + u'\n' +
            QStringLiteral("  - Allowed:   ") + FormatFloat(QStringLiteral("0.00"), d.Expected) + u' ' +
            d.Unit + QStringLiteral(" \u00b1 ") + FormatFloat(QStringLiteral("0.000"), d.Tolerance) + u' ' +
            d.Unit + QStringLiteral("\n\n") +
            (ok ? QStringLiteral("  - System OK") : QStringLiteral("  - System not OK - please check"));
    } else {
        r.Comment = QStringLiteral("Cyl.press. multipliers not set\nCannot calculate simulator oscillations");
    }
}

bool drawnInRed(const RpmRow& row, RpmColumn column, double tolerance) {
    // Actual and Deviation follow this logging's deviation, while Mean and MeanDev follow the
    // running one; Pos and Expected are never red.
    switch (column) {
    case RpmColumn::Actual:
    case RpmColumn::Deviation:
        return std::abs(row.Deviation) > tolerance;
    case RpmColumn::Mean:
    case RpmColumn::MeanDev:
        return std::abs(row.MeanDev) > tolerance;
    case RpmColumn::TimesHigh:
        return row.TimesHigh > 0;
    case RpmColumn::TimesLow:
        return row.TimesLow > 0;
    default:
        return false;
    }
}

} // namespace rt40
