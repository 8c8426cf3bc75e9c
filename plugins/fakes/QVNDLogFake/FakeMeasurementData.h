#pragma once
// What the fake datalogger measures: the curves and values of one cylinder, taken from a calculation case
// file (the golden cases' format: "cylinders", one object per cylinder with its MeasData.DB fields) and
// written into the MeasData.DB row the host appended, as a real datalogger writes its samples.

#include <QString>
#include <QVariantMap>
#include <cstdint>

namespace ventrix::fakes {

// Names the case file to measure from; unset or empty: the default case the fake was built with.
inline constexpr char kCurvesVariable[] = "VENTRIX_FAKE_CURVES";

// The case file in force.
QString curvesFile();

// The fields of the case's cylinder for crank number cylNo: the case's cylinders are used in turn
// (cylinder 7 of a six-cylinder case takes the case's first). Curves come as memo text. Raises
// std::runtime_error naming the file when it cannot be read or holds no cylinder.
QVariantMap cylinderFields(int32_t cylNo);

// Writes the fields of cylinder cylNo into the MeasData.DB row (measureKey, cylNo) of the data folder
// (alias "QVN"). TDCOffset is the engine's stored offset of that cylinder when Engines.DB has one, as the
// datalogger reads it. FuelRAW is written only with fuel. Fields the table lacks are skipped. Raises
// std::runtime_error when the row is missing or cannot be written.
void writeCylinderData(int32_t engineNo, int32_t measureKey, int32_t cylNo, bool fuel);

} // namespace ventrix::fakes
