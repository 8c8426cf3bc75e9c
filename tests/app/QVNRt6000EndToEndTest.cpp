// The real QVN, offscreen, measures the demo vessel's engine against the RT6000 simulator (in this process,
// on a pseudo-terminal that the vessel's COM port names). A script (VENTRIX_QVN_SCRIPT) answers the
// dialogs and clicks the status window's buttons; QVN and the simulator run on one short time scale
// (VENTRIX_TIME_SCALE). The stored curves must be what the simulator sent, the stored results what the
// calculation makes of them; a faulty line must end the run cleanly: the rows that say why, the finish,
// no half data set, the older sets untouched.

#include "app/QVNW_ScriptedRun.h"
#include "app/calculation/QVNW_Calculate.h"
#include "common/CorvelInterface.h"
#include "platform/db/TableFile.h"
#include "platform/os/Folders.h"
#include "platform/os/Registry.h"
#include "platform/time/Clock.h"
#include "shared/schema/TableNames.h"
#include "tests/app/QVNProcessEnv.h"
#include "tests/shared/datamodule/CreationTestEnv.h"
#include "tests/sim/rt6000/Rt6000Simulator.h"
#include "tests/support/QtPrinters.h"
#include "tools/demo_vessel/DemoVessel.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

namespace qvnw::test {
namespace {

constexpr double kTimeScale = 0.05;
// Real milliseconds a QVN run may take before the test calls it hung: far above any run's length.
constexpr int kRunBoundMs = 90000;
constexpr int kEngineNo = 1;
// The row of a pressure transfer that timed out (the unit's name cut to the column's 20 characters).
const QString kDtcTimeoutRow =
    QStringLiteral("QVNW_RT6000_Communic/CommWaitForReply:  Timeout - nothing received within 15 secon "
                   "command: DTC");

using Row = std::map<QString, QString>;

using ventrix::test::QvnRun;

class QVNRt6000EndToEnd : public CreationEnv {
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
        dm_.reset();
        CorvelFreeDM();
        CreationEnv::TearDown();
    }

