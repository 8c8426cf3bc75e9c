// Measuring a cylinder into its data-set row against the simulated boxes: the measurement request, the engine
// boxes read three times, the sample transfer and the conversion factors.

#include "common/CorvelConstants.h"
#include "platform/time/Timer.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Measure.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_RunSupport.h"
#include "tests/plugins/rt6000/Rt6000CylinderFixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace rt6000::test {
namespace {

TEST(AgreedInput0Test, TwoOfThreeReadingsMustAgree) {
    struct Case {
        double first, second, third;
        std::optional<double> agreed;
    };
    for (const Case& c : {Case{1.00, 1.50, 1.20, 1.00}, Case{1.00, 1.50, 1.40, 1.50}, Case{1.0, 1.5, 2.0, {}},
                          Case{1.0, 1.1, 5.0, 1.0}, Case{1.0, 1.3, 1.6, {}}}) {
        SCOPED_TRACE(testing::Message() << c.first << "/" << c.second << "/" << c.third);
        EXPECT_EQ(AgreedInput0(c.first, c.second, c.third), c.agreed);
    }
}

TEST(MeasurePointsTest, DefaultSettingAndIntegerDivision) {
    EXPECT_EQ(MeasurePoints(0, 60), 34);
    EXPECT_EQ(MeasurePoints(720, 360), 2);
    EXPECT_THROW(MeasurePoints(0, 0), std::invalid_argument);
    EXPECT_EQ(linesText({"1", "2.5"}), "1\r\n2.5\r\n");
}

class MeasureCylinderTest : public CylinderRunFixture {
protected:
    // The engine type measures 10 revolutions with the default points; the sensor is "mV/bar" with 20 mV/bar.
    void startMeasuring(ventrix::sim::Scenario s, const Plant& plant = {}) {
        s.portable.msrDurationMs = 200;
        startRun(std::move(s), 1, 0, 0, 2, plant);
        qvnw::TDM_QVNW& dm = *mainDataModule();
        platform::db::editAndPost(dm.TBL_EngineTypes, [&] {
            set(dm.TBL_EngineTypes, "NumRevs", 10);
            set(dm.TBL_EngineTypes, "PointPSegMultRpmPulsePRev", 0);
        });
        platform::db::editAndPost(dm.TBL_Engines,
                                  [&] { set(dm.TBL_Engines, "TDCOffsets", "1.5\r\n2.5\r\n"); });
        platform::db::Table& cbox = DM_Datalogger()->TBL_CBoxes;
        platform::db::editAndPost(cbox, [&] {
            set(cbox, "CylSensorSensitivity", 20.0);
            set(cbox, "CylSensorSignalConv", 1.0);
        });
    }
    QVariant measValue(const char* name) {
        platform::db::Table& meas = mainDataModule()->TBL_Measure;
        meas.Refresh();
        EXPECT_TRUE(meas.FindKey({5, 1}));
        return meas.FieldByName(QLatin1String(name)).Value();
    }
    void forgetVariable(const QString& name) {
        platform::db::Table& vars = mainDataModule()->TBL_VarConfig;
        ASSERT_TRUE(vars.FindKey({name}));
        platform::db::deleteOrRaise(vars);
    }
};

// The 2040 samples of one cycle arrive whole or one byte per write; either way within the reply time-out, at
// the first request, and the row holds them all with the factors of the sensor.
TEST_F(MeasureCylinderTest, MeasuresTransfersAndStoresTheCylinder) {
    for (const bool byteByByte : {false, true}) {
        SCOPED_TRACE(byteByByte ? "one byte per write" : "whole writes");
        ventrix::sim::Scenario s = scenario();
        s.portable.transferSamples = 2040;
        if (byteByByte) {
            ventrix::sim::Fault f{QStringLiteral("DTC"), 0, ventrix::sim::FaultKind::ByteByByte, 0, {}};
            f.delayUs = 0;
            s.faults = {f};
        }
        startMeasuring(s);
        forgetVariable("PScav"); // the engine box then has nothing to store
        // A transfer that never completes would be repeated until Abort: the test ends it instead of hanging.
        platform::time::Timer guard([] { DM_Datalogger()->Comm.UserAbort = true; });
        guard.setSingleShot(true);
        guard.start(60000);
        EXPECT_TRUE(MeasureCylinder(1, 5, 1, false));
        EXPECT_TRUE(rows.empty()) << rowMessages().join('\n').toStdString();

        const std::vector<ventrix::sim::ReceivedSentence> msr = sim->received("MSR");
        ASSERT_EQ(msr.size(), 1u);
        EXPECT_EQ(msr.front().sentence, "$AC,MSR,10,32*62");
        EXPECT_EQ(bodiesAfterPreparation(),
                  (QStringList{"AC,MSR,10,32", "AC,LED,2,OFF", "AC,LED,3,ON", "AC,DTC"}));
        EXPECT_EQ(sim->ledState(3), "ON");
        if (byteByByte) {
            const std::vector<ventrix::sim::SentBytes> sent = sim->sent();
            ASSERT_FALSE(sent.empty());
            EXPECT_TRUE(sent.back().bytes.startsWith("$CA,DTC,"));
            EXPECT_EQ(sent.back().writes, sent.back().bytes.size());
        }

        const QString raw = measValue("CylinderRAW").toString();
        EXPECT_EQ(raw.count("\r\n"), 2040);
        EXPECT_TRUE(raw.endsWith("\r\n"));
        EXPECT_DOUBLE_EQ(measValue("CylinderMult2").toDouble(), 0.05);
        EXPECT_DOUBLE_EQ(measValue("CylinderMult1").toDouble(), 1.0);
        EXPECT_DOUBLE_EQ(measValue("RPM").toDouble(), 100.0);
        EXPECT_EQ(measValue("NumRevsMeasured").toInt(), 10);
        EXPECT_DOUBLE_EQ(measValue("TDCOffset").toDouble(), 1.5);
        EXPECT_FALSE(measValue("CylismASensor").toBool());
        EXPECT_EQ(statusDisplay()->light(Light::Measuring), LightState::Unlit);
        endRun();
    }
}

TEST_F(MeasureCylinderTest, EngineBoxWhoseInput0NeverAgreesFailsTheCylinder) {
    Plant plant;
    plant.channels = {{"Ana0", "PScav", "On-Line"}};
    ventrix::sim::Scenario s = scenario();
    s.engineBoxes.front().analog = {{1.0, 0, 0, 0, 0, 0}, {1.5, 0, 0, 0, 0, 0}, {2.0, 0, 0, 0, 0, 0}};
    startMeasuring(s, plant);
    EXPECT_FALSE(MeasureCylinder(1, 5, 1, false));
    // MaxRetries 1: two attempts of three reads each.
    EXPECT_EQ(sim->received("ANA").size() - 1, 6u); // the preparation read the portable datalogger once
    ASSERT_EQ(rows.size(), 1u) << rowMessages().join('\n').toStdString();
    EXPECT_EQ(rows[0].routine, "Datalogger_MeasureCylinder");
    EXPECT_EQ(rows[0].message,
              "An error occured when measuring signals from engine datalogger\r on engine \"ME1\" "
              "please check configuration. Measurement wil be aborted");
    EXPECT_EQ(rows[0].criticality, 0);
    EXPECT_TRUE(DM_Datalogger()->Comm.UserAbort);
    EXPECT_TRUE(sim->received("DTC").empty());
}

// The shunt is kept in whole ohms; the speed step and the cylinder step must convert a box's channels alike.
TEST_F(MeasureCylinderTest, EngineBoxShuntIsReadInWholeOhms) {
    Plant plant;
    plant.loadResistor = 249.6;
    startMeasuring(scenario(), plant);
    const EngineBox box = engineBox(*DM_Datalogger(), *mainDataModule(), QStringLiteral("1234"), "ME1");
    EXPECT_EQ(box.loadResistor, 250);
}

TEST_F(MeasureCylinderTest, AbortDuringADelayedTransferFailsTheCylinder) {
    ventrix::sim::Scenario s = scenario();
    s.faults.push_back({"DTC", 0, ventrix::sim::FaultKind::Silence, 0, {}});
    startMeasuring(s);
    forgetVariable("PScav");
    EXPECT_FALSE(abortAfterSentences("DTC", 1, [] { return MeasureCylinder(1, 5, 1, false); }));
    EXPECT_FALSE(sim->received("DTC").empty());
    EXPECT_TRUE(measValue("CylinderRAW").toString().isEmpty());
}

// The user aborts while the portable datalogger measures and never reports it done: its error lights blink
// and go off again, and the error log names the cylinder that was not measured, as for every such
// cylinder; no box of the cylinder's own is raised for a run the user ended (the end of the run tells it
// once).
TEST_F(MeasureCylinderTest, AbortInTheEndlessMeasurementWaitBlinksTheErrorLightsAndLogsTheCylinder) {
    ventrix::sim::Scenario s = scenario();
    s.faults.push_back({"MSR", 0, ventrix::sim::FaultKind::NoCompletion, 0, {}});
    startMeasuring(s);
    forgetVariable("PScav");
    EXPECT_FALSE(abortAfterSentences("MSR", 1, [] { return MeasureCylinder(1, 5, 1, false); }));
    const QStringList sent = sentBodies();
    const qsizetype msr = sent.lastIndexOf(QRegularExpression("^AC,MSR,.*"));
    ASSERT_GE(msr, 0) << sent.join(' ').toStdString();
    EXPECT_EQ(sent.mid(msr + 1),
              (QStringList{"AC,LED,3,PLS", "AC,LED,2,PLS", "AC,LED,3,OFF", "AC,LED,2,OFF", "AC,LED,1,ON"}));
    EXPECT_EQ(sim->ledState(1), "ON");
    EXPECT_EQ(sim->ledState(2), "OFF");
    EXPECT_EQ(sim->ledState(3), "OFF");
    ASSERT_EQ(rows.size(), 1u) << rowMessages().join('\n').toStdString();
    EXPECT_EQ(rows[0].unit, "QVNW_RT6000");
    EXPECT_EQ(rows[0].routine, "Datalogger_MeasureCylinder");
    EXPECT_EQ(
        rows[0].message,
        "Unable to measure cylinder. Measurement has been aborted.\rPlease check Error Log for details");
    EXPECT_EQ(rows[0].criticality, corvel::errSimpleBox);
    EXPECT_TRUE(rows[0].withoutBox) << "a box for an aborted run";
    EXPECT_TRUE(measValue("CylinderRAW").toString().isEmpty());
}

// A line that went away (a pulled cable) cannot bring the samples any more: the transfer is not asked again
// and again until the user aborts, the cylinder fails with the row that says what happened.
TEST_F(MeasureCylinderTest, LineLostDuringTheTransferFailsTheCylinderWithoutWaitingForAbort) {
    ventrix::sim::Scenario s = scenario();
    s.faults.push_back({"DTC", 1, ventrix::sim::FaultKind::HangUp, 0, {}});
    startMeasuring(s);
    forgetVariable("PScav");
    bool aborted = false;
    platform::time::Timer guard([&aborted] {
        aborted = true;
        DM_Datalogger()->Comm.UserAbort = true;
    });
    guard.setSingleShot(true);
    guard.start(120000);
    EXPECT_FALSE(MeasureCylinder(1, 5, 1, false));
    EXPECT_FALSE(aborted) << "the transfer was repeated on the lost line until the abort";
    EXPECT_FALSE(DM_Datalogger()->Comm.isOpen());
    EXPECT_TRUE(rowMessages().join('\n').contains("was lost")) << rowMessages().join('\n').toStdString();
    EXPECT_TRUE(measValue("CylinderRAW").toString().isEmpty());
}

TEST_F(MeasureCylinderTest, ZeroPulsesPerRevolutionFailsWithAConfigurationRow) {
    startMeasuring(scenario());
    qvnw::TDM_QVNW& dm = *mainDataModule();
    platform::db::editAndPost(dm.TBL_Engines, [&] { set(dm.TBL_Engines, "RpmPulsesPerRev", 0); });
    EXPECT_FALSE(MeasureCylinder(1, 5, 1, false));
    EXPECT_TRUE(sim->received("MSR").empty());
    ASSERT_EQ(rows.size(), 2u) << rowMessages().join('\n').toStdString();
    EXPECT_TRUE(rows[0].message.contains("RpmPulsesPerRev")) << rows[0].message.toStdString();
    EXPECT_EQ(rows[0].criticality, 1);
    EXPECT_EQ(
        rows[1].message,
        "Unable to measure cylinder. Measurement has been aborted.\rPlease check Error Log for details");
    // A run the user did not end shows its box.
    EXPECT_EQ(rows[1].criticality, corvel::errSimpleBox);
    EXPECT_FALSE(rows[1].withoutBox);
}

TEST_F(MeasureCylinderTest, MissingDataSetRowAbortsTheRun) {
    startMeasuring(scenario());
    EXPECT_FALSE(MeasureCylinder(1, 99, 1, false));
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0].message,
              "Problems with findkey for TBL_Mean in Datalogger_MeasureCylinder for datalogger "
              "RT6000\rMeasure key = 99");
    EXPECT_EQ(rows[1].message, "Problems with findkey for TBL_Measure in Datalogger_MeasureCylinder for "
                               "datalogger RT6000\rMeasure key = 99, CylNoCrank = 1");
    EXPECT_TRUE(DM_Datalogger()->Comm.UserAbort);
    EXPECT_TRUE(sim->received("MSR").empty());
}

