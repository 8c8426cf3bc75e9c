#pragma once
// The host's tables of plug-in entry points, bound by the one plug-in loader (platform/os/PluginLibrary.h).
// Each member is named, typed and bound after its export in the contract header, so a name can be spelt
// only one way. Rows of the binding go to the shared error log unless the host hands in another sink.

#include "base/contracts/DataloggerContract.h"
#include "base/contracts/FilterContract.h"
#include "base/contracts/ShaftPowerContract.h"
#include "platform/os/PluginLibrary.h"

#include <QString>

namespace ventrix {

// The sink that writes rows through Corvel's WriteToErrSystemDB (name and value arrays empty).
platform::os::PluginErrorSink corvelErrorSink();

// A member bound to the export of the same name, typed by the contract's declaration.
#define VENTRIX_ENTRY_POINT(export_name, ...)                                                                \
    platform::os::EntryPoint<decltype(&::export_name)> export_name {                                         \
        *this, #export_name __VA_OPT__(, ) __VA_ARGS__                                                       \
    }

// The sixteen entry points of the datalogger plug-in. A library lacking an export gets one row of
// criticality 1 per missing name, and the others still bind; a call of an empty entry point is a logged
// failure (false for the measurement entry points).
class DataloggerEntryPoints : public platform::os::EntryPointTable {
public:
    explicit DataloggerEntryPoints(platform::os::PluginErrorSink sink = corvelErrorSink());

    // The message box text of a failed load: "Unable to load Datalogger DLL. Windows Error code=" + code,
    // then on a line of its own which file and why (errorString()).
    QString loadFailureMessage() const;
    // The export of the loaded library, or nullptr after the row of a missing export.
    QFunctionPointer LocateDataloggerProcedure(const QString& name);

    VENTRIX_ENTRY_POINT(Datalogger_CreateDatamodule);
    VENTRIX_ENTRY_POINT(Datalogger_FreeDatamodule);
    VENTRIX_ENTRY_POINT(Datalogger_ShowStatus);
    VENTRIX_ENTRY_POINT(DataLogger_PrepareMeasurement, false);
    VENTRIX_ENTRY_POINT(DataLogger_Reset, false);
    VENTRIX_ENTRY_POINT(DataLogger_MeasureRPM, false);
    VENTRIX_ENTRY_POINT(DataLogger_CheckSensorConnection, false);
    VENTRIX_ENTRY_POINT(DataLogger_MeasureCylinder, false);
    VENTRIX_ENTRY_POINT(DataLogger_FinishMeasurement, false);
    VENTRIX_ENTRY_POINT(Datalogger_EngineFuelEnabled, false);
    VENTRIX_ENTRY_POINT(Datalogger_RunSetup);
    VENTRIX_ENTRY_POINT(Datalogger_GetDataloggerChainsData);
    VENTRIX_ENTRY_POINT(Datalogger_RunSensorTest);
    VENTRIX_ENTRY_POINT(Datalogger_RunEngineSpecificSetup);
    VENTRIX_ENTRY_POINT(Datalogger_PrintSetupReport);
    VENTRIX_ENTRY_POINT(Datalogger_GetConfigFiles);

protected:
    void missingEntryPoint(const char* name, int code) override;
};

// The five entry points of a shaft-power plug-in. A missing export is the caller's to report when it
// needs that one; a call of an empty SP_StartMeasure gives spFault.
class ShaftPowerEntryPoints : public platform::os::EntryPointTable {
public:
    explicit ShaftPowerEntryPoints(platform::os::PluginErrorSink sink = corvelErrorSink());

    // The text of the error the host raises when the library cannot be loaded.
    static QString loadFailureMessage() { return QStringLiteral("Unable to load Shaft Power Input DLL"); }

    VENTRIX_ENTRY_POINT(SP_StartMeasure, spFault);
    VENTRIX_ENTRY_POINT(SP_StopMeasure);
    VENTRIX_ENTRY_POINT(SP_RunSetup);
    VENTRIX_ENTRY_POINT(SP_RunTest);
    VENTRIX_ENTRY_POINT(SP_NotifyEngineChange);
};

// The four entry points of the filter plug-in, loaded for one call. A missing export is the caller's to
// report when it needs that one; a call of an empty Filter_FilterCylinder gives flFault.
class FilterEntryPoints : public platform::os::EntryPointTable {
public:
    explicit FilterEntryPoints(platform::os::PluginErrorSink sink = corvelErrorSink());

    static QString loadFailureMessage() { return QStringLiteral("Unable to load Filter DLL"); }
    static QString missingProcedureMessage() { return QStringLiteral("DLL procedure not found"); }

    VENTRIX_ENTRY_POINT(Filter_FilterCylinder, flFault);
    VENTRIX_ENTRY_POINT(Filter_RunSetup);
    VENTRIX_ENTRY_POINT(Filter_FilterMeasurement);
    VENTRIX_ENTRY_POINT(RunFilter);
};

} // namespace ventrix
