#pragma once
// The plug-ins system set-up loads for one call: the engine's shaft-power input and the filter. Each is
// loaded from the program folder, called and freed again, also when the call fails.

#include <QString>

namespace qvnw::setup {

// Whether the engine's ShaftPowerInputDriver names a plug-in ("None" or empty: none).
bool namesShaftDriver(const QString& driver);

// SP_NotifyEngineChange of the driver. Raises EDLLLoadError "Unable to load Shaft Power Input DLL" when it
// cannot be loaded (a name that is not a bare file name included); a driver without the entry point is
// freed without the call.
void notifyShaftEngineChange(const QString& driver, const QString& oldName, const QString& newName,
                             bool deleted);
// SP_RunSetup of the driver for the engine; failures as notifyShaftEngineChange.
void runShaftSetup(const QString& driver, const QString& engineName);

// Filter_RunSetup of the filter plug-in for the engine type. Raises EDLLLoadError "Unable to load Filter
// DLL" or "DLL procedure not found".
void runFilterSetup(const QString& engineTypeName);

} // namespace qvnw::setup
