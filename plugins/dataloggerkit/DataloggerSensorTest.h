#pragma once
// What the sensor tests of the datalogger plug-ins share: the simulator check's comment, and the test of an
// engine's shaft-power plug-in with the one rule for an engine without one.

#include <QString>

namespace ventrix::dataloggerkit {

// A simulator check gives its verdict once both its high and its low count are above this.
inline constexpr int kStepSimMinCount = 12;
// The comment of a simulator check that has not seen enough readings yet.
QString notEnoughDataComment();

// The shaft-power driver an engine's ShaftPowerInputDriver names, trimmed; empty when it names none (empty,
// or "None" in any letter case).
QString shaftPowerDriver(const QString& field);
// The shaft-power plug-in's own test of the engine: the driver (the engine's ShaftPowerInputDriver) loaded
// from the program folder by its bare file name only, its SP_RunTest called for the engine, the plug-in
// unloaded. A box says why when no engine is chosen, the engine has no driver, the driver does not load or
// has no test.
void runShaftPowerTest(const QString& engine, const QString& driverField);

} // namespace ventrix::dataloggerkit
