// The conversion factors of a measured cylinder.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Factors.h"

#include "base/enginelimits/EngineLimits.h"
#include "common/CorvelConstants.h"
#include "platform/db/RowReader.h"
#include "platform/db/Table.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_RunSupport.h"
#include "plugins/dataloggerkit/DataloggerTables.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace rt6000 {

using platform::db::Table;
using platform::db::row::number;

namespace {

constexpr char kFactorsRoutine[] = "CalculateAndSaveConversionFactors";
const QString kBarPerMA = QStringLiteral("bar/mA");

// The portable datalogger's C-Boxes.DB row, where the preparation left it.
Table& portableRow() {
    // Throws when no module exists. CalculateAndSaveConversionFactors catches this and turns it
    // into a row; MeasuredCurvesFindings lets it reach its own caller.
    TDM_Datalogger* dl = DM_Datalogger();
    if (!dl)
        throw std::runtime_error("the datalogger plug-in has no data module");
    return dl->TBL_CBoxes;
}

// Sensor settings that give no factor: the samples cannot become pressures, so the cylinder cannot be kept.
void outOfRange(const char* routine, Table& cbox, const char* sensor) {
    // The prefix picks the sensor's columns: for example "CylSensor" reads
    // CylSensorSensitivityUnit and CylSensorSignalConv into the message.
    const QString prefix = QString::fromLatin1(sensor);
    row(text(routine),
        QStringLiteral("Sensors sensitivityunit: ") +
            cbox.FieldByName(prefix + "SensitivityUnit").AsString() +
            QStringLiteral(" or sensors signalconv: ") + cbox.FieldByName(prefix + "SignalConv").AsString() +
            QStringLiteral("\r") +
            QStringLiteral(" is out of range. Please check configuration for portable datalogger (c-boks)"),
        corvel::errSimpleBox);
}

} // namespace

std::optional<CylinderPressureMult> GetCylinderPressureMult() {
    Table& cbox = portableRow();
    CylinderPressureMult m;
    m.Offset = number(cbox, "CylSensorOffset");
    m.FloatingZero = cbox.FieldByName(QStringLiteral("CylSensorFloatingZero")).AsBoolean();
    m.IsMA = text(cbox, "CylSensorSensitivityUnit") == kBarPerMA;
    const double sensitivity = number(cbox, "CylSensorSensitivity");
    // Written as !(sensitivity > 0) so that zero, negative and NaN sensitivities are all refused
    // before the division below.
    if (!(sensitivity > 0)) {
        outOfRange("GetCylinderPressureMult", cbox, "CylSensor");
        return std::nullopt;
    }
    // The signal conversion is stored as read, 0 included; MeasuredCurvesFindings treats 0 as 1
    // when it checks the curves.
    m.Mult1 = number(cbox, "CylSensorSignalConv");
    // A sensitivity of 2 gives Mult2 = 0.5.
    m.Mult2 = 1 / sensitivity;
    return m;
}

std::optional<FuelPressureMult> GetFuelPressureMult() {
    Table& cbox = portableRow();
    FuelPressureMult m;
    m.Offset = number(cbox, "FuelSensorOffset");
    const double conversion = number(cbox, "FuelSensorSignalConv");
    // Only a bar/mA fuel sensor gets factors; its sensitivity is taken as read, without a range
    // check.
    if (text(cbox, "FuelSensorSensitivityUnit") != kBarPerMA || !(conversion > 0)) {
        outOfRange("GetFuelPressureMult", cbox, "FuelSensor");
        return std::nullopt;
    }
    m.Mult1 = conversion;
    m.Mult2 = number(cbox, "FuelSensorSensitivity");
    return m;
}

