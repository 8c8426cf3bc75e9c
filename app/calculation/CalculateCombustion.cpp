// The calculation's compression, ignition and smoothing: the compression fit mirrored about TDC, the
// ignition search on the slopes of the pressure and compression curves, and the quadratic pieces that smooth
// a four-stroke curve around ignition and the maximum.

#include "app/calculation/CalculateCore.h"
#include "app/calculation/CalculateDetail.h"

#include "app/calculation/LeastSqr.h"
#include "platform/rtl/Arithmetic.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace qvnw::calc {

using detail::walkError;
namespace checked = platform::checked;

namespace {

double degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

// The polynomial with the coefficients of a least-squares fit, evaluated term by term.
double polynomial(const LeastSqrCoefficients& c, int terms, double x) {
    double sum = c[0];
    double power = 1.0;
    for (int k = 1; k < terms; ++k) {
        power *= x;
        sum += c[k] * power;
    }
    return sum;
}

// A kind-3 fit of the points; a failed fit leaves the cleared coefficients (all 0).
LeastSqrCoefficients fitPolynomial(int count, const LeastSqrVector& x, const LeastSqrVector& y, int terms) {
    LeastSqrCoefficients coefficients{};
    LeastSqrVector fit{}, residuals{};
    double sumOfSquares = 0, stdDeviation = 0;
    uint8_t error = 0;
    LeastSquares(count, x, y, terms, coefficients, fit, residuals, sumOfSquares, stdDeviation, error,
                 LSqrPolynomial);
    return coefficients;
}

// step := count / parts rounded (halves to even), one more when that falls short, at least 1.
int fitStep(int count, int parts) {
    int step = int(platform::rtl::Round(double(count) / parts));
    if (step * parts < count)
        ++step;
    return step == 0 ? 1 : step;
}

} // namespace

// ---- compression and ignition ----

CompressionResult CalculateCompressionCurve(const EngineTypeValues& type, const Curve& Angles,
                                            Curve& Compression) {
    double start = -10.5, end = -4.0;
    if (type.EarlyIgnPoint) {
        start = -14.5;
        end = -8.0;
    } else if (type.LateIgnPoint) {
        start = -8.5;
        end = -2.0;
    }
    const int n = Angles.size();
    CompressionResult result;

    // Back from TDC to the window start.
    int i = FindZeroAngleIndex(Angles);
    int k = 0;
    while (Angles.at(i) > start) {
        i = wrapIndex(i, -1, n);
        if (++k > n)
            walkError("compression window");
    }
    result.StartIndex = i;

    // At most 15 points over the window, the first one step after its start, then their mirror images.
    const int step = fitStep(k, 14);
    LeastSqrVector x{}, y{};
    int m = 0;
    int b = result.StartIndex;
    while (Angles.at(b) <= end && m < 15) {
        b = wrapIndex(b, step, n);
        x[m] = Angles.at(b);
        y[m] = Compression.at(b);
        ++m;
    }
    for (int j = 1; j <= m; ++j) {
        x[m + j - 1] = -x[m - j];
        y[m + j - 1] = y[m - j];
    }
    const LeastSqrCoefficients c = fitPolynomial(2 * m, x, y, 5);

    Compression.fill(0.0, 1);
    result.EndIndex = result.StartIndex;
    int steps = 0;
    for (int j = result.StartIndex; Angles.at(j) < -start; j = wrapIndex(j, 1, n)) {
        if (++steps > n)
            walkError("compression curve");
        Compression.set(j, checked::finite(polynomial(c, 5, Angles.at(j))), 2);
        result.EndIndex = j;
    }
    result.Pcomp = c[0];
    return result;
}

IgnitionResult FindIgnitionPoint(const EngineTypeValues& type, const Curve& Angles, const Curve& Pressure) {
    IgnitionResult result;
    // Three working curves per call: kept per thread and assigned into, so a call neither allocates nor
    // hands whole curves back to the system for the next call to fault in again.
    thread_local Curve compression, slope, diff;
    compression = Pressure;
    const CompressionResult comp = CalculateCompressionCurve(type, Angles, compression);
    result.Pcomp = comp.Pcomp;
    result.StartIndex = comp.StartIndex;
    result.EndIndex = comp.EndIndex;
    slope = compression;
    diff = compression;

    const int n = Angles.size();
    const double step = checked::div(180.0 * type.Stroke, n);
    int steps = 0;
    for (int i = comp.StartIndex; i != comp.EndIndex; i = wrapIndex(i, 1, n)) {
        if (++steps > n)
            walkError("slope range");
        const int j = wrapIndex(i, 1, n);
        const double g = degrees(std::atan((Pressure.at(j) - Pressure.at(i)) / step));
        const double h = degrees(std::atan((compression.at(j) - compression.at(i)) / step));
        slope.set(i, g, 1);
        diff.set(i, g - h, 1);
    }

    if (type.Stroke == 2) {
        int i = wrapIndex(comp.EndIndex, -1, n);
        steps = 0;
        while (true) {
            if (++steps > n)
                walkError("ignition search");
            if (diff.at(i) < 40) {
                double sum = 0, max = 0;
                for (int k = 0; k < 5; ++k) {
                    // Indices below 0 all read the last sample.
                    const int at = i - k < 0 ? n - 1 : i - k;
                    const double v = diff.at(at);
                    sum += v;
                    max = std::max(max, v);
                }
                if (!(sum >= 40 && max >= 40))
                    break;
            }
            i = wrapIndex(i, -1, n);
        }
        result.IgnIndex = wrapIndex(i, 1, n);
    } else if (type.Stroke == 4) {
        const int endM1 = wrapIndex(comp.EndIndex, -1, n);
        int t = comp.StartIndex;
        steps = 0;
        int best = comp.StartIndex;
        double lowest = 1e99;
        const int w = int(platform::rtl::Round(4.0 / step));
        while (true) {
            // a. The next sample whose slope difference exceeds 20.
            bool ended = false;
            do {
                t = wrapIndex(t, 1, n);
                ++steps;
                if (steps > 100 || t == endM1) {
                    ended = true;
                    break;
                }
            } while (!(diff.at(t) > 20));
            if (ended)
                break;
            // b. Enough rise over five samples.
            double sum = 0;
            for (int k = 0; k < 5; ++k)
                sum += diff.at(wrapIndex(t, k, n));
            if (sum < 60)
                continue;
            // c. The lowest pressure among the candidates.
            if (Pressure.at(t) < lowest) {
                lowest = Pressure.at(t);
                best = t;
            }
            // d. Past the rising slope.
            int u = t;
            while (steps <= 100 && u != endM1 &&
                   (slope.at(u) >= slope.at(wrapIndex(u, -1, n)) || slope.at(u) > 0)) {
                u = wrapIndex(u, 1, n);
                ++steps;
            }
            if (steps > 100 || u == endM1)
                break;
            // e. A rise right after the candidate rejects it.
            bool rising = false;
            for (int k = 1; k <= w; ++k)
                if (slope.at(wrapIndex(t, k, n)) > 0)
                    rising = true;
            if (!rising)
                break;
            t = u;
        }
        result.IgnIndex = best;
    } else {
        result.IgnIndex = comp.EndIndex;
    }

    result.IgnPoint = Angles.at(result.IgnIndex);
    if (result.IgnPoint < -20 || result.IgnPoint > 20)
        result.IgnPoint = 0;
    return result;
}

