/*
 * Carries out the entry points, each inside a data module built for the call.
 * Filter_FilterCylinder finds the mean row, its engine, the engine's settings and its type's
 * stroke, then the measurement row. It filters the raw curve and writes the result into
 * CylinderRAWFilter. Faults with a known reason travel as FilterFault and become the result's
 * message; other exceptions become the result too, and only the FFT block's own are also shown.
 * Filter_RunSetup positions the engines table on the type before the dialog opens.
 */
#include "plugins/QVNFilter/QVNFilter_Main.h"

#include "platform/db/RowReader.h"
#include "platform/rtl/LineText.h"
#include "platform/ui/Dialogs.h"
#include "plugins/QVNFilter/QVNFilter_DataModule.h"
#include "plugins/QVNFilter/QVNFilter_Setup.h"

#include <exception>
#include <optional>

namespace qvnfilter {

using platform::db::row::optionalInteger;
using platform::db::row::optionalNumber;

namespace {

// A fault that ends the call with its reason as the result, after its box when it has one.
struct FilterFault {
    QString message;
};

QString textOf(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// FindEngineType: the stroke of the engine's type; 0 after the box when the type cannot be found.
int FindEngineType(TDM_QVNFilter& dm, int engineNo) {
    try {
        // The caller has usually found the engine already.
        const platform::db::Field& id = dm.TBL_Engines.FieldByName(QStringLiteral("IDNumber"));
        // The search is skipped when the current row already is the engine; a null IDNumber forces
        // it.
        if ((id.IsNull() || id.AsInteger() != engineNo) &&
            !dm.TBL_Engines.Locate(QStringLiteral("IDNumber"), engineNo))
            return 0;
        const QString type = dm.TBL_Engines.FieldByName(QStringLiteral("EngineType")).AsString();
        if (!dm.TBL_EngineTypes.Locate(QStringLiteral("Name"), type)) {
            platform::ui::ShowMessage(QStringLiteral("QVNFilter_Main: no matching EngineType"));
            // Moves the types table back to its first row after the failed search.
            dm.TBL_EngineTypes.First();
            return 0;
        }
        return dm.TBL_EngineTypes.FieldByName(QStringLiteral("Stroke")).AsInteger();
    } catch (const std::exception&) {
        // Any read error also ends as 0, after its box.
        platform::ui::ShowMessage(QStringLiteral("QVNFilter_Main: file error matching EngineType"));
        return 0;
    }
}

void filterCylinder(TDM_QVNFilter& dm, int measureKey, int cylinderNo) {
    // Inactive when the constructor's open failed; that box has already been shown.
    if (!dm.TBL_Mean.Active())
        throw FilterFault{QStringLiteral("MeanData.DB could not be opened for filtering")};
    if (!dm.TBL_Mean.Locate(QStringLiteral("MeasureKey"), measureKey))
        throw FilterFault{QStringLiteral("Data set %1 was not found in MeanData.DB").arg(measureKey)};
    const int engineNo = dm.TBL_Mean.FieldByName(QStringLiteral("EngineNo")).AsInteger();
    platform::db::Table& engines = dm.TBL_Engines;
    if (!engines.Locate(QStringLiteral("IDNumber"), engineNo))
        throw FilterFault{QStringLiteral("Engine %1 of data set %2 was not found in Engines.DB")
                              .arg(engineNo)
                              .arg(measureKey)};

    // FilterType and FilterWindowType are not read: the response is always the Butterworth low-pass.
    const FilterSettings settings =
        settingsFrom(optionalInteger(engines, "FilterPassbandHigh"), optionalInteger(engines, "FilterOrder"),
                     optionalNumber(engines, "FilterFromDeg"), optionalNumber(engines, "FilterToDeg"));

    const int stroke = FindEngineType(dm, engineNo);
    // Covers a type that was not found, a read error, and a type whose stored stroke is 0.
    if (stroke == 0)
        throw FilterFault{QStringLiteral("The engine type of engine %1 was not found").arg(engineNo)};

    platform::db::Table& meas = dm.TBL_Measure;
    // Locates on the compound key, so both values must match one row.
    if (!meas.Locate(QStringLiteral("MeasureKey;CylinderNo"), {measureKey, cylinderNo}))
        throw FilterFault{QStringLiteral("MeasData.DB has no row for data set %1, cylinder %2")
                              .arg(measureKey)
                              .arg(cylinderNo)};
    // A line that is no number raises a plain exception, which Filter_FilterCylinder turns into
    // the result.
    const std::vector<double> curve = curveValues(meas.FieldByName(QStringLiteral("CylinderRAW")).AsString());
    const QString text = FilterCurve(curve, stroke, meas.FieldByName(QStringLiteral("RPM")).AsFloat(),
                                     meas.FieldByName(QStringLiteral("TDCOffset")).AsFloat(), settings);

    try {
        meas.Edit();
        meas.FieldByName(QStringLiteral("CylinderRAWFilter")).setAsString(text);
        // A refused post raises, so it takes the same cancel and report path as an exception.
        if (!meas.Post())
            throw platform::Exception(QStringLiteral("the row was not posted"));
    } catch (const std::exception& e) {
        // Cancels only while the row is still being edited, so the table is not left in edit mode.
        if (meas.State() != platform::db::DataSetState::Browse)
            meas.Cancel();
        const QString text = QStringLiteral("QVNFilter_Main: RunFilterWithOffset ") + textOf(e);
        platform::ui::ShowMessage(text);
        // The same text is shown and returned.
        throw FilterFault{text};
    }
}

} // namespace

FilterResult Filter_FilterCylinder(int MeasureKey, int CylinderNo) {
    try {
        // Built per call; leaving the scope on any path closes its tables.
        TDM_QVNFilter dm;
        filterCylinder(dm, MeasureKey, CylinderNo);
        return {true, {}};
    } catch (const FilterFault& fault) {
        return {false, fault.message};
    } catch (const std::exception& e) {
        const QString text = textOf(e);
        // The block's own faults were always shown; the rest (a curve that is no curve) the caller reports.
        if (text.startsWith(QStringLiteral("Unrecoverable Error in FFTWrapper")))
            platform::ui::ShowMessage(text);
        return {false, text};
    }
}

void Filter_RunSetup(const QString& EngineTypeName) {
    TDM_QVNFilter dm;
    // Without the engines table there is nothing to set up; the constructor has already reported
    // why.
    if (!dm.TBL_Engines.Active())
        return;
    // Locates the first engine whose EngineType equals the name.
    if (!dm.TBL_Engines.Locate(QStringLiteral("EngineType"), EngineTypeName)) {
        platform::ui::ShowMessage(QStringLiteral("QVNFilter_setup: No match for engine name"));
        return;
    }
    DoSetup(dm);
}

void Filter_FilterMeasurement() {
    platform::ui::ShowMessage(
        QStringLiteral("QVNFilter_Main: Filter_FilterMeasurement. Not implemented yet..."));
}

void RunFilter() {
    platform::ui::ShowMessage(
        QStringLiteral("QVNFilter_Main: RunFilter.\rFiltering of measurements is not supported using this "
                       "software release.\rPlease contact Vesk if this functionality is required "));
}

} // namespace qvnfilter
