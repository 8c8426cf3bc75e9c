/*
 * Keeps and formats the sensor test's measurements: rolling windows and statistics of analog
 * channels, the step simulator's high/low tally, checks on readings no sensor gives, engine box
 * grid headings, the comparison of measured against nominal speed-pulse gaps, and the sampling and
 * crank-angle layout of cylinder and oscilloscope captures. Each logging feeds values through
 * addReading or addSpeedLogging, which update the channel or SpeedTest in place with counts and
 * means running across the run. The grid and cell functions only read that state for the window's
 * texts and red flags.
 */
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTestData.h"

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/NumberText.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Checks.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace rt6000 {

using platform::rtl::FormatFloat;

namespace {

QString fixed(const char* pattern, double value) {
    return FormatFloat(QString::fromLatin1(pattern), value);
}

} // namespace

// ---- analog channels ----

void addReading(SensorChannel& c, float value) {
    // Readings holds the newest value first: each call shifts the rest one place toward the end,
    // dropping the oldest, and stores the new value at index 0.
    std::copy_backward(c.Readings.begin(), c.Readings.end() - 1, c.Readings.end());
    c.Readings[0] = value;
    ++c.Count;
    // The first five readings only fill the window; statistics start with the sixth, where n is 1
    // and Mean equals that reading.
    if (c.Count <= 5)
        return;
    const int n = c.Count - 5;
    c.Total += c.Readings[0];
    c.Mean = float(c.Total / n);
    // SumSq keeps adding, across calls, the squared distances of every reading in the window from
    // the current mean, and StdDev divides it by the same n as the mean.
    for (const float r : c.Readings)
        c.SumSq += (r - c.Mean) * (r - c.Mean);
    c.StdDev = float(platform::checked::sqrt(double(c.SumSq) / n));
}

void supplyPhysicals(SensorChannels& channels) {
    // Inputs not filled stay zero; channels 3 to 5 place their newest readings at their box input
    // positions, and the scaled supply volts come back as their physical values in the same order.
    TCBoxAnalogValues values{};
    for (int c = 3; c < 6; ++c)
        values[size_t(kPortableInputs[size_t(c)])] = channels[size_t(c)].Readings[0];
    const std::array<SupplyReading, 3> supplies = ScaleSupplies(values);
    for (int s = 0; s < 3; ++s)
        channels[size_t(3 + s)].Physical = float(supplies[size_t(s)].volts);
}

void resetSimulator(SensorChannel& c) {
    c.HighCount = c.LowCount = c.OutsideCount = 0;
    c.HighTotal = c.LowTotal = 0;
    c.HighMean = c.LowMean = 0;
    c.Comment = notEnoughDataComment();
}

void classifySimulator(SensorChannel& c, const StepSimLevels& levels) {
    const float r = c.Readings[0];
    // Readings at or above the high level, or at or below the low level, are tallied with their
    // sum; anything between counts as outside.
    if (r >= levels.high) {
        ++c.HighCount;
        c.HighTotal += r;
    } else if (r <= levels.low) {
        ++c.LowCount;
        c.LowTotal += r;
    } else {
        ++c.OutsideCount;
    }
    c.HighMean = c.HighCount > 0 ? float(c.HighTotal / c.HighCount) : 0.0f;
    c.LowMean = c.LowCount > 0 ? float(c.LowTotal / c.LowCount) : 0.0f;
    // No verdict until both tallies exceed kStepSimMinCount; until then the comment resetSimulator
    // set stays.
    if (c.LowCount <= kStepSimMinCount || c.HighCount <= kStepSimMinCount)
        return;
    // Outside readings of 20% or more of the high and low ones give the unstable comment: 40 high,
    // 40 low and 16 outside gives 16 <= 16.
    if (0.2 * (c.HighCount + c.LowCount) <= c.OutsideCount) {
        c.Comment = QStringLiteral("Simulator not connected, not stable or malfunctioning") + u'\n' + u'\n' +
                    QStringLiteral("(Too high \"Outside\" count)");
        return;
    }
    // Otherwise the step height, high mean minus low mean, passes within expected ± tolerance,
    // both ends included.
    const float d = c.HighMean - c.LowMean;
    const bool ok = levels.expected - levels.tolerance <= d && d <= levels.expected + levels.tolerance;
    c.Comment = QStringLiteral("Simulator signal oscillation:") + u'\n' + u'\n' +
                QStringLiteral("  - Measured:  ") + fixed("0.00", d) + u'V' + u'\n' +
                QStringLiteral("  - Allowed:   ") + fixed("0.00", levels.expected) + u'V' +
                QStringLiteral(" \u00b1 ") + fixed("0.000", levels.tolerance) + u'V' + u'\n' + u'\n' +
                (ok ? QStringLiteral("  - System OK") : QStringLiteral("  - System not OK - please check"));
}

QString analogCell(const SensorChannel& c, int row) {
    // Rows 1 to 5 show the window's readings newest first; rows 6 to 8 show mean, standard
    // deviation and physical value once the channel has statistics; any other row is empty.
    if (row >= 1 && row <= 5)
        return fixed("0.00", c.Readings[size_t(row - 1)]);
    if (row < 6 || row > 8 || !c.hasStatistics())
        return {};
    const float values[] = {c.Mean, c.StdDev, c.Physical};
    return fixed("0.00", values[row - 6]);
}

// ---- readings no sensor can give ----

QString inputReadingProblem(double volts) {
    // A NaN fails this comparison, so it is reported as a problem too.
    if (std::fabs(volts) <= kMaxInputVolts)
        return {};
    return QStringLiteral("a reading beyond \u00b1%1 V, which no sensor on the box's inputs gives")
        .arg(platform::rtl::FloatToStr(kMaxInputVolts));
}

QString pulseAnglesProblem(const QStringList& Angles) {
    for (const QString& a : Angles) {
        double angle = 0;
        // Text that does not parse, or a NaN, fails as well; an empty list gives no problem.
        if (!platform::rtl::TryStrToFloat(a, angle) || !(angle >= 0 && angle <= 360))
            return QStringLiteral("a gap between two speed pulses outside 0 to 360 degrees, which no pick-up "
                                  "gives within one revolution");
    }
    return {};
}

QString programVersionProblem(const QString& version, int fieldSize) {
    // Checked in this order, so the length is only looked at for a version that is present and
    // numeric.
    if (version.isEmpty())
        return QStringLiteral("is missing");
    double number = 0;
    if (!parseReplyNumber(version, number))
        return QStringLiteral("is not a number");
    if (version.size() > fieldSize)
        return QStringLiteral("is longer than the %1 characters the table keeps").arg(fieldSize);
    return {};
}

// ---- the engine box's grid ----

std::array<GridColumn, 6> engineBoxColumns(const QString& Serial, const QList<BoxChannelRow>& rows) {
    std::array<GridColumn, 6> columns;
    for (size_t n = 0; n < columns.size(); ++n) {
        // Columns 0 to 4 are Ana0 to Ana4 and column 5 is Pulse0; the first row naming the channel
        // gives the heading, else it says empty.
        const QString channel = n < 5 ? QStringLiteral("Ana") + QString::number(n) : QStringLiteral("Pulse0");
        QString heading = Serial + QStringLiteral(" (empty)");
        for (const BoxChannelRow& r : rows)
            if (r.Channel == channel) {
                heading = Serial + u' ' + r.Channel + QStringLiteral(" (") + r.Description + u')';
                break;
            }
        // Width is 6 per character: a 20-character heading gets 120.
        columns[n] = {heading, 6 * int(heading.size())};
    }
    return columns;
}

// ---- speed pulses ----

std::vector<float> nominalAngles(int P, double IndexPulsePos) {
    // P + 1 nominal gaps of 360 / P degrees, as the index pulse splits the first gap at
    // IndexPulsePos percent: with P 60 and 25, the gap of 6 becomes 1.5 and 4.5. P must be at
    // least 1, since index 1 is written.
    std::vector<float> nominal(size_t(P + 1), float(360.0 / P));
    nominal[0] = float(IndexPulsePos / 100 * 360 / P);
    nominal[1] = float(360.0 / P - nominal[0]);
    return nominal;
}

bool beyond(float value, double Tolerance) {
    return std::fabs(value) > float(Tolerance);
}

void addSpeedLogging(SpeedTest& t, int P, double IndexPulsePos, double Tolerance, double Rpm,
                     const QStringList& Angles) {
    const std::vector<float> nominal = nominalAngles(P, IndexPulsePos);
    std::vector<float> measured;
    for (const QString& a : Angles)
        measured.push_back(float(platform::rtl::StrToFloat(a)));
    const int N = P + 1, M = int(measured.size());
    // The longer list sets the entries; a gap missing on either side counts as 0, and any count
    // mismatch marks the logging outside.
    const int S = std::max(N, M);
    t.entries.resize(size_t(S));
    t.expected = N;
    t.found = M;
    t.outside = M != N;
    const int n = ++t.loggings;
    const float tolerance = float(Tolerance);
    for (int j = 0; j < S; ++j) {
        TRpmTestEntry& e = t.entries[size_t(j)];
        e.Nominal = j < N ? nominal[size_t(j)] : 0.0f;
        e.Measured = j < M ? measured[size_t(j)] : 0.0f;
        e.Deviation = e.Measured - e.Nominal;
        // Running mean over the run's loggings: with n 3, an old mean of 6 and a measurement of 9
        // give (2 x 6 + 9) / 3 = 7; a deviation exactly at the tolerance counts neither low nor
        // high.
        e.Mean = float(((n - 1) * double(e.Mean) + e.Measured) / n);
        e.MeanDev = e.Mean - e.Nominal;
        if (e.Deviation < -tolerance) {
            ++e.TimesLow;
            t.outside = true;
        }
        if (e.Deviation > tolerance) {
            ++e.TimesHigh;
            t.outside = true;
        }
    }
    // The grid texts and colours are taken before the split gap is merged below, so the grid shows
    // both halves separately.
    t.grid = speedGridRows(t);
    t.gridRed = speedGridColours(t, Tolerance);
    // The index pulse cuts one gap in two: the chart shows the whole gap's deviation at the first bar.
    t.bars.clear();
    if (S > 1) {
        // Entry 1 takes the whole gap's deviation and entry 0 gets no bar: 61 entries give 60
        // bars.
        t.entries[1].Deviation = t.entries[0].Deviation + t.entries[1].Deviation;
        for (int j = 1; j < S; ++j)
            t.bars.push_back(t.entries[size_t(j)].Deviation);
    }
    if (n == 1)
        t.FirstRpm = Rpm;
    t.LastRpm = Rpm;
    t.MeanRpm = ((n - 1) * t.MeanRpm + Rpm) / n;
}

QList<QStringList> speedGridRows(const SpeedTest& t) {
    QList<QStringList> rows;
    for (size_t j = 0; j < t.entries.size(); ++j) {
        const TRpmTestEntry& e = t.entries[j];
        // Eight columns: gap number from 1, nominal, measured, deviation, mean, mean deviation,
        // times high, times low.
        rows << QStringList{QString::number(j + 1),       fixed("0.00", e.Nominal),
                            fixed("0.00", e.Measured),    fixed("0.00", e.Deviation),
                            fixed("0.00", e.Mean),        fixed("0.00", e.MeanDev),
                            QString::number(e.TimesHigh), QString::number(e.TimesLow)};
    }
    return rows;
}

QList<std::array<bool, 8>> speedGridColours(const SpeedTest& t, double Tolerance) {
    QList<std::array<bool, 8>> red;
    for (const TRpmTestEntry& e : t.entries) {
        const bool deviation = beyond(e.Deviation, Tolerance);
        const bool mean = beyond(e.MeanDev, Tolerance);
        // Flags follow speedGridRows' columns: measured and deviation by the latest deviation,
        // mean and mean deviation by the mean deviation, the counters once nonzero.
        red.append({false, false, deviation, deviation, mean, mean, e.TimesHigh > 0, e.TimesLow > 0});
    }
    return red;
}

// ---- sampling and angles ----

std::optional<Sampling> sampleCycle(double cycleSeconds, double Rpm, int points) {
    // Zero, negative, NaN or infinite speed, or fewer than one point, give no sampling; so does an
    // interval too large for an int.
    if (!(Rpm > 0) || !std::isfinite(Rpm) || points < 1)
        return std::nullopt;
    // Microseconds between samples over cycleSeconds / Rpm seconds: 60 at 1000 rpm over 1024
    // points is 58.59, sent as 59.
    const auto interval = [&](int n) { return cycleSeconds / Rpm / n * 1000000; };
    if (!(interval(points) < double(INT_MAX)))
        return std::nullopt;
    // The interval is judged as sent, to whole microseconds.
    qint64 us = platform::rtl::Round(interval(points));
    // Too short an interval halves the points, rounded, until it reaches kMinIntervalUs or one
    // point is left.
    while (us < kMinIntervalUs && points > 1) {
        points = int(platform::rtl::Round(points / 2.0));
        us = platform::rtl::Round(interval(points));
    }
    return Sampling{points, int(us)};
}

std::optional<Sampling> cylinderSampling(int Stroke, double Rpm) {
    return sampleCycle(Stroke == 4 ? 120 : 60, Rpm, 1024);
}

int oscilloscopePoints(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // Text that is not a whole number after trimming, or outside 2 to kMaxOscPoints, falls back to
    // kDefaultOscPoints.
    return ok && n >= 2 && n <= kMaxOscPoints ? n : kDefaultOscPoints;
}

MaxValue FindFirstMaxValue(const QStringList& list) {
    MaxValue best{0, 0};
    for (int i = 0; i < list.size(); ++i) {
        const double v = platform::rtl::StrToFloat(list[i]);
        // Strictly greater keeps the first of equal maxima; with no positive sample the result
        // stays value 0 at index 0.
        if (v > best.value)
            best = {v, i};
    }
    return best;
}

QStringList cylinderAngles(const QStringList& samples, int Stroke) {
    QStringList angles;
    const int count = int(samples.size());
    if (count == 0)
        return angles;
    const double C = Stroke * 180.0;
    const double step = C / count;
    // The start puts the highest sample 12 degrees after zero: 360 two-stroke samples with the
    // maximum at 90 give start -90, then 270, then 282, and sample 90 at 372 wraps to 12.
    double start = -FindFirstMaxValue(samples).index * step;
    while (start < 0)
        start += 360;
    while (start > 360)
        start -= 360;
    start += 12;
    for (int k = 0; k < count; ++k) {
        double a = k * step + start;
        while (a > C / 2)
            a -= C;
        while (a < -C / 2)
            a += C;
        angles << fixed("0.00", a);
    }
    if (Stroke == 4) {
        // For a four-stroke, h is half a cycle after z; if its sample is higher, the two halves'
        // angles are swapped pair by pair, count/2 times, so sample h takes z's angle.
        int z = qvnw::TDM_QVNW::FindZeroAngleIndex(angles);
        int h = z + count / 2;
        if (h > count - 1)
            h -= count;
        if (platform::rtl::StrToFloat(samples[h]) > platform::rtl::StrToFloat(samples[z]))
            for (int i = 0; i < count / 2; ++i) {
                angles.swapItemsAt(z, h);
                z = (z + 1) % count;
                h = (h + 1) % count;
            }
    }
    return angles;
}

std::optional<int> manualRpm(const QString& text) {
    // Only one to five digits pass, so no sign, space or value above 99999; 0 is accepted.
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return text.toInt();
}

} // namespace rt6000