// The factors of the cylinder's row from the sensor settings, and the settings that give none.
TEST_F(MeasureCylinderTest, ConversionFactorsPerSensorSettings) {
    struct Case {
        const char* name;
        QString cylUnit;
        double sensitivity;
        bool withFuel;
        QString fuelUnit;
        QString tdcOffsets;
        bool ok;
        QString rowRoutine; // empty: no row
        double mult2;
        double tdc;
    };
    const Case cases[] = {
        {"mV/bar", "mV/bar", 20, false, "", "1.5\r\n2.5", true, "", 0.05, 1.5},
        {"bar/mA", "bar/mA", 4, false, "", "", true, "", 0.25, 0},
        {"no sensitivity", "mV/bar", 0, false, "", "", false, "GetCylinderPressureMult", 0, 0},
        {"fuel not bar/mA", "mV/bar", 20, true, "mV/bar", "", false, "GetFuelPressureMult", 0, 0},
        {"TDC offset no number", "mV/bar", 20, false, "", "x1", true, "CalculateAndSaveConversionFactors",
         0.05, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startMeasuring(scenario());
        qvnw::TDM_QVNW& dm = *mainDataModule();
        platform::db::Table& cbox = DM_Datalogger()->TBL_CBoxes;
        platform::db::editAndPost(cbox, [&] {
            set(cbox, "CylSensorSensitivityUnit", c.cylUnit);
            set(cbox, "CylSensorSensitivity", c.sensitivity);
            set(cbox, "FuelSensorSensitivityUnit", c.fuelUnit);
            set(cbox, "FuelSensorSignalConv", 1.0);
        });
        platform::db::editAndPost(dm.TBL_Engines, [&] { set(dm.TBL_Engines, "TDCOffsets", c.tdcOffsets); });
        ASSERT_TRUE(dm.TBL_Mean.FindKey({5}));
        platform::db::editAndPost(dm.TBL_Mean,
                                  [&] { dm.TBL_Mean.FieldByName("WithFuel").setAsBoolean(c.withFuel); });
        ASSERT_TRUE(dm.TBL_Measure.FindKey({5, 1}));
        EXPECT_EQ(CalculateAndSaveConversionFactors(1), c.ok);
        if (c.rowRoutine.isEmpty()) {
            EXPECT_TRUE(rows.empty()) << rowMessages().join('\n').toStdString();
        } else {
            ASSERT_EQ(rows.size(), 1u) << rowMessages().join('\n').toStdString();
            EXPECT_EQ(rows[0].routine, c.rowRoutine);
            EXPECT_EQ(rows[0].criticality, c.ok ? 0 : 1);
        }
        if (c.ok) {
            EXPECT_DOUBLE_EQ(measValue("CylinderMult2").toDouble(), c.mult2);
            EXPECT_DOUBLE_EQ(measValue("TDCOffset").toDouble(), c.tdc);
            EXPECT_EQ(measValue("CylismASensor").toBool(), c.cylUnit == "bar/mA");
        }
        endRun();
    }
}

// A TDC offset line that is no number is reported with the place where the number stops, and counts as 0.
TEST_F(MeasureCylinderTest, TdcOffsetThatIsNoNumberSaysWhereItStops) {
    struct Case {
        const char* tdcOffsets;
        int code;
    };
    for (const Case& c : {Case{"x1", 1}, Case{"1.5x\r\n2.5\r\n", 4}, Case{" 2e\n3", 3}}) {
        SCOPED_TRACE(c.tdcOffsets);
        startMeasuring(scenario());
        qvnw::TDM_QVNW& dm = *mainDataModule();
        platform::db::editAndPost(dm.TBL_Engines, [&] { set(dm.TBL_Engines, "TDCOffsets", c.tdcOffsets); });
        ASSERT_TRUE(dm.TBL_Measure.FindKey({5, 1}));
        EXPECT_TRUE(CalculateAndSaveConversionFactors(1));
        ASSERT_EQ(rows.size(), 1u) << rowMessages().join('\n').toStdString();
        EXPECT_EQ(
            rows[0].message,
            QStringLiteral("Cannot convert TDC offset for cylinder #1 to a number. Code = %1.").arg(c.code));
        EXPECT_DOUBLE_EQ(measValue("TDCOffset").toDouble(), 0);
        endRun();
    }
}

} // namespace
} // namespace rt6000::test
