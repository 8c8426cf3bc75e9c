#pragma once
// The real QVN, offscreen, measures the demo vessel's engine against the RT6000 simulator (in this process,
// on a pseudo-terminal that the vessel's COM port names). A script (VENTRIX_QVN_SCRIPT) answers the
// dialogs and clicks the status window's buttons; QVN and the simulator run on one short time scale
// (VENTRIX_TIME_SCALE). The fixture writes the vessel, starts the simulator, runs QVN and reads back the
// tables, the error log and what went over the line.

#include "app/QVNW_ScriptedRun.h"
#include "app/calculation/QVNW_Calculate.h"
#include "base/schema/TableNames.h"
#include "common/CorvelInterface.h"
#include "platform/db/TableFile.h"
#include "platform/os/Folders.h"
#include "platform/os/Registry.h"
#include "platform/time/Clock.h"
#include "tests/app/QVNProcessEnv.h"
#include "tests/shared/datamodule/CreationTestEnv.h"
#include "tests/sim/rt6000/Rt6000Simulator.h"
#include "tests/support/QtPrinters.h"
#include "tools/demo_vessel/DemoVessel.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace qvnw::test {

inline constexpr double kTimeScale = 0.05;
// Real milliseconds a QVN run may take before the test calls it hung: far above any run's length.
inline constexpr int kRunBoundMs = 90000;
inline constexpr int kEngineNo = 1;
// The row of a pressure transfer that timed out (the unit's name cut to the column's 20 characters).
inline const QString kDtcTimeoutRow =
    QStringLiteral("QVNW_RT6000_Communic/CommWaitForReply:  Timeout - nothing received within 15 secon "
                   "command: DTC");
// The rows of a run that ended while a cylinder was being measured: the plug-in's, then the measurement's.
inline const QStringList kCylinderNotMeasuredRows{
    QStringLiteral("QVNW_RT6000/Datalogger_MeasureCylinde: Unable to measure cylinder. "
                   "Measurement has been aborted.\rPlease check Error Log for details"),
    QStringLiteral("QVNW_Measure/MeasureCylData: Cannot measure cylinder")};

using Row = std::map<QString, QString>;

using ventrix::test::QvnRun;

