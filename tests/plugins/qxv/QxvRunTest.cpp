// A run of the QXV plug-in against the simulated display unit on a pseudo-terminal: request and NMEA mode,
// the unit's faults, and a port that cannot be had.

#include "tests/plugins/qxv/QxvRunFixture.h"

namespace qxv::test {
namespace {

using ventrix::sim::QxvFault;
using ventrix::sim::QxvFaultKind;
using ventrix::sim::QxvScenario;

QxvScenario requestScenario(QList<QxvFault> faults = {}) {
    QxvScenario s;
    s.powers = {8000, 8300, 8600, 8900};
    s.speeds = {95, 96, 97, 98};
    s.faults = std::move(faults);
    return s;
}

TEST_F(QxvRunTest, RequestModeAveragesTheRepliesOfARun) {
    startSimulator(requestScenario());
    addRow("Main engine", false);
    // Requests at 10, 20 and 30 s.
    const ShaftValues means = run("Main engine", 35000);
    const QList<ventrix::sim::QxvRequest> requests = sim_->requests();
    ASSERT_EQ(requests.size(), 3);
    for (const auto& r : requests)
        EXPECT_EQ(r.sentence, "$MRX,LQT1*45");
    EXPECT_DOUBLE_EQ(means.power, (8000 + 8300 + 8600) / 3.0);
    EXPECT_DOUBLE_EQ(means.speed, 96);
    EXPECT_TRUE(errRows("QXVCom").isEmpty());
}

TEST_F(QxvRunTest, ABadChecksumIsLoggedAndAskedForAgain) {
    startSimulator(requestScenario({{QxvFaultKind::BadChecksum, 1}}));
    addRow("Main engine", false);
    const ShaftValues means = run("Main engine", 15000);
    EXPECT_EQ(sim_->requests().size(), 2);
    // The garbled first answer (8000) is not counted; the second one is.
    EXPECT_DOUBLE_EQ(means.power, 8300);
    EXPECT_DOUBLE_EQ(means.speed, 96);
    const QStringList rows = errRows("QXVCom");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].contains("not accepted")) << rows[0].toStdString();
}

TEST_F(QxvRunTest, SilenceGivesTimeOutRowsAndNoValues) {
    startSimulator(requestScenario({{QxvFaultKind::Silence, 0}}));
    addRow("Main engine", false);
    // One interval: the request at 10 s, resends at 12, 14, 16 s and the last time-out at 18 s.
    const ShaftValues means = run("Main engine", 30000, [&] { return !errRows("QXVCom").isEmpty(); });
    EXPECT_EQ(sim_->requests().size(), 4);
    EXPECT_EQ(means.power, 0);
    EXPECT_EQ(means.speed, 0);
    const QStringList rows = errRows("QXVCom");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].contains("did not answer 4 requests")) << rows[0].toStdString();
}

TEST_F(QxvRunTest, AHangUpMidRunEndsSamplingWithARowAndKeepsOnlyTheRepliesBefore) {
    startSimulator(requestScenario({{QxvFaultKind::HangUp, 3}}));
    addRow("Main engine", false);
    const ShaftValues means = run("Main engine", 60000, [&] { return !errRows("QXVCom").isEmpty(); });
    EXPECT_DOUBLE_EQ(means.power, 8150);
    EXPECT_DOUBLE_EQ(means.speed, 95.5);
    EXPECT_EQ(sim_->requests().size(), 3);
    const QStringList rows = errRows("QXVCom");
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_TRUE(rows.last().contains("was lost")) << rows.join('\n').toStdString();
}

TEST_F(QxvRunTest, NmeaModeAveragesTheSentencesAndLogsEachDecodedOne) {
    QxvScenario s;
    s.nmea = true;
    s.speeds = {95.3};
    s.powers = {8150};
    s.sentenceIntervalMs = 700;
    // Lower-case digits, noise and a sentence of several quadruplets on the way.
    s.faults = {{QxvFaultKind::LowerChecksum, 2}, {QxvFaultKind::Noise, 3}, {QxvFaultKind::Quadruplets, 5}};
    startSimulator(s);
    addRow("Main engine", true);
    const ShaftValues means = run("Main engine", 8500);
    EXPECT_TRUE(sim_->requests().isEmpty());
    EXPECT_DOUBLE_EQ(means.speed, 95.3);
    EXPECT_DOUBLE_EQ(means.power, 8150);
    const QStringList rows = errRows("QXVCom");
    EXPECT_GE(rows.size(), 5);
    EXPECT_EQ(rows.count("ok"), rows.size()) << rows.join('\n').toStdString();
}

// Readings that add up beyond any number (1e308 kW, twice) have no mean: the run gives 0 and 0, and a row
// says why, in request mode and in NMEA mode.
TEST_F(QxvRunTest, ReadingsWhoseMeanIsNoNumberGiveNoValuesWithARow) {
    QxvScenario s = requestScenario();
    s.powers = {1e308};
    startSimulator(s);
    addRow("Main engine", false);
    // Replies at 10 and 20 s.
    const ShaftValues means = run("Main engine", 25000);
    EXPECT_EQ(sim_->requests().size(), 2);
    EXPECT_EQ(means.power, 0);
    EXPECT_EQ(means.speed, 0);
    const QStringList rows = errRows("QXVCom");
    ASSERT_EQ(rows.size(), 1) << rows.join('\n').toStdString();
    EXPECT_TRUE(
        rows[0].startsWith("The mean shaft power and speed of the 2 readings of the run are infinite kW "
                           "and 95.5 rpm"))
        << rows[0].toStdString();
}

