/*
 * Builds the numeric summary of the open data set as a grid of texts: two heading rows, one row
 * per measured cylinder and a mean row. The layout holds the fixed results, optionally the fuel
 * and ISO-corrected values, and then the engine's displayed channels; consecutive per-cylinder
 * channels with one description share a column, and layoutColumns maps each layout entry to its
 * grid column. Fixed values are formatted by unit kind. Channel values come from a
 * ChannelValueReader that either asks the measuring library or converts the stored value by its
 * configured unit.
 */
#include "app/views/NumericSummary.h"

#include "app/views/ViewRules.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/RowReader.h"
#include "platform/db/SavedCursorState.h"
#include "platform/rtl/NumberText.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <algorithm>

namespace qvnw {

using platform::db::row::hasRow;

namespace {

// One fixed result: its heading, its unit kind, and its field name in MeasData.DB for cylinder
// rows and in MeanData.DB for the mean row.
struct FixedColumn {
    const char* caption;
    TUnitKind kind;
    const char* measField;
    const char* meanField;
};

// Always present, in this column order.
constexpr FixedColumn kFixed[] = {
    {"Power", ukPower, "Pind", "MeanPind"},
    {"Rpm", ukRotSpeed, "RPM", "MeanRPM"},
    {"Pmi", ukPressure, "Pmi", "MeanPmi"},
    {"Pcomp", ukPressure, "Pcomp", "MeanPcomp"},
    {"Pmax", ukPressure, "PCylMax", "MeanPCylMax"},
    {"Pmax pos", ukCrankAngle, "PCylPos", "MeanPCylPos"},
    {"Pexp", ukPressure, "Pexp", "MeanPexp"},
    {"Pmax-c", ukPressure, "PmaxPcomp", "MeanPmaxPcomp"},
    {"Ign pos", ukCrankAngle, "IgnPoint", "MeanIgnPoint"},
    {"Scav", ukPressure, "ScavPress", "MeanScavPress"},
};
// Added only for sets measured with fuel.
constexpr FixedColumn kFuel[] = {
    {"Pinj max", ukPressure, "FuelMax", "MeanFuelMax"},
    {"Pinj maxpos", ukCrankAngle, "FuelPos", "MeanFuelPos"},
};
// Added only when the engine has ISO correction switched on.
constexpr FixedColumn kIso[] = {
    {"Pmax*", ukPressure, "PCylMaxCorr", "MeanPCylMaxCorr"},
    {"Pcomp*", ukPressure, "PcompCorr", "MeanPcompCorr"},
    {"Scav*", ukPressure, "ScavPressCorr", "MeanScavPressCorr"},
};

// Each fixed entry is shown and has cylinder 0, so it fills every cylinder row.
template <std::size_t N> void addFixed(TTableLayout& layout, const FixedColumn (&columns)[N]) {
    for (const FixedColumn& c : columns)
        layout.push_back({QString::fromLatin1(c.caption), c.kind, QString::fromLatin1(c.measField),
                          QString::fromLatin1(c.meanField), true, 0});
}

// The channels of the engine's EngineChannels.DB rows that are displayed, in table order.
QList<DisplayedChannel> displayedChannels(TDM_QVNW& dm) {
    QList<DisplayedChannel> channels;
    platform::db::Table& table = dm.TBL_EngineChannels;
    // A closed channel table gives no channels.
    if (!table.Active())
        return channels;
    platform::db::SavedCursorState saved(table);
    const int32_t engineNo = dm.TBL_Mean.FieldByName(QStringLiteral("EngineNo")).AsInteger();
    platform::db::Table& engines = dm.TBL_Engines;
    // The table is filtered to the engine only when the engine row is found; otherwise the error
    // is logged and the loop below runs over the table with whatever filter it already has.
    if (engines.Active() && engines.Locate(QStringLiteral("IDNumber"), engineNo)) {
        // The name is a bound value: an apostrophe in it is text, not filter syntax.
        table.setFilter(QStringLiteral("EngineName = ") +
                        platform::rtl::QuotedStr(engines.FieldByName(QStringLiteral("Name")).AsString()));
        table.setFiltered(true);
    } else {
        corvel::logError(
            QStringLiteral("QVNW_Main"), QStringLiteral("ACT_ViewNumericExecute"),
            QStringLiteral("Findkey faild for TBL_Engines, Please check Engine and EngineChannels "
                           "configuration"),
            corvel::errBeep);
    }
    for (table.First(); !table.Eof(); table.Next()) {
        if (!table.FieldByName(QStringLiteral("Display")).AsBoolean())
            continue;
        const platform::db::Field& cylinder = table.FieldByName(QStringLiteral("Cylinder"));
        // A null Cylinder becomes 0, which the layout treats as a channel of every cylinder.
        channels << DisplayedChannel{table.FieldByName(QStringLiteral("Description")).AsString(),
                                     table.FieldByName(QStringLiteral("Variable")).AsString(),
                                     cylinder.IsNull() ? 0 : cylinder.AsInteger()};
    }
    return channels;
}

// "(" + the displayed text of the variable's instrument unit + ")", or empty.
QString channelUnitText(TDM_QVNW& dm, const QString& variable) {
    // Two lookups: the variable to its InstUnit in VarConfig, then that unit to its displayed text
    // in UnitsConfig. A missing or null result at either step gives no unit text; a unit displayed
    // as "bar" gives "(bar)".
    if (!dm.TBL_VarConfig.Active() || !dm.TBL_UnitsConfig.Active())
        return {};
    const QVariant unit =
        dm.TBL_VarConfig.Lookup(QStringLiteral("VarName"), {variable}, QStringLiteral("InstUnit"));
    if (!unit.isValid() || unit.isNull())
        return {};
    const QVariant shown =
        dm.TBL_UnitsConfig.Lookup(QStringLiteral("UnitName"), {unit}, QStringLiteral("Displayed"));
    if (!shown.isValid() || shown.isNull())
        return {};
    return QLatin1Char('(') + shown.toString() + QLatin1Char(')');
}

// A variable counts as configured when VarConfig has a row of that name; only the validity of the
// lookup is tested.
bool isConfigured(TDM_QVNW& dm, const QString& variable) {
    return dm.TBL_VarConfig.Active() &&
           dm.TBL_VarConfig.Lookup(QStringLiteral("VarName"), {variable}, QStringLiteral("VarName"))
               .isValid();
}

// A value read plainly, as text of no unit ("0").
QString plainValueText(TDM_QVNW& dm, platform::db::Table& table, const QString& field) {
    // A missing field or a null value gives an empty cell instead of 0.
    const platform::db::Field* f = table.FindField(field);
    if (!f || f->IsNull())
        return {};
    QString text;
    dm.FormatValueWithUnit(ukNone, false, f->AsFloat(), false, text);
    return text;
}

// Reads MeanField for the mean row and MeasField for a cylinder row and formats it with the
// entry's unit kind; a null stays empty.
QString kindValueText(TDM_QVNW& dm, platform::db::Table& table, const TableLayoutEntry& entry, bool mean) {
    const platform::db::Field& f = table.FieldByName(mean ? entry.MeanField : entry.MeasField);
    if (f.IsNull())
        return {};
    QString text;
    dm.FormatValueWithUnit(entry.UnitKind, true, f.AsFloat(), false, text);
    return text;
}

// Per layout entry: whether its variable is in VarConfig, and its unit text; only channel entries
// (ukNone) fill it.
struct ChannelInfo {
    bool configured = false;
    QString unit;
};

} // namespace

// Entry 0 is a default placeholder, so real entries start at index 1 and grid column 0 stays free
// for the cylinder label.
TTableLayout buildTableLayout(bool withFuel, bool isoCorrection, const QList<DisplayedChannel>& channels) {
    TTableLayout layout(1);
    addFixed(layout, kFixed);
    if (withFuel)
        addFixed(layout, kFuel);
    if (isoCorrection)
        addFixed(layout, kIso);
    for (const DisplayedChannel& c : channels) {
        // The cylinder is clamped to 0..255 to fit the byte field.
        TableLayoutEntry entry{c.Description, ukNone, c.Variable,
                               c.Variable,    true,   uint8_t(std::clamp(c.Cylinder, 0, 255))};
        // A per-cylinder channel that repeats the previous description joins that column.
        if (c.Cylinder != 0 && layout.size() > 1 && layout.back().Caption == c.Description)
            entry.Shown = false;
        layout.push_back(entry);
    }
    return layout;
}

// Each shown entry opens the next column, and a hidden one reuses the current column; for example,
// shown flags true, true, false, true at entries 1..4 give columns 1, 2, 2, 3. Entry 0 maps to
// column 0.
std::vector<int> layoutColumns(const TTableLayout& layout) {
    std::vector<int> columns(layout.size(), 0);
    int column = 0;
    for (std::size_t i = 1; i < layout.size(); ++i)
        columns[i] = layout[i].Shown ? ++column : column;
    return columns;
}

QString NumericSummary::cell(int row, int column) const {
    // Rows or columns out of range, including cells past the end of a short row, read as empty
    // text.
    if (row < 0 || row >= rowCount() || column < 0 || column >= cells[row].size())
        return {};
    return cells[row][column];
}

bool isRightAligned(int row, int column) {
    // Values sit below the kNumericFixedRows heading rows and to the right of the
    // kNumericFixedColumns label columns.
    return row >= kNumericFixedRows && column >= kNumericFixedColumns;
}

std::vector<int> numericColumnWidths(const NumericSummary& summary,
                                     const std::function<int(const QString&)>& textWidth) {
    // Every column starts at kNumericDefaultColumnWidth and only grows.
    std::vector<int> widths(std::size_t(summary.columnCount()), kNumericDefaultColumnWidth);
    for (const QStringList& row : summary.cells)
        for (int c = 0; c < row.size(); ++c)
            widths[std::size_t(c)] =
                std::max(widths[std::size_t(c)], textWidth(QLatin1Char(' ') + row[c] + QLatin1Char(' ')));
    return widths;
}

ChannelValueReader corvelChannelValueReader() {
    // Asks the measuring library's GetValue for the variable on the table's current row; a false
    // return gives no value.
    return [](platform::db::Table& table, const QString& variable) -> std::optional<QString> {
        const ShortString name = corvel::toShortString(variable);
        ShortString result{};
        if (!::GetValue(&table, &name, 1, &result))
            return std::nullopt;
        return corvel::fromShortString(result);
    };
}

ChannelValueReader storedChannelValueReader(TDM_QVNW& dm) {
    // Rebuilds a channel value from the stored field: the VarConfig unit (cut to 10 characters)
    // and decimals, then that unit's UnitsConfig factors, applied by FastConvertFromSI. No such
    // field, no VarConfig row, or a unit absent from UnitsConfig gives no value. With 2 decimals
    // the result is formatted with two places.
    return [&dm](platform::db::Table& table, const QString& variable) -> std::optional<QString> {
        platform::db::Table& vars = dm.TBL_VarConfig;
        const platform::db::Field* column = table.FindField(variable);
        if (!column || !vars.Active())
            return std::nullopt;
        const QVariant found =
            vars.Lookup(QStringLiteral("VarName"), {variable}, QStringLiteral("InstUnit;InstDecimals"));
        if (!found.isValid())
            return std::nullopt;
        const QString unit = found.toList().value(0).toString().left(10);
        const int decimals = found.toList().value(1).toInt();
        TUnitConvertInfo info{1.0, 0.0, 0.0}; // an empty unit converts unchanged
        if (!unit.isEmpty()) {
            const QVariant factors =
                dm.TBL_UnitsConfig.Active()
                    ? dm.TBL_UnitsConfig.Lookup(QStringLiteral("UnitName"), {unit},
                                                QStringLiteral("FactorPos;FactorNeg;Offset"))
                    : QVariant();
            if (!factors.isValid())
                return std::nullopt;
            const QVariantList f = factors.toList();
            info = {f.value(0).toDouble(), f.value(1).toDouble(), f.value(2).toDouble()};
        }
        // An empty cell reads as 0, as the library reads it.
        const double value = column->IsNull() ? 0.0 : column->AsFloat();
        return platform::rtl::FormatFloat(platform::rtl::FixedPattern(decimals),
                                          FastConvertFromSI(info, value));
    };
}

ChannelValueReader channelValueReader(TDM_QVNW& dm) {
    // Office mode reads the stored values; every other mode asks the library.
    if (dm.ProgramMode == ProgramMode::Office)
        return storedChannelValueReader(dm);
    return corvelChannelValueReader();
}

NumericSummary buildNumericSummary(TDM_QVNW& dm, const ChannelValueReader& readChannel, int tdcCylinder) {
    NumericSummary summary;
    platform::db::Table& mean = dm.TBL_Mean;
    platform::db::Table& measure = dm.TBL_Measure;
    // Without a mean row and a measure row, the summary has no cells and no layout.
    if (!hasRow(mean) || !hasRow(measure))
        return summary;
    // The cursor state is saved before the Locate calls below move the measure cursor.
    platform::db::SavedCursorState savedMeasure(measure);

    // The fields above the grid.
    const auto withUnit = [&dm](TUnitKind kind, double value) {
        QString text;
        dm.FormatValueWithUnit(kind, true, value, true, text);
        return text;
    };
    summary.indicatedPower = withUnit(ukPower, mean.FieldByName(QStringLiteral("MeanPindACC")).AsFloat());
    summary.engineSpeed = withUnit(ukRotSpeed, mean.FieldByName(QStringLiteral("MeanRPM")).AsFloat());
    // Shaft power, shaft speed and mechanical efficiency are left empty when their value is 0.
    if (const double v = mean.FieldByName(QStringLiteral("ShaftPower")).AsFloat(); v != 0)
        summary.shaftPower = withUnit(ukPower, v);
    if (const double v = mean.FieldByName(QStringLiteral("ShaftSpeed")).AsFloat(); v != 0)
        summary.shaftSpeed = withUnit(ukRotSpeed, v);
    if (const double v = mean.FieldByName(QStringLiteral("MechEff")).AsFloat(); v != 0)
        summary.mechEff = platform::rtl::FormatFloat(QStringLiteral("0.0"), v) + QStringLiteral(" %");

    const bool withFuel = mean.FieldByName(QStringLiteral("WithFuel")).AsBoolean();
    const bool iso = hasRow(dm.TBL_Engines) &&
                     dm.TBL_Engines.FieldByName(QStringLiteral("ISOCorrectionActivated")).AsBoolean();
    summary.layout = buildTableLayout(
        withFuel, iso, dm.FirstGenDatalogger ? QList<DisplayedChannel>{} : displayedChannels(dm));
    const TTableLayout& layout = summary.layout;
    const std::vector<int> column = layoutColumns(layout);
    // The grid width is the last entry's column plus the label column; a layout of only the
    // placeholder gives one column.
    const int columns = 1 + (layout.size() > 1 ? column.back() : 0);
    std::vector<ChannelInfo> channel(layout.size());
    // Channel configuration and unit are looked up once per entry instead of once per cylinder
    // row.
    for (std::size_t i = 1; i < layout.size(); ++i)
        if (layout[i].UnitKind == ukNone)
            channel[i] = {isConfigured(dm, layout[i].MeasField), channelUnitText(dm, layout[i].MeasField)};

    QStringList headings(columns), units(columns);
    headings[0] = QStringLiteral("Cyl.");
    for (std::size_t i = 1; i < layout.size(); ++i) {
        if (!layout[i].Shown)
            continue;
        headings[column[i]] = layout[i].Caption;
        if (layout[i].UnitKind != ukNone) {
            QString unit;
            dm.GetUnitDisplayString(layout[i].UnitKind, unit);
            units[column[i]] = QLatin1Char('(') + unit + QLatin1Char(')');
        } else {
            units[column[i]] = channel[i].unit;
        }
    }
    // Both heading rows come first; hidden grouped entries add neither heading nor unit, because
    // their column already has them.
    summary.cells << headings << units;

    // The cylinder rows in display order; a set of one row shows that row.
    const QList<int> cranks = measuredCranksInDisplayOrder(dm);
    const auto channelText = [&](platform::db::Table& table, std::size_t i) -> QString {
        if (!channel[i].configured)
            return plainValueText(dm, table, layout[i].MeasField);
        return readChannel(table, layout[i].MeasField).value_or(QString());
    };
    // A cylinder whose row cannot be located is skipped and gets neither a row nor a crank number,
    // so crankNumbers and the cylinder rows stay in step.
    for (int crank : cranks) {
        if (!measure.Locate(QStringLiteral("CylinderNo"), crank))
            continue;
        QStringList row(columns);
        dm.CylNoCrankToCylDisplayID(crank, row[0]);
        for (std::size_t i = 1; i < layout.size(); ++i) {
            const TableLayoutEntry& e = layout[i];
            // Fixed columns fill on every row. A shown channel fills when it belongs to all
            // cylinders (0) or to this one, and a grouped hidden channel fills only on its own
            // cylinder, so on cylinder 2 the grouped column shows the cylinder-2 channel.
            if (e.UnitKind != ukNone)
                row[column[i]] = kindValueText(dm, measure, e, false);
            else if (e.Shown ? (e.Cylinder == 0 || e.Cylinder == crank) : e.Cylinder == crank)
                row[column[i]] = channelText(measure, i);
        }
        // selectedRow counts the two heading rows, so the first cylinder row is 2.
        if (crank == tdcCylinder)
            summary.selectedRow = int(summary.cells.size());
        summary.crankNumbers << crank;
        summary.cells << row;
    }
    // The mean row reads MeanData.DB, and a channel's mean goes through the same reader on the
    // mean table.
    QStringList meanRow(columns);
    meanRow[0] = QStringLiteral("Mean");
    for (std::size_t i = 1; i < layout.size(); ++i) {
        if (!layout[i].Shown)
            continue; // a grouped channel has no mean of its own
        meanRow[column[i]] =
            layout[i].UnitKind != ukNone ? kindValueText(dm, mean, layout[i], true) : channelText(mean, i);
    }
    summary.cells << meanRow;
    return summary;
}

} // namespace qvnw
