/*
 * Device values are checked against what an engine of the given type can produce. highestSpeed and
 * highestPower give 1.2 times the rating, or a fixed ceiling when the rating is not set. The
 * problem functions compare values with these ceilings and write the message with shown and the
 * limit texts, and they return an empty string for an acceptable value. The curve checks read each
 * sample text through readSample, convert it with the caller's function and test it with within,
 * and they stop at the first sample outside. No state is kept between calls.
 */
#include "base/enginelimits/EngineLimits.h"

#include "platform/rtl/NumberText.h"

#include <algorithm>
#include <cmath>

namespace ventrix::engine {

namespace {

// A computed value in a message: six significant digits, "." always, and words for what is no number.
QString shown(double value) {
    // NaN and the infinities get words instead of digits. Other values use 'g' with six
    // significant digits, so 1234.5678 is shown as "1234.57" and 10000 as "10000".
    if (std::isnan(value))
        return QStringLiteral("not a number");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("infinite") : QStringLiteral("minus infinite");
    return QString::number(value, 'g', 6);
}

QString speedLimitText(const Rating& rating) {
    // With MCRRpm 100 this reads "120 rpm, 120 % of the engine type's rated speed of 100 rpm
    // (MCRRpm)".
    if (rating.mcrRpm > 0)
        return QStringLiteral("%1 rpm, %2 % of the engine type's rated speed of %3 rpm (MCRRpm)")
            .arg(shown(highestSpeed(rating)), shown(kBeyondRatingShare * 100), shown(rating.mcrRpm));
    // A rating of 0 or below, or NaN, fails the test above and falls back to the fixed 10000 rpm.
    return QStringLiteral("%1 rpm, more than any engine turns (the engine type has no rated speed, MCRRpm)")
        .arg(shown(kAnyEngineMaxRpm));
}

// Built the same way as speedLimitText, with MCRPower and the fixed 200000 kW instead.
QString powerLimitText(const Rating& rating) {
    if (rating.mcrPowerKW > 0)
        return QStringLiteral("%1 kW, %2 % of the engine type's rated power of %3 kW (MCRPower)")
            .arg(shown(highestPower(rating)), shown(kBeyondRatingShare * 100), shown(rating.mcrPowerKW));
    return QStringLiteral(
               "%1 kW, more than any engine delivers (the engine type has no rated power, MCRPower)")
        .arg(shown(kAnyEngineMaxKW));
}

// Within [lowest, highest], a rounding of the conversion's last digits aside.
bool within(double value, double lowest, double highest) {
    // The slack grows with the larger bound, so a range reaching 240 allows 2.4e-7 over. It never
    // falls below 1e-9. Non-finite values are refused whatever the bounds.
    const double slack = 1e-9 * std::max({1.0, std::fabs(lowest), std::fabs(highest)});
    return std::isfinite(value) && value >= lowest - slack && value <= highest + slack;
}

// The sample's text as a number; NaN for a text that is none, so every range check refuses it.
double readSample(const QString& sample) {
    // When TryStrToFloat fails, the result is NaN whatever was left in value.
    double value = 0;
    return platform::rtl::TryStrToFloat(sample, value) ? value : std::nan("");
}

} // namespace

// MCRRpm 500 gives 600. MCRRpm 0, a negative value or NaN gives 10000.
double highestSpeed(const Rating& rating) {
    return rating.mcrRpm > 0 ? kBeyondRatingShare * rating.mcrRpm : kAnyEngineMaxRpm;
}

double highestPower(const Rating& rating) {
    return rating.mcrPowerKW > 0 ? kBeyondRatingShare * rating.mcrPowerKW : kAnyEngineMaxKW;
}

QString runningSpeedProblem(double rpm, const Rating& rating) {
    // Only a finite speed above 0 and at most highestSpeed passes, so 0 rpm is refused here,
    // unlike in shaftValuesProblem.
    if (std::isfinite(rpm) && rpm > 0 && rpm <= highestSpeed(rating))
        return {};
    // The speed is finite and positive but above the ceiling, so the message names the limit.
    if (std::isfinite(rpm) && rpm > 0)
        return QStringLiteral("an engine speed of %1 rpm, above %2").arg(shown(rpm), speedLimitText(rating));
    // Zero, negative, NaN and infinite speeds all reach this text.
    return QStringLiteral("an engine speed of %1 rpm, where a running engine turns above 0 rpm")
        .arg(shown(rpm));
}

QString revolutionsProblem(int revolutions, int seconds, const Rating& rating) {
    // MCRRpm 100 over 30 s gives floor(120 * 30 / 60) = 60. Without a rating it gives 5000. With
    // seconds of 0 or less, most is at most 0, so every count is refused.
    const int most = int(std::floor(highestSpeed(rating) * seconds / 60));
    if (revolutions >= 1 && revolutions <= most)
        return {};
    // The chained arg calls fill %1 to %4 in order: the count, the maximum, the speed limit text
    // and the seconds.
    return QStringLiteral("%1 revolutions, where a measurement turns the engine 1 to %2 times (at most %3 in "
                          "the %4 s it may take)")
        .arg(revolutions)
        .arg(most)
        .arg(speedLimitText(rating))
        .arg(seconds);
}

// Zero passes for both values, since a stopped shaft is valid. Both failures are collected, and
// they are joined with " and " when both occur.
QString shaftValuesProblem(double kW, double rpm, const Rating& rating) {
    QStringList problems;
    if (!(std::isfinite(kW) && kW >= 0 && kW <= highestPower(rating)))
        problems << QStringLiteral("a shaft power of %1 kW, where the engine delivers 0 to %2")
                        .arg(shown(kW), powerLimitText(rating));
    if (!(std::isfinite(rpm) && rpm >= 0 && rpm <= highestSpeed(rating)))
        problems << QStringLiteral("a shaft speed of %1 rpm, where the engine turns 0 to %2")
                        .arg(shown(rpm), speedLimitText(rating));
    return problems.join(QStringLiteral(" and "));
}

// ---- cylinder curves ----

PressureRange cylinderPressureRange(double pmaxAbs, double startLimitPercent) {
    // The fields default to 0, so without a usable start limit leastSwing stays 0 and any rise
    // passes the swing check.
    PressureRange r;
    // PmaxAbs 180 with a start limit of 10 % gives highest 360, lowest -36 and leastSwing 18.
    if (std::isfinite(pmaxAbs) && pmaxAbs > 0) {
        r.highest = kSensorRangeShareOfPmaxAbs * pmaxAbs;
        r.origin = QStringLiteral("twice the engine type's absolute Pmax limit PmaxAbs of %1 bar")
                       .arg(shown(pmaxAbs));
        if (std::isfinite(startLimitPercent) && startLimitPercent > 0)
            r.leastSwing = pmaxAbs * startLimitPercent / 100;
    } else {
        // Without PmaxAbs the range is 400 bar, lowest becomes -40 and leastSwing is 0.
        r.highest = kSensorRangeWithoutPmaxAbs;
        r.origin = QStringLiteral("a fixed range: the engine type has no absolute Pmax limit PmaxAbs");
    }
    r.lowest = -r.highest / 10;
    return r;
}

CurveFindings checkPressureCurve(const QString& curve, const QStringList& samples,
                                 const std::function<double(double)>& toBar, const PressureRange& range) {
    // Empty samples are a refusal here, whereas currentLoopProblem accepts them.
    if (samples.isEmpty())
        return {QStringLiteral("the %1 curve has no samples").arg(curve), {}};
    double least = 0, most = 0;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        // A sample that is no number becomes NaN, and within refuses NaN, even if toBar passes it
        // through.
        const double bar = toBar(readSample(samples[i]));
        if (!within(bar, range.lowest, range.highest))
            return {QStringLiteral(
                        "sample %1 of the %2 curve reads %3, which is %4 bar, outside the %5 to %6 bar "
                        "a cylinder pressure sensor measures on this engine (%7)")
                        .arg(i + 1)
                        .arg(curve, samples[i], shown(bar), shown(range.lowest), shown(range.highest),
                             range.origin),
                    {}};
        // The first sample seeds both extremes, so negative curves are tracked correctly.
        if (i == 0 || bar < least)
            least = bar;
        if (i == 0 || bar > most)
            most = bar;
    }
    const double swing = most - least;
    // The swing is 0 only when every sample converts to the same bar value. The message quotes the
    // first sample's text.
    if (swing <= 0)
        return {
            QStringLiteral("every sample of the %1 curve reads %2 (%3 bar): the curve shows no compression")
                .arg(curve, samples[0], shown(least)),
            {}};
    // A curve with samples 0, 5 and 20 bar has a swing of 20, so it passes a leastSwing of 18 with
    // no findings.
    if (swing >= range.leastSwing)
        return {};
    return {{},
            QStringLiteral("the %1 curve rises only %2 bar, below the %3 bar start threshold (PmaxAbs x "
                           "CylMeasureStartLimit %) its sensor passed")
                .arg(curve, shown(swing), shown(range.leastSwing))};
}

// An offset of 0 mA accepts -0.4 to 17 mA. The first failing sample is reported with its 1-based
// position and its raw text.
QString currentLoopProblem(const QString& curve, const QStringList& samples,
                           const std::function<double(double)>& toMilliAmps, double offsetMa) {
    const double lowest = offsetMa - kLoopBelowZeroMa;
    const double highest = offsetMa + kLoopSpanMa;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        const double ma = toMilliAmps(readSample(samples[i]));
        if (!within(ma, lowest, highest))
            return QStringLiteral(
                       "sample %1 of the %2 curve reads %3, which is %4 mA, outside the %5 to %6 mA "
                       "of a working current loop with its zero at %7 mA")
                .arg(i + 1)
                .arg(curve, samples[i], shown(ma), shown(lowest), shown(highest), shown(offsetMa));
    }
    return {};
}

} // namespace ventrix::engine
