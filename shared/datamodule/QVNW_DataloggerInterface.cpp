#include "shared/datamodule/QVNW_DataloggerInterface.h"

#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/ui/Dialogs.h"

namespace qvnw {

DataloggerInterface::DataloggerInterface(platform::os::PluginErrorSink sink) : entries_(std::move(sink)) {}

void DataloggerInterface::LoadDataloggerDLL(const QString& fileName, bool withMainDataModule) {
    if (fileName.isEmpty())
        return;
    if (isLoaded())
        FreeDataloggerDLL(*loadedWith_);
    if (!entries_.load(fileName)) {
        platform::ui::ShowMessage(entries_.loadFailureMessage());
        return;
    }
    loadedWith_ = withMainDataModule;
    // A plug-in without the create export is not created; its other entry points still serve.
    if (entries_.Datalogger_CreateDatamodule.bound())
        entries_.Datalogger_CreateDatamodule(withMainDataModule);
}

void DataloggerInterface::FreeDataloggerDLL(bool withMainDataModule) {
    if (!isLoaded())
        return;
    const bool loadedWith = loadedWith_.value_or(withMainDataModule);
    if (loadedWith != withMainDataModule)
        corvel::logError(QStringLiteral("QVNW_DataloggerInterface"), QStringLiteral("FreeDataloggerDLL"),
                         QStringLiteral("The datalogger plug-in was loaded %1 the main data module and is "
                                        "freed the same way.")
                             .arg(loadedWith ? QStringLiteral("with") : QStringLiteral("without")),
                         corvel::errLogOnly);
    if (entries_.Datalogger_FreeDatamodule.bound())
        entries_.Datalogger_FreeDatamodule(loadedWith);
    entries_.unload();
    loadedWith_.reset();
}

QFunctionPointer DataloggerInterface::LocateDataloggerProcedure(const QString& name) {
    return entries_.LocateDataloggerProcedure(name);
}

DataloggerInterface& dataloggerInterface() {
    // Never destroyed: at exit the plug-in's widgets and tables are gone with the application, so its
    // unload hook must not run from a static destructor. The program frees the plug-in before it ends.
    static DataloggerInterface* const binding = new DataloggerInterface;
    return *binding;
}

void LoadDataloggerDLL(const QString& fileName, bool withMainDataModule) {
    dataloggerInterface().LoadDataloggerDLL(fileName, withMainDataModule);
}

void FreeDataloggerDLL(bool withMainDataModule) {
    dataloggerInterface().FreeDataloggerDLL(withMainDataModule);
}

QFunctionPointer LocateDataloggerProcedure(const QString& name) {
    return dataloggerInterface().LocateDataloggerProcedure(name);
}

} // namespace qvnw
