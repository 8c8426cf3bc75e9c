/*
 * Loads a plug-in library for a single call and unloads it again on every way out, including when
 * the call throws. ShaftDriver is a scope object whose constructor loads the library or throws
 * EDLLLoadError and whose destructor unloads it; runFilterSetup does the same inline with a local
 * struct. A shaft driver without the entry point returns quietly, while a filter without its entry
 * point raises.
 */
#include "app/setup/SetupPlugins.h"

#include "app/calculation/CalculateCore.h"
#include "app/measure/QVNW_Measure.h"
#include "base/contracts/ShortString.h"
#include "shared/pluginhost/PluginEntryPoints.h"

namespace qvnw::setup {

namespace {

// The driver loaded for one call; freed when this ends.
class ShaftDriver {
public:
    // A constructor that throws never runs the destructor, so unload is called only for a library
    // that loaded.
    explicit ShaftDriver(const QString& driver) {
        if (!plugin_.load(driver))
            throw EDLLLoadError(ventrix::ShaftPowerEntryPoints::loadFailureMessage());
    }
    ~ShaftDriver() { plugin_.unload(); }
    ventrix::ShaftPowerEntryPoints& operator*() { return plugin_; }

private:
    ventrix::ShaftPowerEntryPoints plugin_;
};

} // namespace

bool namesShaftDriver(const QString& driver) {
    return calc::hasShaftPowerDriver(driver);
}

void notifyShaftEngineChange(const QString& driver, const QString& oldName, const QString& newName,
                             bool deleted) {
    ShaftDriver plugin(driver);
    if (!(*plugin).SP_NotifyEngineChange.bound())
        return;
    // The names are converted into ShortString locals that stay alive across the call, because the
    // plug-in receives pointers to them.
    const ShortString from = corvel::toShortString(oldName);
    const ShortString to = corvel::toShortString(newName);
    (*plugin).SP_NotifyEngineChange(&from, &to, deleted);
}

void runShaftSetup(const QString& driver, const QString& engineName) {
    ShaftDriver plugin(driver);
    if (!(*plugin).SP_RunSetup.bound())
        return;
    const ShortString name = corvel::toShortString(engineName);
    (*plugin).SP_RunSetup(&name);
}

void runFilterSetup(const QString& engineTypeName) {
    ventrix::FilterEntryPoints filter;
    if (!filter.load(QString::fromLatin1(ventrix::kFilterLibrary)))
        throw EDLLLoadError(ventrix::FilterEntryPoints::loadFailureMessage());
    // Free is declared only after the load succeeded, so a library that failed to load is never
    // unloaded. Its destructor also runs when the missing-procedure error is thrown.
    struct Free {
        ventrix::FilterEntryPoints& f;
        ~Free() { f.unload(); }
    } free{filter};
    if (!filter.Filter_RunSetup.bound())
        throw EDLLLoadError(ventrix::FilterEntryPoints::missingProcedureMessage());
    const ShortString name = corvel::toShortString(engineTypeName);
    filter.Filter_RunSetup(&name);
}

} // namespace qvnw::setup