    // The demo vessel in the data folder, with the waits of a run kept short and `cylinders` cylinders.
    void writeVessel(int cylinders = 6) {
        QJsonObject data = ventrix::demo::loadData(QStringLiteral(DEMO_VESSEL_DATA));
        setField(data, ventrix::schema::kGeneralTable, "AcceptConnect", 1);
        setField(data, ventrix::schema::kGeneralTable, "StableCyl1", 1);
        setField(data, ventrix::schema::kGeneralTable, "StableOtherCyl", 1);
        setField(data, ventrix::schema::kGeneralTable, "WaitTimeBetweenCyl", 1);
        setField(data, ventrix::schema::kGeneralTable, "NumRevs", 1);
        setField(data, "EngineTypes.DB", "NumRevs", 1);
        if (cylinders != 6) {
            QStringList order;
            for (int c = 1; c <= cylinders; ++c)
                order << QString::number(c);
            setField(data, "EngineTypes.DB", "NoOfCylinders", cylinders);
            setField(data, "EngineTypes.DB", "FiringOrder", order.join(u'-'));
        }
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

    // The demo scenario with a short measurement; sensors come on at the first test sampling of a
    // cylinder and go off at the first disconnection check.
    static ventrix::sim::Scenario scenario() {
        ventrix::sim::Scenario s = ventrix::sim::Scenario::fromFile(QStringLiteral(DEMO_SCENARIO));
        s.portable.msrDurationMs = 1000;
        s.portable.connectAfterTests = 1;
        s.portable.disconnectAfterChecks = 1;
        return s;
    }

    void startSimulator(ventrix::sim::Scenario s) {
        sim_ = std::make_unique<ventrix::sim::Rt6000Simulator>(std::move(s));
        sim_->start();
        const int port = ventrix::demo::communicationPort(dataDir());
        platform::os::Registry(QStringLiteral("SerialPorts"))
            .writeString(QStringLiteral("COM%1").arg(port), sim_->devicePath());
    }

    // An earlier data set of the engine (key 1, cylinders 1 and 2), as a finished run left it.
    void addEarlierDataSet() {
        TDM_QVNW& dm = create();
        platform::db::appendAndPost(dm.TBL_Mean, [&] {
            dm.TBL_Mean.FieldByName("MeasureKey").setAsInteger(1);
            dm.TBL_Mean.FieldByName("EngineNo").setAsInteger(kEngineNo);
            dm.TBL_Mean.FieldByName("Cylinders").setAsString("1..2");
            dm.TBL_Mean.FieldByName("MeasureDate").setAsDateTime(QDateTime(QDate(2026, 1, 5), QTime(0, 0)));
            dm.TBL_Mean.FieldByName("MeasureTime").setAsDateTime(QDateTime(QDate(2026, 1, 5), QTime(9, 30)));
            dm.TBL_Mean.FieldByName("MeanPmi").setAsFloat(17.25);
        });
        for (int c = 1; c <= 2; ++c)
            platform::db::appendAndPost(dm.TBL_Measure, [&] {
                dm.TBL_Measure.FieldByName("MeasureKey").setAsInteger(1);
                dm.TBL_Measure.FieldByName("CylinderNo").setAsInteger(c);
                dm.TBL_Measure.FieldByName("CylinderRAW").setAsString("0.5\r\n1.5\r\n");
                dm.TBL_Measure.FieldByName("Pmi").setAsFloat(17 + c);
            });
        dm.DM_QVNWDestroy();
        dm_.reset();
        CorvelFreeDM();
    }

    // A two-cylinder engine with an earlier data set (key 1), measured against the simulator with faults.
    void startFaultRun(const std::vector<ventrix::sim::Fault>& faults) {
        writeVessel(2);
        addEarlierDataSet();
        earlierMean_ = rowsOf(ventrix::schema::kMeanDataTable, 1);
        earlierCylinders_ = rowsOf(ventrix::schema::kMeasDataTable, 1);
        ASSERT_EQ(earlierCylinders_.size(), 2u);
        ventrix::sim::Scenario s = scenario();
        s.faults = faults;
        startSimulator(std::move(s));
    }

    void expectEarlierSetUntouched() const {
        EXPECT_EQ(rowsOf(ventrix::schema::kMeanDataTable, 1), earlierMean_);
        EXPECT_EQ(rowsOf(ventrix::schema::kMeasDataTable, 1), earlierCylinders_);
    }

    // The finish ran on the open line: lights off, then the engine boxes off, last of all.
    void expectFinishReceived() const {
        EXPECT_EQ(lastSentences(3), (QStringList{"AC,LED,2,OFF", "AC,LED,3,OFF", "AB,DOF,00000"}));
        EXPECT_EQ(sim_->ledState(2), "OFF");
        EXPECT_EQ(sim_->ledState(3), "OFF");
    }

    QvnRun runQvn(const QByteArray& script) {
        QFile file(root_.filePath("qvn-script.json"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(script);
        file.close();
        return ventrix::test::runQvnToEnd(
            root_.filePath("runtime"),
            {{kScriptVariable, file.fileName()}, {kTimeScaleVariable, QString::number(kTimeScale)}},
            kRunBoundMs);
    }

    // Every row of a table of the data folder with this key, all columns as text, by cylinder.
    std::vector<Row> rowsOf(const QString& table, int key) const {
        platform::db::Connection c = platform::db::Connection::open(tablePath(table));
        const QString base = platform::db::tableBaseName(table);
        const QString order = base == QLatin1String("MeasData") ? QStringLiteral(" ORDER BY CylinderNo") : "";
        platform::db::Statement st =
            c.prepare(QStringLiteral("SELECT * FROM \"%1\" WHERE MeasureKey = ?%2").arg(base, order));
        st.bindAll({key});
        std::vector<Row> rows;
        while (st.next()) {
            Row row;
            for (int i = 0; i < st.columnCount(); ++i)
                row[st.columnName(i)] = st.isNull(i) ? QStringLiteral("<null>") : st.text(i);
            rows.push_back(row);
        }
        return rows;
    }

    QList<int> keys(const QString& table) const {
        QList<int> out;
        for (const QString& k :
             sql(table, QStringLiteral("SELECT DISTINCT MeasureKey FROM \"%1\" ORDER BY MeasureKey")
                            .arg(platform::db::tableBaseName(table))))
            out << k.toInt();
        return out;
    }

    // "Unit/Routine: message" of every error-log row.
    QStringList errLog() const {
        if (!tableExists(ventrix::schema::kErrLogTable))
            return {};
        return sql(ventrix::schema::kErrLogTable,
                   "SELECT UnitName || '/' || FunctionName || ': ' || MessageStr FROM ErrLog ORDER BY rowid");
    }

    // The samples of every DTC (channel 'C') or DTF ('F') reply the simulator wrote, in order.
    std::vector<QStringList> transferred(char channel) const {
        QByteArray line;
        for (const ventrix::sim::SentBytes& s : sim_->sent())
            line += s.bytes;
        std::vector<QStringList> replies;
        const QRegularExpression reply(QStringLiteral("\\$CA,DT%1,([^*]*)\\*").arg(QLatin1Char(channel)));
        for (auto it = reply.globalMatch(QString::fromLatin1(line)); it.hasNext();)
            replies.push_back(it.next().captured(1).split(u',', Qt::SkipEmptyParts));
        return replies;
    }

    // Sets the columns of every row of a table of the data folder to blank.
    void clearColumns(const QString& table, const QStringList& columns) const {
        QStringList blanks;
        for (const QString& c : columns)
            blanks << QStringLiteral("\"%1\" = NULL").arg(c);
        platform::db::Connection::open(tablePath(table))
            .prepare(QStringLiteral("UPDATE \"%1\" SET %2")
                         .arg(platform::db::tableBaseName(table), blanks.join(", ")))
            .run();
    }

    // The last n sentences the simulator received, without "$", checksum and line end.
    QStringList lastSentences(int n) const {
        QStringList out;
        for (const ventrix::sim::ReceivedSentence& s : sim_->received())
            out << QString::fromLatin1(s.sentence.mid(1, s.sentence.indexOf('*') - 1));
        return out.mid(std::max<qsizetype>(0, out.size() - n));
    }

    static QStringList lines(const QString& memo) {
        return memo.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    std::unique_ptr<ventrix::sim::Rt6000Simulator> sim_;
    std::vector<Row> earlierMean_, earlierCylinders_;
    platform::time::ScopedTimeScale scale_{kTimeScale};
};

constexpr char kMeasureAllWithFuel[] =
    R"({"actions": ["ACT_MeasureEngine"],
        "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "click": ["RB_WithFuel"], "answer": "ok"}]})";

TEST_F(QVNRt6000EndToEnd, MeasuresAllCylindersAndStoresWhatTheSimulatorSent) {
    writeVessel();
    startSimulator(scenario());
    const QvnRun run = runQvn(kMeasureAllWithFuel);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    EXPECT_EQ(errLog(), QStringList{}) << run.err.toStdString();
    EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), QList<int>{1});
    const std::vector<Row> mean = rowsOf(ventrix::schema::kMeanDataTable, 1);
    ASSERT_EQ(mean.size(), 1u);
    EXPECT_EQ(mean[0].at("Cylinders"), "1..6");
    EXPECT_EQ(mean[0].at("WithFuel"), "1");

    // The curves are the simulator's samples, cylinder by cylinder in the order they were measured.
    const std::vector<Row> cylinders = rowsOf(ventrix::schema::kMeasDataTable, 1);
    const std::vector<QStringList> pressure = transferred('C'), fuel = transferred('F');
    ASSERT_EQ(cylinders.size(), 6u);
    ASSERT_EQ(pressure.size(), 6u);
    ASSERT_EQ(fuel.size(), 6u);
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(cylinders[c].at("CylinderNo").toInt(), c + 1);
        EXPECT_GT(pressure[c].size(), 1000) << "cylinder " << c + 1;
        EXPECT_EQ(lines(cylinders[c].at("CylinderRAW")), pressure[c]) << "cylinder " << c + 1;
        EXPECT_EQ(lines(cylinders[c].at("FuelRAW")), fuel[c]) << "cylinder " << c + 1;
        EXPECT_GT(cylinders[c].at("Pmi").toDouble(), 5) << "cylinder " << c + 1;
        EXPECT_GT(cylinders[c].at("PCylMax").toDouble(), 50) << "cylinder " << c + 1;
    }

    // The finish: the portable datalogger's lights off and the engine boxes off, last of all.
    EXPECT_EQ(lastSentences(3), (QStringList{"AC,LED,2,OFF", "AC,LED,3,OFF", "AB,DOF,00000"}));
    EXPECT_EQ(sim_->ledState(2), "OFF");
    EXPECT_EQ(sim_->ledState(3), "OFF");
    EXPECT_EQ(sim_->framingFaults(), QStringList{});

    // The stored results are the calculation of the stored curves: clear them and calculate again here.
    const QStringList results = {"Pcomp",     "IgnPoint", "PCylMax", "PCylPos", "Pexp",
                                 "PmaxPcomp", "FuelMax",  "FuelPos", "Pmi",     "Pind"};
    const QStringList means = {"MeanPmi",       "MeanPcomp",    "MeanPCylMax", "MeanPCylPos", "MeanPexp",
                               "MeanPmaxPcomp", "MeanIgnPoint", "MeanFuelMax", "MeanFuelPos", "MeanRPM"};
    clearColumns(ventrix::schema::kMeasDataTable, results);
    clearColumns(ventrix::schema::kMeanDataTable, means);
    TDM_QVNW& dm = create();
    // The engine's channel variables go through Corvel's module, as in the program.
    ASSERT_TRUE(CorvelCreateDM(2));
    ASSERT_TRUE(dm.TBL_Engines.FindKey({kEngineNo}));
    ASSERT_TRUE(dm.TBL_EngineTypes.FindKey({dm.TBL_Engines.FieldByName("EngineType").AsString()}));
    QVNW_Calculate calc(dm);
    for (int c = 1; c <= 6; ++c) {
        ASSERT_TRUE(dm.TBL_Measure.FindKey({1, c}));
        calc.CalculateCylinderWithCorrection(c, true, 0);
    }
    dm.TBL_Measure.Refresh();
    dm.TBL_Mean.Refresh();
    ASSERT_TRUE(dm.TBL_Mean.FindKey({1}));
    calc.CalculateMeanData();
    dm.DM_QVNWDestroy();

    const std::vector<Row> recalculated = rowsOf(ventrix::schema::kMeasDataTable, 1);
    ASSERT_EQ(recalculated.size(), 6u);
    for (int c = 0; c < 6; ++c)
        for (const QString& r : results)
            EXPECT_EQ(recalculated[c].at(r), cylinders[c].at(r))
                << "cylinder " << c + 1 << " " << r.toStdString();
    const std::vector<Row> meanAgain = rowsOf(ventrix::schema::kMeanDataTable, 1);
    ASSERT_EQ(meanAgain.size(), 1u);
    for (const QString& m : means)
        EXPECT_EQ(meanAgain[0].at(m), mean[0].at(m)) << m.toStdString();
}

// Silence on the second cylinder's pressure transfer: the transfer is asked again and again until the user
// aborts from the status window. The run ends with its rows and the finish, and without its data set.
TEST_F(QVNRt6000EndToEnd, SilentTransferRepeatsUntilTheUserAborts) {
    std::vector<ventrix::sim::Fault> faults;
    for (int n = 2; n <= 60; ++n)
        faults.push_back({"DTC", n, ventrix::sim::FaultKind::Silence, 0, {}});
    startFaultRun(faults);
    // The second cylinder's transfer: after the wait between cylinders; the abort once it has timed out.
    const QvnRun run = runQvn(R"({"actions": ["ACT_MeasureEngine"],
        "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"},
                    {"kind": "window", "contains": "FRM_Datalogger", "after": "Waiting between cylinders"},
                    {"kind": "window", "contains": "FRM_Datalogger", "after": "Transferring cylinder pressure",
                     "delayMs": 20000, "click": ["BTN_Abort"]},
                    {"kind": "message", "contains": "Are you sure that you want to abort", "answer": "yes"}]})");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    QStringList rows = errLog();
    const qsizetype timeouts = rows.removeAll(kDtcTimeoutRow);
    EXPECT_GE(timeouts, 1);
    // The cylinder was measured; only its transfer was given up: no row of a failed measurement.
    EXPECT_EQ(rows, QStringList{"QVNW_Measure/MeasureCylData: Cannot measure cylinder"})
        << run.err.toStdString();
    EXPECT_GE(sim_->received("DTC").size(), 2u + size_t(timeouts));
    expectFinishReceived();
    EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), QList<int>{1});
    EXPECT_EQ(keys(ventrix::schema::kMeasDataTable), QList<int>{1});
    expectEarlierSetUntouched();
}

