#pragma once
// The pressure diagrams of a data set on plain values: the curves of its cylinders, its engine mean, the
// valve events and a reference data set, computed afresh from the stored raw samples, and the axis rules.
// PressureDiagramReader.h reads the input from the tables.

#include "app/calculation/StoredDataSet.h"
#include "app/views/PressureCurveSeries.h"

#include <optional>
#include <vector>

namespace qvnw {

// A row's raw curves with the results the drawing takes from it.
struct PressureRow {
    calc::StoredRow row;
    double PCylMax = 0, Pcomp = 0, FuelMax = 0; // the axis maxima (cylinder rows)
    double IgnPoint = 0, PCylPos = 0;           // where smoothing starts
};

// The reference data set's mean row (MeanPCylMax, MeanFuelMax in PCylMax, FuelMax) and its WithFuel.
struct PressureReference {
    PressureRow mean;
    bool WithFuel = false;
};

struct PressureDiagramInput {
    PressureCurveContext context;
    bool WithFuel = false; // of the open data set
    double MeanPexp = 0;
    bool FilterActivated = false;
    bool FirstGenDatalogger = true;
    QStringList TDCOffsetList;
    QString pressureUnit, angleUnit; // display texts
    QString angleFormat;
    int firstCylinder = 1;              // the c of the series numbers c + 99, c + 199, ...
    std::vector<PressureRow> cylinders; // in drawing order; a cylinder without a row is left out
    PressureRow mean;
    std::optional<PressureReference> reference;
};

struct PressureDrawing {
    bool missingFilteredData = false; // a filtered curve was empty: the data set needs a recalculation
    bool noStroke = false;            // p-V asked with a cylinder stroke of 0: nothing drawn
};

// Empties the chart and draws kind; TDC mode draws the cylinders with the offsets of TDCOffsetList and
// nothing else. The calculation's error-log rows go to log.
PressureDrawing drawPressureDiagram(PressureKind kind, const PressureDiagramInput& input, bool setAxes,
                                    bool tdcMode, platform::chart::Chart& chart, calc::ErrorSink& log);

// The axes after drawing: P and F the largest pressure and fuel pressure in display units.
void setPressureAxes(PressureKind kind, const PressureDiagramInput& input, double P, double F,
                     platform::chart::Chart& chart);

// One data set of the trend's overlays: its position d in the trend's list, its key, its date as text, and
// its rows of the cylinders in drawing order (none where it lacks the cylinder).
struct OverlaySet {
    int position = 0;
    int32_t measureKey = 0;
    QString dateText;
    std::vector<std::optional<PressureRow>> cylinders;
};

// The trend's overlays (kinds 1, 2 and 4): empties the chart and draws the curves of the given sets'
// cylinders as the diagram does, always thin: the cylinder of crank number c of the set at position d is
// series n * d + c (n the cylinders of order), titled "#" + its drawing position + "_" + the set's date. A
// cylinder the set lacks, or a fuel curve it does not have, is an empty series of that number, so each set
// keeps its numbers. input gives the engine's context and units (its cylinders are not drawn). The left axis
// runs from 0 to the largest PCylMax
// + 3 %, the bottom axis as the diagram's.
PressureDrawing drawOverlayCurves(PressureKind kind, const PressureDiagramInput& input,
                                  const QList<int>& order, const std::vector<OverlaySet>& sets,
                                  platform::chart::Chart& chart, calc::ErrorSink& log);

} // namespace qvnw
