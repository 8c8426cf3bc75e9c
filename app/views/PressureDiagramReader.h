#pragma once
// The pressure diagrams of the open data set from the main data module's tables: what PressureDiagram.h
// draws, read from the positioned engine type, engine, MeanData.DB and MeasData.DB rows, the reference
// data set and the display units.

#include "app/views/PressureDiagram.h"
#include "app/views/ToolBoxModel.h"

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

// Reads and draws; an empty filtered curve shows "No filtered data - Recalculation Needed" once.
PressureDrawing PressureCurvesUpdateGraphics(TDM_QVNW& dm, PressureKind kind, platform::chart::Chart& chart,
                                             int first, int last, bool setAxes, bool tdcMode);

} // namespace qvnw
