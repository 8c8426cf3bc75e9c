#pragma once
// QVNW_Calculate: the cylinder calculation, the TDC-offset derivation and checks and the engine means on the
// main data module's tables. The arithmetic lives in CalculateCore (plain values); this class reads the
// positioned rows, calls the core and writes the results back.

#include "app/calculation/Curve.h"

#include <QStringList>
#include <cstdint>
#include <functional>

namespace platform::db {
class Table;
}

namespace qvnw {

class TDM_QVNW;

// The filter plug-in call: returns the filtered curve CylinderRAWFilter of the current MeasData.DB row.
class CylinderFilter {
public:
    virtual ~CylinderFilter() = default;
    virtual QStringList filteredCurve(TDM_QVNW& dm, int cylNo) = 0;
    // The same as the calculation's pressure curve; a filter that has the stored text reads it straight.
    virtual calc::Curve filteredPressure(TDM_QVNW& dm, int cylNo) {
        return calc::Curve::fromText(filteredCurve(dm, cylNo));
    }
};

// A filter that is one call, so the call's owner (the recalculation) needs no class of its own here.
class CallCylinderFilter : public CylinderFilter {
public:
    using Call = std::function<QStringList(TDM_QVNW& dm, int cylNo)>;
    explicit CallCylinderFilter(Call call) : call_(std::move(call)) {}
    QStringList filteredCurve(TDM_QVNW& dm, int cylNo) override { return call_(dm, cylNo); }

private:
    Call call_;
};

// Indices of the last FindIgnitionPoint of CalculateCylinderData's final step (-1 when not reached).
struct CylinderCalcTrace {
    int StartIndex = -1;
    int EndIndex = -1;
    int IgnIndex = -1;
};

class QVNW_Calculate {
public:
    explicit QVNW_Calculate(TDM_QVNW& dm, CylinderFilter* filter = nullptr);

    // Reads engine type, engine, the MeasData.DB row (OpenMeasureKey, CylNo) or the current row,
    // dm.TDCOffsetList, dm.FirstGenDatalogger; writes the row.
    void CalculateCylinderData(int CylNo, bool WithFuel, uint8_t OffsetSource);
    bool CheckIndPower2Stroke(int NoOfCylinders);
    bool CheckIndPower4Stroke(int NoOfCylinders);
    // The correction loop around CalculateCylinderData; returns the number of plausibility checks made (0
    // when none ran). beforePass runs before each calculation pass (the measurement reports its progress).
    int CalculateCylinderWithCorrection(int CylNo, bool WithFuel, uint8_t OffsetSource,
                                        const std::function<void()>& beforePass = {});
    void CalculateMeanData();
    void CalculateTDCOffsets();
    const CylinderCalcTrace& lastTrace() const;

    // The crank-angle and piston-position curves of a curve of Table (TBL_Measure or TBL_Mean, positioned on
    // the row); for another table an error-log row "Unknown DataTable." and nothing else.
    void GenerateCrankAndPistonPosArray(int CylNo, platform::db::Table& Table, calc::Curve& Angles,
                                        uint8_t OffsetSource, const calc::Curve& Pressure,
                                        calc::Curve& PistonPos);
    // Converts the raw curves of the current row of Table in place (same tables as above).
    void ConvertData(const calc::Curve& Angles, calc::Curve& Pressure, QStringList& Fuel, bool WithFuel,
                     platform::db::Table& Table);

private:
    bool checkPlausibility(int stroke, int NoOfCylinders, bool moveOffset);
    void storeChannelMeans(int n);

    TDM_QVNW& dm_;
    CylinderFilter* filter_;
    CylinderCalcTrace trace_;
};

} // namespace qvnw
