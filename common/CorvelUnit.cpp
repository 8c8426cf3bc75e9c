/*
 * Converts values between a unit and SI with a linear record of two factors and an offset: toSI
 * subtracts Offset and divides by a factor chosen by the sign of the difference, while fromSI
 * multiplies by a factor chosen by the sign of the SI value and adds Offset. The conversions by
 * name cut the name to its key and look it up in the data module's Tab_Units through GetUnitInfo.
 * They then read the three numbers from the row that lookup leaves current, so the lookup must
 * succeed before the fields are read. All arithmetic goes through the platform::checked helpers.
 */
#include "common/CorvelUnit.h"

#include "common/CorvelConstants.h"
#include "common/CorvelMisc.h"
#include "common/Corvel_DM.h"
#include "platform/db/RowReader.h"
#include "platform/db/Table.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/Exception.h"

namespace corvel {

using platform::db::row::number;

namespace {

const QString kUnit = QStringLiteral("CorvelUnit");

// Throws rather than giving null, so every lookup by name raises when no data module exists.
platform::db::Table& unitsTable() {
    TDM_Corvel* dm = DM_Corvel();
    if (!dm)
        throw platform::Exception(QStringLiteral("UnitsConfig.DB cannot be read: the Corvel data module does "
                                                 "not exist. Create it first (CorvelCreateDM with 1 or 2)."));
    return dm->Tab_Units;
}

} // namespace

QString unitKey(const QString& unitName) {
    return unitName.left(kUnitNameMax);
}

std::optional<double> toSI(const TUnitConvertInfo& info, double value) {
    using namespace platform::checked;
    // Example: Offset 32 and FactorPos 1.8 turn 212 into d = 180 and then into 100.
    const double d = sub(value, info.Offset);
    // A negative difference uses FactorNeg only when it is set; with FactorNeg 0 it falls through
    // to FactorPos.
    if (d < 0 && info.FactorNeg != 0)
        return div(d, info.FactorNeg);
    if (info.FactorPos != 0)
        return div(d, info.FactorPos);
    // Reached when FactorPos is 0 and either d is at least 0 or FactorNeg is 0 too.
    return std::nullopt;
}

double fromSI(const TUnitConvertInfo& info, double value) {
    using namespace platform::checked;
    // With the same record, 100 becomes 100 × 1.8 + 32 = 212; a zero factor gives just Offset,
    // with no error.
    const double factor = value >= 0 || info.FactorNeg == 0 ? info.FactorPos : info.FactorNeg;
    return add(mul(value, factor), info.Offset);
}

bool GetUnitInfo(const QString& unitName) {
    const QString key = unitKey(unitName);
    if (key.isEmpty())
        return false;
    // FindKey moves the table onto the unit's row, which unitConvertInfo then reads.
    if (unitsTable().FindKey({key}))
        return true;
    logLibraryError(kUnit, QStringLiteral("GetUnitInfo"),
                    QStringLiteral("The specified unit \"%1\" was not found!").arg(key), errSimpleBox);
    return false;
}

std::optional<TUnitConvertInfo> unitConvertInfo(const QString& unitName) {
    // An empty name is no unit: its values are taken as they are.
    if (unitKey(unitName).isEmpty())
        return kUnchangedConversion;
    if (!GetUnitInfo(unitName))
        return std::nullopt;
    // Reads the row that GetUnitInfo just positioned the table on.
    const platform::db::Table& units = unitsTable();
    return TUnitConvertInfo{number(units, "FactorPos"), number(units, "FactorNeg"), number(units, "Offset")};
}

std::optional<double> convertToSIReporting(const TUnitConvertInfo& info, double value, const char* routine) {
    std::optional<double> result = toSI(info, value);
    if (!result)
        logLibraryError(kUnit, QString::fromLatin1(routine),
                        QStringLiteral("Division by zero handling - FactorPos is zero"), errSimpleBox);
    return result;
}

std::optional<double> ConvertToSI(const QString& unitName, double value) {
    const std::optional<TUnitConvertInfo> info = unitConvertInfo(unitName);
    if (!info)
        return std::nullopt;
    return convertToSIReporting(*info, value, "ConvertToSI");
}

std::optional<double> ConvertFromSI(const QString& unitName, double value) {
    const std::optional<TUnitConvertInfo> info = unitConvertInfo(unitName);
    if (!info)
        return std::nullopt;
    return fromSI(*info, value);
}

} // namespace corvel
