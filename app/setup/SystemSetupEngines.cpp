// The engine-type and engine pages: adding, deleting, numbering, the questions before a post, the firing
// list and the TDC offsets.
#include "app/calculation/QVNW_Calculate.h"
#include "app/setup/EngineNumbering.h"
#include "app/setup/SetupPlugins.h"
#include "app/setup/SystemSetupModel.h"
#include "platform/db/DbErrors.h"
#include "platform/db/RowReader.h"
#include "platform/db/SavedCursorState.h"
#include "platform/db/Table.h"
#include "platform/rtl/LineText.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <utility>

namespace qvnw {

using platform::db::Table;
using platform::db::row::text;
namespace ui = platform::ui;

namespace {

QString quoted(const QString& name) {
    return u'"' + name + u'"';
}

// True only when the user chose Yes.
bool yes(const QString& question, ui::DialogType type = ui::DialogType::Confirmation) {
    return ui::MessageDlg(question, type, ui::Buttons::YesNo) == ui::mrYes;
}

// True when another row of the table holds the name, compared as the key compares it.
bool nameTaken(Table& table, const QString& name) {
    // The search is case-insensitive, so "Main" and "main" count as the same name. keep spans the
    // Locate, which moves the cursor.
    const platform::db::SavedCursorState keep(table);
    return table.Locate(QStringLiteral("Name"), QVariantList{name},
                        platform::db::LocateOption::CaseInsensitive);
}

} // namespace

// ---- engine types ----

bool SystemSetupModel::askAddEngineType() {
    QString name;
    // When the input is dismissed, nothing is added and the result is false.
    if (!ui::InputQuery(QStringLiteral("New engine type"), QStringLiteral("New engine type name"), name))
        return false;
    return addEngineType(name);
}

bool SystemSetupModel::addEngineType(const QString& name) {
    Table& types = dm_.TBL_EngineTypes;
    const auto quiet = quietly();
    // A pending edit is posted first, so that row's before-post checks run before the new row is
    // started. A name made only of spaces is refused like an empty one.
    if (types.State() != platform::db::DataSetState::Browse)
        platform::db::postOrRaise(types);
    if (name.trimmed().isEmpty() || nameTaken(types, name)) {
        ui::ShowMessage(QStringLiteral("You must specify a unique engine type name"));
        return false;
    }
    // The new row is left unposted in insert state with these defaults.
    types.Append();
    auto set = [&](const char* field, const QVariant& value) {
        types.FieldByName(QLatin1String(field)).setValue(value);
    };
    set("Name", name);
    set("Layout", QString());
    set("Stroke", 0);
    set("NoOfCylinders", 0);
    set("FiringOrder", QString());
    set("FlywheelTolrence", 0.5);
    set("TrendRPMLimit", 40);
    set("RefDataRange", 3);
    set("CurveSmoothing", false);
    set("EarlyIgnPoint", false);
    set("LateIgnPoint", false);
    set("CylMeasureStartLimit", 30);
    set("PmaxRel", 3);
    set("PmiRel", 1);
    set("PexpRel", 3);
    set("PcompRel", 3);
    set("AignRel", 0.7);
    set("FuelMeasureStartLimit", 30);
    set("PinjMaxRel", 20);
    set("AinjMaxRel", 2);
    set("V_TwoCylSamePos", true);
    set("V_NumberScheme", QStringLiteral("ContCrank"));
    set("V_Cyl1Bank", QStringLiteral("Left"));
    set("V_TwoScavAirSensors", false);
    set("IncludeLoadDiagram", false);
    // The empty list matches the empty FiringOrder just set.
    firing_ = {};
    if (onEngineTypeEntered)
        onEngineTypeEntered();
    return true;
}

void SystemSetupModel::deleteEngineType() {
    Table& types = dm_.TBL_EngineTypes;
    if (!hasEngineTypes())
        return;
    if (!yes(QStringLiteral("Are you sure that you want to delete engine type ") +
                 quoted(text(types, "Name")),
             ui::DialogType::Warning))
        return;
    const auto quiet = quietly();
    // engineTypeEntered then reads the name and the firing list of whichever row the table moved
    // to.
    platform::db::deleteOrRaise(types);
    engineTypeEntered();
}

void SystemSetupModel::engineTypeBeforePost(Table& types) {
    // Clearing first means a rename recorded by an earlier post that failed can never be applied.
    // Answering No cancels the row's changes, and EAbort stops the post.
    renamedTypeFrom_.clear();
    if (confirm_ &&
        !yes(QStringLiteral("Save changes to ") + quoted(text(types, "Name")) + QStringLiteral(" ?"))) {
        types.Cancel();
        throw platform::db::EAbort();
    }
    // A rename is recorded only while editing an existing row whose name was known when it became
    // current. For example, entered "6S50" and now "6S50MC" leaves renamedTypeFrom_ as "6S50".
    if (types.State() == platform::db::DataSetState::Edit && !enteredTypeName_.isEmpty() &&
        text(types, "Name") != enteredTypeName_)
        renamedTypeFrom_ = enteredTypeName_;
}

void SystemSetupModel::engineTypePosted(Table& types) {
    // std::exchange takes the pending rename and clears it in one step, so renameEnginesType runs
    // at most once per post. The posted name becomes the base for the next edit.
    const QString from = std::exchange(renamedTypeFrom_, QString());
    enteredTypeName_ = text(types, "Name");
    if (!from.isEmpty())
        setup::renameEnginesType(dm_, from, enteredTypeName_);
}

void SystemSetupModel::engineTypeEntered() {
    enteredTypeName_ = hasEngineTypes() ? engineTypeName() : QString();
    // The list is parsed again from FiringOrder each time a type becomes current, so firing_
    // follows the current row.
    firing_ = hasEngineTypes() ? setup::FiringList::parse(text(dm_.TBL_EngineTypes, "FiringOrder"))
                               : setup::FiringList{};
    if (onEngineTypeEntered)
        onEngineTypeEntered();
}

bool SystemSetupModel::storeFiring() {
    // When the text does not fit, the field keeps its old text and the result is false. Otherwise
    // the field is set, but nothing is posted.
    if (const std::optional<QString> error = firing_.storeError()) {
        ui::MessageDlg(*error, ui::DialogType::Warning, ui::Buttons::OK);
        return false;
    }
    Table& types = dm_.TBL_EngineTypes;
    if (types.State() == platform::db::DataSetState::Browse)
        types.Edit();
    types.FieldByName(QStringLiteral("FiringOrder")).setAsString(firing_.stored());
    return true;
}

void SystemSetupModel::moveFiring(int index, bool earlier) {
    // Whether the move happened is ignored; storeFiring runs either way.
    earlier ? firing_.moveEarlier(index) : firing_.moveLater(index);
    storeFiring();
}

void SystemSetupModel::stepCylinderCount(bool up) {
    Table& types = dm_.TBL_EngineTypes;
    const int count =
        setup::steppedCylinderCount(types.FieldByName(QStringLiteral("NoOfCylinders")).AsInteger(), up);
    // The change is worked on a copy, so both firing_ and NoOfCylinders stay as they were when the
    // new order cannot be stored. For example, stepping from 16 to 17 would need 41 characters, so
    // the count stays at 16.
    setup::FiringList next = firing_;
    next.setCount(count);
    // A count whose firing order cannot be stored changes nothing.
    if (const std::optional<QString> error = next.storeError()) {
        ui::MessageDlg(*error, ui::DialogType::Warning, ui::Buttons::OK);
        return;
    }
    if (types.State() == platform::db::DataSetState::Browse)
        types.Edit();
    types.FieldByName(QStringLiteral("NoOfCylinders")).setAsInteger(count);
    firing_ = next;
    storeFiring();
}

bool SystemSetupModel::firingTabClickAllowed() {
    const Table& types = dm_.TBL_EngineTypes;
    // Only a Vee layout with an odd count is blocked; every other layout or even count passes.
    if (text(types, "Layout") != QLatin1String("Vee") ||
        types.FieldByName(QStringLiteral("NoOfCylinders")).AsInteger() % 2 == 0)
        return true;
    ui::ShowMessage(
        QStringLiteral("Excuse me !\rA V-engine with an odd number of cylinders ?\rThink again my friend."));
    return false;
}

QString SystemSetupModel::cylinderLabel(int crankNo) {
    QString label;
    dm_.CylNoCrankToCylDisplayID(crankNo, label);
    return label;
}

// ---- engines ----

bool SystemSetupModel::askAddEngine() {
    QString name;
    if (!ui::InputQuery(QStringLiteral("New engine"), QStringLiteral("New engine name"), name))
        return false;
    return addEngine(name);
}

bool SystemSetupModel::addEngine(const QString& name) {
    Table& engines = dm_.TBL_Engines;
    const auto quiet = quietly();
    // The pending edit is posted before nextEngineNumber and the name check, so both see that row
    // as stored.
    if (engines.State() != platform::db::DataSetState::Browse)
        platform::db::postOrRaise(engines);
    const int number = setup::nextEngineNumber(dm_);
    if (name.trimmed().isEmpty() || nameTaken(engines, name)) {
        ui::ShowMessage(QStringLiteral("You must specify a unique engine name"));
        return false;
    }
    engines.Append();
    engines.FieldByName(QStringLiteral("IDNumber")).setAsInteger(number);
    engines.FieldByName(QStringLiteral("Name")).setAsString(name);
    engines.FieldByName(QStringLiteral("DataloggerMuxNo")).setAsInteger(1);
    engines.FieldByName(QStringLiteral("DoMeasureFuel")).setAsBoolean(false);
    // RpmTriggerLevel is set only when the datalogger is not first generation.
    if (!firstGenDatalogger())
        engines.FieldByName(QStringLiteral("RpmTriggerLevel")).setAsFloat(1.0);
    // The first listed driver is used, or "None" when the list is empty.
    engines.FieldByName(QStringLiteral("ShaftPowerInputDriver")).setAsString(shaftDrivers_.value(0, "None"));
    enteredName_.clear();
    if (onEngineEntered)
        onEngineEntered();
    return true;
}

void SystemSetupModel::engineBeforePost(Table& engines) {
    const QString name = text(engines, "Name");
    // The order matters. First the empty and duplicate checks, then the question, then the
    // plug-in, then the rename in the other tables; any EAbort or exception along the way stops
    // the post before enteredName_ changes.
    if (name.isEmpty()) {
        ui::ShowMessage(QStringLiteral("Engine name cannot be empty"));
        throw platform::db::EAbort();
    }
    const int number = engines.FieldByName(QStringLiteral("IDNumber")).AsInteger();
    // A rename is refused as Add refuses the name: the channels and lists find an engine by its name.
    if (setup::otherEngineNamed(dm_, number, name)) {
        ui::ShowMessage(QStringLiteral("You must specify a unique engine name"));
        throw platform::db::EAbort();
    }
    if (confirm_ && !yes(QStringLiteral("Save changes to ") + quoted(name) + QStringLiteral(" ?")))
        throw platform::db::EAbort();
    const bool inserting = engines.State() == platform::db::DataSetState::Insert;
    // A new row counts as coming from an empty name, so its driver is told of a change from "" to
    // the new name.
    const QString oldName = inserting ? QString() : enteredName_;
    const QString driver = text(engines, "ShaftPowerInputDriver");
    if (name != oldName && setup::namesShaftDriver(driver))
        setup::notifyShaftEngineChange(driver, oldName, name, false);
    // The plug-in has already been told of the rename. When renameEngine throws, the plug-in is
    // told the reverse and the exception carries on, so the post fails.
    if (!inserting && name != oldName) {
        try {
            setup::renameEngine(dm_, number, oldName, name);
        } catch (...) {
            // The plug-in was told of a rename that did not happen.
            if (setup::namesShaftDriver(driver))
                setup::notifyShaftEngineChange(driver, name, oldName, false);
            throw;
        }
    }
    enteredName_ = name;
}

void SystemSetupModel::engineEntered() {
    enteredName_ = hasEngines() ? engineName() : QString();
    if (onEngineEntered)
        onEngineEntered();
}

void SystemSetupModel::deleteEngine() {
    Table& engines = dm_.TBL_Engines;
    if (!hasEngines())
        return;
    const QString name = engineName();
    // There are two questions when data sets exist. The driver is told of the deletion, with an
    // empty new name and deleted set, before any rows go. engineEntered then reads whichever
    // engine is current.
    if (!yes(QStringLiteral("Are you sure that you want to delete engine ") + quoted(name),
             ui::DialogType::Warning))
        return;
    const int number = engines.FieldByName(QStringLiteral("IDNumber")).AsInteger();
    if (const int sets = setup::dataSetCount(dm_, number); sets > 0) {
        const QString question =
            QStringLiteral("Engine %1 has %2 data set(s). They are deleted together with the engine.\r\r"
                           "Delete the engine and its %2 data set(s) ?")
                .arg(quoted(name))
                .arg(sets);
        if (!yes(question, ui::DialogType::Warning))
            return;
    }
    const QString driver = text(engines, "ShaftPowerInputDriver");
    if (setup::namesShaftDriver(driver))
        setup::notifyShaftEngineChange(driver, name, QString(), true);
    const auto quiet = quietly();
    setup::deleteEngineWithDataSets(dm_, number);
    engineEntered();
}

void SystemSetupModel::sortEngine(bool up) {
    Table& engines = dm_.TBL_Engines;
    if (!hasEngines())
        return;
    const auto quiet = quietly();
    if (engines.State() != platform::db::DataSetState::Browse)
        platform::db::postOrRaise(engines);
    // For example, with the selected engine numbered 3, moving up reaches 2; the numbers are
    // swapped and the cursor goes to 2. At either end it beeps and returns to the selected engine
    // by its key instead.
    const int selected = engines.FieldByName(QStringLiteral("IDNumber")).AsInteger();
    up ? engines.Prior() : engines.Next();
    if (up ? engines.Bof() : engines.Eof()) {
        ui::Beep();
        (void)engines.FindKey({selected});
        return;
    }
    const int other = engines.FieldByName(QStringLiteral("IDNumber")).AsInteger();
    setup::swapEngineNumbers(dm_, selected, other);
    // The selected engine now carries the other number.
    (void)engines.FindKey({other});
}

void SystemSetupModel::runShaftSetup() {
    // The current engine's driver and name are passed on; the plug-in is loaded and freed within
    // that call.
    setup::runShaftSetup(text(dm_.TBL_Engines, "ShaftPowerInputDriver"), engineName());
}

// ---- TDC offsets ----

QStringList SystemSetupModel::offsetLabels() {
    QStringList labels;
    // One label per stored offset line, for cylinders 1 to n, and none when there is no engine or
    // no text. The types cursor is moved to the engine's type so that cylinderLabel can draw on
    // it, and the result of FindKey is ignored.
    if (!hasEngines())
        return labels;
    Table& types = dm_.TBL_EngineTypes;
    const auto quiet = quietly();
    const platform::db::SavedCursorState keep(types);
    // An engine whose type is gone is labelled by the type that was current.
    (void)types.FindKey({text(dm_.TBL_Engines, "EngineType")});
    const QString offsets = text(dm_.TBL_Engines, "TDCOffsets");
    if (offsets.isEmpty())
        return labels;
    const qsizetype lines = setup::offsetLines(offsets).size();
    for (int c = 1; c <= lines; ++c)
        labels << cylinderLabel(c);
    return labels;
}

bool SystemSetupModel::clearOffsets() {
    // The offsets are emptied only after Yes, and the row is not posted.
    if (!yes(QStringLiteral(
                 "Clearing the TDC offsets means that the TDC offset values are deleted,\r"
                 "and you will have to do a TDC calibration again.\r\rDo you really want to do this ?"),
             ui::DialogType::Warning))
        return false;
    Table& engines = dm_.TBL_Engines;
    if (engines.State() == platform::db::DataSetState::Browse)
        engines.Edit();
    engines.FieldByName(QStringLiteral("TDCOffsets")).setAsString(QString());
    return true;
}

void SystemSetupModel::upgradeOffsets(const QString& entry) {
    Table& types = dm_.TBL_EngineTypes;
    Table& engines = dm_.TBL_Engines;
    const auto quiet = quietly();
    const platform::db::SavedCursorState keep(types);
    // When the engine's type is missing, EDatabaseError is raised before anything is changed. For
    // example, entry "20" on a type with stroke 2 seeds the calculation with "170.00".
    if (!types.FindKey({text(engines, "EngineType")}))
        throw platform::db::EDatabaseError(
            QStringLiteral("The engine type %1 of engine %2 does not exist; choose "
                           "the engine's type first.")
                .arg(quoted(text(engines, "EngineType")), quoted(engineName())));
    const QString first =
        setup::oldSystemCylinder1Offset(entry, types.FieldByName(QStringLiteral("Stroke")).AsInteger());
    // The calculation works on the data module's list, which belongs to the TDC adjustment: kept aside.
    const QStringList adjusted = dm_.TDCOffsetList;
    // The data module's list is saved, seeded with cylinder 1's offset, filled by the calculation,
    // read back and then restored.
    dm_.TDCOffsetList = {first};
    QVNW_Calculate(dm_).CalculateTDCOffsets();
    const QStringList offsets = dm_.TDCOffsetList;
    dm_.TDCOffsetList = adjusted;
    if (engines.State() == platform::db::DataSetState::Browse)
        engines.Edit();
    engines.FieldByName(QStringLiteral("TDCOffsets")).setAsString(platform::rtl::lines::write(offsets));
}

std::optional<QString> SystemSetupModel::finishOffsetEditing() {
    Table& engines = dm_.TBL_Engines;
    if (!hasEngines())
        return std::nullopt;
    const QString offsets = text(engines, "TDCOffsets");
    // The first bad line is returned and nothing is written. Otherwise the text is rewritten only
    // when its line form differs, so a text that is already in that form never puts the table into
    // edit.
    if (std::optional<QString> error = setup::offsetLinesError(offsets))
        return error;
    // Stored the way every other writer stores them.
    const QString stored = platform::rtl::lines::write(setup::offsetLines(offsets));
    if (stored != offsets) {
        if (engines.State() == platform::db::DataSetState::Browse)
            engines.Edit();
        engines.FieldByName(QStringLiteral("TDCOffsets")).setAsString(stored);
    }
    return std::nullopt;
}

} // namespace qvnw