bool CalculateAndSaveConversionFactors(int32_t CylNo) {
    const QString routine = text(kFactorsRoutine);
    try {
        qvnw::TDM_QVNW* dm = mainDataModule();
        if (!dm)
            throw std::runtime_error("the datalogger plug-in has no copy of the main data module");
        Table& meas = dm->TBL_Measure;
        Table& mean = dm->TBL_Mean;
        // Both getters write their own row when the settings are out of range; nothing is written
        // to the tables in that case.
        const std::optional<CylinderPressureMult> cylinder = GetCylinderPressureMult();
        const bool withFuel = mean.FieldByName(QStringLiteral("WithFuel")).AsBoolean();
        // Without WithFuel on the data set's MeanData row the fuel getter is not asked, so no fuel
        // row is written and the fuel factors keep their stored values.
        const std::optional<FuelPressureMult> fuel = withFuel ? GetFuelPressureMult() : std::nullopt;
        if (!cylinder || (withFuel && !fuel))
            return false;
        const ventrix::dataloggerkit::TdcOffset tdc = ventrix::dataloggerkit::engineTdcOffset(*dm, CylNo);
        // A TDC offset problem is only reported; the factors are still saved, with tdc.value.
        if (!tdc.problem.isEmpty())
            row(routine, tdc.problem, corvel::errBeep);
        platform::db::editAndPost(meas, [&] {
            meas.FieldByName(QStringLiteral("CylinderMult1")).setAsFloat(cylinder->Mult1);
            meas.FieldByName(QStringLiteral("CylinderMult2")).setAsFloat(cylinder->Mult2);
            meas.FieldByName(QStringLiteral("CylinderOffset")).setAsFloat(cylinder->Offset);
            meas.FieldByName(QStringLiteral("CylFloatingZero")).setAsBoolean(cylinder->FloatingZero);
            meas.FieldByName(QStringLiteral("CylismASensor")).setAsBoolean(cylinder->IsMA);
            if (fuel) {
                meas.FieldByName(QStringLiteral("FuelMult1")).setAsFloat(fuel->Mult1);
                meas.FieldByName(QStringLiteral("FuelMult2")).setAsFloat(fuel->Mult2);
                meas.FieldByName(QStringLiteral("FuelOffset")).setAsFloat(fuel->Offset);
            }
            meas.FieldByName(QStringLiteral("TDCOffset")).setAsFloat(tdc.value);
        });
        // The MeanData row repeats the cylinder sensor's floating-zero and mA flags after the
        // MeasData row is posted.
        platform::db::editAndPost(mean, [&] {
            mean.FieldByName(QStringLiteral("CylFloatingZero")).setAsBoolean(cylinder->FloatingZero);
            mean.FieldByName(QStringLiteral("CylismASensor")).setAsBoolean(cylinder->IsMA);
        });
        return true;
    } catch (const std::exception& e) {
        row(routine, QString::fromUtf8(e.what()), corvel::errBeep);
        return false;
    }
}

ventrix::engine::CurveFindings MeasuredCurvesFindings(const QStringList& cylinder, const QStringList* fuel) {
    using namespace ventrix::engine;
    Table& cbox = portableRow();
    qvnw::TDM_QVNW* dm = mainDataModule();
    if (!dm)
        throw std::runtime_error("the datalogger plug-in has no copy of the main data module");
    Table& type = dm->TBL_EngineTypes;
    const PressureRange range =
        cylinderPressureRange(number(type, "PmaxAbs"), number(type, "CylMeasureStartLimit"));
    // As the calculation converts: a signal conversion of 0 is none.
    const double conversion =
        number(cbox, "CylSensorSignalConv") != 0 ? number(cbox, "CylSensorSignalConv") : 1.0;
    const double offset = number(cbox, "CylSensorOffset");
    const double sensitivity = number(cbox, "CylSensorSensitivity");
    const bool isMA = text(cbox, "CylSensorSensitivityUnit") == kBarPerMA;
    double zero = 0;
    if (cbox.FieldByName(QStringLiteral("CylSensorFloatingZero")).AsBoolean()) {
        zero = std::numeric_limits<double>::infinity();
        for (const QString& sample : cylinder)
            zero = std::min(zero, sample.toDouble());
        if (!std::isfinite(zero))
            zero = 0;
    }
    // Example for mV/bar: signal 2.5, zero 0.5, conversion 1, offset 0 and sensitivity 10 give a
    // reading of (2.5-0.5)/1-0 = 2, and 2/10*1000 = 200 bar. A bar/mA sensor multiplies the
    // reading by its sensitivity instead.
    const auto toBar = [&](double signal) {
        const double reading = (signal - zero) / conversion - offset;
        return isMA ? reading * sensitivity : reading / sensitivity * 1000;
    };
    CurveFindings found;
    // The current-loop check runs first, and only for mA sensors. The curve check runs only when
    // that found nothing and the sensitivity is above 0, and its result then replaces found as a
    // whole.
    if (isMA)
        found.refusal = currentLoopProblem(
            QStringLiteral("cylinder pressure"), cylinder, [&](double signal) { return signal / conversion; },
            offset);
    if (found.refusal.isEmpty() && sensitivity > 0)
        found = checkPressureCurve(QStringLiteral("cylinder pressure"), cylinder, toBar, range);
    // The fuel curve gets only the current-loop check, and only when it is given, its sensor is
    // bar/mA with a conversion above 0, and the cylinder curve was not refused.
    const double fuelConversion = number(cbox, "FuelSensorSignalConv");
    if (found.refusal.isEmpty() && fuel && text(cbox, "FuelSensorSensitivityUnit") == kBarPerMA &&
        fuelConversion > 0)
        found.refusal = currentLoopProblem(
            QStringLiteral("fuel pressure"), *fuel, [&](double signal) { return signal / fuelConversion; },
            number(cbox, "FuelSensorOffset"));
    // A refused curve carries no warning, so the refusal is reported alone.
    if (!found.refusal.isEmpty())
        found.warning.clear();
    return found;
}

} // namespace rt6000
