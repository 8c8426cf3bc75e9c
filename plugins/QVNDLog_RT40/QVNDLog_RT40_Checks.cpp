// Computations of the run on the datalogger's words and the chain's values.

#include "plugins/QVNDLog_RT40/QVNDLog_RT40_Checks.h"

#include "platform/rtl/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rt40 {

// For example 1, 2 and 3 give 65536 + 512 + 3 = 66051.
long long ticksOf(int high, int middle, int low) {
    return (long long)high * 65536 + (long long)middle * 256 + low;
}

// Zero or negative ticks give 0 rather than dividing by zero.
double rpmFromTicks(long long ticks, int strokeFactor) {
    if (ticks <= 0)
        return 0;
    return strokeFactor * 240.0 / (double(ticks) * kClockTick);
}

FlywheelCount checkFlywheel(const QStringList& gapWords, double rpm, double toleranceDegrees) {
    // The expected gaps are fractions of t12: 1/12, 3/12 and 9/12 of it. At rpm 100, t12 is 0.02,
    // t3 0.005 and t9 0.015.
    const double t12 = rpm > 0 ? 60.0 / (rpm * 30.0) : 1e20;
    const double t1 = t12 / 12;
    const double t3 = 3 * t1;
    const double t9 = 9 * t1;
    const double tol = toleranceDegrees * t1;
    FlywheelCount c;
    for (const QString& word : gapWords) {
        const double t = word.toInt() * 8 * kClockTick;
        // A gap is matched against 12, then 9, then 3 units, so with a wide tolerance the first
        // match wins.
        if (std::fabs(t - t12) < tol)
            ++c.n12;
        else if (std::fabs(t - t9) < tol)
            ++c.n9;
        else if (std::fabs(t - t3) < tol)
            ++c.n3;
        else {
            ++c.unknown;
            // farOff marks an unknown gap at least one unit t1 away from all three expected
            // lengths, not just outside the tolerance.
            if (std::fabs(t - t12) >= t1 && std::fabs(t - t9) >= t1 && std::fabs(t - t3) >= t1)
                c.farOff = true;
        }
    }
    return c;
}

QString flywheelMessage(const FlywheelCount& c) {
    const QString unstable = QStringLiteral("Error due to unstable engine condition or too low engine Rpm.");
    QStringList lines{
        QStringLiteral("Error in rpm measuring chain."),
        QStringLiteral("Refer to section \"Error in rpm measuring chain\" in manual."),
        QString(),
        QStringLiteral("    No. of 12\u00b0 pulses: Expected 29, Found %1").arg(c.n12),
        QStringLiteral("    No. of   9\u00b0 pulses: Expected   1, Found %1").arg(c.n9),
        QStringLiteral("    No. of   3\u00b0 pulses: Expected   1, Found %1").arg(c.n3),
        QStringLiteral("    No. of unknowns: Expected   0, Found %1").arg(c.unknown),
    };
    // The first matching case gives the extra line; a single unknown gap adds none.
    if (c.unknown >= 3) {
        lines << QStringLiteral("Multiple errors are detected in rpm measurements.");
        if (!c.farOff)
            lines << unstable;
    } else if (c.n3 + c.n9 > 1) {
        lines << QStringLiteral("It seems like one of the 12\u00b0 pulses is not detected properly.");
        if (!c.farOff)
            lines << unstable;
    } else if (c.unknown == 0) {
        lines << QStringLiteral("Datalogger seems unable to detect index pulse.");
    } else if (c.unknown == 2) {
        lines << QStringLiteral("Index pulse is not detected in correct position.");
    }
    lines << QString() << QStringLiteral("Measurement will be aborted");
    // Lines are joined with carriage returns, and the empty entries give blank lines.
    return lines.join(u'\r');
}

// Min and Max take only valid samples within 15 % of the rounded mean of themselves and the two
// valid samples before; for the first two samples the missing ones count as 0. So 300, 300, 300
// gives means 100, 200, 300, and only the third sample counts. With no such sample Min stays at
// the int maximum and Max at 0. Text that is not a number goes to badSamples and does not move the
// window.
void GetMinMax(const QStringList& samples, int& Min, int& Max, QStringList* badSamples) {
    Min = std::numeric_limits<int>::max();
    Max = 0;
    long long p1 = 0, p2 = 0;
    for (const QString& text : samples) {
        bool ok = false;
        const int d = text.trimmed().toInt(&ok);
        if (!ok) {
            if (badSamples)
                *badSamples << text;
            continue;
        }
        // Halves to even, as the datalogger's software always rounded.
        const double a = std::nearbyint(double(p2 + p1 + d) / 3.0);
        const bool near = a != 0 && std::fabs(d - a) / a < 0.15;
        if (d > Max && near)
            Max = d;
        if (d < Min && near)
            Min = d;
        p2 = p1;
        p1 = d;
    }
}

// All three multipliers must be nonzero: 2, 5 and 10 give 1000 / 100 = 10. Otherwise a problem is
// added and the factors fall back to 1.
ConversionFactors cylinderFactors(const ChainValues& c, QStringList* problems) {
    if (c.dataloggerCylMult != 0 && c.amplifierCylMult != 0 && c.cylSensorMult != 0)
        return {1.0, 1000.0 / (c.amplifierCylMult * c.dataloggerCylMult * c.cylSensorMult), 0};
    if (problems)
        *problems << QStringLiteral(
            "Calibration factor for Datalogger, Amplifier or Cylinder Pressure Senor is "
            "zero, resulting in division by zero. Please check setup.");
    return {1.0, 1.0, 0};
}

