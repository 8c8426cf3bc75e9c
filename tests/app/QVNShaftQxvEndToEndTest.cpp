// The real QVN measures the demo vessel's engine with the QXV shaft-power driver configured: the RT6000
// simulator plays the datalogger, the QXV simulator the shaft-power display unit (both in this process,
// on pseudo-terminals). The data set must carry the unit's shaft power and speed and the mechanical
// efficiency they give with the measured indicated power.

#include "base/schema/SchemaRegistry.h"
#include "tests/app/QVNRt6000Env.h"
#include "tests/sim/qxv/QxvSimulator.h"

#include <numbers>

namespace qvnw::test {
namespace {

constexpr int kQxvComPort = 2;

class QVNShaftQxvEndToEnd : public QVNRt6000EndToEnd {
protected:
    void TearDown() override {
        qxv_.reset();
        QVNRt6000EndToEnd::TearDown();
    }

    // The engine names the QXV driver; its settings ask system 1 on COM2 in request mode, or listen there in
    // NMEA mode.
    void configureQxv(bool autoMode = false) {
        platform::db::Table engines;
        engines.setDatabaseName(dataDir());
        engines.setTableName(ventrix::schema::kEnginesTable);
        engines.Open();
        ASSERT_TRUE(engines.FindKey({kEngineNo}));
        platform::db::editAndPost(
            engines, [&] { engines.FieldByName("ShaftPowerInputDriver").setAsString("QVNShaft_QXV.dll"); });
        platform::db::Table settings;
        settings.setDatabaseName(dataDir());
        settings.setTableName(ventrix::schema::kShaftLqtTable);
        settings.setFieldDefs(*ventrix::schema::declaredTable(ventrix::schema::kShaftLqtTable));
        settings.CreateTable();
        settings.Open();
        platform::db::appendAndPost(settings, [&] {
            settings.FieldByName("EngineName").setAsString(engines.FieldByName("Name").AsString());
            settings.FieldByName("LQTNo").setAsInteger(1);
            settings.FieldByName("ComPort").setAsInteger(kQxvComPort);
            settings.FieldByName("BaudRate").setAsInteger(9600);
            settings.FieldByName("AutoMode").setAsBoolean(autoMode);
        });
    }

    void startQxv(double power, double speed) {
        ventrix::sim::QxvScenario s;
        s.powers = {power};
        s.speeds = {speed};
        startQxv(s);
    }
    void startQxv(const ventrix::sim::QxvScenario& s) {
        qxv_ = std::make_unique<ventrix::sim::QxvSimulator>(s);
        qxv_->start();
        platform::os::Registry(QStringLiteral("SerialPorts"))
            .writeString(QStringLiteral("COM%1").arg(kQxvComPort), qxv_->devicePath());
    }

    std::unique_ptr<ventrix::sim::QxvSimulator> qxv_;
};

TEST_F(QVNShaftQxvEndToEnd, StoresShaftPowerSpeedAndMechanicalEfficiency) {
    writeVessel();
    configureQxv();
    // The indicated power the engine model gives, from each cylinder's pmi: bar x swept volume x cycles a
    // second (a two-stroke fires once a revolution). A shaft power of 86 % of it lies well inside the
    // plausible efficiencies.
    const ventrix::sim::EngineCurves engine(*scenario().engine);
    const double rpm = scenario().portable.rpm;
    const double sweptVolume = std::numbers::pi / 4 * 0.5 * 0.5 * 2.0; // m3: bore 500 mm, stroke 2000 mm
    double indicated = 0;
    for (int c = 0; c < 6; ++c)
        indicated += engine.facts(c).pmi * 1e5 * sweptVolume * rpm / 60 / 1000;
    const double shaftPower = std::round(0.86 * indicated);
    startQxv(shaftPower, 104.5);
    startSimulator(scenario());

    const QvnRun run = runQvn(R"({"actions": ["ACT_MeasureEngine"],
        "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"}]})");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(errLog(), QStringList{}) << run.err.toStdString();

    EXPECT_GE(qxv_->requests().size(), 1);
    EXPECT_EQ(qxv_->framingFaults(), QStringList{});
    const std::vector<Row> mean = rowsOf(ventrix::schema::kMeanDataTable, 1);
    ASSERT_EQ(mean.size(), 1u);
    EXPECT_DOUBLE_EQ(mean[0].at("ShaftPower").toDouble(), shaftPower);
    EXPECT_DOUBLE_EQ(mean[0].at("ShaftSpeed").toDouble(), 104.5);
    const double pind = mean[0].at("MeanPindACC").toDouble();
    EXPECT_NEAR(pind, indicated, 0.03 * indicated);
    EXPECT_NEAR(mean[0].at("MechEff").toDouble(), shaftPower / pind * 100, 1e-9);
    EXPECT_NEAR(mean[0].at("MechEff").toDouble(), 86, 3);
}

