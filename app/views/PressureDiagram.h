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

} // namespace qvnw
