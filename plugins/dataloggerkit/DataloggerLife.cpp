/*
 * Keeps the life of a datalogger plug-in's data module, which may have its own copy of the main
 * data module. create first unloads anything that exists, then builds the copy when asked and the
 * parts allow it, then runs the plug-in's create; any failure unloads again. free and unload run
 * the plug-in's free, then drop the copy. The guard methods let an entry point go ahead only when
 * the module exists with its main copy (and, for windows, with its tables open); otherwise they
 * write an error row and return false. step also keeps the plug-in's abort flag.
 */
#include "plugins/dataloggerkit/DataloggerLife.h"
#include "plugins/dataloggerkit/DataloggerRows.h"

#include "common/CorvelConstants.h"
#include "platform/desktop/Help.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "shared/datamodule/QVNW_DataModuleInstance.h"

#include <stdexcept>

namespace ventrix::dataloggerkit {

namespace {

// The help file the copy chose; a missing one is said, not fatal.
void hookHelpFile(const qvnw::TDM_QVNW& dm) {
    // A missing help file gives an information box, and creation goes on.
    if (platform::os::helpFileExists(dm.HelpFileName))
        return;
    platform::ui::MessageDlg(platform::os::helpFileNotFoundText + platform::os::helpFilePath(dm.HelpFileName),
                             platform::ui::DialogType::Information, platform::ui::Button::OK);
}

QString withOrWithout(bool with) {
    return with ? QStringLiteral("with") : QStringLiteral("without");
}

} // namespace

// ---- the copy of the main data module ----

struct MainDataModuleCopy::Parts {
    explicit Parts(qvnw::TDM_QVNW& module) : instance(module) {}
    qvnw::DataModuleInstance instance;
};

MainDataModuleCopy::MainDataModuleCopy()
    : module_(std::make_unique<qvnw::TDM_QVNW>(qvnw::DataModuleVariant::DataloggerCopy)),
      parts_(std::make_unique<Parts>(*module_)) {
    // A constructor that throws gets no destructor call, so the copy is destroyed here before the
    // exception goes on.
    try {
        module_->DM_QVNWCreate();
        hookHelpFile(*module_);
    } catch (...) {
        module_->DM_QVNWDestroy();
        throw;
    }
}

MainDataModuleCopy::~MainDataModuleCopy() {
    // The module is destroyed while the instance in parts_ still refers to it; parts_ is dropped
    // after.
    module_->DM_QVNWDestroy();
    parts_.reset();
}

std::optional<int> generalMaxRetries(qvnw::TDM_QVNW& mainCopy) {
    // There is no value while the General table is closed.
    if (!mainCopy.TBL_General.Active())
        return std::nullopt;
    return mainCopy.TBL_General.FieldByName(QStringLiteral("GeneralMaxRetries")).AsInteger();
}

// ---- the life ----

DataloggerLife::DataloggerLife(PluginParts parts) : parts_(std::move(parts)) {}

DataloggerLife::~DataloggerLife() = default;

void DataloggerLife::create(bool withMainDataModule) {
    // A second create replaces the first rather than stacking on it.
    unload();
    try {
        if (withMainDataModule && parts_.makesMainCopy)
            mainCopy_ = std::make_unique<MainDataModuleCopy>();
        if (parts_.create)
            parts_.create(mainDataModule());
        // These flags are set only after every step has succeeded.
        exists_ = true;
        withMainDataModule_ = withMainDataModule;
    } catch (...) {
        unload();
        throw;
    }
}

void DataloggerLife::free(bool withMainDataModule) {
    // When the flag differs from the one given at create, a row is written, but unload still frees
    // everything that was created.
    if (exists_ && withMainDataModule != withMainDataModule_)
        row("Datalogger_FreeDatamodule",
            QStringLiteral("The data module was created %1 the main data module and is freed %2 it; it is "
                           "freed as created.")
                .arg(withOrWithout(withMainDataModule_), withOrWithout(withMainDataModule)),
            corvel::errLogOnly);
    unload();
}

void DataloggerLife::unload() {
    // The plug-in's free runs while the main copy still exists.
    if (parts_.free)
        parts_.free();
    mainCopy_.reset();
    exists_ = false;
    withMainDataModule_ = false;
}

qvnw::TDM_QVNW* DataloggerLife::mainDataModule() const {
    return mainCopy_ ? &mainCopy_->module() : nullptr;
}

bool DataloggerLife::measuringAllowed(const char* entryPoint) const {
    return mainDataModuleReady(entryPoint, QStringLiteral("measure"));
}

bool DataloggerLife::mainDataModuleReady(const char* entryPoint, const QString& task) const {
    if (withMainDataModule())
        return true;
    // The text depends on exists_: a module created without the main copy is told apart from no
    // module at all.
    row(entryPoint,
        exists_ ? QStringLiteral("The datalogger plug-in was created without the main data module, so it "
                                 "cannot %1. Load it with its main data module first.")
                      .arg(task)
                : QStringLiteral("The datalogger plug-in has no data module, so it cannot %1. Create its "
                                 "data module first.")
                      .arg(task),
        corvel::errLogOnly);
    return false;
}

// With ClearedFirst the abort flag is reset before the work. With StopsStep an abort already set
// skips the work. When the work returns false or throws, the flag is set so that later StopsStep
// calls skip.
bool DataloggerLife::step(const char* entryPoint, AbortRule rule, const std::function<bool()>& work) const {
    if (!measuringAllowed(entryPoint))
        return false;
    platform::os::AbortFlag* abort = parts_.abortFlag ? parts_.abortFlag() : nullptr;
    if (!abort)
        throw std::logic_error("the datalogger plug-in keeps no abort flag");
    if (rule == AbortRule::ClearedFirst)
        *abort = false;
    else if (rule == AbortRule::StopsStep && *abort)
        return false;
    bool ok = false;
    try {
        ok = work();
    } catch (...) {
        *abort = true;
        throw;
    }
    if (!ok)
        *abort = true;
    return ok;
}

void DataloggerLife::row(const char* routine, const QString& message, uint8_t criticality) const {
    writeRow({parts_.unit, QString::fromLatin1(routine), message, {}, {}, criticality});
}

bool DataloggerLife::windowReady(const char* entryPoint, const QString& task, bool tablesOpen) const {
    // The table check, and its row, come only after the main data module is ready.
    return mainDataModuleReady(entryPoint, task) && tablesReady(entryPoint, tablesOpen);
}

bool DataloggerLife::tablesReady(const char* entryPoint, bool tablesOpen) const {
    if (!tablesOpen)
        row(entryPoint,
            QStringLiteral(
                "%1 found the tables of the datalogger plug-in %2 closed, so it did nothing. Restart "
                "Ventrix; the rows before this one say why they did not open.")
                .arg(QString::fromLatin1(entryPoint), parts_.unit),
            corvel::errLogOnly);
    return tablesOpen;
}

} // namespace ventrix::dataloggerkit
