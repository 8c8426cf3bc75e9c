// The second-generation datalogger installation: communication boxes, engine boxes with their counter and
// analog channels, portable dataloggers and the sensor catalogue. The datalogger plug-in creates them;
// the common library opens the engine-box and channel tables with the same keys.

#include "base/schema/FieldBuilders.h"
#include "base/schema/TableNames.h"
#include "base/schema/Tables.h"

namespace ventrix::schema {

using namespace decl;

// Communication boxes, keyed by NetworkID. Each row holds the PC connection type and the serial
// port settings: baud rate, parity as text of up to 5 characters, data bits, stop bits and the COM
// port number.
TableDef aBoxesTable() {
    return table(QString::fromLatin1(ventrix::schema::kABoxesTable),
                 {
                     alpha("NetworkID", 30),
                     alpha("PCConnectionType", 20),
                     longInt("SerialBaudRate"),
                     alpha("SerialParity", 5),
                     shortInt("SerialDataBits"),
                     shortInt("SerialStopBits"),
                     longInt("SerialCOMPort"),
                 },
                 QStringLiteral("NetworkID"));
}

// Engine boxes, keyed by their long-integer SerialNo. Each has a network ID and a location, both
// up to 30 characters.
TableDef bBoxesTable() {
    return table(QString::fromLatin1(ventrix::schema::kBBoxesTable),
                 {
                     longInt("SerialNo"), alpha("NetworkID", 30), alpha("Location", 30),
                     number("MaxRetries"),   // read as an integer
                     number("LoadResistor"), // read as an integer
                 },
                 QStringLiteral("SerialNo"));
}

// Portable dataloggers, keyed by SerialNo. Each row holds the type, sensitivity, offset and signal
// conversion for three sensors, Cyl, Fuel and CylT, with a unit text for each value.
// CylTSensorLimitValue is the only field here that declares a default, 170.
TableDef cBoxesTable() {
    return table(QString::fromLatin1(ventrix::schema::kCBoxesTable),
                 {
                     longInt("SerialNo"),
                     alpha("CylSensorType", 20),
                     number("CylSensorSensitivity"),
                     alpha("CylSensorSensitivityUnit", 10),
                     number("CylSensorOffset"),
                     number("CylSensorSignalConv"),
                     alpha("CylSensorOffsetUnit", 10),
                     alpha("CylSensorSignalConvUnit", 10),
                     alpha("FuelSensorType", 20),
                     number("FuelSensorSensitivity"),
                     number("FuelSensorOffset"),
                     number("FuelSensorSignalConv"),
                     alpha("FuelSensorSensitivityUnit", 10),
                     alpha("FuelSensorOffsetUnit", 10),
                     alpha("FuelSensorSignalConvUnit", 10),
                     logical("CylSensorFloatingZero"),
                     number("CylTSensorSensitivity"),
                     number("CylTSensorOffset"),
                     number("CylTSensorSignalConv"),
                     alpha("CylTSensorSensitivityUnit", 10),
                     alpha("CylTSensorOffsetUnit", 10),
                     alpha("CylTSensorSignalConvUnit", 10),
                     alpha("CylTSensorType", 20),
                     withDefault(shortInt("CylTSensorLimitValue"), 170),
                     alpha("ProgramVersion", 5),
                     number("CylSensorStabilizedVolt"),
                 },
                 QStringLiteral("SerialNo"));
}

// The sensor catalogue, keyed by Number. The Enable flags sit beside the values they name, one
// flag each for sensitivity, offset, signal conversion and stabilized level. The Type code is
// limited to 4 characters.
TableDef sensorsTable() {
    return table(QString::fromLatin1(ventrix::schema::kSensorsTable),
                 {
                     longInt("Number"),
                     alpha("Type", 4),
                     alpha("Name", 20),
                     number("Sensitivity"),
                     number("Offset"),
                     number("SignalConv"),
                     number("StabilizedLevel"),
                     alpha("SensitivityUnit", 10),
                     alpha("OffsetUnit", 10),
                     alpha("SignalConvUnit", 10),
                     logical("EnableSensitivity"),
                     logical("EnableOffset"),
                     logical("EnableSignalConv"),
                     logical("FloatingZero"),
                     logical("EnableStabilizedLevel"),
                 },
                 QStringLiteral("Number"));
}

// One row per counter of each engine box, with the compound key "SerialNo;Counter".
// InstantUnitLookup and UnitLookup look up InstUnit and Unit by UnitName in the units
// configuration table.
TableDef counterConfigTable() {
    return table(
        QString::fromLatin1(ventrix::schema::kCounterConfigTable),
        {
            shortInt("SerialNo"),
            shortInt("Counter"),
            alpha("Unit", 10),
            number("MaxInst"),
            alpha("InstUnit", 10),
            number("Pulses/Unit"),
            longInt("IncNumber"),
            number("InstantValue"),
            lookup("InstantUnitLookup", 30, "InstUnit", ventrix::schema::kUnitsConfigTable, "UnitName",
                   "UnitName"),
            lookup("UnitLookup", 10, "Unit", ventrix::schema::kUnitsConfigTable, "UnitName", "UnitName"),
        },
        QStringLiteral("SerialNo;Counter"));
}

// One row per analog channel of each engine box, with the compound key "SerialNo;Channel".
// UnitLookup ties RangeUnit to UnitName in the units configuration table, as in
// counterConfigTable.
TableDef analogConfigTable() {
    return table(
        QString::fromLatin1(ventrix::schema::kAnalogConfigTable),
        {
            shortInt("SerialNo"),
            shortInt("Channel"),
            number("MinRange"),
            number("MaxRange"),
            alpha("RangeUnit", 10),
            alpha("Type", 6),
            number("Error"),
            number("Slope"),
            number("Offset"),
            longInt("Number"),
            number("ADVoltage"),
            number("SensorSignal"),
            number("MeasuredValue"),
            lookup("UnitLookup", 30, "RangeUnit", ventrix::schema::kUnitsConfigTable, "UnitName", "UnitName"),
        },
        QStringLiteral("SerialNo;Channel"));
}

} // namespace ventrix::schema
