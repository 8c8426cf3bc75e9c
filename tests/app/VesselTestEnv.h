#pragma once
// A vessel for the main window and its open-data-set dialog: the whole main data module on a data folder
// of its own, two engine types, engines and data sets with their cylinder rows.

#include "shared/datamodule/QVNW_DataModule.h"
#include "tests/shared/datamodule/CreationTestEnv.h"

#include <QDate>
#include <QTime>

namespace qvnw::apptest {

struct DataSet {
    int32_t key;
    int engineNo;
    QDate date;
    QTime time;
    int cylinders = 6;
    bool reference = false;
};

class VesselEnv : public qvnw::test::CreationEnv {
protected:
    qvnw::TDM_QVNW& dm() { return *dm_; }

    // A ship with one in-line six-cylinder engine "ME" (number 1).
    void createShip(const QString& name) {
        create();
        setShipName(name);
        addType("Inline6", 6);
        addEngine(1, "ME", "Inline6");
    }
    void setShipName(const QString& name) {
        platform::db::editAndPost(dm().TBL_General,
                                  [&] { dm().TBL_General.FieldByName("ShipName").setAsString(name); });
    }
    // The display units (bar, kW, rpm, deg), so that no unit message interrupts a view.
    void setDisplayUnits() {
        platform::db::editAndPost(dm().TBL_General, [&] {
            dm().TBL_General.FieldByName("UnitPressure").setAsString("bar");
            dm().TBL_General.FieldByName("UnitPower").setAsString("kW");
            dm().TBL_General.FieldByName("UnitRotSpeed").setAsString("rpm");
            dm().TBL_General.FieldByName("UnitAngle").setAsString("deg");
        });
    }
    void setGeneralFlag(const QString& field, bool value) {
        platform::db::editAndPost(dm().TBL_General,
                                  [&] { dm().TBL_General.FieldByName(field).setAsBoolean(value); });
    }

    void addType(const QString& name, int cylinders) {
        platform::db::Table& types = dm().TBL_EngineTypes;
        platform::db::appendAndPost(types, [&] {
            types.FieldByName("Name").setAsString(name);
            types.FieldByName("Layout").setAsString("In-Line");
            types.FieldByName("Stroke").setAsInteger(2);
            types.FieldByName("NoOfCylinders").setAsInteger(cylinders);
            types.FieldByName("TrendRPMLimit").setAsInteger(40);
        });
    }
    void addEngine(int id, const QString& name, const QString& type, bool fuel = false) {
        platform::db::Table& engines = dm().TBL_Engines;
        platform::db::appendAndPost(engines, [&] {
            engines.FieldByName("IDNumber").setAsInteger(id);
            engines.FieldByName("Name").setAsString(name);
            engines.FieldByName("EngineType").setAsString(type);
            engines.FieldByName("DoMeasureFuel").setAsBoolean(fuel);
        });
    }
    // The mean row and one cylinder row per cylinder.
    void addDataSet(const DataSet& set) {
        platform::db::Table& mean = dm().TBL_Mean;
        platform::db::appendAndPost(mean, [&] {
            mean.FieldByName("MeasureKey").setAsInteger(set.key);
            mean.FieldByName("EngineNo").setAsInteger(set.engineNo);
            mean.FieldByName("MeasureDate").setAsDateTime(QDateTime(set.date, QTime(0, 0)));
            mean.FieldByName("MeasureTime").setAsDateTime(QDateTime(QDate(1899, 12, 30), set.time));
            mean.FieldByName("Cylinders").setAsString(QString::number(set.cylinders));
            mean.FieldByName("Reference").setAsBoolean(set.reference);
            mean.FieldByName("WithFuel").setAsBoolean(false);
        });
        platform::db::Table& measure = dm().TBL_Measure;
        for (int cylinder = 1; cylinder <= set.cylinders; ++cylinder)
            platform::db::appendAndPost(measure, [&] {
                measure.FieldByName("MeasureKey").setAsInteger(set.key);
                measure.FieldByName("CylinderNo").setAsInteger(cylinder);
            });
    }

    // Rows of a table file with MeasureKey = key, counted in the file itself.
    int rowsWithKey(const QString& table, int32_t key) const {
        return sql(table,
                   QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE MeasureKey = ?")
                       .arg(platform::db::tableBaseName(table)),
                   {key})
            .value(0)
            .toInt();
    }
};

} // namespace qvnw::apptest