ConversionFactors fuelFactors(const ChainValues& c, QStringList* problems) {
    const auto problem = [&](const QString& text) {
        if (problems)
            *problems << text;
    };
    // A sensor marked "N/A" gets all-zero factors and no problem.
    if (c.fuelSensorType == QLatin1String("N/A"))
        return {0, 0, 0};
    ConversionFactors f;
    if (c.dataloggerFuelMult != 0) {
        f.mult1 = 1.0 / c.dataloggerFuelMult;
    } else {
        problem(
            QStringLiteral("Calibration factor for Datalogger (fuel pressure channel) is zero, resulting in "
                           "division by zero. Please check setup."));
        f.mult1 = 1.0;
    }
    f.offset = c.fuelSensorOffset;
    const QString& type = c.fuelSensorType;
    // The four listed types take the sensor multiplier as it stands. The next type derives it,
    // e.g. multipliers 2 and 10 give 1500 / 100 = 15. An unknown type also drops the offset.
    if (type == QLatin1String("Omega PX605-20K") || type == QLatin1String("ScanSense PS2000") ||
        type == QLatin1String("IPT-01 1000 bar") || type == QLatin1String("Special 0-1500 bar")) {
        f.mult2 = c.fuelSensorMult;
    } else if (type == QLatin1String("Intersonde GX-22")) {
        if (c.amplifierFuelMult != 0 && c.fuelSensorMult != 0) {
            f.mult2 = 1500.0 / (c.amplifierFuelMult * c.fuelSensorMult * 5);
        } else {
            problem(
                QStringLiteral("Calibration factor for Amplifier or Fuel Pressure Sensor is zero, resulting "
                               "in division by zero. Please check setup."));
            f.mult2 = 1.0;
        }
    } else {
        problem(QStringLiteral("Unknown fuel pressure sensor: \"") + type + u'"');
        f.mult2 = 1.0;
        f.offset = 0;
    }
    return f;
}

bool scavengeTooLow(const ChainValues& c, int sensor, double raw) {
    const double m = c.dataloggerScavMult[sensor];
    // A multiplier that is not positive, NaN included, counts as too low.
    return !(m > 0) || raw / m < c.scavAirSensorOffset - 0.5;
}

double scavengePressure(const ChainValues& c, int sensor, double raw) {
    const double m = c.dataloggerScavMult[sensor];
    if (!(m > 0))
        return 0;
    // Raw 300, multiplier 100, offset 1 and factor 2 give (3 - 1) * 2 = 4 bar; results below 0
    // become 0.
    const double bar = (raw / m - c.scavAirSensorOffset) * c.scavAirSensorMult;
    return bar < 0 ? 0 : bar;
}

ManualValue checkManualScavenge(const QString& text, double& bar) {
    if (!platform::rtl::TryStrToFloat(text, bar))
        return ManualValue::NotANumber;
    // 0 and 5 bar themselves are accepted.
    return bar >= 0 && bar <= 5 ? ManualValue::Accepted : ManualValue::OutOfRange;
}

// ---- what a measurement can give ----

QString cycleWordsProblem(qsizetype words) {
    if (words == kCycleWords)
        return {};
    return QStringLiteral(
               "The datalogger sent %1 words of curves where one working cycle has %2 (360 cylinder "
               "and 360 fuel samples of a two-stroke engine, or 720 cylinder samples of a "
               "four-stroke one)")
        .arg(words)
        .arg(kCycleWords);
}

ventrix::engine::CurveFindings curvesFindings(const QStringList& cylinder, const QStringList* fuel,
                                              int revolutions, const ChainValues& chain, bool fuelLoop,
                                              const ventrix::engine::PressureRange& range) {
    // Called without a problem list, so zero calibration factors fall back to 1 silently.
    const ConversionFactors cyl = cylinderFactors(chain, nullptr);
    double zero = std::numeric_limits<double>::infinity();
    for (const QString& sample : cylinder)
        zero = std::min(zero, sample.toDouble());
    const auto toBar = [&](double counts) { return (counts - zero) / cyl.mult1 * cyl.mult2 / revolutions; };
    ventrix::engine::CurveFindings found =
        ventrix::engine::checkPressureCurve(QStringLiteral("cylinder pressure"), cylinder, toBar, range);
    // Fuel is checked only when the cylinder curve was accepted, a fuel curve was given, the fuel
    // channel is a current loop and its multiplier is positive.
    if (found.refusal.isEmpty() && fuel && fuelLoop && chain.dataloggerFuelMult > 0)
        found.refusal = ventrix::engine::currentLoopProblem(
            QStringLiteral("fuel pressure"), *fuel,
            [&](double counts) { return counts / chain.dataloggerFuelMult / revolutions; },
            chain.fuelSensorOffset);
    // A refusal outranks any warning, so the warning is dropped.
    if (!found.refusal.isEmpty())
        found.warning.clear();
    return found;
}

} // namespace rt40
