#pragma once
// The factors that turn a cylinder's stored samples into pressures: from the sensor settings of the
// portable datalogger's C-Boxes.DB row and the engine's TDC offsets, into the cylinder's MeasData.DB row
// and the data set's MeanData.DB row.

#include "base/enginelimits/EngineLimits.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace rt6000 {

// The sensor factors of the cylinder's MeasData.DB row (and the data set's MeanData.DB row), from the sensor
// settings of the portable datalogger's C-Boxes.DB row and the engine's TDC offsets. False (with a row)
// when the factors are undefined for these settings.
bool CalculateAndSaveConversionFactors(int32_t CylNo);

struct CylinderPressureMult {
    double Mult1 = 0;
    double Mult2 = 0;
    double Offset = 0;
    bool IsMA = false;
    bool FloatingZero = false;
};
// The cylinder sensor's factors; nullopt (with a row) when its sensitivity is not above 0.
std::optional<CylinderPressureMult> GetCylinderPressureMult();
struct FuelPressureMult {
    double Mult1 = 0;
    double Mult2 = 0;
    double Offset = 0;
};
// The fuel sensor's factors; nullopt (with a row) unless it is a "bar/mA" sensor with a signal conversion
// above 0.
std::optional<FuelPressureMult> GetFuelPressureMult();

// What the transferred curves say as a measurement on this engine with the portable datalogger's sensors
// (ventrix::engine::checkPressureCurve; a floating-zero sensor's pressures stand on its lowest reading):
// refusal when no sensor gives them (a cylinder pressure outside what its sensor measures there, a cycle
// without variation, a current-loop sample outside the loop's working span); warning when the cylinder's
// cycle rises less than the start threshold its sensor passed. fuel is checked when given.
ventrix::engine::CurveFindings MeasuredCurvesFindings(const QStringList& cylinder, const QStringList* fuel);

} // namespace rt6000
