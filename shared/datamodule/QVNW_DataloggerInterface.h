#pragma once
// QVNW_DataloggerInterface: the process-wide binding of the datalogger plug-in. The plug-in named by
// DataloggerType of General.DB is loaded from the program folder, all sixteen entry points are bound at
// once, and its data module is created with it; every caller in the program uses this one table of entry
// points. A call of an entry point that is not bound (missing export, failed load, nothing loaded) is a
// logged failure, never a jump into a library that is gone.

#include "shared/pluginhost/PluginEntryPoints.h"

#include <QString>
#include <optional>

namespace qvnw {

class DataloggerInterface {
public:
    explicit DataloggerInterface(platform::os::PluginErrorSink sink = ventrix::corvelErrorSink());

    // Loads fileName and creates its data module (with the main data module's copy when asked). An empty
    // name loads nothing. A library that cannot be loaded is reported in a message box and binds nothing. A
    // plug-in still loaded is freed first, with the flag of its own load.
    void LoadDataloggerDLL(const QString& fileName, bool withMainDataModule);
    // Frees the plug-in's data module (when bound) and the library. withMainDataModule must be the flag of
    // the load it ends; a mismatch is logged and the flag of the load is used, since the plug-in can only
    // free what it created. Nothing happens when no plug-in is loaded.
    void FreeDataloggerDLL(bool withMainDataModule);
    // The export of the loaded plug-in, or nullptr after the row of a missing export.
    QFunctionPointer LocateDataloggerProcedure(const QString& name);

    bool isLoaded() const { return entries_.isLoaded(); }
    // The flag of the load in force; none when nothing is loaded.
    std::optional<bool> loadedWithMainDataModule() const { return loadedWith_; }

    ventrix::DataloggerEntryPoints& entryPoints() { return entries_; }

private:
    ventrix::DataloggerEntryPoints entries_;
    std::optional<bool> loadedWith_;
};

// The process's binding, shared by every caller of the program (the measurement, the set-up, the data
// module's restructuring).
DataloggerInterface& dataloggerInterface();

// The routines of the unit on the process's binding.
void LoadDataloggerDLL(const QString& fileName, bool withMainDataModule);
void FreeDataloggerDLL(bool withMainDataModule);
QFunctionPointer LocateDataloggerProcedure(const QString& name);

} // namespace qvnw
