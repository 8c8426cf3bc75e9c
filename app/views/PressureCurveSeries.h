#pragma once
// One curve of a pressure diagram as chart series: the cylinder pressure against crank angle (with its
// fitted compression curve), the fuel pressure on the right axis, the p-V loop, or the light-spring curve
// with the valve gates. Plain values in, series out; the trend overlays draw their curves with it too.

#include "app/calculation/CalculateCore.h"
#include "platform/chart/ChartModel.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace qvnw {

enum class PressureKind : uint8_t { Angle = 1, Fuel = 2, AngleAndFuel = 3, Volume = 4, LightSpring = 5 };

// The numbers the drawing of a curve takes from the tables and the display units.
struct PressureCurveContext {
    calc::EngineTypeValues type;
    int32_t measureKey = 0;       // of the data set; a TDC set (below 0) is never smoothed
    bool drawCompression = false; // General.DB
    double exhaustValveOpen = 0, exhaustValveClose = 0, inletValveOpen = 0, inletValveClose = 0;
    double pressureFactor = 1.0;
    double angleFactor = 1.0;
    QMap<int, QString> displayIds; // crank number → display identifier
};

// One curve as the calculation made it: crank angles, piston positions, pressures and fuel pressures (bar),
// and the ignition and maximum angles that smoothing starts from.
struct PressureCurveLists {
    calc::Curve angles;
    calc::Curve pistonPos;
    calc::Curve pressure;
    QStringList fuel;
    double ignPoint = 0;
    double pCylPos = 0;
};

// Series number n: a crank number, or 100.. the engine mean, 200.. the reference, 300.. and 400.. the valve
// events. The pressure list becomes the compression curve when that is drawn.
void AddPressureCurveSeries(PressureKind kind, platform::chart::Chart& chart, int seriesNo,
                            const std::optional<QString>& title, bool alwaysCompression,
                            PressureCurveLists& curve, bool thin, const PressureCurveContext& context);

} // namespace qvnw
