#pragma once
// The one data module of a shaft-power plug-in: made by an entry point, freed by it, by SP_StopMeasure or
// by the unload hook.

#include "platform/ui/Dialogs.h"

#include <QString>
#include <memory>

namespace ventrix::shaftkit {

template <typename DataModule> class FreeOnExit;

template <typename DataModule> class ModuleSlot {
public:
    DataModule* get() const { return dm_.get(); }
    // Frees a module that still exists first.
    DataModule& create() {
        dm_.reset();
        dm_ = std::make_unique<DataModule>();
        return *dm_;
    }
    void free() { dm_.reset(); }

    // SP_StartMeasure: start on a new module. A start that raises frees it again: the caller gets a fault
    // and owes no SP_StopMeasure.
    template <typename Start> void startAnew(Start start) {
        DataModule& dm = create();
        try {
            start(dm);
        } catch (...) {
            free();
            throw;
        }
    }

    // SP_StopMeasure: stop on the module, which is freed however stop ends; none without a module.
    template <typename Result, typename Stop> Result stopAndFree(Result none, Stop stop) {
        if (!dm_)
            return none;
        FreeOnExit<DataModule> free(*this);
        return stop(*dm_);
    }

private:
    std::unique_ptr<DataModule> dm_;
};

// Frees the slot's module when the scope ends, however it ends.
template <typename DataModule> class FreeOnExit {
public:
    explicit FreeOnExit(ModuleSlot<DataModule>& slot) : slot_(slot) {}
    ~FreeOnExit() { slot_.free(); }
    FreeOnExit(const FreeOnExit&) = delete;
    FreeOnExit& operator=(const FreeOnExit&) = delete;

private:
    ModuleSlot<DataModule>& slot_;
};

// A module for one call (set-up, engine change), freed when the call ends.
template <typename DataModule> class CallModule {
public:
    explicit CallModule(ModuleSlot<DataModule>& slot) : dm(slot.create()), free_(slot) {}
    DataModule& dm;

private:
    FreeOnExit<DataModule> free_;
};

// SP_RunSetup: a module for the call, the dialog over the engine's settings row, the row stored on OK only.
// Model is made from (settings table, engine name) and has post(); Dialog from the model, with
// readControls().
template <typename Model, typename Dialog, typename DataModule>
void runSetupDialog(ModuleSlot<DataModule>& slot, const QString& engineName) {
    CallModule<DataModule> call(slot);
    Model model(call.dm.TBL_QVNShaft, engineName);
    Dialog dialog(model);
    if (platform::ui::execModal(dialog) == platform::ui::mrOk) {
        dialog.readControls();
        model.post();
    }
}

} // namespace ventrix::shaftkit