// The device goes away during the second cylinder's transfer (a pulled cable): the run ends by itself, with
// the rows that say so, the finish closes the communication, and the run leaves no data set.
TEST_F(QVNRt6000EndToEnd, DeviceThatVanishesEndsTheRun) {
    startFaultRun({{"DTC", 2, ventrix::sim::FaultKind::HangUp, 0, {}}});
    const QvnRun run = runQvn(R"({"actions": ["ACT_MeasureEngine"],
        "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"}]})");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << errLog().join("\n").toStdString();

    QStringList rows = errLog();
    ASSERT_GE(rows.size(), 3) << rows.join("\n").toStdString();
    const QString lost = QStringLiteral("The connection on COM1 (%1) was lost").arg(sim_->devicePath());
    EXPECT_EQ(rows.takeLast(), "QVNW_Measure/MeasureCylData: Cannot measure cylinder");
    // (The routine's name cut to the column's 25 characters.)
    const QString givenUp = rows.takeLast();
    EXPECT_TRUE(givenUp.startsWith("QVNW_RT6000/Datalogger_MeasureCylinde: The cylinder pressure data could "
                                   "not be transferred from the datalogger: " +
                                   lost))
        << givenUp.toStdString();
    EXPECT_TRUE(givenUp.endsWith("Check the cable and the device, then start again."))
        << givenUp.toStdString();
    // Before it: the attempts of that one transfer, each timed out or refused by the lost line.
    EXPECT_EQ(rows.removeAll(kDtcTimeoutRow), 3) << rows.join("\n").toStdString();
    for (const QString& r : rows)
        EXPECT_TRUE(
            r.startsWith("QVNW_RT6000_Communic/CommWithoutReply: \"$AC,DTC*7D\" could not be sent: " + lost))
            << r.toStdString();
    EXPECT_EQ(sim_->received("DTC").size(), 2u);

    // The finish closed the communication (its log's last line), though it could send nothing. The run
    // logs into its test's folder, never into the program folder a running Ventrix uses.
    QFile file(ventrix::test::testLogFolder(root_.filePath("runtime")) + "/RT6000CommLog.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QByteArray log = file.readAll();
    ASSERT_TRUE(log.contains("Communication opened")) << "no communication log in the test's folder";
    const QByteArray last = log.trimmed().split('\n').last();
    EXPECT_TRUE(last.startsWith("Communication closed")) << last.toStdString();

    EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), QList<int>{1});
    EXPECT_EQ(keys(ventrix::schema::kMeasDataTable), QList<int>{1});
    expectEarlierSetUntouched();
}

