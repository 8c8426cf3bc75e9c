/*
 * Calculates one cylinder row of MeasData.DB, and the means of a data set into MeanData.DB, on the
 * data module's tables and their current rows. CalculateCylinderData finds the row and reads the
 * engine type and engine settings. It takes the pressure curve from the filter or from storage,
 * builds crank and piston position curves, converts the curves, and posts the cylinder results
 * with an optional ISO correction. CalculateCylinderWithCorrection repeats that calculation while
 * the plausibility checks move the stored TDCOffset, up to five checks. CalculateMeanData filters
 * MeasData.DB to the mean row's key, sums every row, and posts the means; storeChannelMeans adds
 * the per-channel analog means. The state the methods share is the tables' cursors, filters and
 * current rows, plus trace_.
 */
#include "app/calculation/QVNW_Calculate.h"

#include "app/calculation/CalculateCore.h"
#include "app/calculation/CorvelErrorSink.h"
#include "app/calculation/StoredDataSetReader.h"
#include "common/CorvelInterface.h"
#include "platform/db/RowReader.h"
#include "platform/db/SavedCursorState.h"
#include "platform/db/Table.h"
#include "platform/db/TableFile.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/LineText.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <array>
#include <utility>

namespace qvnw {

using platform::db::EDatabaseError;
using platform::db::editAndPost;
using platform::db::Table;
using platform::db::row::flag;
using platform::db::row::integer;
using platform::db::row::number;
using platform::db::row::text;
using platform::rtl::FloatToStr;

namespace {

void setFloat(Table& table, const char* name, double value) {
    table.FieldByName(QLatin1String(name)).setAsFloat(value);
}

// The cylinder means: MeanData.DB field and its MeasData.DB source.
constexpr std::array<std::pair<const char*, const char*>, 18> kMeans{{
    {"MeanPmi", "Pmi"},
    {"MeanPcomp", "Pcomp"},
    {"MeanPCylMax", "PCylMax"},
    {"MeanPCylPos", "PCylPos"},
    {"MeanPexp", "Pexp"},
    {"MeanPmaxPcomp", "PmaxPcomp"},
    {"MeanIgnPoint", "IgnPoint"},
    {"MeanFuelMax", "FuelMax"},
    {"MeanFuelPos", "FuelPos"},
    {"MeanPind", "Pind"},
    {"MeanRPM", "RPM"},
    {"MeanScavPress", "ScavPress"},
    {"MeanCylinderMult1", "CylinderMult1"},
    {"MeanCylinderMult2", "CylinderMult2"},
    {"MeanCylinderOffset", "CylinderOffset"},
    {"MeanFuelMult1", "FuelMult1"},
    {"MeanFuelMult2", "FuelMult2"},
    {"MeanFuelOffset", "FuelOffset"},
}};
constexpr std::array<std::pair<const char*, const char*>, 3> kIsoMeans{{
    {"MeanPcompCorr", "PcompCorr"},
    {"MeanPCylMaxCorr", "PCylMaxCorr"},
    {"MeanScavPressCorr", "ScavPressCorr"},
}};

// The variable's SI value in the current row of table; a value Corvel cannot give counts as 0 (it has
// logged why).
double variableValue(Table& table, const QString& varName) {
    const ShortString name = corvel::toShortString(varName);
    ShortString result{};
    if (!GetValue(&table, &name, 0, &result))
        return 0;
    double value = 0;
    if (!platform::rtl::TryStrToFloat(corvel::fromShortString(result), value))
        return 0;
    return value;
}

} // namespace

// filter_ may be null; it is checked only when an engine has filtering activated.
QVNW_Calculate::QVNW_Calculate(TDM_QVNW& dm, CylinderFilter* filter) : dm_(dm), filter_(filter) {}

const CylinderCalcTrace& QVNW_Calculate::lastTrace() const {
    return trace_;
}

void QVNW_Calculate::GenerateCrankAndPistonPosArray(int CylNo, Table& Table, calc::Curve& Angles,
                                                    uint8_t OffsetSource, const calc::Curve& Pressure,
                                                    calc::Curve& PistonPos) {
    CorvelErrorSink log;
    // Tables are compared by address, so only the data module's own measurement and mean tables
    // are accepted.
    const bool meas = &Table == &dm_.TBL_Measure;
    if (!meas && &Table != &dm_.TBL_Mean) {
        log.logError(calc::kCalculateUnit, QStringLiteral("GenerateCrankAndPistonPosArray"),
                     QStringLiteral("Unknown DataTable."), 1);
        return;
    }
    try {
        const calc::EngineTypeValues type = readEngineType(dm_.TBL_EngineTypes);
        // Offset sources 1 and 2 pass 0 as the stored offset; every other source reads the offset
        // stored in the row.
        const double stored = OffsetSource == 1 || OffsetSource == 2
                                  ? 0.0
                                  : readTDCOffset(Table, meas ? StoredTable::Measure : StoredTable::Mean);
        calc::GenerateCrankAndPistonPosArray(CylNo, type, OffsetSource, stored, dm_.TDCOffsetList, Pressure,
                                             Angles, PistonPos, log);
    } catch (const platform::Exception& e) {
        log.logError(calc::kCalculateUnit, QStringLiteral("GenerateCrankAndPistonPosArray"),
                     e.message() + QStringLiteral(" Check System Setup for Engine Types"), 0);
    }
}

void QVNW_Calculate::ConvertData(const calc::Curve& Angles, calc::Curve& Pressure, QStringList& Fuel,
                                 bool WithFuel, Table& Table) {
    CorvelErrorSink log;
    const bool meas = &Table == &dm_.TBL_Measure;
    if (!meas && &Table != &dm_.TBL_Mean) {
        log.logError(calc::kCalculateUnit, QStringLiteral("ConvertData"),
                     QStringLiteral("Unknown DataTable."), 1);
        return;
    }
    calc::ConvertData(Angles, Pressure, Fuel, WithFuel,
                      readConversion(Table, meas ? StoredTable::Measure : StoredTable::Mean),
                      dm_.FirstGenDatalogger, log);
}

void QVNW_Calculate::CalculateCylinderData(int CylNo, bool WithFuel, uint8_t OffsetSource) {
    // The trace is reset first, so a failed calculation leaves an empty trace rather than the
    // previous cylinder's.
    trace_ = CylinderCalcTrace{};
    Table& meas = dm_.TBL_Measure;
    // Without an open data set a measurement calculates its new row, which is current; a real key that has
    // no such row must not fall back to whatever row is current.
    if (!meas.FindKey({dm_.OpenMeasureKey, CylNo})) {
        if (dm_.OpenMeasureKey != 0)
            throw EDatabaseError(QStringLiteral("MeasData.DB has no row for data set %1, cylinder %2")
                                     .arg(dm_.OpenMeasureKey)
                                     .arg(CylNo));
        if (meas.IsEmpty())
            throw EDatabaseError(QStringLiteral("MeasData.DB has no row to calculate"));
    }
    const calc::EngineTypeValues type = readEngineType(dm_.TBL_EngineTypes);
    // Nothing is filtered, calculated or stored for an engine type without a working cycle.
    calc::CheckWorkingCycle(type.Stroke);
    const calc::EngineValues engine = readEngine(dm_.TBL_Engines);

    // The filter reads the raw curve itself.
    const calc::StoredCurves stored = readCurves(meas, StoredTable::Measure,
                                                 (engine.FilterActivated ? 0u : unsigned(kCylinderCurve)) |
                                                     (WithFuel ? unsigned(kFuelCurve) : 0u));
    calc::Curve pressure;
    if (engine.FilterActivated) {
        if (!filter_)
            throw platform::Exception(QStringLiteral("Unable to load Filter DLL"));
        pressure = filter_->filteredPressure(dm_, CylNo);
    } else {
        pressure = stored.cylinder();
    }
    QStringList fuel;
    if (WithFuel)
        fuel = stored.fuelLines();

    calc::Curve angles, pistonPos;
    // The angles must exist before ConvertData, which takes them as input.
    GenerateCrankAndPistonPosArray(CylNo, meas, angles, OffsetSource, pressure, pistonPos);
    ConvertData(angles, pressure, fuel, WithFuel, meas);

    calc::CylinderResults r;
    editAndPost(meas, [&] {
        // The fuel text converted in place by ConvertData is read into a Curve here. RPM and
        // MeasureKey come from the row being edited.
        r = calc::CalculateCylinderResults(type, angles, pistonPos, pressure,
                                           WithFuel ? calc::Curve::fromText(fuel) : calc::Curve(), WithFuel,
                                           number(meas, "RPM"), integer(meas, "MeasureKey"));
        trace_ = {r.StartIndex, r.EndIndex, r.IgnIndex};
        setFloat(meas, "Pcomp", r.Pcomp);
        setFloat(meas, "IgnPoint", r.IgnPoint);
        setFloat(meas, "PCylMax", r.PCylMax);
        setFloat(meas, "PCylPos", r.PCylPos);
        setFloat(meas, "Pexp", r.Pexp);
        setFloat(meas, "PmaxPcomp", r.PmaxPcomp);
        setFloat(meas, "FuelMax", r.FuelMax);
        setFloat(meas, "FuelPos", r.FuelPos);
        setFloat(meas, "Pmi", r.Pmi);
        setFloat(meas, "Pind", r.Pind);
    });

    if (!engine.ISOCorrectionActivated)
        return;
    QStringList missing;
    // An unset variable adds its setting name to the list and uses missingValue. For the
    // temperatures that value is kIsoReferenceTemp, which makes that term of the correction zero.
    auto setting = [&](const QString& name, const QString& setting, double missingValue) {
        if (name.isEmpty()) {
            missing.append(setting);
            return missingValue;
        }
        return meas.FieldByName(name).AsFloat();
    };
    const double ta =
        setting(engine.ISOAirInletTemp, QStringLiteral("ISOAirInletTemp"), calc::kIsoReferenceTemp);
    const double tw =
        setting(engine.ISOWaterInletTemp, QStringLiteral("ISOWaterInletTemp"), calc::kIsoReferenceTemp);
    const double s =
        setting(engine.ScavAirVariable, QStringLiteral("ScavAirVariable"), calc::kIsoMissingScavPress);
    // PCylMax is read back from the row just posted, while Pcomp is taken from the results.
    const calc::IsoResults iso = calc::IsoCorrections(s, number(meas, "PCylMax"), r.Pcomp, ta, tw);
    // The row is refreshed between the two posts, so the second edit starts from the stored row.
    meas.Refresh();
    editAndPost(meas, [&] {
        setFloat(meas, "ScavPressCorr", iso.ScavPressCorr);
        setFloat(meas, "PCylMaxCorr", iso.PCylMaxCorr);
        setFloat(meas, "PcompCorr", iso.PcompCorr);
    });
    if (!missing.isEmpty()) {
        CorvelErrorSink log;
        log.logError(calc::kCalculateUnit, QStringLiteral("CalculateCylinderData"),
                     QStringLiteral("ISO correction: no variable set for ") +
                         missing.join(QStringLiteral(", ")) +
                         QStringLiteral(". The reference value is used."),
                     0);
    }
}

namespace {

// The moved offset is posted to the current MeasData.DB row.
void storeOffset(Table& meas, double offset) {
    editAndPost(meas, [&] { setFloat(meas, "TDCOffset", offset); });
}

} // namespace

// Returns true when Pind is plausible. Otherwise it stores the moved offset and returns false.
bool QVNW_Calculate::CheckIndPower2Stroke(int NoOfCylinders) {
    Table& meas = dm_.TBL_Measure;
    const auto o = calc::CheckIndPower2StrokeOffset(
        readEngineType(dm_.TBL_EngineTypes), NoOfCylinders, number(meas, "RPM"), number(meas, "Pind"),
        integer(dm_.TBL_Engines, "RpmPulsesPerRev"), number(meas, "TDCOffset"));
    if (!o)
        return true;
    storeOffset(meas, *o);
    return false;
}

bool QVNW_Calculate::CheckIndPower4Stroke(int NoOfCylinders) {
    Table& meas = dm_.TBL_Measure;
    const auto o =
        calc::CheckIndPower4StrokeOffset(NoOfCylinders, number(meas, "PCylPos"), number(meas, "TDCOffset"));
    if (!o)
        return true;
    storeOffset(meas, *o);
    return false;
}

// With moveOffset false, only plausibility is reported and nothing is stored. Any stroke other
// than 2 takes the four-stroke check.
bool QVNW_Calculate::checkPlausibility(int stroke, int NoOfCylinders, bool moveOffset) {
    if (moveOffset)
        return stroke == 2 ? CheckIndPower2Stroke(NoOfCylinders) : CheckIndPower4Stroke(NoOfCylinders);
    const Table& meas = dm_.TBL_Measure;
    if (stroke == 2)
        return !calc::CheckIndPower2StrokeOffset(
            readEngineType(dm_.TBL_EngineTypes), NoOfCylinders, number(meas, "RPM"), number(meas, "Pind"),
            integer(dm_.TBL_Engines, "RpmPulsesPerRev"), number(meas, "TDCOffset"));
    return !calc::CheckIndPower4StrokeOffset(NoOfCylinders, number(meas, "PCylPos"),
                                             number(meas, "TDCOffset"));
}

// Returns how many checks ran. A plausible first pass returns 1. Passes one to four may each move
// the offset and calculate again, and the fifth only checks, then returns 5.
int QVNW_Calculate::CalculateCylinderWithCorrection(int CylNo, bool WithFuel, uint8_t OffsetSource,
                                                    const std::function<void()>& beforePass) {
    constexpr int kMaxChecks = 5;
    int checks = 0;
    while (true) {
        if (beforePass)
            beforePass();
        CalculateCylinderData(CylNo, WithFuel, OffsetSource);
        // The engine type is read again after every pass.
        const calc::EngineTypeValues type = readEngineType(dm_.TBL_EngineTypes);
        // TDC-calibration sets (negative keys) are never corrected, nor an engine whose stroke has no check
        // (the system set-up takes only two and four).
        if (!type.CheckIndPower || integer(dm_.TBL_Measure, "MeasureKey") < 1 ||
            !calc::hasIndPowerCheck(type.Stroke))
            return checks;
        ++checks;
        // The last check moves nothing: the stored offset stays the one the stored results were made with.
        if (checkPlausibility(type.Stroke, type.NoOfCylinders, checks < kMaxChecks) || checks == kMaxChecks)
            return checks;
    }
}

void QVNW_Calculate::CalculateTDCOffsets() {
    CorvelErrorSink log;
    calc::CalculateTDCOffsets(dm_.TDCOffsetList, readEngineType(dm_.TBL_EngineTypes), log);
}

void QVNW_Calculate::CalculateMeanData() {
    Table& meas = dm_.TBL_Measure;
    Table& mean = dm_.TBL_Mean;
    CorvelErrorSink log;
    // MeasData.DB goes back to its filter and row on every way out.
    const platform::db::SavedCursorState guard(meas);

    // The key comes from the current mean row, and MeasData.DB is filtered to that data set.
    const int key = integer(mean, "MeasureKey");
    meas.setFilter(QStringLiteral("MeasureKey = ") + QString::number(key));
    meas.setFiltered(true);
    meas.First();

    const bool iso = flag(dm_.TBL_Engines, "ISOCorrectionActivated");
    const bool includeRPMAngles = flag(dm_.TBL_General, "IncludeRPMAngles");
    // RPM angles are averaged only when the data set has more than one row.
    const bool severalRows = meas.RecordCount() > 1;
    const bool withAngles = includeRPMAngles && severalRows;
    std::array<double, kMeans.size()> sums{};
    std::array<double, kIsoMeans.size()> isoSums{};
    qint64 revsSum = 0;
    double pindSum = 0;
    calc::Curve curveSum, fuelSum, rpmSum;
    bool floatingZero = false, mASensor = false;
    int n = 0;
    for (meas.First(); !meas.Eof(); meas.Next()) {
        ++n;
        for (size_t k = 0; k < kMeans.size(); ++k)
            sums[k] += number(meas, kMeans[k].second);
        if (iso)
            for (size_t k = 0; k < kIsoMeans.size(); ++k)
                isoSums[k] += number(meas, kIsoMeans[k].second);
        revsSum += integer(meas, "NumRevsMeasured");
        pindSum += number(meas, "Pind");

        // The mean curves start at TDC: each curve is added from its sample nearest 0°.
        const calc::StoredCurves stored =
            readCurves(meas, StoredTable::Measure,
                       kCylinderCurve | kFuelCurve | (withAngles ? unsigned(kRpmAngleCurve) : 0u));
        const calc::Curve raw = stored.cylinder();
        calc::Curve angles, pistonPos;
        // Offset source 0 reads each row's stored offset. The angles are used only to find that
        // row's zero-angle sample.
        GenerateCrankAndPistonPosArray(integer(meas, "CylinderNo"), meas, angles, 0, raw, pistonPos);
        const int z = calc::FindZeroAngleIndex(angles);
        calc::AddCurveFromIndex(curveSum, raw, z);
        calc::AddCurveFromIndex(fuelSum, stored.fuel(), z);
        const calc::Curve rpmAngles = stored.rpmAngles();
        if (withAngles && !rpmAngles.isEmpty())
            calc::AddRPMAngles(rpmSum, rpmAngles);
        // These two flags end with the last row's values.
        floatingZero = flag(meas, "CylFloatingZero");
        mASensor = flag(meas, "CylismASensor");
    }

    // Channel means are stored only for loggers other than the first generation. That routine
    // moves the MeasData.DB cursor, which the guard restores.
    if (!dm_.FirstGenDatalogger && n > 0)
        storeChannelMeans(n);

    // A data set with no rows posts nothing to MeanData.DB.
    if (n == 0)
        return;
    editAndPost(mean, [&] {
        for (size_t k = 0; k < kMeans.size(); ++k)
            setFloat(mean, kMeans[k].first, sums[k] / n);
        if (iso)
            for (size_t k = 0; k < kIsoMeans.size(); ++k)
                setFloat(mean, kIsoMeans[k].first, isoSums[k] / n);
        // MeanPindACC holds the sum over all cylinders, not their mean, and MechEff uses it as the
        // engine's indicated power.
        setFloat(mean, "MeanPindACC", pindSum);
        setFloat(mean, "MeanTDCOffset", 0);
        mean.FieldByName(QStringLiteral("MeanNumRevsMeasured")).setAsInteger(calc::MeanNumRevs(revsSum, n));
        mean.FieldByName(QStringLiteral("CylFloatingZero")).setAsBoolean(floatingZero);
        mean.FieldByName(QStringLiteral("CylismASensor")).setAsBoolean(mASensor);
        setFloat(mean, "MechEff",
                 calc::MechEff(number(mean, "ShaftPower"), pindSum, n,
                               text(dm_.TBL_Engines, "ShaftPowerInputDriver"), log));
        mean.FieldByName(QStringLiteral("MeanCylinderRAW"))
            .setAsString(platform::rtl::lines::write(calc::MeanCurve(curveSum, n, dm_.FirstGenDatalogger)));
        mean.FieldByName(QStringLiteral("MeanFuelRAW"))
            .setAsString(platform::rtl::lines::write(calc::MeanCurve(fuelSum, n, dm_.FirstGenDatalogger)));
        // The RPM angle sums are divided by n, which also counts rows that had no angles.
        if (includeRPMAngles && !rpmSum.isEmpty())
            mean.FieldByName(QStringLiteral("MeanRPMAngles"))
                .setAsString(platform::rtl::lines::write(calc::MeanRPMAngles(rpmSum, n)));
    });
    mean.Refresh();
}

void QVNW_Calculate::storeChannelMeans(int n) {
    Table& meas = dm_.TBL_Measure;
    Table& mean = dm_.TBL_Mean;
    Table& channels = dm_.TBL_EngineChannels;
    CorvelErrorSink log;

    // The filter is cleared first. If the engine is not found, the filter stays off and every
    // channel in the table is averaged.
    channels.setFiltered(false);
    meas.First();
    if (dm_.TBL_Engines.FindKey({integer(mean, "EngineNo")})) {
        channels.setFilter(QStringLiteral("EngineName = ") +
                           platform::rtl::QuotedStr(text(dm_.TBL_Engines, "Name")));
        channels.setFiltered(true);
    } else {
        log.logError(
            calc::kCalculateUnit, QStringLiteral("CalculateMeanData"),
            QStringLiteral(
                "Findkey faild for TBL_Engines, Please check Engine and EngineChannels configuration"),
            0);
    }
    QStringList variables;
    for (channels.First(); !channels.Eof(); channels.Next())
        variables.append(text(channels, "Variable"));

    // Every channel, with or without a cylinder number: the mean of its variable over the cylinder rows.
    for (const QString& variable : variables) {
        double sum = 0;
        for (meas.First(); !meas.Eof(); meas.Next())
            sum += variableValue(meas, variable);
        // Each variable's mean divides by n, the row count passed in from CalculateMeanData.
        const double value = sum / n;
        if (!dm_.StoreMeasMeanAnalogData(mean, variable, value))
            log.logError(calc::kCalculateUnit, QStringLiteral("CalculateMeanData"),
                         QStringLiteral("Unable to store Data"), 0, variable, FloatToStr(value));
    }
}

} // namespace qvnw
