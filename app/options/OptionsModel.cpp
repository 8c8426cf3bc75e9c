/*
 * Holds the Options screen's editable values: the ship name and four display units read from the
 * General row, plus a curve-smoothing flag for each four-stroke engine type. Edits stay in the
 * model until store validates them and writes General and any changed EngineTypes rows. The types
 * whose smoothing was clicked are remembered, so that recalculateClicked can recalculate every
 * engine of those types. The recalculation and serial setup services can be passed in; missing
 * ones default to RecalculateEngine and the datalogger plug-in's setup.
 */
#include "app/options/OptionsModel.h"

#include "app/measure/QVNW_Recalc.h"
#include "platform/db/RowReader.h"
#include "platform/db/SavedCursorState.h"
#include "platform/db/Table.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "shared/datamodule/QVNW_DataloggerInterface.h"

namespace qvnw {

using platform::db::row::hasRow;
using platform::db::row::blankIfAbsent::text;

namespace {

struct UnitSetting {
    TUnitKind kind;
    const char* field;
    const char* name; // in messages
};
// Each unit kind here is tied to its General field and the name used in messages. unit, setUnit,
// the constructor and store all walk this table.
constexpr UnitSetting kUnits[] = {
    {ukPressure, "UnitPressure", "pressure"},
    {ukCrankAngle, "UnitAngle", "crank angle"},
    {ukPower, "UnitPower", "power"},
    {ukRotSpeed, "UnitRotSpeed", "rotational speed"},
};

// A kind not in kUnits throws here, so unit and setUnit index units_ only for the listed kinds, at
// kind − 1.
const UnitSetting& setting(TUnitKind kind) {
    for (const UnitSetting& u : kUnits)
        if (u.kind == kind)
            return u;
    throw platform::Exception(QStringLiteral("No display unit of kind %1 is set in Options.").arg(int(kind)));
}

} // namespace

OptionsModel::OptionsModel(TDM_QVNW& dm, Services services) : dm_(dm), services_(std::move(services)) {
    // The default recalculation passes false as RecalculateEngine's third argument.
    if (!services_.recalculate)
        services_.recalculate = [this](int engineNo) { RecalculateEngine(dm_, engineNo, false); };
    if (!services_.serialSetup)
        services_.serialSetup = [] {
            if (!dataloggerInterface().isLoaded())
                throw platform::Exception(
                    QStringLiteral("No datalogger plug-in is loaded, so its serial ports cannot be set up. "
                                   "Choose the datalogger in System setup, then open Options again."));
            dataloggerInterface().entryPoints().Datalogger_RunSetup(true);
        };
    platform::db::Table& general = dm_.TBL_General;
    // Without a General row, the ship name and all units stay empty.
    if (hasRow(general)) {
        general.Refresh();
        shipName_ = text(general, "ShipName");
        for (const UnitSetting& u : kUnits)
            units_[u.kind - 1] = text(general, u.field);
    }
    platform::db::Table& types = dm_.TBL_EngineTypes;
    if (types.Active()) {
        platform::db::SavedCursorState saved(types);
        // Only types whose Stroke is 4 get a smoothing row, in table order. clickSmoothing's row
        // numbers index this order.
        for (types.First(); !types.Eof(); types.Next())
            if (types.FieldByName(QStringLiteral("Stroke")).AsInteger() == 4)
                smoothing_.push_back(
                    {text(types, "Name"), types.FieldByName(QStringLiteral("CurveSmoothing")).AsBoolean()});
    }
}

QStringList OptionsModel::unitChoices(TUnitKind kind) const {
    QStringList list;
    dm_.FillUnitSelectList(kind, list);
    const QString stored = unit(kind);
    // A stored unit the list does not offer is put first so the screen can show it. validate still
    // refuses it on OK.
    if (!stored.isEmpty() && !list.contains(stored))
        list.prepend(stored);
    return list;
}

QString OptionsModel::unit(TUnitKind kind) const {
    return units_[setting(kind).kind - 1];
}

void OptionsModel::setUnit(TUnitKind kind, const QString& unit) {
    units_[setting(kind).kind - 1] = unit;
}

void OptionsModel::clickSmoothing(int row) {
    // An out-of-range row is ignored. A type is recorded once, and it stays recorded even if a
    // second click restores its flag, so it is still recalculated.
    if (row < 0 || row >= int(smoothing_.size()))
        return;
    SmoothingRow& r = smoothing_[std::size_t(row)];
    r.on = !r.on;
    if (!clicked_.contains(r.type))
        clicked_ << r.type;
}

bool OptionsModel::serialSetupEnabled() const {
    // Serial setup is offered only in measuring modes.
    return isMeasuringMode(dm_.ProgramMode);
}

void OptionsModel::runSerialSetup() {
    if (!serialSetupEnabled())
        return;
    // Errors from the setup, including the default's "no plug-in loaded", are shown as an error
    // box instead of propagating.
    try {
        services_.serialSetup();
    } catch (const std::exception& e) {
        platform::ui::MessageDlg(QString::fromUtf8(e.what()), platform::ui::DialogType::Error,
                                 platform::ui::Buttons::OK);
    }
}

std::optional<QString> OptionsModel::validate() const {
    if (!hasRow(dm_.TBL_General))
        return QStringLiteral("The general settings (General.DB) are not open, so Options cannot store them. "
                              "Select a ship, or verify the tables, and open Options again.");
    // size counts UTF-16 code units.
    if (shipName_.size() > kShipNameMax)
        return QStringLiteral("The ship name has %1 characters; it may have at most %2. Shorten it and "
                              "press OK again.")
            .arg(shipName_.size())
            .arg(kShipNameMax);
    for (const UnitSetting& u : kUnits) {
        QStringList offered;
        dm_.FillUnitSelectList(u.kind, offered);
        const QString chosen = unit(u.kind);
        // A unit never set stays unset; the views say so where they need one.
        if (!chosen.isEmpty() && !offered.contains(chosen))
            return QStringLiteral("The %1 unit \"%2\" is not one Ventrix can show. Choose %3 and press OK "
                                  "again.")
                .arg(QLatin1String(u.name), chosen, offered.join(QStringLiteral(", ")));
    }
    return std::nullopt;
}

bool OptionsModel::store() {
    // When validate refuses, the warning is shown and nothing is written.
    if (const std::optional<QString> refusal = validate()) {
        platform::ui::MessageDlg(*refusal, platform::ui::DialogType::Warning, platform::ui::Buttons::OK);
        return false;
    }
    platform::db::Table& general = dm_.TBL_General;
    platform::db::editAndPost(general, [&] {
        general.FieldByName(QStringLiteral("ShipName")).setAsString(shipName_);
        for (const UnitSetting& u : kUnits)
            general.FieldByName(QLatin1String(u.field)).setAsString(unit(u.kind));
    });
    platform::db::Table& types = dm_.TBL_EngineTypes;
    {
        platform::db::SavedCursorState saved(types);
        // Only types found by Locate whose stored flag differs are edited.
        for (const SmoothingRow& row : smoothing_)
            if (types.Locate(QStringLiteral("Name"), row.type) &&
                types.FieldByName(QStringLiteral("CurveSmoothing")).AsBoolean() != row.on)
                platform::db::editAndPost(
                    types, [&] { types.FieldByName(QStringLiteral("CurveSmoothing")).setAsBoolean(row.on); });
    }
    return true;
}

void OptionsModel::recalculateClicked() {
    // With no clicked type, nothing runs and no wait cursor is shown.
    if (clicked_.isEmpty())
        return;
    platform::ui::WaitCursor wait;
    for (const QString& type : clicked_)
        recalculateType(type);
}

void OptionsModel::recalculateType(const QString& type) {
    platform::db::Table& engines = dm_.TBL_Engines;
    QList<int> ids;
    {
        platform::db::SavedCursorState saved(engines);
        engines.setFilter(QStringLiteral("EngineType=") + platform::rtl::QuotedStr(type));
        engines.setFiltered(true);
        // The IDs are collected under the filter first, then recalculated once the filter scope
        // has closed.
        for (engines.First(); !engines.Eof(); engines.Next())
            ids << engines.FieldByName(QStringLiteral("IDNumber")).AsInteger();
    }
    // The filter is off again before the first recalculation, which moves Engines.DB itself.
    for (int id : ids)
        services_.recalculate(id);
}

} // namespace qvnw
