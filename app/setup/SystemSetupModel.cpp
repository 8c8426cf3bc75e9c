// The dialog's life cycle, its lists, the datalogger calls, the buttons and the filter of a type.
#include "app/setup/SystemSetupModel.h"

#include "app/measure/QVNW_Recalc.h"
#include "app/setup/SetupPlugins.h"
#include "app/setup/SystemSetupPrint.h"
#include "base/contracts/ShortString.h"
#include "platform/db/RowReader.h"
#include "platform/db/SavedCursorState.h"
#include "platform/db/Table.h"
#include "platform/os/Folders.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "shared/datamodule/QVNW_DataloggerInterface.h"
#include "shared/general/QVNW_General.h"

#include <cstring>

namespace qvnw {

using platform::db::Table;
using platform::db::row::text;
namespace ui = platform::ui;

namespace {

// Each datalogging call below goes to whatever plug-in the datalogger interface holds at that
// moment, so chooseDatalogger changes what these calls reach.
ventrix::DataloggerEntryPoints& datalogger() {
    return dataloggerInterface().entryPoints();
}

// Gives a message only when a name is stored and the offered list lacks it, ignoring case. An
// empty stored name means nothing was chosen. Example: stored "QVNDLog_A" against {"qvndlog_a"}
// gives none; against {"QVNDLog_B"} gives the text with kind and name filled in.
std::optional<QString> missingPlugin(const QString& stored, const QStringList& offered, const QString& kind) {
    if (stored.isEmpty() || offered.contains(stored, Qt::CaseInsensitive))
        return std::nullopt;
    return QStringLiteral("The %1 plug-in \"%2\" is missing from the program folder. Choose one of the list.")
        .arg(kind, stored);
}

} // namespace

// Fills the two services a caller may leave empty, so later code uses recalculate and
// programFolder without checks. The hooks are bound to their tables here but get no handlers until
// create().
SystemSetupModel::SystemSetupModel(TDM_QVNW& dm, Services services)
    : dm_(dm), services_(std::move(services)), engineHooks_(dm.TBL_Engines), typeHooks_(dm.TBL_EngineTypes) {
    if (!services_.recalculate)
        services_.recalculate = [this](int engineNo) { RecalculateEngine(dm_, engineNo, false); };
    if (services_.programFolder.isEmpty())
        services_.programFolder = platform::os::ProgramFolder();
}

// close() returns at once if it already ran. An exception from the reload cannot leave a
// destructor, so it is shown as a message.
SystemSetupModel::~SystemSetupModel() {
    try {
        close();
    } catch (const std::exception& e) {
        // A destructor cannot pass it on; the reload reports its own failures, this is what is left.
        ui::ShowMessage(QStringLiteral("The datalogger plug-in could not be loaded again: ") +
                        QString::fromUtf8(e.what()));
    }
}

void SystemSetupModel::create() {
    engineHooks_.setBeforePost([this](Table& t) { engineBeforePost(t); });
    // runAfterScroll below calls these handlers for the rows the cursors are on now, because no
    // scroll has happened yet to fill the state they keep.
    engineHooks_.setAfterScroll([this](Table&) { engineEntered(); });
    typeHooks_.setBeforePost([this](Table& t) { engineTypeBeforePost(t); });
    typeHooks_.setAfterScroll([this](Table&) { engineTypeEntered(); });
    // Kept in its own member rather than in typeHooks_, so typeHooks_.remove() in close() does not
    // touch this link.
    typeAfterPost_ =
        platform::db::EventLink::afterPost(dm_.TBL_EngineTypes, [this](Table& t) { engineTypePosted(t); });
    typeHooks_.runAfterScroll();
    engineHooks_.runAfterScroll();

    dataloggerTypes_ = setup::pluginNames(services_.programFolder, QStringLiteral("QVNDLog_"));
    // "None" comes first, so an engine can have no shaft driver even when the folder holds none.
    shaftDrivers_ = QStringList{QStringLiteral("None")} +
                    setup::pluginNames(services_.programFolder, QStringLiteral("QVNShaft_"));

    Table& general = dm_.TBL_General;
    // Refresh comes first so the defaults apply to what the file holds now. Each default is the
    // first entry of its unit list; value(0) on an empty list gives an empty string.
    general.Refresh();
    setup::applyGeneralDefaults(general, {unitList(ukPressure).value(0), unitList(ukCrankAngle).value(0),
                                          unitList(ukPower).value(0), unitList(ukRotSpeed).value(0)});
    general.First();
    dm_.TBL_Engines.First();
    dm_.TBL_EngineTypes.First();
}

void SystemSetupModel::close() {
    if (closed_)
        return;
    // closed_ is set before the reload, so a reload that throws is not tried again by the
    // destructor.
    closed_ = true;
    engineHooks_.remove();
    typeHooks_.remove();
    DataloggerBinding& binding = dm_.dataloggerBinding();
    // The loaded plug-in may be one the user only tried in chooseDatalogger. It is freed, and the
    // one stored in DataloggerType is loaded. With General.DB closed, or a name that is not a bare
    // plug-in name, none stays loaded.
    binding.FreeDataloggerDLL(true);
    const QString type = dm_.TBL_General.Active() ? text(dm_.TBL_General, "DataloggerType") : QString();
    if (setup::isBarePluginName(type))
        binding.LoadDataloggerDLL(type, true);
}

bool SystemSetupModel::firstGenDatalogger() const {
    // Compared without case; any other value, an empty one included, counts as first generation.
    return text(dm_.TBL_General, "DataloggerType").compare(kSecondGenDatalogger, Qt::CaseInsensitive) != 0;
}

QStringList SystemSetupModel::unitList(int kind) const {
    QStringList list;
    dm_.FillUnitSelectList(TUnitKind(kind), list);
    return list;
}

std::optional<QString> SystemSetupModel::missingDataloggerText() const {
    return missingPlugin(text(dm_.TBL_General, "DataloggerType"), dataloggerTypes_,
                         QStringLiteral("datalogger"));
}

std::optional<QString> SystemSetupModel::missingShaftDriverText() const {
    // Without an engine row there is no stored driver to check, so no message.
    if (!hasEngines())
        return std::nullopt;
    return missingPlugin(text(dm_.TBL_Engines, "ShaftPowerInputDriver"), shaftDrivers_,
                         QStringLiteral("shaft power input"));
}

// ---- datalogging ----

void SystemSetupModel::chooseDatalogger(const QString& fileName) {
    DataloggerBinding& binding = dm_.dataloggerBinding();
    // Freed before loading, so two plug-ins are never held. A name that is not a bare plug-in name
    // leaves none loaded until close() loads the stored one.
    binding.FreeDataloggerDLL(true);
    if (setup::isBarePluginName(fileName))
        binding.LoadDataloggerDLL(fileName, true);
}

void SystemSetupModel::runDataloggerSetup() {
    datalogger().Datalogger_RunSetup(false);
}

void SystemSetupModel::runEngineSpecificSetup() {
    datalogger().Datalogger_RunEngineSpecificSetup();
}

QStringList SystemSetupModel::dataloggerChains() {
    TDataloggerChainArray chains;
    // Zeroed so that whatever the plug-in leaves unfilled reaches chainNames as zero bytes.
    std::memset(&chains, 0, sizeof chains);
    datalogger().Datalogger_GetDataloggerChainsData(&chains);
    return setup::chainNames(chains);
}

bool SystemSetupModel::fuelSelectable() {
    // Without a datalogger plug-in nobody can say; nothing is offered.
    if (!hasEngines() || !dataloggerInterface().isLoaded())
        return false;
    // Only a two-stroke engine type found by the engine's EngineType key is passed on to the
    // plug-in; an unknown type gives false.
    const QString type = text(dm_.TBL_Engines, "EngineType");
    Table& types = dm_.TBL_EngineTypes;
    // keep puts the types cursor back on every return, because FindKey would otherwise leave the
    // dialog on another type. quiet keeps the handlers from running while FindKey moves it.
    const platform::db::SavedCursorState keep(types);
    const auto quiet = quietly();
    if (!types.FindKey({type}) || types.FieldByName(QStringLiteral("Stroke")).AsInteger() != 2)
        return false;
    const ShortString chain = corvel::toShortString(text(dm_.TBL_Engines, "DataloggerChain"));
    const ShortString typeName = corvel::toShortString(type);
    return datalogger().Datalogger_EngineFuelEnabled(&chain, &typeName);
}

// ---- buttons ----

void SystemSetupModel::postPending() {
    // Posts only open tables in edit or insert, in the order General, Engines, EngineTypes.
    // postOrRaise passes a failure on, and the tables after the failing one stay unposted.
    for (Table* table : {&dm_.TBL_General, &dm_.TBL_Engines, &dm_.TBL_EngineTypes})
        if (table->Active() && table->State() != platform::db::DataSetState::Browse)
            platform::db::postOrRaise(*table);
}

void SystemSetupModel::ok() {
    // Cleared before posting, so confirming() is false for the before-post handlers these posts
    // fire.
    confirm_ = false;
    postPending();
}

void SystemSetupModel::cancel() {
    // Drops pending edits on each open table; rows already posted stay as they are.
    for (Table* table : {&dm_.TBL_General, &dm_.TBL_Engines, &dm_.TBL_EngineTypes})
        if (table->Active())
            table->Cancel();
}

void SystemSetupModel::print(QWidget* parent, const std::function<bool()>& postEdits) {
    if (!PrintersInstalled()) {
        ui::ShowMessage(QStringLiteral("No printers installed in Windows"));
        return;
    }
    // postEdits lets the widget push its controls' pending texts into the fields. If it returns
    // false, nothing is posted or printed.
    if (postEdits && !postEdits())
        return;
    postPending();
    printSystemSetup(dm_, parent);
}

// ---- filter ----

QList<int> SystemSetupModel::enginesOfType(const QString& type) {
    // Walks all of Engines.DB, comparing EngineType exactly (case matters), and collects IDNumber
    // in table order. quiet keeps the after-scroll handler from running for each row passed, and
    // keep restores the cursor afterwards.
    QList<int> numbers;
    Table& engines = dm_.TBL_Engines;
    const auto quiet = quietly();
    const platform::db::SavedCursorState keep(engines);
    for (engines.First(); !engines.Eof(); engines.Next())
        if (text(engines, "EngineType") == type)
            numbers << engines.FieldByName(QStringLiteral("IDNumber")).AsInteger();
    return numbers;
}

// Example: the current type is "X", engines 4 and 7 have it, and the cursor is on engine 2 of
// another type, so it moves to 4. The cursor stays put when the current engine already has the
// type. There is no value without a type row or without an engine of that type.
std::optional<bool> SystemSetupModel::syncFilter() {
    if (!hasEngineTypes())
        return std::nullopt;
    Table& engines = dm_.TBL_Engines;
    const QString type = engineTypeName();
    if (!hasEngines() || text(engines, "EngineType") != type) {
        const QList<int> numbers = enginesOfType(type);
        if (numbers.isEmpty())
            return std::nullopt;
        const auto quiet = quietly();
        (void)engines.FindKey({numbers.first()});
    }
    // This value becomes the base that leaveFilter compares the box with.
    filterRemembered_ = engines.FieldByName(QStringLiteral("FilterActivated")).AsBoolean();
    return filterRemembered_;
}

void SystemSetupModel::setFilterForType(bool on) {
    // FilterActivated is written to each engine of the current type with the handlers suspended.
    // An engine number that FindKey misses is not written but is still recalculated below.
    const QList<int> numbers = enginesOfType(engineTypeName());
    Table& engines = dm_.TBL_Engines;
    {
        const auto quiet = quietly();
        for (int number : numbers)
            if (engines.FindKey({number}))
                platform::db::editAndPost(engines, [&] {
                    engines.FieldByName(QStringLiteral("FilterActivated")).setAsBoolean(on);
                });
    }
    // Recalculation runs only after every flag is written, once per engine and outside the quiet
    // block.
    for (int number : numbers)
        services_.recalculate(number);
    const auto quiet = quietly();
    engines.First();
}

bool SystemSetupModel::leaveFilter(bool checked) {
    // Example: remembered false, box now checked. OK writes true to the type's engines and
    // recalculates them; Cancel returns false, so the box goes back. Either way filterRemembered_
    // ends equal to the returned state.
    if (checked != filterRemembered_) {
        const int answer = ui::MessageBox(
            QStringLiteral("All existing datasets for engines of this type must be recalculated -- "
                           "continue?"),
            QStringLiteral("Filter Enabled/Disabled"), ui::MB_OKCANCEL);
        if (answer == ui::IDOK)
            setFilterForType(checked);
        else
            checked = filterRemembered_;
    }
    filterRemembered_ = checked;
    return checked;
}

bool SystemSetupModel::runFilterSetup(bool checked) {
    Table& engines = dm_.TBL_Engines;
    if (!hasEngines())
        return checked;
    {
        const auto quiet = quietly();
        // The box's state is written to the current engine first, so the setup starts from what
        // the user sees.
        platform::db::editAndPost(
            engines, [&] { engines.FieldByName(QStringLiteral("FilterActivated")).setAsBoolean(checked); });
    }
    const QStringList fields{"FilterActivated", "FilterFromDeg", "FilterToDeg", "FilterOrder",
                             "FilterPassbandHigh"};
    auto values = [&] {
        QStringList v;
        for (const QString& f : fields)
            v << engines.FieldByName(f).AsString();
        return v;
    };
    const QStringList before = values();
    setup::runFilterSetup(engineTypeName());
    {
        const auto quiet = quietly();
        // Refresh reads back what the setup wrote into the current engine's fields.
        engines.Refresh();
    }
    const QStringList after = values();
    const bool on = engines.FieldByName(QStringLiteral("FilterActivated")).AsBoolean();
    // The whole type is rewritten and recalculated when the switch changed, or when it is on and
    // any of the five values changed. With the filter staying off, changes to the other fields
    // alone start nothing.
    if (after.first() != before.first() || (on && after != before))
        setFilterForType(on);
    filterRemembered_ = on;
    return on;
}

QString SystemSetupModel::engineName() const {
    return text(dm_.TBL_Engines, "Name");
}

QString SystemSetupModel::engineTypeName() const {
    return text(dm_.TBL_EngineTypes, "Name");
}

namespace {

// A row being appended counts: the controls must let the user fill it.
bool hasRows(Table& table) {
    return table.Active() && (table.RecordCount() > 0 || table.State() == platform::db::DataSetState::Insert);
}

} // namespace

bool SystemSetupModel::hasEngines() const {
    return hasRows(dm_.TBL_Engines);
}

int SystemSetupModel::engineCount() const {
    // Unlike hasEngines, a row being appended is not counted, and a closed table gives 0.
    return dm_.TBL_Engines.Active() ? dm_.TBL_Engines.RecordCount() : 0;
}

bool SystemSetupModel::hasEngineTypes() const {
    return hasRows(dm_.TBL_EngineTypes);
}

} // namespace qvnw
