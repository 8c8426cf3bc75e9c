#include "common/CorvelVar.h"

#include "common/CorvelConstants.h"
#include "common/CorvelMisc.h"
#include "common/CorvelUnit.h"
#include "common/Corvel_DM.h"
#include "platform/db/RowReader.h"
#include "platform/db/Table.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberText.h"

#include <optional>

namespace corvel {

using platform::db::Bookmark;
using platform::db::DataSetState;
using platform::db::Field;
using platform::db::Table;
using platform::db::row::number;

namespace {

// Where a variable's value lies: the library's cursor on the caller's row, its column and its
// VarConfig.DB row (on which Tab_VarConfig stands).
struct VarPlace {
    Table& data;
    Field& column;
    Table& varConfig;
};

TDM_Corvel& dataModule() {
    TDM_Corvel* dm = DM_Corvel();
    if (!dm)
        throw platform::Exception(
            QStringLiteral("Variable values cannot be read: the Corvel data module does "
                           "not exist. Create it first (CorvelCreateDM with 2)."));
    return *dm;
}

// The caller's row after its pending edit is posted; an empty bookmark when it has none (an empty table,
// a new row without changes, or a post that BeforePost refused).
Bookmark callerRow(Table& caller) {
    const DataSetState state = caller.State();
    if (state == DataSetState::Insert || state == DataSetState::Edit) {
        if (!caller.Modified()) {
            caller.Cancel();
            if (state == DataSetState::Insert)
                return {};
        } else if (!caller.Post()) {
            return {};
        }
    }
    Bookmark row = caller.GetBookmark();
    caller.Refresh();
    return row;
}

std::optional<VarPlace> findVariable(Table& caller, const QString& varName, const char* routine) {
    TDM_Corvel& dm = dataModule();
    const Bookmark row = callerRow(caller);
    dm.Tab_Meas.Refresh();
    dm.Tab_Mean.Refresh();
    // The caller's file decides, not how it spells the table's name.
    const QString file = platform::db::tableFileKey(caller.filePath());
    const bool cylinderRow = file == platform::db::tableFileKey(dm.Tab_Meas.filePath());
    Table& data = cylinderRow ? dm.Tab_Meas : dm.Tab_Mean;
    const QString dataName = QString::fromLatin1(cylinderRow ? "Tab_Meas" : "Tab_Mean");
    const QString quoted = u'"' + varName + u'"';
    // Never the row that happens to be current: a row that is gone, or one of another table, is a miss.
    if (!data.BookmarkValid(row)) {
        logLibraryError(QStringLiteral("CorvelVar"), QString::fromLatin1(routine),
                        QStringLiteral("The row of %1 was not found in %2 for %3")
                            .arg(caller.TableName(), dataName, quoted),
                        errSimpleBox);
        return std::nullopt;
    }
    data.GotoBookmark(row);
    Field* column = data.FindField(varName);
    if (!dm.Tab_VarConfig.FindKey({varName}) || !column) {
        logLibraryError(
            QStringLiteral("CorvelVar"), QString::fromLatin1(routine),
            QStringLiteral("Tab_VarConfig.FindKey or %1.FindField failed for %2").arg(dataName, quoted),
            errSimpleBox);
        return std::nullopt;
    }
    return VarPlace{data, *column, dm.Tab_VarConfig};
}

} // namespace

QString varNumberFormat(int decimals) {
    return platform::rtl::FixedPattern(decimals);
}

bool outsideRange(double value, double instMin, double instMax) {
    if (instMin == 0 && instMax == 0)
        return false;
    return value < instMin || value > instMax;
}

bool GetValue(Table& caller, const QString& varName, uint8_t mode, QString& text) {
    text = QStringLiteral("0");
    const std::optional<VarPlace> place = findVariable(caller, varName, "GetValue");
    if (!place)
        return false;
    const double value = place->column.IsNull() ? 0.0 : place->column.AsFloat();
    const QString format =
        varNumberFormat(place->varConfig.FieldByName(QStringLiteral("InstDecimals")).AsInteger());
    std::optional<double> shown;
    if (mode == varModeSI)
        shown = value;
    else if (mode == varModeInst)
        shown = ConvertFromSI(place->varConfig.FieldByName(QStringLiteral("InstUnit")).AsString(), value);
    else
        return false;
    text = platform::rtl::FormatFloat(format, shown.value_or(0.0));
    return shown.has_value();
}

bool SetValue(Table& caller, const QString& varName, uint8_t& status, double value) {
    // A value that is not a number never reaches a table.
    if (status == kVarStatusAccepted)
        platform::checked::finite(value);
    const std::optional<VarPlace> place = findVariable(caller, varName, "SetValue");
    if (!place)
        return false;
    if (status == kVarStatusAccepted &&
        outsideRange(value, number(place->varConfig, "InstMin"), number(place->varConfig, "InstMax")))
        status = kVarStatusOutOfRange;
    platform::db::editAndPost(place->varConfig, [&] {
        place->varConfig.FieldByName(QStringLiteral("DataStatus")).setAsInteger(status);
    });
    if (status == kVarStatusAccepted) {
        platform::db::editAndPost(place->data, [&] { place->column.setAsFloat(value); });
        place->data.Refresh();
    }
    return true;
}

} // namespace corvel
