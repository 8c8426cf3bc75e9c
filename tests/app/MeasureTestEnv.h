#pragma once
// A vessel with one engine (engine 1, "Main engine", the geometry of the fake datalogger's default curve
// case) for driving the measurement sequence against the fake plug-ins of the program folder. The fakes'
// trace and the sequence's own steps (rows appended, data sets deleted, the manual-input screen) go into
// one trace file, in the order they happen.

#include "app/measure/QVNW_Measure.h"
#include "base/schema/TableNames.h"
#include "common/CorvelErrorFallback.h"
#include "common/CorvelInterface.h"
#include "platform/db/Table.h"
#include "plugins/fakes/FakeScript.h"
#include "plugins/fakes/QVNDLogFake/FakeMeasurementData.h"
#include "shared/pluginhost/PluginEntryPoints.h"
#include "tests/shared/datamodule/CreationTestEnv.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QRegularExpression>

namespace qvnw::test {

inline constexpr char kShaftFake[] = "QVNShaftFake.dll";
inline constexpr int kEngineNo = 1;
// The engine offsets of the fake's default curve case (first generation, fuel, early ignition window).
inline const QStringList kCaseOffsets{"47.80", "167.80", "287.80", "227.80", "347.80", "107.80"};

struct EngineSetup {
    QString layout = QStringLiteral("In-Line");
    int cylinders = 3;
    QString scheme{}; // vee numbering scheme
    QString driver{}; // ShaftPowerInputDriver
    bool checkIndPower = false;
    int engineNo = kEngineNo;
    QString name = QStringLiteral("Main engine");
};

class MeasureEnv : public CreationEnv {
protected:
    void SetUp() override {
        CreationEnv::SetUp();
        TDM_QVNW& dm = create();
        dm.FirstGenDatalogger = true;
        platform::db::editAndPost(dm.TBL_General, [&] {
            dm.TBL_General.FieldByName("GeneralMaxRetries").setAsInteger(3);
            dm.TBL_General.FieldByName("NoOfDatasets").setAsInteger(0);
        });
        loadFake();
        traceSteps();
        clearTrace();
    }
    void TearDown() override {
        unloadFake();
        // A restructure creates Corvel's module on this test's folder; it must not outlive the folder.
        CorvelFreeDM();
        CreationEnv::TearDown();
    }

    TDM_QVNW& dm() { return *dm_; }

    void addEngine(const EngineSetup& e) {
        platform::db::Table& types = dm().TBL_EngineTypes;
        const QString typeName = QStringLiteral("Type%1").arg(e.engineNo);
        platform::db::appendAndPost(types, [&] {
            types.FieldByName("Name").setAsString(typeName);
            types.FieldByName("Layout").setAsString(e.layout);
            types.FieldByName("V_NumberScheme").setAsString(e.scheme);
            types.FieldByName("V_Cyl1Bank").setAsString("Left");
            types.FieldByName("V_Angle").setAsFloat(e.layout == "Vee" ? 45 : 0);
            types.FieldByName("Stroke").setAsInteger(2);
            types.FieldByName("NoOfCylinders").setAsInteger(e.cylinders);
            types.FieldByName("FiringOrder").setAsString(firingOrder(e.cylinders));
            types.FieldByName("CylDiameter").setAsFloat(500);
            types.FieldByName("CylStroke").setAsFloat(2000);
            types.FieldByName("ConnectingRod").setAsFloat(2400);
            types.FieldByName("MCRPower").setAsFloat(9960);
            types.FieldByName("MCRRpm").setAsFloat(108);
            types.FieldByName("CheckIndPower").setAsBoolean(e.checkIndPower);
            types.FieldByName("EarlyIgnPoint").setAsBoolean(true);
            types.FieldByName("TrendRPMLimit").setAsInteger(40);
        });
        platform::db::Table& engines = dm().TBL_Engines;
        QStringList offsets;
        for (int c = 0; c < e.cylinders; ++c)
            offsets << kCaseOffsets[c % kCaseOffsets.size()];
        platform::db::appendAndPost(engines, [&] {
            engines.FieldByName("IDNumber").setAsInteger(e.engineNo);
            engines.FieldByName("Name").setAsString(e.name);
            engines.FieldByName("EngineType").setAsString(typeName);
            engines.FieldByName("RpmPulsesPerRev").setAsInteger(60);
            engines.FieldByName("ShaftPowerInputDriver").setAsString(e.driver.isEmpty() ? "None" : e.driver);
            engines.FieldByName("TDCOffsets").setAsString(offsets.join("\r\n"));
        });
        selectEngine(e.engineNo);
    }
    void selectEngine(int engineNo) {
        ASSERT_TRUE(dm().TBL_Engines.FindKey({engineNo}));
        ASSERT_TRUE(dm().TBL_EngineTypes.FindKey({dm().TBL_Engines.FieldByName("EngineType").AsString()}));
    }
    static QString firingOrder(int n) {
        QStringList order;
        for (int c = 1; c <= n; ++c)
            order << QString::number(c);
        return order.join('-');
    }
    void setGeneral(const char* field, const QVariant& value) {
        platform::db::editAndPost(dm().TBL_General,
                                  [&] { dm().TBL_General.FieldByName(field).setValue(value); });
    }