// ---- smoothing ----

namespace {

// The first sample at or above angle: back from the last sample while above it, then forward.
int smoothingIndex(const Curve& Angles, double angle) {
    const int n = Angles.size();
    int i = n - 1;
    int steps = 0;
    while (Angles.at(i) > angle) {
        i = wrapIndex(i, -1, n);
        if (++steps > n)
            walkError("smoothing index search");
    }
    steps = 0;
    while (Angles.at(i) < angle) {
        i = wrapIndex(i, 1, n);
        if (++steps > n)
            walkError("smoothing index search");
    }
    return i;
}

} // namespace

std::vector<int> SmoothingFitSamples(const Curve& Angles, int first, int end, int step) {
    const int n = Angles.size();
    const double endAngle = Angles.at(end);
    std::vector<int> samples;
    for (int j = 0; Angles.at(wrapIndex(first + j * step, 0, n)) <= endAngle && j <= 28;) {
        ++j;
        samples.push_back(first + j * step > n - 1 ? 0 : first + j * step);
        // The start moves on first and is tested after.
        if (++first + j * step >= n)
            first = 0;
    }
    return samples;
}

namespace {

void smoothPiece(const Curve& Angles, Curve& Pressure, int from, int to, int widenFrom, int widenTo) {
    const int n = Angles.size();
    int first = from - widenFrom;
    if (first < 0)
        first += n;
    int e = to + widenTo;
    if (e > n - 1)
        e -= n;
    int f = e - first;
    if (f >= -3 && f <= -1)
        f = -f;
    else if (f < 0)
        f += n;
    if (f < 4)
        return;

    const std::vector<int> samples = SmoothingFitSamples(Angles, first, e, fitStep(f, 28));
    LeastSqrVector x{}, y{};
    for (size_t k = 0; k < samples.size(); ++k) {
        x[k] = Angles.at(samples[k]);
        y[k] = Pressure.at(samples[k]);
    }
    const LeastSqrCoefficients c = fitPolynomial(int(samples.size()), x, y, 3);

    const double toAngle = Angles.at(to);
    int steps = 0;
    for (int i = from; Angles.at(i) < toAngle; i = wrapIndex(i, 1, n)) {
        if (++steps > n)
            walkError("smoothing piece");
        Pressure.set(i, checked::finite(polynomial(c, 3, Angles.at(i))), 2);
    }
}

void setMean(Curve& Pressure, int at, int a, int b) {
    const int n = Pressure.size();
    Pressure.set(wrapIndex(at, 0, n),
                 (Pressure.at(wrapIndex(a, 0, n)) + Pressure.at(wrapIndex(b, 0, n))) / 2.0, 2);
}

} // namespace

void SmoothCurve(const Curve& Angles, Curve& Pressure, double IgnPoint, double PCylPos) {
    double a[4];
    a[0] = IgnPoint + 0.5;
    if (IgnPoint > 6) {
        a[1] = PCylPos - 2.5;
        a[2] = PCylPos + 4;
        a[3] = IgnPoint + 20;
    } else {
        a[1] = PCylPos - 5;
        a[2] = PCylPos + 5;
        a[3] = IgnPoint + 25;
    }
    const int widen[4] = {0, 2, 2, 4};
    int idx[4];
    for (int k = 0; k < 4; ++k)
        idx[k] = smoothingIndex(Angles, a[k]);
    for (int k = 0; k < 3; ++k)
        smoothPiece(Angles, Pressure, idx[k], idx[k + 1], widen[k], widen[k + 1]);
    // Blend each junction with its neighbours, each step using the values just written.
    for (int k = 0; k < 4; ++k) {
        const int i = idx[k];
        setMean(Pressure, i - 1, i - 2, i);
        setMean(Pressure, i, i - 1, i + 1);
        setMean(Pressure, i + 1, i, i + 2);
    }
}

} // namespace qvnw::calc
