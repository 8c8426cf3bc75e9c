/*
 * Fills the seven text columns of the internal-data view from MeasData.DB and the calculation.
 * ShowCylinderData drives the work: an initial call rebuilds the index column and the cylinder
 * list, then every call empties the three computed columns, refills them for the selected cylinder
 * through fillComputed, and finally reloads the stored columns and labels from whatever
 * MeasData.DB row is current. fillComputed moves the table cursor to the selected cylinder's row,
 * so readBoundColumns must run after it for the stored curves to match the computed ones. All
 * columns live in one array indexed by InternalDataColumn.
 */
#include "app/views/InternalDataModel.h"

#include "app/calculation/CalculateCore.h"
#include "app/calculation/QVNW_Calculate.h"
#include "app/calculation/StoredDataSetReader.h"
#include "platform/db/DbErrors.h"
#include "platform/db/Table.h"
#include "platform/rtl/LineText.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <algorithm>

namespace qvnw {

using platform::db::Table;
namespace lines = platform::rtl::lines;

namespace {

// Reads a memo field as a list of lines; the index column takes one entry per line of CylinderRAW.
QStringList memoLines(const Table& table, const char* field) {
    return lines::read(table.FieldByName(QLatin1String(field)).AsString());
}

// The columns recomputed for each selected cylinder; clearComputed empties exactly these and
// leaves the index and stored columns alone.
constexpr InternalDataColumn kComputed[] = {InternalDataColumn::CrankAngle, InternalDataColumn::PistonPos,
                                            InternalDataColumn::ConvertedPressure};

} // namespace

InternalDataModel::InternalDataModel(TDM_QVNW& dm, CylinderFilter& filter) : dm_(dm), filter_(filter) {}

// Built on the first call as a function-local static and shared by every model; the order follows
// InternalDataColumn.
const std::array<QString, kInternalDataColumnCount>& InternalDataModel::headings() {
    static const std::array<QString, kInternalDataColumnCount> texts{
        QStringLiteral("Array index"),          QStringLiteral("Crank angle"),
        QStringLiteral("Cylinder position"),    QStringLiteral("Cylinder pressure"),
        QStringLiteral("Fuel pressure"),        QStringLiteral("Cylinder pressure"),
        QStringLiteral("Cylinder press filter")};
    return texts;
}

QString InternalDataModel::helpText() {
    return QStringLiteral("Help system is not yet implemented, please refer to User's Manual");
}

// Columns can differ in length, for example 3600 raw samples beside an empty computed column, so
// the view needs the maximum; a model with all columns empty gives 0.
int InternalDataModel::lineCount() const {
    qsizetype longest = 0;
    for (const QStringList& c : columns_)
        longest = std::max(longest, c.size());
    return int(longest);
}

void InternalDataModel::ShowCylinderData(bool Initial, std::optional<int> SelectedCylinder) {
    const platform::ui::WaitCursor hourglass;
    Table& meas = dm_.TBL_Measure;
    // Only an initial call rebuilds the index and the cylinder list; later calls keep them and
    // only change the selected cylinder.
    if (Initial) {
        QStringList& index = columnRef(InternalDataColumn::Index);
        index.clear();
        cylinders_.clear();
        if (!meas.IsEmpty()) {
            // The length comes from the raw curve of the row that is current before the walk
            // below; for example, 3600 lines give the indices 0 to 3599.
            const qsizetype count = memoLines(meas, "CylinderRAW").size();
            index.reserve(count);
            for (qsizetype i = 0; i < count; ++i)
                index << QString::number(i);
            // This walk moves the cursor to the end, so without a selection the stored columns
            // read below belong to the last row.
            for (meas.First(); !meas.Eof(); meas.Next())
                cylinders_ << meas.FieldByName(QStringLiteral("CylinderNo")).AsString();
        }
    }
    // The computed columns are emptied before anything is filled, so a call without a selection
    // never shows the previous cylinder's angles and pressures.
    clearComputed();
    try {
        if (SelectedCylinder)
            fillComputed(*SelectedCylinder);
    } catch (...) {
        // What was computed before the failure would stand beside another row's samples.
        clearComputed();
        // The stored columns are still reread, so they match the row the cursor reached, before
        // the exception goes on to the caller.
        readBoundColumns();
        throw;
    }
    // This runs after fillComputed because FindKey there changes the current row; reading earlier
    // would pair the old row's stored curves with the new computed ones.
    readBoundColumns();
}

void InternalDataModel::clearComputed() {
    for (InternalDataColumn c : kComputed)
        columnRef(c).clear();
}

// Makes the (MeasureKey, CylinderNo) row current and fills the crank angle, piston position and
// converted pressure columns; an empty table leaves them empty.
void InternalDataModel::fillComputed(int cylinderNo) {
    Table& meas = dm_.TBL_Measure;
    if (meas.IsEmpty())
        return;
    // The key comes from the row that is current before the search, so the search stays within the
    // same data set.
    const int key = meas.FieldByName(QStringLiteral("MeasureKey")).AsInteger();
    // A row that is gone must not leave another cylinder's curve shown under this one's number.
    if (!meas.FindKey({key, cylinderNo}))
        throw platform::db::EDatabaseError(
            QStringLiteral("MeasData.DB has no row for data set %1, cylinder %2").arg(key).arg(cylinderNo));
    const calc::EngineTypeValues type = readEngineType(dm_.TBL_EngineTypes);
    // When the engine's filter is switched on, the pressure comes from the filter plug-in's call
    // instead of the stored raw samples; if that call throws, ShowCylinderData leaves the computed
    // columns empty.
    QStringList pressureLines = readEngine(dm_.TBL_Engines).FilterActivated
                                    ? filter_.filteredCurve(dm_, cylinderNo)
                                    : memoLines(meas, "CylinderRAW");

    calc::Curve pressure = calc::Curve::fromText(pressureLines);
    calc::Curve angles, pistonPos;
    QVNW_Calculate calculation(dm_);
    // Uses the calculation's own routine for this cylinder's crank angle and piston position
    // arrays.
    calculation.GenerateCrankAndPistonPosArray(cylinderNo, meas, angles, 0, pressure, pistonPos);
    QStringList noFuel;
    // Converts pressure in place; an empty fuel list is passed, so only the cylinder curve is
    // converted.
    calculation.ConvertData(angles, pressure, noFuel, false, meas);
    // The calculation smooths ordinary four-stroke sets around the ignition and the maximum it stored; a
    // curve without a whole geometry (a failure, logged) is shown as converted.
    const bool wholeGeometry = !pressure.isEmpty() && angles.size() == pressure.size();
    // Smoothing needs a four-stroke type, the type's smoothing switch, a positive MeasureKey and
    // arrays of equal length; for example, 720 angles against 719 pressures skips it. It uses the
    // row's stored ignition point and Pmax position.
    if (type.Stroke == 4 && type.CurveSmoothing && key > 0 && wholeGeometry)
        calc::SmoothCurve(angles, pressure, meas.FieldByName(QStringLiteral("IgnPoint")).AsFloat(),
                          meas.FieldByName(QStringLiteral("PCylPos")).AsFloat());

    columnRef(InternalDataColumn::CrankAngle) = angles.toText();
    columnRef(InternalDataColumn::PistonPos) = pistonPos.toText();
    // Samples a conversion error left unconverted keep their text.
    pressure.writeTo(pressureLines);
    columnRef(InternalDataColumn::ConvertedPressure) = pressureLines;
}

// Copies the current MeasData.DB row into the labels and the three stored columns; on an empty
// table all of them are cleared, so nothing from an earlier set remains.
void InternalDataModel::readBoundColumns() {
    const Table& meas = dm_.TBL_Measure;
    if (meas.IsEmpty()) {
        measureKey_.clear();
        cylinderNo_.clear();
        for (InternalDataColumn c : {InternalDataColumn::CylinderRaw, InternalDataColumn::FuelRaw,
                                     InternalDataColumn::CylinderFilter})
            columnRef(c).clear();
        return;
    }
    measureKey_ = meas.FieldByName(QStringLiteral("MeasureKey")).AsString();
    cylinderNo_ = meas.FieldByName(QStringLiteral("CylinderNo")).AsString();
    columnRef(InternalDataColumn::CylinderRaw) = memoLines(meas, "CylinderRAW");
    columnRef(InternalDataColumn::FuelRaw) = memoLines(meas, "FuelRAW");
    columnRef(InternalDataColumn::CylinderFilter) = memoLines(meas, "CylinderRAWFilter");
}

} // namespace qvnw