// The lowest and the highest pressure of a cylinder's cycle in the engine model, at its tenth of a degree.
inline std::pair<double, double> cyclePressures(const ventrix::sim::EngineCurves& engine, int cylinder) {
    double lowest = engine.cylinderPressure(cylinder, -180.0), highest = lowest;
    for (int tenth = -1800; tenth < 1800; ++tenth) {
        const double bar = engine.cylinderPressure(cylinder, tenth / 10.0);
        lowest = std::min(lowest, bar);
        highest = std::max(highest, bar);
    }
    return {lowest, highest};
}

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

    // The demo vessel in the data folder (its engine measures 4 revolutions per cylinder), with the waits
    // of a run kept short and `cylinders` cylinders; floatingZero: the cylinder pressure sensor measures
    // from a floating zero.
    void writeVessel(int cylinders = 6, bool floatingZero = false) {
        QJsonObject data = ventrix::demo::loadData(QStringLiteral(DEMO_VESSEL_DATA));
        setField(data, ventrix::schema::kGeneralTable, "AcceptConnect", 1);
        setField(data, ventrix::schema::kGeneralTable, "StableCyl1", 1);
        setField(data, ventrix::schema::kGeneralTable, "StableOtherCyl", 1);
        setField(data, ventrix::schema::kGeneralTable, "WaitTimeBetweenCyl", 1);
        if (floatingZero)
            setField(data, ventrix::schema::kCBoxesTable, "CylSensorFloatingZero", true);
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
        ventrix::sim::Scenario s = scenario();
        s.faults = faults;
        startFaultRun(std::move(s));
    }
    void startFaultRun(ventrix::sim::Scenario s) {
        writeVessel(2);
        addEarlierDataSet();
        earlierMean_ = rowsOf(ventrix::schema::kMeanDataTable, 1);
        earlierCylinders_ = rowsOf(ventrix::schema::kMeasDataTable, 1);
        ASSERT_EQ(earlierCylinders_.size(), 2u);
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

    // QVN started on the script, not waited for.
    std::unique_ptr<QProcess> startQvn(const QByteArray& script) {
        QFile file(root_.filePath("qvn-script.json"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(script);
        file.close();
        return ventrix::test::startQvnOffscreen(
            root_.filePath("runtime"),
            {{kScriptVariable, file.fileName()}, {kTimeScaleVariable, QString::number(kTimeScale)}});
    }

    QvnRun runQvn(const QByteArray& script) {
        const std::unique_ptr<QProcess> process = startQvn(script);
        return ventrix::test::waitForQvnEnd(*process, kRunBoundMs);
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

    // The rise the error log's one row gives for a cylinder stored with a weak curve by a plug-in of the
    // unit, below the demo engine's start threshold of 48 bar: a warning, with a beep. NaN, and a failure,
    // when the log holds anything else.
    double loggedWeakRise(const QString& unit, const QString& cylinder) const {
        const QStringList rows = errLog();
        const QRegularExpressionMatch warning =
            QRegularExpression(
                QStringLiteral("^%1/Datalogger_MeasureCylinde: Cylinder #%2 is stored, though the "
                               "cylinder pressure curve rises only ([0-9.]+) bar, below the 48 bar "
                               "start threshold \\(PmaxAbs x CylMeasureStartLimit %\\) its sensor "
                               "passed: it may misfire, or its load changed while measured\\. "
                               "Check the cylinder\\.$")
                    .arg(unit, cylinder))
                .match(rows.value(0));
        const QStringList criticality = sql(ventrix::schema::kErrLogTable, "SELECT Critial FROM ErrLog");
        if (rows.size() == 1 && warning.hasMatch() && criticality == QStringList{"0"})
            return warning.captured(1).toDouble();
        ADD_FAILURE() << "no warning row of cylinder " << cylinder.toStdString() << " alone, criticality "
                      << criticality.join(',').toStdString() << ":\n"
                      << rows.join('\n').toStdString();
        return std::nan("");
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

    // The stored results of each cylinder against what the simulator's engine model gives for it (the
    // cylinders are measured in crank order, the n-th with the model's n-th cylinder). The tolerances: the
    // curve is sampled every 360/2040 degrees with volts of 4 decimals (0.005 bar); the compression
    // pressure is a polynomial fitted before ignition and mirrored about top dead centre; the calculation
    // adds 0.1 bar to the indicated mean pressure's loop integral. A floating-zero sensor measures from
    // the curve's level at bottom dead centre, which the calculation sets to the row's ScavPress: the
    // model's pressures are then shifted by ScavPress less the model's pressure there.
    // except: a cylinder (0-based) its test checks itself. model: the engine of the run when the scenario's
    // engine varies (ventrix::sim::varyEngine); else the scenario's.
    static void expectResultsOfTheEngineModel(const std::vector<Row>& cylinders, bool withFuel,
                                              bool floatingZero = false, int except = -1,
                                              const std::optional<ventrix::sim::EngineModel>& model = {}) {
        const ventrix::sim::EngineCurves engine(model.value_or(*scenario().engine));
        for (std::size_t c = 0; c < cylinders.size(); ++c) {
            if (int(c) == except)
                continue;
            SCOPED_TRACE("cylinder " + std::to_string(c + 1));
            const Row& row = cylinders[c];
            const ventrix::sim::CylinderFacts f = engine.facts(int(c));
            const double shift =
                floatingZero ? row.at("ScavPress").toDouble() - engine.cylinderPressure(int(c), 180.0) : 0.0;
            EXPECT_NEAR(row.at("PCylMax").toDouble(), f.peak + shift, 0.5);
            EXPECT_NEAR(row.at("PCylPos").toDouble(), f.peakAngle, 0.5);
            EXPECT_NEAR(row.at("Pcomp").toDouble(), f.compression + shift, 0.015 * f.compression);
            EXPECT_NEAR(row.at("Pexp").toDouble(), engine.cylinderPressure(int(c), 40.0) + shift, 0.5);
            EXPECT_NEAR(row.at("Pmi").toDouble(), f.pmi + 0.1, 0.15);
            if (withFuel) {
                EXPECT_NEAR(row.at("FuelMax").toDouble(), f.fuelPeak, 2.0);
                EXPECT_NEAR(row.at("FuelPos").toDouble(), f.fuelPeakAngle, 0.5);
            }
        }
    }

    std::unique_ptr<ventrix::sim::Rt6000Simulator> sim_;
    std::vector<Row> earlierMean_, earlierCylinders_;
    platform::time::ScopedTimeScale scale_{kTimeScale};
};

} // namespace qvnw::test