// Faults the link rides out: the run stores its data set, with the rows the fault is worth. The transfer's
// reply time-out is 15 s: a reply 7.5 s late is still in time, one 20 s late is asked for again.
struct RecoveredFault {
    const char* name;
    ventrix::sim::Fault fault;
    QStringList rows;
    // Rows starting so may come as well, depending on timing (none when empty).
    QString mayAlso = {};
};

void PrintTo(const RecoveredFault& fault, std::ostream* os) {
    *os << fault.name;
}

class QVNRt6000Recovers : public QVNRt6000EndToEnd, public ::testing::WithParamInterface<RecoveredFault> {};

TEST_P(QVNRt6000Recovers, RunStoresItsDataSet) {
    startFaultRun({GetParam().fault});
    const QvnRun run = runQvn(R"({"actions": ["ACT_MeasureEngine"],
        "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"}]})");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    QStringList rows = errLog();
    if (!GetParam().mayAlso.isEmpty())
        rows.removeIf([](const QString& r) { return r.startsWith(GetParam().mayAlso); });
    EXPECT_EQ(rows, GetParam().rows) << run.err.toStdString();
    expectFinishReceived();
    EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), (QList<int>{1, 2}));
    const std::vector<Row> cylinders = rowsOf(ventrix::schema::kMeasDataTable, 2);
    // A transfer asked again is answered with the same samples: each cylinder's curve once, in order.
    std::vector<QStringList> sent = transferred('C');
    sent.erase(std::unique(sent.begin(), sent.end()), sent.end());
    ASSERT_EQ(cylinders.size(), 2u);
    ASSERT_EQ(sent.size(), 2u);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(lines(cylinders[c].at("CylinderRAW")), sent[c]) << "cylinder " << c + 1;
        EXPECT_GT(cylinders[c].at("Pmi").toDouble(), 5) << "cylinder " << c + 1;
    }
    expectEarlierSetUntouched();
}

