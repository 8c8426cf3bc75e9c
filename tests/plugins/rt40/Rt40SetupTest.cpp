// The chain set-up's rules on Transducers.db, and the chain queries of system set-up.

#include "platform/db/RowReader.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_Setup.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_SetupDialog.h"
#include "tests/plugins/rt40/Rt40RunFixture.h"
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace rt40::test {
namespace {

using ventrix::test::ScriptedResponder;

class Rt40SetupTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        configure();
        start();
    }
    // Every helper works on the row the chain table currently stands on, so each check reads
    // whatever row the last call moved to or inserted.
    platform::db::Table& chains() { return DM_Datalogger()->TBL_Datalogging; }
    QString field(const char* name) { return platform::db::row::text(chains(), name); }
    double number(const char* name) { return platform::db::row::number(chains(), name); }
    // Answers the name prompt with the given name and then asks for a new chain; the responder's
    // expectations end with this call.
    void addChain(TRt40Setup& setup, const QString& name) {
        ScriptedResponder r;
        r.expectInput("New datalogger chain name", name);
        setup.AddChain();
    }
};

TEST_F(Rt40SetupTest, NewChainNeedsAUniqueNameAndGetsItsDefaults) {
    TRt40Setup setup(chains(), false);
    // A name that is already taken ("Chain1") and an empty name are both refused with the same
    // message, and no row is added.
    for (const QString& name : {QStringLiteral("Chain1"), QString()}) {
        ScriptedResponder r;
        r.expectInput("New datalogger chain name", name);
        r.expectMessage("You must specify a unique datalogger chain name");
        setup.AddChain();
    }
    addChain(setup, "Chain2");
    // The new row is still being inserted, not saved, and already holds its defaults; the later OK
    // is what posts it.
    EXPECT_EQ(chains().State(), platform::db::DataSetState::Insert);
    EXPECT_EQ(field("AmplifierType"), "TA-60");
    EXPECT_EQ(number("AmplifierFuelMult"), 1.0);
    EXPECT_EQ(field("CylSensorMultUnit"), "mV/bar");
    EXPECT_EQ(field("FuelSensorType"), "N/A");
    EXPECT_EQ(field("ScavAirSensorType"), "Danfoss 0-4 bar");
    EXPECT_EQ(number("ScavAirSensorMult"), 0.25);
    EXPECT_EQ(field("DataloggerParity"), "None");
    EXPECT_EQ(chains().FieldByName("DataloggerBaud").AsInteger(), 9600);
    EXPECT_EQ(field("DataloggerScavMultUnit"), "num/mA");
    EXPECT_TRUE(setup.OK()) << "OK saves without asking";
    EXPECT_EQ(chains().RecordCount(), 2);
}

TEST_F(Rt40SetupTest, SensorTypesWriteTheirDefaultsOnlyWhileEditing) {
    TRt40Setup setup(chains(), false);
    chains().Edit();
    setup.FuelSensorTypeChange("Omega PX605-20K");
    EXPECT_DOUBLE_EQ(number("FuelSensorMult"), 86.18); // 86.18375 truncated
    EXPECT_DOUBLE_EQ(number("FuelSensorOffset"), 4.0);
    EXPECT_FALSE(setup.fuelSensitivityEditable);
    EXPECT_FALSE(setup.fuelOffsetEditable);
    // Going back to "N/A" clears both unit fields that the Omega choice had filled.
    setup.FuelSensorTypeChange("N/A");
    EXPECT_TRUE(field("FuelSensorMultUnit").isEmpty());
    EXPECT_TRUE(field("FuelSensorOffsetUnit").isEmpty());
    {
        ScriptedResponder r;
        r.expectMessage(
            "This fuel sensor is not supported - please check \"OnChange\" routine for fuel sensor type");
        // An unknown sensor type is reported. Its units become "(unit)" and both editors are
        // opened so the values can be typed in by hand.
        setup.FuelSensorTypeChange("Homemade");
    }
    EXPECT_EQ(field("FuelSensorMultUnit"), "(unit)");
    EXPECT_TRUE(setup.fuelSensitivityEditable && setup.fuelOffsetEditable);

    // TA-50 keeps a gain that was typed in (3.5) and leaves its editor open, while TA-60 resets
    // the gain to 1.0.
    chains().FieldByName("AmplifierFuelMult").setAsFloat(3.5);
    setup.AmplifierTypeChange("TA-50");
    EXPECT_EQ(number("AmplifierFuelMult"), 3.5);
    EXPECT_TRUE(setup.amplifierFuelGainEditable);
    EXPECT_EQ(field("AmplifierFuelMultUnit"), "mA/mV");
    setup.AmplifierTypeChange("TA-60");
    EXPECT_EQ(number("AmplifierFuelMult"), 1.0);
    {
        ScriptedResponder r;
        r.expectMessage("Transducer amplifier \"TA-99\" is not supported in the QVN-12 datalogger setup.");
        // An unknown amplifier is refused, and the row keeps the type it had (TA-60).
        setup.AmplifierTypeChange("TA-99");
    }
    EXPECT_EQ(field("AmplifierType"), "TA-60");
    // Cancel ends the edit, so the next type change runs with the table not in edit mode.
    setup.Cancel();

    // Not editing: only the editors' states change.
    setup.FuelSensorTypeChange("Intersonde GX-22");
    EXPECT_TRUE(setup.fuelSensitivityEditable);
    // The stored type keeps the value it was saved with, although the editors follow the chosen
    // type.
    EXPECT_EQ(field("FuelSensorType"), "IPT-01 1000 bar");
}