    // A data set of the engine as an earlier run left it: the mean row and its cylinder rows.
    void addDataSet(int32_t key, int engineNo, const QDateTime& when, bool reference = false,
                    const QList<int>& cylinders = {1}) {
        platform::db::Table& mean = dm().TBL_Mean;
        platform::db::appendAndPost(mean, [&] {
            mean.FieldByName("MeasureKey").setAsInteger(key);
            mean.FieldByName("EngineNo").setAsInteger(engineNo);
            mean.FieldByName("MeasureDate").setAsDateTime(QDateTime(when.date(), QTime(0, 0)));
            mean.FieldByName("MeasureTime").setAsDateTime(when);
            mean.FieldByName("Reference").setAsBoolean(reference);
        });
        for (int c : cylinders)
            addCylinderRow(key, c);
    }
    void addCylinderRow(int32_t key, int cylinder) {
        platform::db::Table& meas = dm().TBL_Measure;
        platform::db::appendAndPost(meas, [&] {
            meas.FieldByName("MeasureKey").setAsInteger(key);
            meas.FieldByName("CylinderNo").setAsInteger(cylinder);
        });
    }

    // Keys of a table file, read past any cursor and filter.
    QList<int> keys(const QString& table, const QString& where = QString()) const {
        QList<int> result;
        for (const QString& k : sql(table, QStringLiteral("SELECT MeasureKey FROM %1 %2 ORDER BY MeasureKey")
                                               .arg(QString(table).remove(".DB"), where)))
            result << k.toInt();
        return result;
    }

    // Cylinders 1 to 3 of data set key carry the golden case's results for its first three cylinders
    // (the fake's default curves), and the set's mean row their mean.
    void expectCaseResults(int32_t key) const {
        const QString where = QStringLiteral(" WHERE MeasureKey = %1").arg(key);
        const QStringList pmi =
            sql(ventrix::schema::kMeasDataTable, "SELECT Pmi FROM MeasData" + where + " ORDER BY CylinderNo");
        const double expected[] = {18.443440175000006, 18.495228474999998, 18.004382625000012};
        ASSERT_EQ(pmi.size(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(pmi[i].toDouble(), expected[i], 1e-9) << "cylinder " << i + 1;
        const QStringList meanPmi =
            sql(ventrix::schema::kMeanDataTable, "SELECT MeanPmi FROM MeanData" + where);
        ASSERT_EQ(meanPmi.size(), 1);
        EXPECT_NEAR(meanPmi[0].toDouble(), (expected[0] + expected[1] + expected[2]) / 3, 1e-9);
    }

    QStringList traceLines() const {
        QFile file(tracePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList traceOf(const QString& entry) const {
        return traceLines().filter(QRegularExpression("^" + QRegularExpression::escape(entry) + "\\("));
    }
    void clearTrace() const { QFile::remove(tracePath()); }
    void writeScript(const QByteArray& text) {
        const QString path = root_.filePath("script.txt");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        qputenv(ventrix::fakes::kScriptVariable, QFile::encodeName(path));
        // The fake reads its script on its first use after a load: load it afresh.
        if (datalogger_.isLoaded()) {
            unloadFake();
            loadFake();
        }
    }
    QString tracePath() const { return root_.filePath("trace.txt"); }

    // The sequence's own steps in the trace: appended data rows, deleted data sets.
    void traceSteps() {
        chainBeforePost(dm().TBL_Mean, [](platform::db::Table& t) {
            return QStringLiteral("append MeanData(%1)").arg(t.FieldByName("MeasureKey").AsInteger());
        });
        chainBeforePost(dm().TBL_Measure, [](platform::db::Table& t) {
            return QStringLiteral("append MeasData(%1, %2)")
                .arg(t.FieldByName("MeasureKey").AsInteger())
                .arg(t.FieldByName("CylinderNo").AsInteger());
        });
        platform::db::Table& mean = dm().TBL_Mean;
        const platform::db::Table::Event before = mean.BeforeDelete();
        mean.setBeforeDelete([before](platform::db::Table& t) {
            ventrix::fakes::trace(
                QStringLiteral("delete MeanData(%1)").arg(t.FieldByName("MeasureKey").AsInteger()));
            if (before)
                before(t);
        });
    }
    static void chainBeforePost(platform::db::Table& table,
                                std::function<QString(platform::db::Table&)> line) {
        const platform::db::Table::Event before = table.BeforePost();
        table.setBeforePost([before, line](platform::db::Table& t) {
            if (t.State() == platform::db::DataSetState::Insert)
                ventrix::fakes::trace(line(t));
            if (before)
                before(t);
        });
    }

    // The rows the run wrote to the error log (the fallback log: Corvel's module is not created).
    QStringList errorMessages(const QString& unit = QStringLiteral("QVNW_Measure")) const {
        QStringList messages;
        for (const corvel::ErrLogRow& row : corvel::readFallbackRows())
            if (row.unitName == unit)
                messages << row.message;
        return messages;
    }

    QVNW_Measure measure() { return QVNW_Measure(dm(), &datalogger_); }

    // The test's own binding of the fake datalogger, with its data module.
    void loadFake() {
        ASSERT_TRUE(datalogger_.load(QStringLiteral("QVNDLogFake.dll")))
            << datalogger_.errorString().toStdString();
        datalogger_.Datalogger_CreateDatamodule(true);
    }
    void unloadFake() {
        if (!datalogger_.isLoaded())
            return;
        datalogger_.Datalogger_FreeDatamodule(true);
        datalogger_.unload();
    }

    ventrix::DataloggerEntryPoints datalogger_;

private:
    platform::os::ScopedEnv trace_{ventrix::fakes::kTraceVariable, root_.filePath("trace.txt")};
    platform::os::ScopedEnv script_{ventrix::fakes::kScriptVariable, std::nullopt};
    platform::os::ScopedEnv curves_{ventrix::fakes::kCurvesVariable, std::nullopt};
};

} // namespace qvnw::test
