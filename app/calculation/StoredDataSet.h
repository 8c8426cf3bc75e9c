#pragma once
// A stored data set as plain values: what the calculation and the views read of its engine type, its engine
// and its rows. The adapter's reader (StoredDataSetReader.h) fills them from the tables; nothing here knows a
// table, so the calculation core and headless view models take them as they are.

#include "app/calculation/Curve.h"
#include "platform/rtl/LineText.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace qvnw::calc {

// EngineTypes.DB values the calculation reads.
struct EngineTypeValues {
    int Stroke = 2;           // 2 or 4
    double CylStroke = 0;     // mm
    double ConnectingRod = 0; // mm
    double CylDiameter = 0;   // mm
    bool EarlyIgnPoint = false;
    bool LateIgnPoint = false;
    bool CurveSmoothing = false;
    int NoOfCylinders = 0;
    QString Layout;      // "In-Line" or "Vee"
    QString FiringOrder; // "1-5-3-4-2-6"
    double V_Angle = 0;
    double MCRPower = 0; // kW
    double MCRRpm = 0;
    bool CheckIndPower = false;

    bool operator==(const EngineTypeValues&) const = default;
};

// Engines.DB values the calculation reads.
struct EngineValues {
    bool FilterActivated = false;
    bool ISOCorrectionActivated = false;
    QString ISOAirInletTemp; // variable column names, or empty
    QString ISOWaterInletTemp;
    QString ScavAirVariable;
    int RpmPulsesPerRev = 0;
    QString ShaftPowerInputDriver;

    bool operator==(const EngineValues&) const = default;
};

// The conversion quantities of one MeasData.DB row (or of the MeanData.DB row, from its Mean… fields).
struct ConversionValues {
    int NumRevsMeasured = 0;
    double ScavPress = 0;
    double CylinderMult1 = 0;
    double CylinderMult2 = 0;
    double CylinderOffset = 0;
    double FuelMult1 = 0;
    double FuelMult2 = 0;
    double FuelOffset = 0;
    bool CylFloatingZero = false;
    bool CylismASensor = false;
    double CylinderMult = 0; // the older single-multiplier format

    bool operator==(const ConversionValues&) const = default;
};

// The curves of one row as stored: texts with one value a line.
struct StoredCurves {
    QString Cylinder;       // CylinderRAW, or MeanCylinderRAW
    QString CylinderFilter; // CylinderRAWFilter (the filter plug-in's); the mean row has none
    QString Fuel;           // FuelRAW, or MeanFuelRAW
    QString RPMAngles;      // RPMAngles, or MeanRPMAngles

    Curve cylinder() const { return Curve::fromMemo(Cylinder); }
    Curve cylinderFilter() const { return Curve::fromMemo(CylinderFilter); }
    // Fuel samples stay text: the first generation's are read as whole numbers.
    QStringList fuelLines() const { return platform::rtl::lines::read(Fuel); }
    Curve fuel() const { return Curve::fromMemo(Fuel); }
    Curve rpmAngles() const { return Curve::fromMemo(RPMAngles); }
};

// One row of a data set with what turns its curves into pressures: a cylinder's MeasData.DB row, or the
// data set's MeanData.DB row (CylinderNo 0) read from its Mean… fields.
struct StoredRow {
    int32_t MeasureKey = 0;
    int CylinderNo = 0;
    double TDCOffset = 0; // TDCOffset, or MeanTDCOffset
    double RPM = 0;       // RPM, or MeanRPM
    ConversionValues Conversion;
    StoredCurves Curves;
};

// A data set: its engine type, its engine, its mean row and its cylinder rows in crank order.
struct StoredDataSet {
    int32_t MeasureKey = 0;
    int EngineNo = 0;
    bool WithFuel = false;
    EngineTypeValues EngineType;
    EngineValues Engine;
    StoredRow Mean;
    std::vector<StoredRow> Cylinders;

    // The row of crank cylinder CylNo, or none.
    const StoredRow* cylinder(int CylNo) const {
        for (const StoredRow& row : Cylinders)
            if (row.CylinderNo == CylNo)
                return &row;
        return nullptr;
    }
};

} // namespace qvnw::calc