TEST_F(Rt40SetupTest, RefusedSaveKeepsTheRowAndDeletingTheLastDisablesThePages) {
    TRt40Setup setup(chains(), false);
    EXPECT_TRUE(setup.pagesEnabled());
    chains().Edit();
    // The port starts at 2, so the check after the refused save shows the change was dropped.
    chains().FieldByName("DataloggerCOMPort").setAsInteger(7);
    {
        ScriptedResponder r;
        r.expectMessage("Save changes to \"Chain1\" ?", platform::ui::mrNo);
        // Moving to another row with unsaved changes asks first; answering No throws the edit
        // away.
        setup.moveTo(0);
    }
    EXPECT_EQ(chains().FieldByName("DataloggerCOMPort").AsInteger(), 2);
    {
        ScriptedResponder r;
        r.expectMessage("Are you sure that you want to delete datalogger chain \"Chain1\"",
                        platform::ui::mrYes);
        setup.DeleteChain();
    }
    EXPECT_EQ(chains().RecordCount(), 0);
    EXPECT_FALSE(setup.pagesEnabled());
    EXPECT_FALSE(setup.deleteEnabled());
}

TEST_F(Rt40SetupTest, UserConfigurationOnlyShowsThePortAlone) {
    // The second argument selects the user configuration: only the port is shown, and chains can
    // be neither added nor deleted.
    TRt40Setup setup(chains(), true);
    EXPECT_FALSE(setup.pagesVisible());
    EXPECT_FALSE(setup.addEnabled());
    EXPECT_FALSE(setup.deleteEnabled());
}

TEST_F(Rt40SetupTest, ChainListGivesTheFirstTenInKeyOrder) {
    {
        // The set-up is scoped to this block, so it is gone before the chain list is read.
        TRt40Setup setup(chains(), false);
        // Adds Chain12 down to Chain02 with two-digit names, saving each one, so the table holds
        // 12 chains and their key order differs from the order they were added in.
        for (int i = 12; i >= 2; --i) {
            addChain(setup, QStringLiteral("Chain%1").arg(i, 2, 10, QLatin1Char('0')));
            ASSERT_TRUE(setup.OK());
        }
    }
    TDataloggerChainArray list{};
    GetDataloggerChainsData(&list);
    // Twelve chains exist, but only ten are filled in, the first ten in key order.
    ASSERT_EQ(ventrix::usedDataloggerChains(list), 10);
    EXPECT_EQ(corvel::fromShortString(list[0].Name), "Chain02");
    // "Chain1" of the plant sorts between "Chain09" and "Chain10"; "Chain11" and "Chain12" are left out.
    EXPECT_EQ(corvel::fromShortString(list[8].Name), "Chain1");
    EXPECT_TRUE(list[8].FuelPossible);
    EXPECT_EQ(corvel::fromShortString(list[9].Name), "Chain10");
    EXPECT_FALSE(list[0].FuelPossible); // a new chain has no fuel sensor
}

