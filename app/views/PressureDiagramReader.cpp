/*
 * Reads what the pressure diagrams draw from the data module's tables and hands it to the drawing.
 * readEngineContext gathers the engine type's valve angles, the display units and the engine flags
 * that both the single data set diagram and the trend overlays need. readPressureDiagramInput adds
 * the current MeanData row, the measured rows of the asked cylinders and the reference curve,
 * while readOverlayInput looks up each requested set's rows by key and crank number. The cursors
 * moved on the way are held by SavedCursorState guards. PressureCurvesUpdateGraphics reads, draws
 * through a sink that drops repeated log rows, and reports missing filtered data.
 */
#include "app/views/PressureDiagramReader.h"

#include "app/calculation/CorvelErrorSink.h"
#include "app/calculation/StoredDataSetReader.h"
#include "app/views/RefDataList.h"
#include "platform/db/RowReader.h"
#include "platform/db/SavedCursorState.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"

namespace qvnw {

using platform::db::SavedCursorState;
using platform::db::Table;
using platform::db::row::number;

namespace {

// A cylinder's row, or a mean row read from its Mean... fields.
PressureRow pressureRow(const Table& t, StoredTable which) {
    // Mean rows carry every value under a "Mean" prefix, so PCylMax is read from MeanPCylMax
    // there, while cylinder rows use the bare name.
    const bool mean = which == StoredTable::Mean;
    const auto value = [&](const char* name) {
        // The QByteArray temporary lives until the end of the full expression, so constData stays
        // valid for the whole call to number.
        return number(t, mean ? (QByteArray("Mean") + name).constData() : name);
    };
    PressureRow r;
    r.row = readRow(t, which);
    r.PCylMax = value("PCylMax");
    r.Pcomp = value("Pcomp");
    r.FuelMax = value("FuelMax");
    r.IgnPoint = value("IgnPoint");
    r.PCylPos = value("PCylPos");
    return r;
}

} // namespace

std::optional<PressureReference> readReferenceCurve(TDM_QVNW& dm) {
    const std::optional<ReferenceRow> selected = selectedReference(dm);
    if (!selected)
        return std::nullopt;
    const int32_t key = selected->measureKey;
    Table& mean = dm.TBL_Mean;
    // The guard is made before the filter is switched off, so both the filter and the row come
    // back when the function returns, on either early return too.
    const SavedCursorState keep(mean);
    // Without this, Locate would search only the rows the active filter passes, and a reference
    // set outside it would be reported as gone.
    mean.setFiltered(false);
    if (!mean.Locate(QStringLiteral("MeasureKey"), key))
        return std::nullopt;
    PressureReference ref;
    ref.mean = pressureRow(mean, StoredTable::Mean);
    ref.WithFuel = mean.FieldByName(QStringLiteral("WithFuel")).AsBoolean();
    return ref;
}

std::optional<ReferenceRow> readReferenceRow(TDM_QVNW& dm) {
    return selectedReference(dm);
}

namespace {

// What every drawing takes from the engine, its type and the display units.
PressureDiagramInput readEngineContext(TDM_QVNW& dm) {
    PressureDiagramInput in;
    PressureCurveContext& c = in.context;
    const Table& types = dm.TBL_EngineTypes;
    c.type = readEngineType(types);
    c.exhaustValveOpen = number(types, "ExhaustValveOpen");
    c.exhaustValveClose = number(types, "ExhaustValveClose");
    c.inletValveOpen = number(types, "InletValveOpen");
    c.inletValveClose = number(types, "InletValveClose");
    c.drawCompression = dm.TBL_General.FieldByName(QStringLiteral("DrawCompression")).AsBoolean();
    // Only the pressure factor is used; GetUnitConversion also fills a format, which is dropped
    // here.
    QString format;
    dm.GetUnitConversion(ukPressure, c.pressureFactor, format);
    dm.GetUnitConversion(ukCrankAngle, c.angleFactor, in.angleFormat);
    dm.GetUnitDisplayString(ukPressure, in.pressureUnit);
    dm.GetUnitDisplayString(ukCrankAngle, in.angleUnit);
    in.FilterActivated = readEngine(dm.TBL_Engines).FilterActivated;
    in.FirstGenDatalogger = dm.FirstGenDatalogger;
    in.TDCOffsetList = dm.TDCOffsetList;
    return in;
}

} // namespace

PressureDiagramInput readPressureDiagramInput(TDM_QVNW& dm, int first, int last) {
    PressureDiagramInput in = readEngineContext(dm);
    PressureCurveContext& c = in.context;
    in.firstCylinder = first;

    const Table& mean = dm.TBL_Mean;
    // TBL_Mean is read at its current row without a search, so the caller must have it positioned
    // on the open data set.
    c.measureKey = mean.FieldByName(QStringLiteral("MeasureKey")).AsInteger();
    in.WithFuel = mean.FieldByName(QStringLiteral("WithFuel")).AsBoolean();
    in.MeanPexp = number(mean, "MeanPexp");
    in.mean = pressureRow(mean, StoredTable::Mean);

    Table& meas = dm.TBL_Measure;
    const SavedCursorState keep(meas);
    int cyl = 0;
    bool bankChange = false;
    // For example first 1 and last 6 give 6 cylinders; first equal to last gives 1, that cylinder
    // itself.
    const int count = first == last ? 1 : last - first + 1;
    // In the range case the walk starts from cylinder 0 on every call, so first and last only fix
    // how many cylinders are taken from the GetNextCylinder order.
    for (int i = 0; i < count; ++i) {
        if (first == last)
            cyl = first;
        else
            dm.GetNextCylinder(cyl, 2, bankChange);
        // A cylinder that was not measured is not drawn; another row must not stand for it.
        if (!meas.Locate(QStringLiteral("CylinderNo"), cyl))
            continue;
        in.cylinders.push_back(pressureRow(meas, StoredTable::Measure));
        // Display identifiers are keyed by crank number and filled only for cylinders that have a
        // row.
        dm.CylNoCrankToCylDisplayID(cyl, c.displayIds[cyl]);
    }
    // The reference is read after the loop; it guards and restores MeanData on its own.
    in.reference = readReferenceCurve(dm);
    return in;
}

OverlayInput readOverlayInput(TDM_QVNW& dm, const QList<OverlayRequest>& sets) {
    OverlayInput out;
    out.common = readEngineContext(dm);
    // All of the engine type's cylinders are taken in GetNextCylinder order, from cylinder 0.
    const int n = int(dm.TBL_EngineTypes.FieldByName(QStringLiteral("NoOfCylinders")).AsInteger());
    int cyl = 0;
    bool bankChange = false;
    for (int i = 0; i < n; ++i) {
        dm.GetNextCylinder(cyl, 2, bankChange);
        out.order << cyl;
        dm.CylNoCrankToCylDisplayID(cyl, out.common.context.displayIds[cyl]);
    }
    Table& meas = dm.TBL_Measure;
    const SavedCursorState keep(meas);
    // Switched off after the guard is made, so FindKey can reach the rows of sets other than the
    // open one, and the filter comes back afterwards.
    meas.setFiltered(false);
    for (const OverlayRequest& request : sets) {
        OverlaySet set{request.position, request.measureKey, request.dateText, {}};
        for (int crank : out.order)
            set.cylinders.push_back(meas.FindKey({request.measureKey, crank})
                                        ? std::optional<PressureRow>(pressureRow(meas, StoredTable::Measure))
                                        : std::nullopt);
        out.sets.push_back(std::move(set));
    }
    return out;
}

namespace {

// The rows of the curves' computation, each once a drawing. The zero-level plausibility warning is left
// out: the calculation logged it when it stored the set's results, and a view must not repeat it (with its
// beep) on every drawing.
class DrawingErrorSink : public calc::ErrorSink {
public:
    void logError(const QString& unit, const QString& routine, const QString& message, uint8_t criticality,
                  const QString& name = QString(), const QString& value = QString()) override {
        if (routine == QLatin1String("ConvertData") && message == QLatin1String("MinCyl value to high."))
            return;
        // The key leaves out name and value, so the same message about a different value counts as
        // a repeat and is logged only once.
        const QString row = unit + u'|' + routine + u'|' + message;
        if (logged_.contains(row))
            return;
        logged_ << row;
        log_.logError(unit, routine, message, criticality, name, value);
    }
    // Empty, so nothing in a drawing beeps.
    void beep() override {}

private:
    CorvelErrorSink log_;
    QStringList logged_;
};

} // namespace

std::unique_ptr<calc::ErrorSink> drawingErrorSink() {
    // A fresh sink per call, so repeats are dropped within one drawing but logged again on the
    // next.
    return std::make_unique<DrawingErrorSink>();
}

PressureDrawing PressureCurvesUpdateGraphics(TDM_QVNW& dm, PressureKind kind, platform::chart::Chart& chart,
                                             int first, int last, bool setAxes, bool tdcMode) {
    const PressureDiagramInput input = readPressureDiagramInput(dm, first, last);
    // Lives only for this call; the next drawing logs its rows afresh.
    DrawingErrorSink log;
    const PressureDrawing drawing = drawPressureDiagram(kind, input, setAxes, tdcMode, chart, log);
    if (drawing.missingFilteredData)
        platform::ui::ShowMessage(QStringLiteral("No filtered data - Recalculation Needed"));
    return drawing;
}

} // namespace qvnw