// Line noise without a "$": bytes the collector must pass over, CR and LF among them.
QByteArray noiseBurst() {
    QByteArray noise;
    for (int round = 0; round < 8; ++round)
        for (int b = 0; b < 256; ++b)
            if (b != '$')
                noise += char(b);
    return noise;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, QVNRt6000Recovers,
    ::testing::Values(
        RecoveredFault{"LateWithinTheReplyTimeOut", {"DTC", 2, ventrix::sim::FaultKind::Late, 7500, {}}, {}},
        // The late reply comes when the transfer was already asked again and answered: when it lands in
        // the wait for a later command's reply it is refused there, never taken for that reply.
        RecoveredFault{"LateBeyondTheReplyTimeOut",
                       {"DTC", 2, ventrix::sim::FaultKind::Late, 20000, {}},
                       {kDtcTimeoutRow},
                       "QVNW_RT6000_Communic/CommWaitForReply: Header error in received string. instring: "
                       "$CA,DTC,"},
        RecoveredFault{
            "GarbageBeforeTheReply", {"DTC", 2, ventrix::sim::FaultKind::Garbage, 0, noiseBurst()}, {}}),
    [](const ::testing::TestParamInfo<RecoveredFault>& info) { return std::string(info.param.name); });

// A value of the time scale that is no scale stops the start, with a message saying what to give.
TEST_F(QVNRt6000EndToEnd, TimeScaleThatIsNoNumberInRangeStopsTheStart) {
    for (const char* value : {"fast", "0", "-0.5", "1001", "nan", "0.05x"}) {
        SCOPED_TRACE(value);
        const QvnRun run =
            ventrix::test::runQvnToEnd(root_.filePath("runtime"), {{kTimeScaleVariable, value}}, 30000);
        EXPECT_EQ(run.exitCode, kScriptFailedExitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("VENTRIX_TIME_SCALE=\"%1\" is no time scale").arg(value)))
            << run.err.toStdString();
    }
}

} // namespace
} // namespace qvnw::test
