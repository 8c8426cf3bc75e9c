// The options dialog on a vessel of its own: what OK stores and which engines it recalculates, what Cancel
// leaves, the refusals, and the serial-port button by program mode; driven through the dialog seam.

#include "app/options/QVNW_UserConfig.h"
#include "platform/ui/Dialogs.h"
#include "tests/app/VesselTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <stdexcept>

namespace qvnw::apptest {
namespace {

// Each test gets a fresh vessel from VesselEnv with ship Anna and four engines. Services are
// replaced by lambdas that record calls instead of recalculating or opening a serial setup.
class OptionsTest : public VesselEnv {
protected:
    void SetUp() override {
        VesselEnv::SetUp();
        createShip("Anna"); // type Inline6 (two-stroke), engine 1
        setDisplayUnits();
        // Aux4 starts with smoothing off and Gen4 with it on. Engines 2 and 3 are Aux4 and engine
        // 4 is Gen4, and the expected engine lists below rest on this mapping.
        addFourStrokeType("Aux4", false);
        addFourStrokeType("Gen4", true);
        addEngine(2, "AE1", "Aux4");
        addEngine(3, "AE2", "Aux4");
        addEngine(4, "GE1", "Gen4");
        // Engine numbers are appended in call order, so a test can check both which engines were
        // recalculated and in what order.
        services.recalculate = [this](int engineNo) { recalculated << engineNo; };
        services.serialSetup = [this] { ++serialSetups; };
    }
    // An ASSERT failure here returns only from this helper. The caller goes on, with its own
    // assertions then failing.
    void addFourStrokeType(const QString& name, bool smoothing) {
        addType(name, 6);
        platform::db::Table& types = dm().TBL_EngineTypes;
        ASSERT_TRUE(types.Locate("Name", name));
        platform::db::editAndPost(types, [&] {
            types.FieldByName("Stroke").setAsInteger(4);
            types.FieldByName("CurveSmoothing").setAsBoolean(smoothing);
        });
    }
    // What the files hold, not what a cursor may still show.
    QString general(const char* field) const {
        // QStringList::value(0) gives an empty string when the query returns no row.
        return sql("General.DB", QStringLiteral("SELECT %1 FROM General").arg(field)).value(0);
    }
    QString smoothing(const char* type) const {
        return sql("EngineTypes.DB", "SELECT CurveSmoothing FROM EngineTypes WHERE Name = ?", {type})
            .value(0);
    }

