/*
 * Models one two-stroke engine's cylinder and fuel-injection pressures and turns them into sensor
 * volts. varyEngine derives a run's model from a seed, scaling its load and each cylinder's share
 * of the fuel. EngineCurves integrates each cylinder's closed cycle once, on construction, into a
 * table at tenth-of-a-degree steps. Later pressure queries wrap the angle and interpolate that
 * table; fuel pressure is computed directly. facts scans the stored tables for the values a
 * measurement should match, and the volts methods shift crank angles by each cylinder's top dead
 * centre before scaling.
 */
#include "tests/sim/rt6000/Rt6000EngineModel.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace ventrix::sim {

namespace {

constexpr double kPi = std::numbers::pi;

double radians(double degrees) {
    return degrees * kPi / 180.0;
}

// Fraction of the fuel burnt at angle (Wiebe).
double burnt(const EngineModel& m, double start, double angle) {
    // Nothing burns before the start, which also keeps pow away from a negative base.
    if (angle <= start)
        return 0.0;
    const double x = (angle - start) / m.combustionDuration;
    // x is not clamped, so past the duration the fraction keeps approaching 1: at x = 1 with
    // wiebeA 6.9 it is already 1 - e^-6.9, about 0.999.
    return 1.0 - std::exp(-m.wiebeA * std::pow(x, m.wiebeM + 1.0));
}

// A small generator whose numbers depend on nothing but its seed, on every machine and library.
class SplitMix {
public:
    explicit SplitMix(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Evenly in [-1, 1).
    double symmetric() { return double(next() >> 11) * 0x1.0p-52 - 1.0; }

private:
    std::uint64_t state_;
};

} // namespace

EngineRun varyEngine(const EngineModel& model, const EngineVariation& variation, int run) {
    EngineRun out{model};
    if (run <= 0)
        return out;
    // Each run has a stream of its own, so a run's engine does not depend on what earlier runs drew.
    SplitMix draw(variation.seed ^ (0xD1B54A32D192ED03ull * std::uint64_t(run)));
    out.load = 1.0 + variation.load * draw.symmetric();
    // Example: variation.load 0.03 and a draw of 0.5 give load 1.015 and speed cbrt(1.015), about
    // 1.005.
    out.speed = std::cbrt(out.load);
    EngineModel& m = out.engine;
    m.heatRelease *= out.load;
    // The turbocharger's air and the injection pressure rise and fall with the load.
    m.scavengePressure *= out.load;
    // Injection moves half as much as the load: load 1.02 makes the peak 1.01 times larger.
    m.injectionPeak *= 1.0 + (out.load - 1.0) / 2.0;
    for (EngineCylinder& c : m.cylinders)
        c.heatScale *= 1.0 + variation.cylinders * draw.symmetric();
    return out;
}

EngineCurves::EngineCurves(EngineModel model) : model_(std::move(model)) {
    curves_.reserve(model_.cylinders.size());
    for (const EngineCylinder& cylinder : model_.cylinders)
        curves_.push_back(computeCylinder(cylinder, cylinder.heatScale));
}

double EngineCurves::wrap(double angle) {
    // Maps any angle into [-180, 180): 190 gives fmod(370, 360) = 10, then -170; -190 gives -10 +
    // 360 = 350, then 170.
    double a = std::fmod(angle + 180.0, 360.0);
    if (a < 0.0)
        a += 360.0;
    return a - 180.0;
}

double EngineCurves::sweptVolume() const {
    // Bore and stroke are in mm, so mm^3 times 1e-9 gives m^3; the defaults give about 0.393 m^3.
    return kPi / 4.0 * model_.bore * model_.bore * model_.stroke * 1e-9;
}

double EngineCurves::volume(double angle) const {
    // Piston travel from top dead centre by the slider-crank geometry.
    const double r = model_.stroke / 2.0;
    const double l = model_.connectingRod;
    const double theta = radians(angle);
    const double s = r * std::sin(theta);
    const double travel = l + r - r * std::cos(theta) - std::sqrt(l * l - s * s);
    // This clearance volume makes the largest volume over the smallest equal to compressionRatio.
    const double clearance = sweptVolume() / (model_.compressionRatio - 1.0);
    return clearance + kPi / 4.0 * model_.bore * model_.bore * travel * 1e-9;
}

std::vector<double> EngineCurves::computeCylinder(const EngineCylinder& cylinder, double heatScale) const {
    const EngineModel& m = model_;
    // 3601 points: index 0 is -180 degrees, 1800 top dead centre and 3600 +180.
    const int points = 360 * kStepsPerDegree + 1;
    const double step = 1.0 / kStepsPerDegree;
    std::vector<double> bar(std::size_t(points), m.scavengePressure);
    // With the default exhaust closing at -110 degrees this gives index 700.
    const auto indexOf = [&](double angle) { return int(std::lround((angle + 180.0) * kStepsPerDegree)); };

    // Closed cycle, exhaust closing to opening: the first law for a single zone, dp = ((n - 1) dQ - n p dV)
    // / V, integrated by the trapezoidal rule (stable at any step).
    const double start = m.combustionStart + cylinder.ignitionShift;
    const double heat = m.heatRelease * 1000.0 * heatScale; // J
    const double n = m.polytropic;
    const int first = indexOf(m.exhaustCloses);
    const int last = indexOf(m.exhaustOpens);
    double p = m.scavengePressure * 1e5; // Pa
    bar[std::size_t(first)] = m.scavengePressure;
    for (int i = first; i < last; ++i) {
        const double a0 = -180.0 + i * step;
        const double a1 = a0 + step;
        const double v0 = volume(a0);
        const double v1 = volume(a1);
        const double vm = (v0 + v1) / 2.0;
        const double dv = v1 - v0;
        const double dq = heat * (burnt(m, start, a1) - burnt(m, start, a0));
        // The trapezoidal step solved for the new pressure, with heat in J and volume in m^3, so p
        // stays in Pa.
        p = (p * (1.0 - n * dv / (2.0 * vm)) + (n - 1.0) * dq / vm) / (1.0 + n * dv / (2.0 * vm));
        bar[std::size_t(i + 1)] = p / 1e5;
    }

    // Exhaust open: the pressure falls towards the scavenging-air pressure, also through bottom dead centre
    // until the exhaust closes again.
    const double atOpening = bar[std::size_t(last)];
    const auto blowDown = [&](double sinceOpening) {
        return m.scavengePressure + (atOpening - m.scavengePressure) * std::exp(-sinceOpening / m.blowDown);
    };
    for (int i = last + 1; i < points; ++i)
        bar[std::size_t(i)] = blowDown(i * step - 180.0 - m.exhaustOpens);
    // Before exhaust closing the decay continues through bottom dead centre: at -180 degrees, with
    // opening at 110, 70 degrees have passed since opening.
    for (int i = 0; i < first; ++i)
        bar[std::size_t(i)] = blowDown(i * step - 180.0 + 360.0 - m.exhaustOpens);
    return bar;
}

std::size_t EngineCurves::cylinderIndex(int cylinder) const {
    const int count = cylinderCount();
    // Keeps negative numbers in range: cylinder -1 of 6 gives ((-1 % 6) + 6) % 6 = 5.
    return std::size_t(((cylinder % count) + count) % count);
}

const EngineCylinder& EngineCurves::cylinderAt(int cylinder) const {
    return model_.cylinders[cylinderIndex(cylinder)];
}

double EngineCurves::lookup(const std::vector<double>& curve, double angle) const {
    // Example: angle 12.34 gives position 1923.4, which blends points 1923 and 1924 with t = 0.4.
    const double position = (wrap(angle) + 180.0) * kStepsPerDegree;
    const auto below = std::size_t(std::floor(position));
    if (below + 1 >= curve.size())
        return curve.back();
    const double t = position - double(below);
    return curve[below] * (1.0 - t) + curve[below + 1] * t;
}

double EngineCurves::cylinderPressure(int cylinder, double angle) const {
    return lookup(curves_[cylinderIndex(cylinder)], angle);
}

double EngineCurves::averagedCylinderPressure(int cylinder, double angle) const {
    const double scavenge = model_.scavengePressure;
    // Only the part above scavenging pressure is scaled: 100 bar at scale 0.9 with 2.5 bar
    // scavenging gives 90.25 bar.
    return scavenge + cylinderAt(cylinder).averagedScale * (cylinderPressure(cylinder, angle) - scavenge);
}

double EngineCurves::fuelPressure(int cylinder, double angle) const {
    // The pump pressure rises smoothly to its peak a little before the middle of injection and falls back.
    const EngineCylinder& c = cylinderAt(cylinder);
    const double a = wrap(angle);
    const double start = model_.injectionStart + c.ignitionShift;
    const double end = model_.injectionEnd + c.ignitionShift;
    // With the defaults, -8 to 16 degrees, the peak falls at 2.8 degrees.
    const double peakAt = start + 0.45 * (end - start);
    double shape = 0.0;
    // sin^2 rises from 0 to 1 and cos^2 falls back to 0; outside the window shape stays 0, leaving
    // the base pressure.
    if (a > start && a <= peakAt)
        shape = std::pow(std::sin(kPi / 2.0 * (a - start) / (peakAt - start)), 2.0);
    else if (a > peakAt && a < end)
        shape = std::pow(std::cos(kPi / 2.0 * (a - peakAt) / (end - peakAt)), 2.0);
    return model_.injectionBase + model_.injectionPeak * c.injectionScale * shape;
}

CylinderFacts EngineCurves::facts(int cylinder) const {
    CylinderFacts f;
    const std::vector<double>& curve = curves_[cylinderIndex(cylinder)];
    const double step = 1.0 / kStepsPerDegree;
    double work = 0.0;
    for (std::size_t i = 0; i + 1 < curve.size(); ++i) {
        const double a = -180.0 + double(i) * step;
        if (curve[i] > f.peak) {
            f.peak = curve[i];
            f.peakAngle = a;
        }
        // Trapezoidal work in bar times m^3, so dividing by the swept volume gives pmi in bar.
        work += (curve[i] + curve[i + 1]) / 2.0 * (volume(a + step) - volume(a));
        const double fuel = fuelPressure(cylinder, a);
        if (fuel > f.fuelPeak) {
            f.fuelPeak = fuel;
            f.fuelPeakAngle = a;
        }
    }
    f.pmi = work / sweptVolume(); // bar m^3 over m^3
    // heatScale 0 reruns the same cycle without combustion; its middle index, 1800, is top dead
    // centre.
    const std::vector<double> motored = computeCylinder(cylinderAt(cylinder), 0.0);
    f.compression = motored[motored.size() / 2];
    return f;
}

double EngineCurves::cylinderVolts(int cylinder, double crankAngle, bool averaged) const {
    const CylinderSensorScale& s = model_.cylinderSensor;
    // Turns the crank angle after the index pulse into degrees from this cylinder's top dead
    // centre.
    const double angle = crankAngle - cylinderAt(cylinder).tdcAngle;
    const double bar =
        averaged ? averagedCylinderPressure(cylinder, angle) : cylinderPressure(cylinder, angle);
    // Example: 100 bar at 20 mV/bar with offset 0 and signalConv 1 gives 2.0 V.
    return s.signalConv * (s.offset + bar * s.sensitivity / 1000.0);
}

double EngineCurves::fuelVolts(int cylinder, double crankAngle) const {
    const FuelSensorScale& s = model_.fuelSensor;
    const double bar = fuelPressure(cylinder, crankAngle - cylinderAt(cylinder).tdcAngle);
    // Defaults: 800 bar / 62.5 = 12.8 mA, plus 4 mA, through the 0.1 V/mA shunt gives 1.68 V.
    return s.signalConv * (s.offset + bar / s.sensitivity);
}

} // namespace ventrix::sim