// The unit in NMEA mode sends "$IIXDR,G,104.5,R,001" and "$IIXDR,G,8200.0,W,003" back to back every 0.1 s:
// the data set stores both. When it sends only the speed, the power is 0 and the error log says why.
class QVNShaftQxvNmea : public QVNShaftQxvEndToEnd, public ::testing::WithParamInterface<bool> {};

TEST_P(QVNShaftQxvNmea, SentencesBackToBackStoreShaftPowerAndSpeed) {
    const bool sendsPower = GetParam();
    writeVessel(2);
    configureQxv(true);
    ventrix::sim::QxvScenario s;
    s.nmea = true;
    s.backToBack = true;
    s.sentenceIntervalMs = 100;
    s.sendsPower = sendsPower;
    s.speeds = {104.5};
    s.powers = {8200};
    s.powerUnit = "W";
    s.decimals = 1;
    startQxv(s);
    startSimulator(scenario());

    const QvnRun run = runQvn(R"({"actions": ["ACT_MeasureEngine"],
        "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"}]})");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const QList<QByteArray> sent = qxv_->sent();
    ASSERT_GE(sent.size(), 2);
    EXPECT_TRUE(sent[0].startsWith("$IIXDR,G,104.5,R,001*")) << sent[0].constData();
    if (sendsPower) {
        EXPECT_TRUE(sent[1].startsWith("$IIXDR,G,8200.0,W,003*")) << sent[1].constData();
    }
    const std::vector<Row> mean = rowsOf(ventrix::schema::kMeanDataTable, 1);
    ASSERT_EQ(mean.size(), 1u);
    EXPECT_DOUBLE_EQ(mean[0].at("ShaftSpeed").toDouble(), 104.5);
    EXPECT_DOUBLE_EQ(mean[0].at("ShaftPower").toDouble(), sendsPower ? 8200 : 0);
    // Each tick of the run logs its sentences: "ok" on a good line.
    QStringList rest = errLog();
    const qsizetype before = rest.size();
    rest.removeAll(QStringLiteral("QXVCom/ReadDataFromQXV: ok"));
    EXPECT_GE(before - rest.size(), 1);
    // 8200 kW is more than the two measured cylinders of the demo engine give: the calculation says so.
    rest.removeIf([](const QString& row) {
        return row.startsWith("FRM_QVNMain/CalculateMeanData: Mech. Eff. is ") && row.endsWith("set to 0");
    });
    if (sendsPower)
        EXPECT_EQ(rest, QStringList{}) << run.err.toStdString();
    else
        EXPECT_EQ(rest.filter("QXVCom/SP_StopMeasure: The QXV unit sent no shaft power (sentences named "
                              "\"003\") during the run")
                      .size(),
                  1)
            << rest.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Unit, QVNShaftQxvNmea, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "SpeedAndPower" : "SpeedOnly");
                         });

} // namespace
} // namespace qvnw::test
