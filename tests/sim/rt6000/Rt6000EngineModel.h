#pragma once
// A two-stroke diesel engine's cylinder and fuel-injection pressure over one revolution, for the simulated
// portable datalogger: single-zone gas model with polytropic compression and expansion between exhaust
// closing and opening, heat release after a Wiebe function, an exponential blow-down to the scavenging-air
// pressure, and a smooth injection-pressure pulse. Each cylinder may burn a little more or less and ignite a
// little earlier or later than the others, as on a real engine. Pressures are absolute, in bar; the sensor
// scalings turn them into the volts the plug-in reads back with the sensor settings of C-Boxes.DB.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ventrix::sim {

struct EngineCylinder {
    double tdcAngle = 0.0;       // crank degrees from the index pulse to this cylinder's top dead centre
    double heatScale = 1.0;      // fuel burnt relative to the engine's heat release
    double ignitionShift = 0.0;  // degrees added to the start of combustion and of injection
    double injectionScale = 1.0; // peak injection pressure relative to the engine's
    // The pressure over the scavenging air of the curve a measurement averages (or sums) over its
    // revolutions, relative to one cycle's: below 1 a cylinder that misfired on some of them, whose single
    // cycles (the connection test's) are whole.
    double averagedScale = 1.0;
};

// "mV/bar" amplifier: volts = signalConv * (offset + bar * sensitivity / 1000).
struct CylinderSensorScale {
    double sensitivity = 20.0; // mV/bar
    double offset = 0.0;       // volts
    double signalConv = 1.0;
};

// "bar/mA" current loop: volts = signalConv * (offset + bar / sensitivity).
struct FuelSensorScale {
    double sensitivity = 62.5; // bar/mA
    double offset = 4.0;       // mA at 0 bar
    double signalConv = 0.1;   // volts per mA (the shunt)
};

struct EngineModel {
    double bore = 500.0;           // mm
    double stroke = 2000.0;        // mm
    double connectingRod = 2400.0; // mm
    double compressionRatio = 19.0;
    double scavengePressure = 2.5; // bar absolute
    double polytropic = 1.35;
    double exhaustCloses = -110.0; // degrees from top dead centre
    double exhaustOpens = 110.0;
    double blowDown = 12.0;           // degrees for the pressure over scavenging pressure to fall by 1/e
    double heatRelease = 900.0;       // kJ per cycle and cylinder
    double combustionStart = -1.0;    // degrees from top dead centre
    double combustionDuration = 40.0; // degrees
    double wiebeA = 6.9;
    double wiebeM = 0.8;
    double injectionStart = -8.0; // degrees from top dead centre
    double injectionEnd = 16.0;
    double injectionPeak = 800.0; // bar
    double injectionBase = 0.0;   // bar between injections
    CylinderSensorScale cylinderSensor;
    FuelSensorScale fuelSensor;
    std::vector<EngineCylinder> cylinders{EngineCylinder{}};
};

// How a real engine differs from one measurement run to the next: its load moves a little (the fuel burnt,
// with the scavenging-air and injection pressures that follow it, and the speed by the propeller law) and
// each cylinder's share of the fuel wanders. Drawn from the seed alone: one seed always gives the same runs.
struct EngineVariation {
    std::uint64_t seed = 0;
    double load = 0.03;      // the load of a run lies within this fraction of the model's
    double cylinders = 0.01; // each cylinder's fuel within this fraction of its own
};

// The engine of one run: the model as the run's load and cylinders make it, and the factors applied.
struct EngineRun {
    EngineModel engine;
    double load = 1.0;  // relative to the model's
    double speed = 1.0; // the engine speed relative to the scenario's: the cube root of load
};

// The run-th run (from 1) of an engine that varies so; run 0 (before any run) is the model unchanged.
EngineRun varyEngine(const EngineModel& model, const EngineVariation& variation, int run);

// What the model's own curves give for one cylinder: the values a measurement of it must come close to.
struct CylinderFacts {
    double peak = 0.0;          // bar, the highest pressure of the cycle
    double peakAngle = 0.0;     // degrees from top dead centre
    double compression = 0.0;   // bar at top dead centre of the same cycle without combustion
    double pmi = 0.0;           // bar: the work of the cycle over the swept volume
    double fuelPeak = 0.0;      // bar
    double fuelPeakAngle = 0.0; // degrees from top dead centre
};

// The pressures of one model, computed once per cylinder at a tenth of a degree and interpolated.
class EngineCurves {
public:
    explicit EngineCurves(EngineModel model);

    const EngineModel& model() const { return model_; }
    int cylinderCount() const { return int(model_.cylinders.size()); }

    // Angles are crank degrees from top dead centre of the cylinder (any value; taken modulo 360).
    double cylinderPressure(int cylinder, double angle) const;
    // The same on the curve a measurement averages over its revolutions (EngineCylinder::averagedScale).
    double averagedCylinderPressure(int cylinder, double angle) const;
    double fuelPressure(int cylinder, double angle) const;
    // Cylinder volume in m^3 at angle.
    double volume(double angle) const;
    double sweptVolume() const;
    // Found on the model's curves at their tenth-of-a-degree steps, independently of any program that
    // measures them.
    CylinderFacts facts(int cylinder) const;

    // What the sensors give at crankAngle degrees after the index pulse, for the cylinder (0-based; taken
    // modulo the cylinder count).
    double cylinderVolts(int cylinder, double crankAngle, bool averaged = false) const;
    double fuelVolts(int cylinder, double crankAngle) const;

private:
    static constexpr int kStepsPerDegree = 10;
    static double wrap(double angle);
    double lookup(const std::vector<double>& curve, double angle) const;
    // heatScale: the fuel burnt relative to the engine's heat release (0: motored).
    std::vector<double> computeCylinder(const EngineCylinder& cylinder, double heatScale) const;
    // The cylinder's place in model().cylinders and curves_, taken modulo the cylinder count.
    std::size_t cylinderIndex(int cylinder) const;
    const EngineCylinder& cylinderAt(int cylinder) const;

    EngineModel model_;
    std::vector<std::vector<double>> curves_; // per cylinder, from -180 to +180 degrees
};

} // namespace ventrix::sim
