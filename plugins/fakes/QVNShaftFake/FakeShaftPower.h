#pragma once
// The fake shaft-power plug-in: what a shaft-power plug-in does behind its entry points, with scripted
// results (FakeScript.h) instead of an instrument. Its data module lives from a normal SP_StartMeasure to
// SP_StopMeasure (or the unload hook).

#include <QString>
#include <cstdint>

namespace ventrix::fakes {

inline constexpr char kShaftPowerUnit[] = "QVNShaftFake";

// Answers of SP_StartMeasure: "ok" (default), "fault <text>" or "throw". Returns the status; fault gets
// the text of a fault.
int32_t startMeasure(const QString& engineName, QString& fault);
// Answers of SP_StopMeasure: "<power> <speed>" (default "0 0"); 0 and 0 when no measurement runs.
void stopMeasure(const QString& engineName, double& shaftPower, double& shaftSpeed);
void runSetup(const QString& engineName);
// Starts, runs the (scripted) test and stops, also when the test fails.
void runTest(const QString& engineName);
void notifyEngineChange(const QString& oldName, const QString& newName, bool deleteIt);
// Whether a measurement runs (its data module exists).
bool measuring();
void unloadShaftPlugin();

} // namespace ventrix::fakes
