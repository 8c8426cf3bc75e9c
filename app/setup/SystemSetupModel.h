#pragma once
// What the system set-up dialog decides, without its widgets: the defaults of General.DB, the plug-in
// lists, the before-post and after-scroll handlers of Engines.DB and EngineTypes.DB, adding, deleting and
// numbering engine types and engines, the firing-order list, the TDC offsets, the filter of a type, and
// the datalogger plug-in that is loaded again when the dialog goes. The widget binds its controls to the
// data module's tables and calls in here; every question goes through the dialog seam.

#include "app/setup/SetupRules.h"
#include "platform/dbwidgets/CursorHooks.h"
#include "platform/dbwidgets/DataBinderLink.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace qvnw {

class TDM_QVNW;

class SystemSetupModel {
public:
    struct Services {
        // Recalculates an engine's data sets after its filter changed; empty: RecalculateEngine without
        // asking.
        std::function<void(int engineNo)> recalculate;
        // Where the plug-ins are; empty: the program folder.
        QString programFolder;
    };

    explicit SystemSetupModel(TDM_QVNW& dm, Services services = {});
    // Takes the handlers out and loads the datalogger plug-in again, as close() does, unless it ran.
    ~SystemSetupModel();
    SystemSetupModel(const SystemSetupModel&) = delete;
    SystemSetupModel& operator=(const SystemSetupModel&) = delete;

    TDM_QVNW& dm() const { return dm_; }

    // The steps of the dialog's creation that need no widget: handlers, unit and plug-in lists, defaults,
    // first rows.
    void create();
    // The dialog goes: handlers out, the datalogger plug-in freed and loaded again by DataloggerType.
    void close();

    // Changes the dialog makes by itself pass without the question "Save changes to ...".
    struct Quiet {
        platform::db::CursorHooks::Suspension engines;
        platform::db::CursorHooks::Suspension types;
    };
    [[nodiscard]] Quiet quietly() { return {engineHooks_.suspend(), typeHooks_.suspend()}; }
    bool confirming() const { return confirm_; }

    // ---- lists ----
    bool firstGenDatalogger() const;
    const QStringList& dataloggerTypes() const { return dataloggerTypes_; }
    const QStringList& shaftDrivers() const { return shaftDrivers_; }
    QStringList unitList(int kind) const; // TUnitKind
    // The text to show beside the list when the stored plug-in name is not offered; none when it is.
    std::optional<QString> missingDataloggerText() const;
    std::optional<QString> missingShaftDriverText() const;

    // ---- datalogging ----
    // Another entry of "Type:": the current plug-in goes and the chosen one is loaded at once.
    void chooseDatalogger(const QString& fileName);
    void runDataloggerSetup();
    void runEngineSpecificSetup();
    // The "Datalogger chain" entries of the plug-in.
    QStringList dataloggerChains();
    // "Measure fuel" is offered for the current engine.
    bool fuelSelectable();

    // ---- engine types ----
    bool addEngineType(const QString& name);
    bool askAddEngineType();
    void deleteEngineType();
    bool hasEngineTypes() const;
    setup::FiringList& firing() { return firing_; }
    // Writes the firing list into FiringOrder; false (after a message) when it does not fit.
    bool storeFiring();
    // The spinner of the firing tabs and the cylinder-count spinner.
    void moveFiring(int index, bool earlier);
    void stepCylinderCount(bool up);
    // A firing tab was clicked: false (after the message) on a vee type with an odd number of cylinders.
    bool firingTabClickAllowed();
    QString cylinderLabel(int crankNo);
    // Called with the type row entered (firing list read again) so the widget rebuilds what depends on it.
    std::function<void()> onEngineTypeEntered;
    std::function<void()> onEngineEntered;

    // ---- engines ----
    bool askAddEngine();
    bool addEngine(const QString& name);
    void deleteEngine();
    // The sort spinner: up moves to the previous engine, down to the next; the two exchange numbers.
    void sortEngine(bool up);
    bool hasEngines() const;
    int engineCount() const;
    void runShaftSetup();
    // The cylinder labels of the current engine's offsets, one per line.
    QStringList offsetLabels();
    // "Clear": asks, then empties TDCOffsets (the row stays in edit). True when cleared.
    bool clearOffsets();
    // "Upgrade from QVN-DOS" OK: raises EConvertError for an entry that is not an integer.
    void upgradeOffsets(const QString& entry);
    // Leaving hand-edited offsets: why they cannot stay (the editor stays open), else none and the text is
    // stored with CR LF line ends.
    std::optional<QString> finishOffsetEditing();

    // ---- filter of the engine type ----
    // Puts Engines.DB on the first engine of the current type; its FilterActivated, none without one.
    std::optional<bool> syncFilter();
    // Leaving the filter group with the box at checked: asks when it changed, then writes and recalculates.
    // Returns the state the box shows now.
    bool leaveFilter(bool checked);
    // "Setup" of the filter; returns the state the box shows now.
    bool runFilterSetup(bool checked);

    // ---- buttons ----
    // OK: no more questions before posts, then what is pending in General.DB, Engines.DB, EngineTypes.DB.
    void ok();
    void stopConfirming() { confirm_ = false; }
    void cancel();
    // "&Print": the printer check, then postEdits (the widgets' pending texts; false stops) and what is
    // pending in the tables posted, then the report.
    void print(QWidget* parent, const std::function<bool()>& postEdits = {});

private:
    void engineTypeBeforePost(platform::db::Table& table);
    void engineBeforePost(platform::db::Table& table);
    void engineTypeEntered();
    void engineTypePosted(platform::db::Table& table);
    void engineEntered();
    void postPending();
    void setFilterForType(bool on);
    QString engineName() const;
    QString engineTypeName() const;
    QList<int> enginesOfType(const QString& type);

    TDM_QVNW& dm_;
    Services services_;
    platform::db::CursorHooks engineHooks_;
    platform::db::CursorHooks typeHooks_;
    bool confirm_ = true;
    bool closed_ = false;
    bool filterRemembered_ = false;
    QString enteredName_;
    QString enteredTypeName_;
    QString renamedTypeFrom_; // set between the type's before-post and after-post
    std::unique_ptr<platform::db::EventLink> typeAfterPost_;
    setup::FiringList firing_;
    QStringList dataloggerTypes_;
    QStringList shaftDrivers_;
};

} // namespace qvnw
