// The real QVN, offscreen, calibrates the TDC offsets of the demo vessel's engine against the RT6000
// simulator (in this process, on a pseudo-terminal that the vessel's COM port names), driven by its script
// seam on a short time scale. The offsets it stores must put each cylinder's top dead centre where the
// simulator's engine model has it: an independent truth, not the calculation checked against itself.

#include "tests/app/QVNRt6000Env.h"
#include "tests/sim/rt6000/Rt6000EngineModel.h"

#include <cmath>

namespace qvnw::test {
namespace {

constexpr int kCylinders = 6;
// The calibration with normal combustion takes each pressure maximum to lie this far after TDC.
constexpr double kAssumedPeakAfterTDC = 12.0;

class QVNTDCCalibrationEndToEnd : public QVNRt6000EndToEnd {
protected:
    // The demo vessel with short waits, one revolution a curve, and an engine never calibrated: whatever
    // offsets it has afterwards come from the calibration.
    void writeVessel() {
        QJsonObject data = ventrix::demo::loadData(QStringLiteral(DEMO_VESSEL_DATA));
        for (const char* field :
             {"AcceptConnect", "StableCyl1", "StableOtherCyl", "WaitTimeBetweenCyl", "NumRevs"})
            setField(data, ventrix::schema::kGeneralTable, field, 1);
        setField(data, "EngineTypes.DB", "NumRevs", 1);
        setField(data, "Engines.DB", "TDCOffsets", QJsonArray{});
        ventrix::demo::writeVessel(data, dataDir());
    }

    void startSimulator() {
        ventrix::sim::Scenario s = scenario();
        ASSERT_TRUE(s.engine.has_value());
        model_ = *s.engine;
        QVNRt6000EndToEnd::startSimulator(std::move(s));
    }

    // Where the model's pressure of a cylinder peaks, in degrees after its TDC (to a tenth of a degree).
    double modelPeakAfterTDC(int cylinder) const {
        const ventrix::sim::EngineCurves curves(model_);
        double best = -1, at = 0;
        for (int tenth = -300; tenth <= 600; ++tenth)
            if (const double p = curves.cylinderPressure(cylinder, tenth / 10.0); p > best) {
                best = p;
                at = tenth / 10.0;
            }
        return at;
    }

    ventrix::sim::EngineModel model_;
};

// a - b brought into -180 .. 180.
double angleBetween(double a, double b) {
    return std::remainder(a - b, 360.0);
}

// All six cylinders with normal combustion, then "&Close" saves the offsets on Yes.
TEST_F(QVNTDCCalibrationEndToEnd, CalibrationStoresItsSetAndTheEnginesOffsets) {
    writeVessel();
    startSimulator();
    const QvnRun run = runQvn(R"({"actions": ["ACT_TDCCalibration", "ACT_Close"],
        "prompts": [{"kind": "modal", "contains": "TDCCalibrate",
                     "click": ["RB_FuelPumpNormal", "RB_MeasureAllCylinders", "BTN_OK"], "answer": "ok"},
                    {"kind": "message", "contains": "TDC offsets have changed", "answer": "yes"},
                    {"kind": "message", "contains": "1 data set of \"Main engine\" was recalculated with the saved TDC offsets.",
                     "answer": "ok"}]})");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(errLog(), QStringList{}) << run.err.toStdString();

    // The engine's calibration set: the first negative key, all cylinders, each with its curve.
    EXPECT_EQ(sql(ventrix::schema::kMeanDataTable, "SELECT MeasureKey || '|' || EngineNo || '|' || Cylinders "
                                                   "FROM MeanData"),
              QStringList{"-1|1|1..6"});
    const QStringList samples = sql(ventrix::schema::kMeasDataTable,
                                    "SELECT LENGTH(CylinderRAW) - LENGTH(REPLACE(CylinderRAW, CHAR(10), '')) "
                                    "FROM MeasData WHERE MeasureKey = -1 ORDER BY CylinderNo");
    const QStringList engineOffsets =
        sql(ventrix::schema::kEnginesTable, "SELECT TDCOffsets FROM Engines WHERE IDNumber = 1")
            .value(0)
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(samples.size(), kCylinders);
    ASSERT_EQ(engineOffsets.size(), kCylinders) << engineOffsets.join(" / ").toStdString();
    // The save recalculated the calibration set (the engine has no other) with the stored offsets.
    const QStringList rowOffsets =
        sql(ventrix::schema::kMeasDataTable,
            "SELECT TDCOffset FROM MeasData WHERE MeasureKey = -1 ORDER BY CylinderNo");
    ASSERT_EQ(rowOffsets.size(), kCylinders);
    for (int c = 0; c < kCylinders; ++c)
        EXPECT_NEAR(rowOffsets[c].toDouble(), engineOffsets[c].toDouble(), 1e-9) << "cylinder " << c + 1;

    for (int c = 0; c < kCylinders; ++c) {
        SCOPED_TRACE(c + 1);
        const double stored = engineOffsets[c].toDouble();
        // The model's TDC lies tdcAngle degrees after the index pulse; the offset runs from TDC back to the
        // index pulse.
        const double tdc = 360.0 - model_.cylinders[size_t(c)].tdcAngle;
        // The calibration puts the pressure maximum at 12 degrees; the model's lies within a degree or two
        // of that, so the TDC found is off by that difference, never by more than 2 degrees.
        EXPECT_LE(std::fabs(angleBetween(stored, tdc)), 2.0) << stored << " against TDC " << tdc;
        // Exactly: off by the model's own peak position, to one sample step and the stored tenth.
        ASSERT_GT(samples[c].toInt(), 1000);
        const double step = 360.0 / samples[c].toDouble();
        const double expected = tdc + kAssumedPeakAfterTDC - modelPeakAfterTDC(c);
        EXPECT_LE(std::fabs(angleBetween(stored, expected)), step + 0.05)
            << stored << " against " << expected << " (one sample " << step << " degrees)";
    }
}

} // namespace
} // namespace qvnw::test
