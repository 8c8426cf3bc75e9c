// Unit display of the main data module: the display units of General.DB, variables in the units of their
// VarConfig.DB rows, and the field text handlers that show and take values in them.

#include "shared/datamodule/QVNW_DataModule.h"

#include "common/CorvelInterface.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/Dialogs.h"
#include "shared/fixedstrtox/FixedStrToX.h"

namespace qvnw {

using platform::db::Field;
using platform::db::Table;

namespace {

// One row of the fixed display-unit table. A value is shown in a unit by multiplying the internal
// value by factor. For example, 2.5 bar internal becomes 250 in kPa (factor 100, format "0").
struct DisplayUnit {
    TUnitKind kind;
    const char* stored; // as General.DB holds it
    double factor;      // multiplies the internal value
    const char* format;
    const char* shown;
    bool offered; // in the set-up screens' lists; the others are older spellings that are still accepted
};

// The first unit of each kind is its default.
constexpr DisplayUnit kDisplayUnits[] = {
    {ukPressure, "bar", 1.0, "0.0", "bar", true},    {ukPressure, "kPa", 100.0, "0", "kPa", true},
    {ukPressure, "psi", 14.504, "0", "psi", true},   {ukPower, "kW", 1.0, "0", "kW", true},
    {ukPower, "PS metric", 1.3596, "0", "PS", true}, {ukPower, "PS", 1.3596, "0", "PS", false},
    {ukPower, "HP US", 1.3412, "0", "HP", true},     {ukPower, "HP", 1.3412, "0", "HP", false},
    {ukRotSpeed, "rpm", 1.0, "0.0", "rpm", true},    {ukCrankAngle, "deg", 1.0, "0.0", "deg", true},
};

// Holds one entry per display kind. kindSetting indexes the entries by kind minus ukPressure, so
// kKindSettings must stay in enum order, pressure to crank angle.
struct KindSetting {
    const char* field; // of General.DB
    const char* wrongUnit;
};

// Kinds 1 to 4.
constexpr KindSetting kKindSettings[] = {
    {"UnitPressure", "Wrong or missing unit for pressure, please check setup. Using default unit: bar"},
    {"UnitPower", "Wrong or missing unit for power, please check setup. Using default unit: kW"},
    {"UnitRotSpeed",
     "Wrong or missing unit for rotational speed, please check setup. Using default unit: Rpm"},
    {"UnitAngle", "Wrong or missing unit for crank angle, please check setup. Using default unit: Deg."},
};

// Guards the index into kKindSettings: ukNone (0) and any value above 4 are no display kind.
bool isDisplayKind(TUnitKind kind) {
    return kind >= ukPressure && kind <= ukCrankAngle;
}

// Precondition: isDisplayKind(kind). For example, ukPower (2) gives index 1, the "UnitPower"
// field.
const KindSetting& kindSetting(TUnitKind kind) {
    return kKindSettings[kind - ukPressure];
}

// Needs an exact, case-sensitive match on both kind and stored text. "PS" and "PS metric" both
// match, while "Bar" or "bar " give null, which callers treat as a wrong unit.
const DisplayUnit* findDisplayUnit(TUnitKind kind, const QString& stored) {
    for (const DisplayUnit& unit : kDisplayUnits)
        if (unit.kind == kind && stored == QLatin1String(unit.stored))
            return &unit;
    return nullptr;
}

// Returns the first row of the kind, which is its default. A kind with no row, such as ukNone,
// falls back to the table's first row (bar).
const DisplayUnit& defaultUnit(TUnitKind kind) {
    for (const DisplayUnit& unit : kDisplayUnits)
        if (unit.kind == kind)
            return unit;
    return kDisplayUnits[0];
}

// The unit text of a display kind in General.DB's current row; empty while the table is closed.
QString unitSetting(const Table& general, TUnitKind kind) {
    // A closed General.DB gives an empty text, which matches no unit, so callers fall back to the
    // default unit.
    if (!general.Active())
        return {};
    const Field* field = general.FindField(QLatin1String(kindSetting(kind).field));
    return field ? field->AsString() : QString();
}

// The showOnce key for wrong-unit messages, one per kind, for example "unit kind 2" for power.
QString kindKey(TUnitKind kind) {
    return QStringLiteral("unit kind %1").arg(int(kind));
}

// For example, 2 gives "0.00". A negative count is clamped to 0, which gives "0.".
QString decimalsFormat(int decimals) {
    return QStringLiteral("0.") + QString(qMax(0, decimals), u'0');
}

struct VarConfigRow {
    int decimals;
    QString unit;
};

// A closed table, an empty name or a missing row gives nothing. Lookup returns both fields as one
// list, and a missing entry reads as 0 or empty.
std::optional<VarConfigRow> varConfigRow(Table& varConfig, const QString& varName) {
    if (!varConfig.Active() || varName.isEmpty())
        return std::nullopt;
    const QVariant found =
        varConfig.Lookup(QStringLiteral("VarName"), {varName}, QStringLiteral("InstDecimals;InstUnit"));
    if (!found.isValid())
        return std::nullopt;
    const QVariantList values = found.toList();
    return VarConfigRow{values.value(0).toInt(), values.value(1).toString()};
}

// Substring test with letter case kept, so "PmiCyl01" matches "Pmi" but "pmi" does not.
bool containsAny(const QString& name, std::initializer_list<const char*> parts) {
    for (const char* part : parts)
        if (name.contains(QLatin1String(part)))
            return true;
    return false;
}

// A unit's name as the library looks it up (its first 10 characters), and whether the vessel's set-up
// knows it: a unit the set-up lacks would make the library show its error box for every value. An empty
// name is no unit, and known.
struct UnitLookup {
    QString key;
    bool known;
};
// Only the first 10 characters are compared. A closed UnitsConfig.DB counts as knowing every unit,
// so the library is asked anyway.
UnitLookup lookUpUnit(Table& units, const QString& unit) {
    const QString key = unit.left(10);
    return {key, key.isEmpty() || !units.Active() ||
                     units.Lookup(QStringLiteral("UnitName"), {key}, QStringLiteral("UnitName")).isValid()};
}

// Between the internal value and a unit of UnitsConfig.DB, through the library. An empty name is no unit.
std::optional<double> convertByName(Table& units, const QString& unit, double value, bool toInternal) {
    // An empty name passes the value through unchanged. An unknown unit, or a library call that
    // reports failure, gives nothing.
    const auto [key, known] = lookUpUnit(units, unit);
    if (key.isEmpty())
        return value;
    if (!known)
        return std::nullopt;
    const ShortString name = corvel::toShortString(key);
    bool ok = false;
    // toInternal converts into SI through ConvertToSI. The other direction converts out of SI for
    // display.
    const double result = toInternal ? ConvertToSI(&name, value, &ok) : ConvertFromSI(&name, value, &ok);
    if (!ok)
        return std::nullopt;
    return result;
}

QString powerUnit(const TDM_QVNW& dm) {
    return unitSetting(dm.TBL_General, ukPower);
}

// The power unit of General.DB. Office mode 2 has no UnitsConfig.DB open, so the display units' fixed
// factors serve there.
std::optional<double> convertPower(TDM_QVNW& dm, double value, bool toInternal) {
    // In office mode the fixed factors apply. Display multiplies and entry divides, so 1360
    // entered in "PS metric" is stored as 1360 / 1.3596 ≈ 1000 kW. A power text not in the table
    // gives nothing.
    const QString unit = powerUnit(dm);
    if (dm.ProgramMode != ProgramMode::Office)
        return convertByName(dm.TBL_UnitsConfig, unit, value, toInternal);
    if (unit.isEmpty())
        return value;
    const DisplayUnit* fixed = findDisplayUnit(ukPower, unit);
    if (!fixed)
        return std::nullopt;
    return toInternal ? value / fixed->factor : value * fixed->factor;
}

// The InstUnit of the same data set as the sender. An empty text when the data set has no such
// field, which then converts as no unit.
QString instUnit(const Field& sender) {
    const Field* unit = sender.DataSet().FindField(QStringLiteral("InstUnit"));
    return unit ? unit->AsString() : QString();
}

// A display kind's text of a field's value; empty for a blank field.
void kindText(TDM_QVNWTables& dm, const Field& field, TUnitKind kind, bool withUnit, QString& text) {
    // A blank field gives an empty text. Otherwise the value is always converted into the kind's
    // unit.
    text.clear();
    if (!field.IsNull())
        dm.FormatValueWithUnit(kind, true, field.AsFloat(), withUnit, text);
}

} // namespace

// ---- the table part: display units ----

void TDM_QVNWTables::showOnce(const QString& key, const QString& value, const QString& message) {
    // Only the last value per key is remembered. The same key with a different value, such as
    // another wrong unit text, shows again.
    const auto shown = shownMessages_.constFind(key);
    if (shown != shownMessages_.cend() && *shown == value)
        return;
    // Noted before the box shows: its paint asks for the same text again.
    shownMessages_.insert(key, value);
    platform::ui::ShowMessage(message);
}

// Lets the next showOnce for the key show even if its value is unchanged.
void TDM_QVNWTables::forgetShown(const QString& key) {
    shownMessages_.remove(key);
}

QString TDM_QVNWTables::formatNumber(const QString& pattern, double value) const {
    return variant_ == DataModuleVariant::MainProgram ? FixedStrToX::FormatFloat(pattern, value)
                                                      : platform::rtl::FormatFloat(pattern, value);
}

QString TDM_QVNWTables::numberText(double value) const {
    return variant_ == DataModuleVariant::MainProgram ? FixedStrToX::FloatToStr(value)
                                                      : platform::rtl::FloatToStr(value);
}

double TDM_QVNWTables::readNumber(const QString& text) const {
    return variant_ == DataModuleVariant::MainProgram ? FixedStrToX::StrToFloat(text)
                                                      : platform::rtl::StrToFloat(text);
}

// Factor stays 1 for ukNone and for kinds beyond 4. The latter give "0.0" and a message keyed with
// an empty value, which therefore shows only once per kind.
void TDM_QVNWTables::GetUnitConversion(TUnitKind Kind, double& Factor, QString& Format) {
    Factor = 1.0;
    if (Kind == ukNone) {
        Format = QStringLiteral("0");
        return;
    }
    if (!isDisplayKind(Kind)) {
        Format = QStringLiteral("0.0");
        showOnce(kindKey(Kind), QString(), QStringLiteral("No conversion implemented for this unit"));
        return;
    }
    const QString stored = unitSetting(TBL_General, Kind);
    const DisplayUnit* unit = findDisplayUnit(Kind, stored);
    if (unit) {
        // A valid unit clears the note, so if the setting later goes wrong again, its message
        // shows again.
        forgetShown(kindKey(Kind));
    } else {
        // Keyed by the stored text. For example, "Bar" shows the message once and uses bar (factor
        // 1, "0.0"); a later "BAR" shows it again.
        showOnce(kindKey(Kind), stored, QLatin1String(kindSetting(Kind).wrongUnit));
        unit = &defaultUnit(Kind);
    }
    Factor = unit->factor;
    Format = QLatin1String(unit->format);
}

void TDM_QVNWTables::GetUnitDisplayString(TUnitKind Kind, QString& Text) {
    Text.clear();
    if (Kind == ukNone)
        return;
    if (!isDisplayKind(Kind)) {
        // Unlike GetUnitConversion, this message is not passed through showOnce and shows on every
        // call.
        platform::ui::ShowMessage(QStringLiteral("No display string implemented for this unit"));
        return;
    }
    const DisplayUnit* unit = findDisplayUnit(Kind, unitSetting(TBL_General, Kind));
    // A wrong or missing unit shows the default's text, matching the default factor
    // GetUnitConversion applied.
    Text = QLatin1String((unit ? *unit : defaultUnit(Kind)).shown);
}

void TDM_QVNWTables::FormatValueWithUnit(TUnitKind Kind, bool Convert, double Value, bool WithUnit,
                                         QString& Text) {
    Text.clear();
    double factor = 1.0;
    QString format;
    // Worked example: pressure set to "psi", Value 2 with Convert gives 2 × 14.504 = 29.008,
    // formatted "0" as "29", and with WithUnit "29 psi".
    GetUnitConversion(Kind, factor, format);
    if (Convert)
        Value *= factor;
    Text = formatNumber(format, Value);
    // An empty number text gets no unit text appended.
    if (!WithUnit || Text.isEmpty())
        return;
    QString unit;
    GetUnitDisplayString(Kind, unit);
    if (!unit.isEmpty())
        Text += u' ' + unit;
}

// Lists the stored spellings, not the shown texts. Power gives "kW", "PS metric" and "HP US"; the
// older "PS" and "HP" are left out.
void TDM_QVNWTables::FillUnitSelectList(TUnitKind Kind, QStringList& List) {
    List.clear();
    if (!isDisplayKind(Kind)) {
        platform::ui::ShowMessage(QStringLiteral("FillUnitSelectList does nor handle this unit"));
        return;
    }
    for (const DisplayUnit& unit : kDisplayUnits)
        if (unit.kind == Kind && unit.offered)
            List << QLatin1String(unit.stored);
}

// Keyed by unit name, for example "unit psi". A successful conversion clears the key, so the next
// failure of that unit is told again.
std::optional<double> TDM_QVNWTables::noteConversion(const QString& unit, std::optional<double> value) {
    const QString key = QStringLiteral("unit ") + unit;
    if (value)
        forgetShown(key);
    else
        showOnce(key, QString(),
                 QStringLiteral("The unit \"%1\" cannot be converted, please check the unit setup. Values in "
                                "this unit are not shown.")
                     .arg(unit));
    return value;
}

void TDM_QVNWTables::convertedGetText(Field& field, const QString& unit, const UnitConversion& fromInternal,
                                      QString& text) {
    text.clear();
    if (field.IsNull())
        return;
    // A failed conversion leaves the text empty, and the message is told once per unit.
    if (const std::optional<double> value = noteConversion(unit, fromInternal(field.AsFloat())))
        text = numberText(*value);
}

void TDM_QVNWTables::convertedSetText(Field& field, const QString& unit, const UnitConversion& toInternal,
                                      const QString& text) {
    // Text that is empty or only blanks stores null rather than zero.
    if (text.trimmed().isEmpty()) {
        field.Clear();
        return;
    }
    // readNumber runs before any conversion. Text that is not a number raises an error there, and
    // the field is left untouched.
    const std::optional<double> value = toInternal(readNumber(text));
    if (!value) {
        // Not passed through showOnce: every refused entry is told.
        platform::ui::ShowMessage(QStringLiteral("The unit \"%1\" cannot be converted, please check the unit "
                                                 "setup. The value %2 was not stored.")
                                      .arg(unit, text));
        return;
    }
    field.setAsFloat(*value);
}

// ---- the data module: variables and field text ----

void TDM_QVNW::GetVarFormat(const QString& VarName, QString& Format) {
    // Falls back to 1 decimal ("0.0") when the variable has no VarConfig.DB row. A row with 3
    // decimals gives "0.000".
    const std::optional<VarConfigRow> row = varConfigRow(TBL_VarConfig, VarName);
    Format = decimalsFormat(row ? row->decimals : 1);
}

void TDM_QVNW::FormatVariableValue(Table& DataSet, const QString& VarName, QString& UnitText,
                                   QString& ValueText) {
    // A missing field or a null value gives nothing, which the formatter turns into an empty value
    // text.
    const Field* field = DataSet.FindField(VarName);
    FormatVariableNumber(VarName,
                         field && !field->IsNull() ? std::optional<double>(field->AsFloat()) : std::nullopt,
                         UnitText, ValueText);
}

void TDM_QVNW::FormatVariableNumber(const QString& VarName, const std::optional<double>& Value,
                                    QString& UnitText, QString& ValueText) {
    ValueText = FormatVariableColumn(VarName, UnitText)(Value);
}

// Names with pressure or crank-angle parts take General.DB's unit text with 1 decimal. All other
// names take their VarConfig.DB row's unit and decimals, or no unit and 0 decimals without a row.
TDM_QVNW::VariableFormatter TDM_QVNW::FormatVariableColumn(const QString& VarName, QString& UnitText) {
    int decimals = 0;
    if (containsAny(VarName, {"ScavPress", "Pmi", "Pcomp", "PCylMax", "Pexp", "PmaxPcomp"})) {
        UnitText = unitSetting(TBL_General, ukPressure);
        decimals = 1;
    } else if (containsAny(VarName, {"PCylPos", "IgnPoint"})) {
        UnitText = unitSetting(TBL_General, ukCrankAngle);
        decimals = 1;
    } else {
        std::optional<VarConfigRow> row = varConfigRow(TBL_VarConfig, VarName);
        // Per-cylinder columns carry a two-character suffix on the configured name.
        if (!row && VarName.size() > 2)
            row = varConfigRow(TBL_VarConfig, VarName.left(VarName.size() - 2));
        UnitText = row ? row->unit : QString();
        decimals = row ? row->decimals : 0;
    }
    const QString unit = UnitText;
    const QString format = decimalsFormat(decimals);
    // The unit is looked up and the fast conversion info prepared once per column. The returned
    // formatter then converts each value without further table lookups.
    const UnitLookup lookup = lookUpUnit(TBL_UnitsConfig, unit);
    const QString key = lookup.key;
    const bool known = lookup.known;
    TUnitConvertInfo info{};
    const ShortString name = corvel::toShortString(key);
    // An empty key is convertible with no conversion info needed. An unknown unit, or a failed
    // SetFastUnitConvertInfo, makes every non-empty value fail.
    const bool convertible = known && (key.isEmpty() || SetFastUnitConvertInfo(&name, &info));
    // A unit that converts is noted once, not for every value; one that does not is said once.
    if (convertible)
        noteConversion(unit, 0.0);
    // The formatter captures this, so it must not outlive the data module.
    return [this, unit, format, key, info, convertible](const std::optional<double>& value) {
        if (!value)
            return QString();
        bool ok = convertible;
        // With no unit, the value is formatted as it stands. Otherwise a failed conversion yields
        // an empty text and one message per unit.
        const double converted = !ok || key.isEmpty() ? *value : FastConvertFromSI(info, *value, &ok);
        if (!ok) {
            noteConversion(unit, std::nullopt);
            return QString();
        }
        return formatNumber(format, converted);
    };
}

// The display flag is ignored: edit and display text are the same, without a unit text.
void TDM_QVNW::PressureGetText(Field& Sender, QString& Text, bool) {
    kindText(*this, Sender, ukPressure, false, Text);
}

void TDM_QVNW::PowerGetText(Field& Sender, QString& Text, bool) {
    kindText(*this, Sender, ukPower, false, Text);
}

// Same as PowerGetText but with the unit text appended, for example "1000 kW".
void TDM_QVNW::TotalPowerGetText(Field& Sender, QString& Text, bool) {
    kindText(*this, Sender, ukPower, true, Text);
}

void TDM_QVNW::RPMGetText(Field& Sender, QString& Text, bool) {
    kindText(*this, Sender, ukRotSpeed, false, Text);
}

void TDM_QVNW::AngleGetText(Field& Sender, QString& Text, bool) {
    kindText(*this, Sender, ukCrankAngle, false, Text);
}

// The conversion runs inside convertedGetText, so capturing unit by reference stays within its
// lifetime.
void TDM_QVNW::TBL_VarConfigInstGetText(Field& Sender, QString& Text, bool) {
    const QString unit = instUnit(Sender);
    convertedGetText(
        Sender, unit, [&](double v) { return convertByName(TBL_UnitsConfig, unit, v, false); }, Text);
}

void TDM_QVNW::TBL_VarConfigInstSetText(Field& Sender, const QString& Text) {
    const QString unit = instUnit(Sender);
    convertedSetText(
        Sender, unit, [&](double v) { return convertByName(TBL_UnitsConfig, unit, v, true); }, Text);
}

// MCR power is shown in General.DB's power unit, through UnitsConfig.DB or, in office mode,
// through the fixed factors.
void TDM_QVNW::TBL_EngineTypesMCRPowerGetText(Field& Sender, QString& Text, bool) {
    convertedGetText(
        Sender, powerUnit(*this), [this](double v) { return convertPower(*this, v, false); }, Text);
}

void TDM_QVNW::TBL_EngineTypesMCRPowerSetText(Field& Sender, const QString& Text) {
    convertedSetText(
        Sender, powerUnit(*this), [this](double v) { return convertPower(*this, v, true); }, Text);
}

// The range's power is shown and entered as the engine type's MCR power is.
void TDM_QVNW::TBL_AnalyzeRangeSetupPowerGetText(Field& Sender, QString& Text, bool DisplayText) {
    TBL_EngineTypesMCRPowerGetText(Sender, Text, DisplayText);
}

void TDM_QVNW::TBL_AnalyzeRangeSetupPowerSetText(Field& Sender, const QString& Text) {
    TBL_EngineTypesMCRPowerSetText(Sender, Text);
}

// Each entry wraps a member handler in a std::function that captures this, so the handlers must
// not outlive this data module.
FieldTextHandlers TDM_QVNW::fieldTextHandlers() {
    FieldTextHandlers h;
    const auto get = [this](void (TDM_QVNW::*handler)(Field&, QString&, bool)) -> FieldTextHandlers::GetText {
        return [this, handler](Field& f, QString& text, bool display) { (this->*handler)(f, text, display); };
    };
    const auto set = [this](void (TDM_QVNW::*handler)(Field&, const QString&)) -> FieldTextHandlers::SetText {
        return [this, handler](Field& f, const QString& text) { (this->*handler)(f, text); };
    };
    h.PressureGetText = get(&TDM_QVNW::PressureGetText);
    h.AngleGetText = get(&TDM_QVNW::AngleGetText);
    h.PowerGetText = get(&TDM_QVNW::PowerGetText);
    h.TotalPowerGetText = get(&TDM_QVNW::TotalPowerGetText);
    h.RPMGetText = get(&TDM_QVNW::RPMGetText);
    h.TBL_EngineTypesMCRPowerGetText = get(&TDM_QVNW::TBL_EngineTypesMCRPowerGetText);
    h.TBL_EngineTypesMCRPowerSetText = set(&TDM_QVNW::TBL_EngineTypesMCRPowerSetText);
    h.TBL_VarConfigInstGetText = get(&TDM_QVNW::TBL_VarConfigInstGetText);
    h.TBL_VarConfigInstSetText = set(&TDM_QVNW::TBL_VarConfigInstSetText);
    h.TBL_AnalyzeRangeSetupPowerGetText = get(&TDM_QVNW::TBL_AnalyzeRangeSetupPowerGetText);
    h.TBL_AnalyzeRangeSetupPowerSetText = set(&TDM_QVNW::TBL_AnalyzeRangeSetupPowerSetText);
    return h;
}

} // namespace qvnw
