#pragma once
// A vessel for system set-up: the whole data module on a data folder of its own, engine types, engines
// with data sets, and the trace of the fake plug-ins of the program folder.

#include "plugins/fakes/FakeScript.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "tests/shared/datamodule/CreationTestEnv.h"

#include <QFile>
#include <QRegularExpression>

namespace qvnw::setuptest {

inline constexpr char kShaftFake[] = "QVNShaftFake.dll";

class SetupEnv : public qvnw::test::CreationEnv {
protected:
    void SetUp() override {
        CreationEnv::SetUp();
        create();
        // No datalogger plug-in comes back when a set-up ends, unless a test names one.
        platform::db::editAndPost(
            dm().TBL_General, [&] { dm().TBL_General.FieldByName("DataloggerType").setAsString(QString()); });
        qputenv(ventrix::fakes::kTraceVariable, QFile::encodeName(tracePath()));
        qunsetenv(ventrix::fakes::kScriptVariable);
    }
    void TearDown() override {
        qunsetenv(ventrix::fakes::kTraceVariable);
        CreationEnv::TearDown();
    }

    TDM_QVNW& dm() { return *dm_; }

    void addType(const QString& name, int cylinders, const QString& firing, const QString& layout = "In-Line",
                 int stroke = 2) {
        platform::db::Table& types = dm().TBL_EngineTypes;
        platform::db::appendAndPost(types, [&] {
            types.FieldByName("Name").setAsString(name);
            types.FieldByName("Layout").setAsString(layout);
            types.FieldByName("Stroke").setAsInteger(stroke);
            types.FieldByName("NoOfCylinders").setAsInteger(cylinders);
            types.FieldByName("FiringOrder").setAsString(firing);
            types.FieldByName("V_NumberScheme").setAsString("ContCrank");
            types.FieldByName("V_Cyl1Bank").setAsString("Left");
            types.FieldByName("V_Angle").setAsInteger(45);
            types.FieldByName("TrendRPMLimit").setAsInteger(40);
        });
    }
    void addEngine(int id, const QString& name, const QString& type, const QString& driver = "None") {
        platform::db::Table& engines = dm().TBL_Engines;
        platform::db::appendAndPost(engines, [&] {
            engines.FieldByName("IDNumber").setAsInteger(id);
            engines.FieldByName("Name").setAsString(name);
            engines.FieldByName("EngineType").setAsString(type);
            engines.FieldByName("ShaftPowerInputDriver").setAsString(driver);
        });
    }
    // A data set: its mean row and two cylinder rows.
    void addDataSet(int32_t key, int engineNo) {
        platform::db::Table& mean = dm().TBL_Mean;
        platform::db::appendAndPost(mean, [&] {
            mean.FieldByName("MeasureKey").setAsInteger(key);
            mean.FieldByName("EngineNo").setAsInteger(engineNo);
        });
        platform::db::Table& meas = dm().TBL_Measure;
        for (int cylinder = 1; cylinder <= 2; ++cylinder)
            platform::db::appendAndPost(meas, [&] {
                meas.FieldByName("MeasureKey").setAsInteger(key);
                meas.FieldByName("CylinderNo").setAsInteger(cylinder);
            });
    }
    // Engines A, B, C numbered 1, 2, 3 of one type; data sets 10 (A), 20 and 21 (B), 30 (C).
    void addThreeEngines(const QString& driverOfB = "None") {
        addType("Inline6", 6, "1-5-3-4-2-6");
        addEngine(1, "A", "Inline6");
        addEngine(2, "B", "Inline6", driverOfB);
        addEngine(3, "C", "Inline6");
        for (auto [key, engine] : {std::pair{10, 1}, {20, 2}, {21, 2}, {30, 3}})
            addDataSet(key, engine);
    }

    // "number name" of every engine in number order, read from the file.
    QStringList engineRows() const {
        return sql("Engines.DB", "SELECT IDNumber || ' ' || Name FROM Engines ORDER BY IDNumber");
    }
    // "key:engine" of every data set, read from the file.
    QStringList dataSetRows() const {
        return sql("MeanData.DB", "SELECT MeasureKey || ':' || EngineNo FROM MeanData ORDER BY MeasureKey");
    }
    QStringList cylinderKeys() const {
        return sql("MeasData.DB", "SELECT DISTINCT MeasureKey FROM MeasData ORDER BY MeasureKey");
    }

    QString tracePath() const { return root_.filePath("trace.txt"); }
    QStringList traceOf(const QString& entry) const {
        QFile file(tracePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll())
            .split(u'\n', Qt::SkipEmptyParts)
            .filter(QRegularExpression("^" + QRegularExpression::escape(entry) + "\\("));
    }
};

} // namespace qvnw::setuptest
