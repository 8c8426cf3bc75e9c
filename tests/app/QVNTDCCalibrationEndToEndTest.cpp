// The real QVN, offscreen, calibrates the TDC offsets of the demo vessel's engine against the RT6000
// simulator (in this process, on a pseudo-terminal that the vessel's COM port names), driven by its script
// seam on a short time scale. The offsets it stores must put each cylinder's top dead centre where the
// simulator's engine model has it: an independent truth, not the calculation checked against itself.

#include "app/QVNW_ScriptedRun.h"
#include "platform/db/TableFile.h"
#include "platform/os/Registry.h"
#include "platform/time/Clock.h"
#include "shared/schema/TableNames.h"
#include "tests/app/QVNProcessEnv.h"
#include "tests/shared/datamodule/CreationTestEnv.h"
#include "tests/sim/rt6000/Rt6000EngineModel.h"
#include "tests/sim/rt6000/Rt6000Simulator.h"
#include "tests/support/QtPrinters.h"
#include "tools/demo_vessel/DemoVessel.h"

#include <QJsonArray>
#include <cmath>
#include <memory>

namespace qvnw::test {
namespace {

constexpr double kTimeScale = 0.05;
constexpr int kRunBoundMs = 90000;
constexpr int kCylinders = 6;
// The calibration with normal combustion takes each pressure maximum to lie this far after TDC.
constexpr double kAssumedPeakAfterTDC = 12.0;

class QVNTDCCalibrationEndToEnd : public CreationEnv {
protected:
    void SetUp() override {
        CreationEnv::SetUp();
        // The simulator answers in real time on its thread: this process's pauses must pass too.
        pauses_.setMode(platform::time::PauseObserver::Mode::Record);
        ASSERT_TRUE(QDir().mkpath(root_.filePath("runtime")));
        ASSERT_TRUE(QFile::setPermissions(root_.filePath("runtime"),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    void TearDown() override {
        sim_.reset();
        CreationEnv::TearDown();
    }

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

    static void setField(QJsonObject& data, const QString& table, const QString& field, const QJsonValue& v) {
        QJsonArray tables = data.value("tables").toArray();
        for (qsizetype i = 0; i < tables.size(); ++i) {
            QJsonObject t = tables[i].toObject();
            if (t.value("table").toString() != table)
                continue;
            QJsonArray rows = t.value("rows").toArray();
            QJsonObject row = rows[0].toObject();
            row.insert(field, v);
            rows[0] = row;
            t.insert("rows", rows);
            tables[i] = t;
            data.insert("tables", tables);
            return;
        }
        FAIL() << "the demo data has no table " << table.toStdString();
    }

    void startSimulator() {
        ventrix::sim::Scenario s = ventrix::sim::Scenario::fromFile(QStringLiteral(DEMO_SCENARIO));
        s.portable.msrDurationMs = 1000;
        s.portable.connectAfterTests = 1;
        s.portable.disconnectAfterChecks = 1;
        ASSERT_TRUE(s.engine.has_value());
        model_ = *s.engine;
        sim_ = std::make_unique<ventrix::sim::Rt6000Simulator>(std::move(s));
        sim_->start();
        platform::os::Registry(QStringLiteral("SerialPorts"))
            .writeString(QStringLiteral("COM%1").arg(ventrix::demo::communicationPort(dataDir())),
                         sim_->devicePath());
    }

    ventrix::test::QvnRun runQvn(const QByteArray& script) {
        QFile file(root_.filePath("qvn-script.json"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(script);
        file.close();
        return ventrix::test::runQvnToEnd(
            root_.filePath("runtime"),
            {{kScriptVariable, file.fileName()}, {kTimeScaleVariable, QString::number(kTimeScale)}},
            kRunBoundMs);
    }

    // "Unit/Routine: message" of every error-log row.
    QStringList errLog() const {
        if (!tableExists(ventrix::schema::kErrLogTable))
            return {};
        return sql(ventrix::schema::kErrLogTable,
                   "SELECT UnitName || '/' || FunctionName || ': ' || MessageStr FROM ErrLog ORDER BY rowid");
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

    std::unique_ptr<ventrix::sim::Rt6000Simulator> sim_;
    ventrix::sim::EngineModel model_;
    platform::time::ScopedTimeScale scale_{kTimeScale};
};

// a - b brought into -180 .. 180.
double angleBetween(double a, double b) {
    return std::remainder(a - b, 360.0);
}

// All six cylinders with normal combustion, then "&Close" saves the offsets on Yes.
TEST_F(QVNTDCCalibrationEndToEnd, CalibrationStoresItsSetAndTheEnginesOffsets) {
    writeVessel();
    startSimulator();
    const ventrix::test::QvnRun run = runQvn(R"({"actions": ["ACT_TDCCalibration", "ACT_Close"],
        "prompts": [{"kind": "modal", "contains": "TDCCalibrate",
                     "click": ["RB_FuelPumpNormal", "RB_MeasureAllCylinders", "BTN_OK"], "answer": "ok"},
                    {"kind": "message", "contains": "TDC offsets have changed", "answer": "yes"},
                    {"kind": "message", "contains": "were not recalculated", "answer": "ok"}]})");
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
