#pragma once
// Pressure-diagram input on plain values, for the diagram tests, the reference images and the benchmark:
// rows whose samples convert one to one (second generation: multipliers 1 and 0.001, no zero level), sample
// 0 at -180 degrees, on a two-stroke engine with display units bar and deg.

#include "app/views/PressureDiagram.h"
#include "platform/rtl/LineText.h"

#include <vector>

namespace qvnw::test {

inline QString memo(const std::vector<double>& values, int decimals = 2) {
    QStringList lines;
    for (double v : values)
        lines << QString::number(v, 'f', decimals);
    return platform::rtl::lines::write(lines);
}

// p = (s / 1 - 0) * 0.001 * 1000; fuel = s / 1 * 1.
inline calc::ConversionValues oneToOne() {
    calc::ConversionValues v;
    v.CylinderMult1 = 1;
    v.CylinderMult2 = 0.001;
    v.FuelMult1 = 1;
    v.FuelMult2 = 1;
    v.NumRevsMeasured = 1;
    return v;
}

inline PressureRow oneToOneRow(int cyl, const QString& pressure, const QString& fuel, double pcylmax = 0,
                               double fuelmax = 0) {
    PressureRow r;
    r.row.CylinderNo = cyl;
    r.row.TDCOffset = -180;
    r.row.Conversion = oneToOne();
    r.row.Curves.Cylinder = pressure;
    r.row.Curves.Fuel = fuel;
    r.PCylMax = pcylmax;
    r.FuelMax = fuelmax;
    return r;
}

// The engine and units; the rows are the caller's.
inline PressureDiagramInput twoStrokeInput(double cylStroke, double connectingRod, bool withFuel) {
    PressureDiagramInput in;
    in.context.type.Stroke = 2;
    in.context.type.CylStroke = cylStroke;
    in.context.type.ConnectingRod = connectingRod;
    in.context.measureKey = 7;
    in.WithFuel = withFuel;
    in.FirstGenDatalogger = false;
    in.pressureUnit = "bar";
    in.angleUnit = "deg";
    in.angleFormat = "0";
    return in;
}

} // namespace qvnw::test