    OptionsModel::Services services;
    QList<int> recalculated;
    int serialSetups = 0;
};

TEST_F(OptionsTest, OkStoresTheGeneralPageAndCancelLeavesIt) {
    // Cancel runs before OK, so the OK pass still starts from the stored "Anna", "bar" and "kW".
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        ventrix::test::ScriptedResponder responder;
        // The handler edits the fields and clicks the button itself, then returns mrNone.
        // execModal must then report the result of that click.
        responder.expectModal("FRM_Options", [&](QDialog& dialog) {
            auto* name = dialog.findChild<QLineEdit*>("DBE_ShipName");
            EXPECT_EQ(name->text(), "Anna");
            // selectAll before keyClicks makes the typed "Bella" replace "Anna" instead of being
            // appended to it.
            name->selectAll();
            QTest::keyClicks(name, "Bella");
            auto* pressure = dialog.findChild<QComboBox*>("CMB_UnitPressure");
            EXPECT_EQ(pressure->currentText(), "bar");
            pressure->setCurrentText("kPa");
            auto* power = dialog.findChild<QComboBox*>("CMB_UnitPower");
            EXPECT_EQ(power->count(), 3);
            power->setCurrentText("HP US");
            dialog.findChild<QPushButton*>(ok ? "BTN_OK" : "BTN_Cancel")->click();
            return platform::ui::mrNone;
        });
        TFRM_Options options(dm(), nullptr, services);
        EXPECT_EQ(options.windowTitle(), "Options");
        EXPECT_EQ(platform::ui::execModal(options), ok ? platform::ui::mrOk : platform::ui::mrCancel);
        EXPECT_EQ(general("ShipName"), ok ? "Bella" : "Anna");
        EXPECT_EQ(general("UnitPressure"), ok ? "kPa" : "bar");
        EXPECT_EQ(general("UnitPower"), ok ? "HP US" : "kW");
        // Units that were not touched keep their stored values in both passes.
        EXPECT_EQ(general("UnitRotSpeed"), "rpm");
        EXPECT_EQ(general("UnitAngle"), "deg");
        // Changing names or units never triggers a recalculation, not even on OK.
        EXPECT_TRUE(recalculated.isEmpty());
    }
}

// Clicks on the smoothing boxes, and the engines OK recalculates, in the order of the first clicks.
TEST_F(OptionsTest, EnginesOfEveryClickedTypeAreRecalculated) {
    struct Case {
        const char* name;
        std::vector<int> clicks; // rows: 0 Aux4, 1 Gen4
        QList<int> engines;
        const char* aux4;
        const char* gen4;
    };
    // In "Gen4 then Aux4", row 1 turns Gen4 off and row 0 turns Aux4 on, so OK recalculates engine
    // 4 and then engines 2 and 3. Both types are stored flipped: Aux4 "1", Gen4 "0". Clicking Aux4
    // twice still recalculates engines 2 and 3 even though Aux4 is stored back as "0".
    const Case cases[] = {
        {"nothing clicked", {}, {}, "0", "1"},
        {"Aux4 on", {0}, {2, 3}, "1", "1"},
        {"Aux4 twice, back to its old state", {0, 0}, {2, 3}, "0", "1"},
        {"Gen4 then Aux4", {1, 0}, {4, 2, 3}, "1", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recalculated.clear();
        TFRM_Options options(dm(), nullptr, services);
        for (int row : c.clicks)
            options.findChild<QCheckBox*>(QStringLiteral("CHK_Smoothing_%1").arg(row))->click();
        options.findChild<QPushButton*>("BTN_OK")->click();
        EXPECT_EQ(options.result(), QDialog::Accepted);
        EXPECT_EQ(recalculated, c.engines);
        EXPECT_EQ(smoothing("Aux4"), c.aux4);
        EXPECT_EQ(smoothing("Gen4"), c.gen4);
        // OK must not leave TBL_Engines filtered for the code that uses the table next.
        EXPECT_FALSE(dm().TBL_Engines.Filtered());
        // Back to the start for the next case.
        platform::db::Table& types = dm().TBL_EngineTypes;
        // The tables of dm() outlive each dialog within the test, so both types are reset before
        // the next case.
        for (const auto& [type, on] : {std::pair{"Aux4", false}, std::pair{"Gen4", true}}) {
            ASSERT_TRUE(types.Locate("Name", type));
            platform::db::editAndPost(types, [&] { types.FieldByName("CurveSmoothing").setAsBoolean(on); });
        }
    }
}

TEST_F(OptionsTest, SmoothingGridListsOnlyFourStrokeTypes) {
    TFRM_Options options(dm(), nullptr, services);
    const QWidget* page = options.findChild<QWidget*>("TS_Settings");
    // Only the two four-stroke types get rows, Aux4 first. Inline6 is two-stroke and is left out.
    ASSERT_EQ(options.model().smoothing().size(), 2u);
    EXPECT_EQ(options.model().smoothing()[0].type, "Aux4");
    EXPECT_FALSE(options.findChild<QCheckBox*>("CHK_Smoothing_0")->isChecked());
    EXPECT_TRUE(options.findChild<QCheckBox*>("CHK_Smoothing_1")->isChecked());
    // isVisibleTo(page) judges visibility relative to the page, so the check works without showing
    // the dialog.
    EXPECT_FALSE(options.findChild<QLabel*>("LBL_NoFourStroke")->isVisibleTo(page));
    EXPECT_TRUE(options.findChild<QWidget*>("SmoothingGrid")->isVisibleTo(page));
    EXPECT_EQ(options.findChild<QCheckBox*>("CHK_Smoothing_2"), nullptr) << "the two-stroke type has no box";
}

TEST_F(OptionsTest, NoFourStrokeTypeHidesTheGridAndRecalculatesNothing) {
    platform::db::Table& types = dm().TBL_EngineTypes;
    for (const char* type : {"Aux4", "Gen4"}) {
        ASSERT_TRUE(types.Locate("Name", type));
        // Setting both types to two-stroke leaves no four-stroke type at all.
        platform::db::editAndPost(types, [&] { types.FieldByName("Stroke").setAsInteger(2); });
    }
    TFRM_Options options(dm(), nullptr, services);
    const QWidget* page = options.findChild<QWidget*>("TS_Settings");
    EXPECT_TRUE(options.findChild<QLabel*>("LBL_NoFourStroke")->isVisibleTo(page));
    EXPECT_FALSE(options.findChild<QWidget*>("SmoothingGrid")->isVisibleTo(page));
    options.findChild<QPushButton*>("BTN_OK")->click();
    EXPECT_TRUE(recalculated.isEmpty());
}

TEST_F(OptionsTest, SerialPortButtonOnlyInTheMeasuringModes) {
    // Modes 0 to 5 are tried. Only modes 0 and 3 enable the group and let runSerialSetup reach the
    // serialSetup service, exactly once.
    for (int mode = 0; mode <= 5; ++mode) {
        SCOPED_TRACE(mode);
        dm().ProgramMode = ProgramMode(mode);
        serialSetups = 0;
        TFRM_Options options(dm(), nullptr, services);
        const bool enabled = mode == 0 || mode == 3;
        EXPECT_EQ(options.findChild<QGroupBox*>("GRP_SerialPorts")->isEnabled(), enabled);
        options.model().runSerialSetup();
        EXPECT_EQ(serialSetups, enabled ? 1 : 0);
    }
}

TEST_F(OptionsTest, SerialPortSetupWithoutAPluginSaysWhy) {
    // Without services the model falls back on the process's plug-in binding, and with nothing
    // loaded it only reports the message.
    OptionsModel model(dm()); // the process's plug-in binding, with nothing loaded
    ventrix::test::ScriptedResponder responder;
    responder.expectMessage("No datalogger plug-in is loaded");
    model.runSerialSetup();
}

TEST_F(OptionsTest, RefusedValuesAreNamedAndNothingIsStored) {
    // "atm" is written straight into General, bypassing the dialog, to give a stored unit the
    // combo does not offer.
    platform::db::editAndPost(dm().TBL_General,
                              [&] { dm().TBL_General.FieldByName("UnitPressure").setAsString("atm"); });
    {
        TFRM_Options options(dm(), nullptr, services);
        auto* pressure = options.findChild<QComboBox*>("CMB_UnitPressure");
        EXPECT_EQ(pressure->currentText(), "atm") << "a stored unit shows as it is";
        // A valid name set together with the refused unit is stored neither, as the check on
        // ShipName below shows.
        options.model().setShipName("Renamed");
        ventrix::test::ScriptedResponder responder;
        responder.expectMessage(
            "The pressure unit \"atm\" is not one Ventrix can show. Choose bar, kPa, psi");
        options.findChild<QPushButton*>("BTN_OK")->click();
        EXPECT_NE(options.result(), QDialog::Accepted) << "the dialog stays open";
        EXPECT_EQ(general("ShipName"), "Anna");
    }
    OptionsModel model(dm(), services);
    model.setUnit(ukPressure, ""); // never set: stays so, no refusal
    // 51 characters is one over the 50 allowed.
    model.setShipName(QString(51, u'x'));
    ventrix::test::ScriptedResponder responder;
    responder.expectMessage("The ship name has 51 characters; it may have at most 50");
    EXPECT_FALSE(model.store());
    EXPECT_EQ(general("ShipName"), "Anna");
    EXPECT_EQ(general("UnitPressure"), "atm");
    model.setShipName("Bella");
    // Once the name is valid, store writes everything, and the empty pressure unit replaces "atm".
    EXPECT_TRUE(model.store());
    EXPECT_EQ(general("ShipName"), "Bella");
    EXPECT_EQ(general("UnitPressure"), "");
}

TEST_F(OptionsTest, FailingRecalculationKeepsTheSettingsAndSaysSo) {
    // Every engine's recalculation throws. The expected text names engine 2, Aux4's first engine,
    // after a "\r" that separates it from the lead sentence.
    services.recalculate = [](int engineNo) {
        throw std::runtime_error(QStringLiteral("engine %1: no raw curve").arg(engineNo).toStdString());
    };
    TFRM_Options options(dm(), nullptr, services);
    options.findChild<QCheckBox*>("CHK_Smoothing_0")->click();
    ventrix::test::ScriptedResponder responder;
    responder.expectMessage("The options were saved, but the data sets could not all be recalculated:\r"
                            "engine 2: no raw curve");
    options.findChild<QPushButton*>("BTN_OK")->click();
    // A failed recalculation still accepts the dialog and keeps the stored smoothing flag.
    EXPECT_EQ(options.result(), QDialog::Accepted);
    EXPECT_EQ(smoothing("Aux4"), "1");
    EXPECT_FALSE(dm().TBL_Engines.Filtered());
}

} // namespace
} // namespace qvnw::apptest
