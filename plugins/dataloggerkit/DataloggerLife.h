#pragma once
// The life every datalogger plug-in shares, from Datalogger_CreateDatamodule to Datalogger_FreeDatamodule
// (or the unload hook): the plug-in's copy of the main data module when it is created with one, the
// plug-in's own modules made after that copy and freed before it, the refusal of every measurement entry
// point without the copy, and the abort flag that ends a run at its next step.

#include "platform/os/Termination.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace qvnw {
class TDM_QVNW;
}

namespace ventrix::dataloggerkit {

// The plug-in's own instance of the main data module, created and hooked to the help file it names; the
// deliverable's DM_QVNW while it lives.
class MainDataModuleCopy {
public:
    MainDataModuleCopy();
    ~MainDataModuleCopy();
    MainDataModuleCopy(const MainDataModuleCopy&) = delete;
    MainDataModuleCopy& operator=(const MainDataModuleCopy&) = delete;

    qvnw::TDM_QVNW& module() { return *module_; }

private:
    struct Parts;
    std::unique_ptr<qvnw::TDM_QVNW> module_;
    std::unique_ptr<Parts> parts_;
};

// GeneralMaxRetries of the copy's General.DB, the plug-in's retry count; nothing when the table is not open.
std::optional<int> generalMaxRetries(qvnw::TDM_QVNW& mainCopy);

// What one plug-in adds to the life.
struct PluginParts {
    // The plug-in's unit in its rows ("QVNDLog_RT6000").
    QString unit;
    // False: the plug-in only remembers whether it was created with the copy (it measures without tables).
    bool makesMainCopy = true;
    // Makes the plug-in's own modules; mainCopy is null without the copy or when the plug-in makes none.
    std::function<void(qvnw::TDM_QVNW* mainCopy)> create;
    // Frees them (status window, link, modules); safe when none exist.
    std::function<void()> free;
    // The run's abort flag while the plug-in's modules exist, else null.
    std::function<platform::os::AbortFlag*()> abortFlag;
};

// How a measurement step treats the abort flag.
enum class AbortRule {
    ClearedFirst, // the preparation: a new run begins
    StopsStep,    // every other step: false at once while the flag is set
    Ignored,      // a step that must run whatever happened before
};

class DataloggerLife {
public:
    explicit DataloggerLife(PluginParts parts);
    ~DataloggerLife();
    DataloggerLife(const DataloggerLife&) = delete;
    DataloggerLife& operator=(const DataloggerLife&) = delete;

    // A module that still exists goes first, so two never share the plug-in's globals; a fault frees what
    // was made and goes on to the entry guard.
    void create(bool withMainDataModule);
    // Freed as created; another argument than the create's is a row.
    void free(bool withMainDataModule);
    // Everything freed, whatever the host called before.
    void unload();

    bool exists() const { return exists_; }
    bool withMainDataModule() const { return exists_ && withMainDataModule_; }
    // The copy of the main data module while one exists, else null.
    qvnw::TDM_QVNW* mainDataModule() const;

    // Whether a measurement entry point may work: only with the copy of the main data module; otherwise a
    // row for the entry point says what is missing.
    bool measuringAllowed(const char* entryPoint) const;
    // The same for any other work that needs the copy (a set-up, a report): task says what cannot be done.
    bool mainDataModuleReady(const char* entryPoint, const QString& task) const;
    // One measurement step: refused without the copy, the abort flag as the rule says, and a step that
    // fails or raises sets the flag, so the rest of the run ends at once.
    bool step(const char* entryPoint, AbortRule rule, const std::function<bool()>& work) const;

    // A row of the plug-in's unit without variables.
    void row(const char* routine, const QString& message, uint8_t criticality) const;
    // Whether an entry point may work on the tables it reads: tablesOpen says whether all of them are open;
    // when they are not, a row says so.
    bool tablesReady(const char* entryPoint, bool tablesOpen) const;
    // A window that needs the copy and the tables it reads: whether it may open; a row says why not.
    bool windowReady(const char* entryPoint, const QString& task, bool tablesOpen) const;

private:
    PluginParts parts_;
    std::unique_ptr<MainDataModuleCopy> mainCopy_;
    bool exists_ = false;
    bool withMainDataModule_ = false;
};

} // namespace ventrix::dataloggerkit
