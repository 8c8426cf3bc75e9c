#pragma once
// A vessel with one engine whose type and data set a test shapes: cylinder rows with the values it gives,
// the display units set (bar, kW, rpm, deg) so that no unit message interrupts.

#include "tests/app/VesselTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QDialog>
#include <QLabel>
#include <QMap>
#include <QVariant>

namespace qvnw::apptest {

class ViewsEnv : public VesselEnv {
protected:
    using Values = QMap<QString, QVariant>;

    void SetUp() override {
        VesselEnv::SetUp();
        create();
        setDisplayUnits();
    }

    static void setAll(platform::db::Table& table, const Values& values) {
        for (auto it = values.begin(); it != values.end(); ++it)
            table.FieldByName(it.key()).setAsVariant(it.value());
    }

    // An engine type; vee types number "SepBank" with crank 1 on bank "A".
    void addEngineType(const QString& name, int cylinders, bool vee, const Values& values = {}) {
        platform::db::Table& types = dm().TBL_EngineTypes;
        platform::db::appendAndPost(types, [&] {
            types.FieldByName("Name").setAsString(name);
            types.FieldByName("Layout").setAsString(vee ? "Vee" : "In-Line");
            types.FieldByName("Stroke").setAsInteger(2);
            types.FieldByName("NoOfCylinders").setAsInteger(cylinders);
            types.FieldByName("TrendRPMLimit").setAsInteger(40);
            if (vee) {
                types.FieldByName("V_NumberScheme").setAsString("SepBank");
                types.FieldByName("V_Cyl1Bank").setAsString("Left");
                types.FieldByName("V_LeftBankName").setAsString("A");
                types.FieldByName("V_RightBankName").setAsString("B");
            }
            setAll(types, values);
        });
    }

    // Data set key of engine 1 with its mean row and a row per given crank number.
    void addSet(int32_t key, const Values& mean, const QMap<int, Values>& cylinders) {
        platform::db::Table& m = dm().TBL_Mean;
        platform::db::appendAndPost(m, [&] {
            m.FieldByName("MeasureKey").setAsInteger(key);
            m.FieldByName("EngineNo").setAsInteger(1);
            m.FieldByName("MeasureDate").setAsDateTime(QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
            m.FieldByName("Cylinders").setAsString(QString::number(cylinders.size()));
            m.FieldByName("WithFuel").setAsBoolean(false);
            setAll(m, mean);
        });
        platform::db::Table& r = dm().TBL_Measure;
        for (auto it = cylinders.begin(); it != cylinders.end(); ++it)
            platform::db::appendAndPost(r, [&] {
                r.FieldByName("MeasureKey").setAsInteger(key);
                r.FieldByName("CylinderNo").setAsInteger(it.key());
                setAll(r, it.value());
            });
    }

    // UnitsConfig.DB's "bar" (unchanged from SI), so that the variables in bar convert through Corvel.
    void addBarUnit() {
        if (!dm().TBL_UnitsConfig.Active())
            dm().activateDeclared(dm().TBL_UnitsConfig, true);
        platform::db::appendAndPost(dm().TBL_UnitsConfig, [&] {
            setAll(dm().TBL_UnitsConfig, {{"UnitName", "bar"},
                                          {"Displayed", "bar"},
                                          {"Internal", "bar"},
                                          {"FactorPos", 1.0},
                                          {"FactorNeg", 0.0},
                                          {"Offset", 0.0}});
        });
    }

    // The error box of an error-log row of criticality 1, showing text.
    static void expectErrorBox(ventrix::test::ScriptedResponder& responder, const QString& text) {
        responder.expectModal("TFrm_SimpleError", [text](QDialog& d) {
            QString shown;
            for (const QLabel* label : d.findChildren<QLabel*>())
                shown += label->text();
            EXPECT_TRUE(shown.contains(text)) << shown.toStdString();
            return platform::ui::mrOk;
        });
    }

    void open(int32_t key) { ASSERT_EQ(dm().OpenDataSet(key), TDM_QVNW::DataSetOpening::Opened); }
};

} // namespace qvnw::apptest