TEST_F(QxvRunTest, NmeaReadingsWhoseMeanIsNoNumberGiveNoValuesWithARow) {
    QxvScenario s;
    s.nmea = true;
    s.speeds = {95.3};
    s.powers = {1e308};
    s.sentenceIntervalMs = 700;
    // Every sentence carries both values.
    s.faults = {{QxvFaultKind::Quadruplets, 0}};
    startSimulator(s);
    addRow("Main engine", true);
    const ShaftValues means =
        run("Main engine", 20000, [&] { return errRows("QXVCom").count(QStringLiteral("ok")) >= 2; });
    EXPECT_EQ(means.power, 0);
    EXPECT_EQ(means.speed, 0);
    const QStringList rows = errRows("QXVCom").filter("The mean shaft power");
    ASSERT_EQ(rows.size(), 1) << errRows("QXVCom").join('\n').toStdString();
    EXPECT_TRUE(rows[0].contains("are infinite kW and 95.3 rpm")) << rows[0].toStdString();
}

TEST_F(QxvRunTest, ABadNmeaChecksumCountsNothing) {
    QxvScenario s;
    s.nmea = true;
    s.faults = {{QxvFaultKind::BadChecksum, 0}};
    startSimulator(s);
    addRow("Main engine", true);
    const ShaftValues means = run("Main engine", 3500);
    EXPECT_EQ(means.power, 0);
    EXPECT_EQ(means.speed, 0);
    QStringList rows = errRows("QXVCom");
    ASSERT_GE(rows.size(), 2);
    // The run's last row says that it had neither kind.
    EXPECT_TRUE(
        rows.takeLast().startsWith("The QXV unit sent no shaft speed (sentences named \"001\") and no "
                                   "shaft power"));
    for (const QString& row : rows)
        EXPECT_TRUE(row.endsWith("has wrong checksum.")) << row.toStdString();
}

// The unit sends "$IIXDR,G,104.5,R,001" and "$IIXDR,G,8200.0,W,003" back to back every 0.1 s: the run gives
// both values. A unit that sends only one kind gives 0 for the other and a row that says so.
TEST_F(QxvRunTest, NmeaSentencesBackToBackEveryTenthOfASecondGiveBothValues) {
    struct Case {
        const char* name;
        bool speed, power;
        QString missing; // in the run's last row; empty: no such row
    } cases[] = {
        {"both", true, true, {}},
        {"speed only", true, false, "The QXV unit sent no shaft power (sentences named \"003\")"},
        {"power only", false, true, "The QXV unit sent no shaft speed (sentences named \"001\")"},
    };
    addRow("Main engine", true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QxvScenario s;
        s.nmea = true;
        s.backToBack = true;
        s.sentenceIntervalMs = 100;
        s.sendsSpeed = c.speed;
        s.sendsPower = c.power;
        s.speeds = {104.5};
        s.powers = {8200};
        s.powerUnit = "W";
        s.decimals = 1;
        startSimulator(s);
        // Three ticks at least once the first sentences went out.
        const ShaftValues means =
            run("Main engine", 60000, [&] { return errRows("QXVCom").count(QStringLiteral("ok")) >= 3; });
        const QList<QByteArray> sent = sim_->sent();
        ASSERT_GE(sent.size(), 2);
        if (c.speed && c.power) {
            EXPECT_EQ(sent[0],
                      "$IIXDR,G,104.5,R,001*" + NMEAChecksum("IIXDR,G,104.5,R,001").toLatin1() + "\r\n");
            EXPECT_EQ(sent[1],
                      "$IIXDR,G,8200.0,W,003*" + NMEAChecksum("IIXDR,G,8200.0,W,003").toLatin1() + "\r\n");
        }
        EXPECT_DOUBLE_EQ(means.power, c.power ? 8200 : 0);
        EXPECT_DOUBLE_EQ(means.speed, c.speed ? 104.5 : 0);
        QStringList rows = errRows("QXVCom");
        if (!c.missing.isEmpty()) {
            ASSERT_FALSE(rows.isEmpty());
            EXPECT_TRUE(rows.takeLast().startsWith(c.missing)) << errRows("QXVCom").join('\n').toStdString();
        }
        EXPECT_EQ(rows.count("ok"), rows.size()) << rows.join('\n').toStdString();
        sim_.reset();
        sql("ErrLog.DB", "DELETE FROM ErrLog");
    }
}

TEST_F(QxvRunTest, APortThatCannotBeHadWritesARowNamingItAndGivesNoValues) {
    platform::os::Registry(QStringLiteral("SerialPorts"))
        .writeString(QStringLiteral("COM5"), root_.filePath("no-such-device"));
    addRow("Unset", false, 1, 0);
    addRow("Absent", false, 1, 5);
    for (const QString engine : {"Unset", "Absent"}) {
        const ShaftValues means = run(engine, 100);
        EXPECT_EQ(means.power, 0);
        EXPECT_EQ(means.speed, 0);
    }
    const QStringList rows = errRows("QXVCom");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].contains("\"Unset\"") && rows[0].contains("COM port is not set"))
        << rows[0].toStdString();
    EXPECT_TRUE(rows[1].contains("COM5 could not be opened")) << rows[1].toStdString();
}

TEST_F(QxvRunTest, AnEngineWithoutSettingsStartsNothing) {
    addRow("Main engine", false);
    startMeasure("Aux engine");
    EXPECT_EQ(DM_QVNShaft()->sampler(), nullptr);
    const ShaftValues means = stopMeasure();
    EXPECT_EQ(means.power, 0);
    EXPECT_EQ(means.speed, 0);
    EXPECT_EQ(DM_QVNShaft(), nullptr);
    EXPECT_TRUE(errRows("QXVCom").isEmpty());
}

} // namespace
} // namespace qxv::test