TEST_F(Rt40SetupTest, FuelNeedsAFuelSensorAndATwoStrokeEngine) {
    EXPECT_TRUE(EngineFuelEnabled("Chain1", "TypeA"));
    EXPECT_FALSE(EngineFuelEnabled("Chain1", "NoSuchType"));
    EXPECT_FALSE(EngineFuelEnabled("NoSuchChain", "TypeA"));
    platform::db::Table& types = mainDataModule()->TBL_EngineTypes;
    ASSERT_TRUE(types.FindKey({"TypeA"}));
    // Changing the engine type to four strokes alone turns fuel off for a chain that has a fuel
    // sensor.
    platform::db::editAndPost(types, [&] { types.FieldByName("Stroke").setAsInteger(4); });
    EXPECT_FALSE(EngineFuelEnabled("Chain1", "TypeA"));
    EXPECT_EQ(configFiles(), QStringList{"Transducers"});
}

} // namespace
} // namespace rt40::test

namespace rt40::test {
namespace {

// Looks the widget up by object name. If it is missing, a non-fatal failure naming it is recorded
// and null is returned.
template <typename W> W* child(QDialog& form, const char* name) {
    W* w = form.findChild<W*>(QLatin1String(name));
    if (!w)
        ADD_FAILURE() << "the set-up window has no " << name;
    return w;
}

TEST_F(Rt40SetupTest, PortOnlyDialogSavesTheNewPortOnOK) {
    ScriptedResponder r;
    // The callback runs while the modal set-up window is open and drives it through its named
    // widgets.
    r.expectModal("FRM_DataloggerSetup", [](QDialog& d) {
        QDialog& form = d;
        EXPECT_FALSE(child<QTabWidget>(form, "PageControl_Datalogger")->isVisibleTo(&form));
        EXPECT_TRUE(child<QGroupBox>(form, "Panel_UserConfig")->isVisibleTo(&form));
        EXPECT_FALSE(child<QPushButton>(form, "BTN_AddDataloggerChain")->isEnabled());
        child<QSpinBox>(form, "SPN_UserCOMPort")->setValue(5);
        child<QPushButton>(form, "BTN_OK")->click();
        return platform::ui::mrNone;
    });
    RunSetup(true);
    // Refresh re-reads the table, so the port is checked as it was saved, not as the window left
    // the cursor.
    chains().Refresh();
    ASSERT_TRUE(chains().FindKey({"Chain1"}));
    EXPECT_EQ(chains().FieldByName("DataloggerCOMPort").AsInteger(), 5);
}

// The set-up needs only its chains: with Transducers.db closed no window opens and one row says why.
TEST_F(Rt40SetupTest, OpensOnlyWithItsChains) {
    expectWindowNeedsTables(
        "Datalogger_RunSetup", "QVNDLog_RT40", [] { RunSetup(false); }, {{"Transducers.db", &chains()}},
        "FRM_DataloggerSetup");
}

TEST_F(Rt40SetupTest, DialogSensorChoiceFillsTheRowAndCancelKeepsIt) {
    ScriptedResponder r;
    r.expectModal("FRM_DataloggerSetup", [](QDialog& d) {
        QDialog& form = d;
        EXPECT_EQ(child<QListWidget>(form, "LST_Chains")->count(), 1);
        // Emitting the signal directly stands in for the user picking the type in the list.
        child<QComboBox>(form, "CMB_FuelSensorType")->textActivated("Omega PX605-20K");
        // The Omega multiplier is shown with three decimals, and its editor is locked.
        EXPECT_EQ(child<QLineEdit>(form, "EDT_FuelSensorMult")->text(), "86.180");
        EXPECT_FALSE(child<QLineEdit>(form, "EDT_FuelSensorMult")->isEnabled());
        child<QPushButton>(form, "BTN_Cancel")->click();
        return platform::ui::mrNone;
    });
    RunSetup(false);
    chains().Refresh();
    ASSERT_TRUE(chains().FindKey({"Chain1"}));
    // Cancel leaves the saved type of Chain1 as it was before the window opened.
    EXPECT_EQ(chains().FieldByName("FuelSensorType").AsString(), "IPT-01 1000 bar");
}

} // namespace
} // namespace rt40::test
