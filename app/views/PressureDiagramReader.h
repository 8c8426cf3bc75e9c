#pragma once
// The pressure diagrams of the open data set from the main data module's tables: what PressureDiagram.h
// draws, read from the positioned engine type, engine, MeanData.DB and MeasData.DB rows, the reference
// data set and the display units.

#include "app/views/PressureDiagram.h"
#include "app/views/ToolBoxModel.h"

#include <memory>
#include <optional>

namespace qvnw {

class TDM_QVNW;

// The mean row of the reference data set that TempRefData.DB's current row names, or none (no rows, or
// its MeanData.DB row is gone). MeanData.DB's filter and row are put back, also when an exception passes.
std::optional<PressureReference> readReferenceCurve(TDM_QVNW& dm);

// TempRefData.DB's current row as the tool window's hint names it, or none when it has no rows.
std::optional<ReferenceRow> readReferenceRow(TDM_QVNW& dm);

// First = last reads that cylinder; otherwise last - first + 1 cylinders in display order.
PressureDiagramInput readPressureDiagramInput(TDM_QVNW& dm, int first, int last);

// The trend overlays' input: the engine's context from the positioned Engines.DB and EngineTypes.DB rows
// and the display units, the engine type's crank numbers in drawing order, and for each data set (its
// position in the trend's list, key and date text) its MeasData.DB rows of those cylinders. MeasData.DB's
// filter and row are put back.
struct OverlayInput {
    PressureDiagramInput common;
    QList<int> order;
    std::vector<OverlaySet> sets;
};
struct OverlayRequest {
    int position = 0;
    int32_t measureKey = 0;
    QString dateText;
};
OverlayInput readOverlayInput(TDM_QVNW& dm, const QList<OverlayRequest>& sets);

// Reads and draws; an empty filtered curve shows "No filtered data - Recalculation Needed" once.
// The rows of the curves' computation of a drawing, each once: the calculation logged its plausibility
// warnings when it stored the set, a view must not repeat them on every drawing.
std::unique_ptr<calc::ErrorSink> drawingErrorSink();

PressureDrawing PressureCurvesUpdateGraphics(TDM_QVNW& dm, PressureKind kind, platform::chart::Chart& chart,
                                             int first, int last, bool setAxes, bool tdcMode);

} // namespace qvnw
