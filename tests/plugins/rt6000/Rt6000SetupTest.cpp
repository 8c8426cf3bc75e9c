// The installation's set-up: what creating it repairs and fills in, adding, renumbering and deleting boxes
// with their channel rows, the sensor catalogue copied into a portable datalogger, the engine channels, and
// what OK does when a row cannot be saved.

#include "tests/plugins/rt6000/Rt6000SetupFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <optional>

namespace rt6000::test {
namespace {

using platform::ui::mrNo;
using platform::ui::mrYes;
using ventrix::test::ScriptedResponder;

// Works on the set-up object directly: tests call open() and its methods, while a
// ScriptedResponder answers the prompts and messages these raise.
class SetupTest : public SetupFixture {};

TEST_F(SetupTest, CreationRepairsTheFirstCommunicationBoxAndOkSavesIt) {
    platform::db::Table& a = dl().TBL_ABoxes;
    a.First();
    // Moves the first network's serial settings off the defaults, so there is something for
    // creation to repair.
    platform::db::editAndPost(a, [&] {
        set(a, "SerialCOMPort", 0);
        set(a, "SerialBaudRate", 0);
        set(a, "SerialDataBits", 7);
        set(a, "SerialStopBits", 2);
        set(a, "SerialParity", "Odd");
    });
    const QStringList fields{"SerialCOMPort", "SerialBaudRate", "SerialDataBits", "SerialStopBits",
                             "SerialParity"};
    // Cancel must undo the repair made at creation, so the row still reads as edited above.
    open();
    setup->Cancel();
    EXPECT_EQ(rowsOf(a, fields), QStringList{"0|0|7|2|Odd"}) << "Cancel keeps the row as it was";
    // A fresh set-up repairs the row again and OK posts it: port 0 to 1, baud 0 to 115200, data
    // bits 7 to 8, stop bits 2 to 1, parity Odd to None.
    setup.reset();
    open();
    ASSERT_TRUE(setup->OK());
    EXPECT_EQ(rowsOf(a, fields), QStringList{"1|115200|8|1|None"});
    EXPECT_EQ(setup->commDetailsPage(), 0) << "RS-232";
}

TEST_F(SetupTest, CreationFillsTheListsFromTheTables) {
    // Catalogue rows go into lists by Type: both Cyl names into cylSensorTypes in catalogue order,
    // Fuel and Cylt into their own lists.
    addSensors({{1, "Cyl", "6613CA", 10, "mV/bar"},
                {2, "Fuel", "PT-1000", 62.5, "bar/mA"},
                {3, "Cylt", "TS-1", 2, "degC/mA"},
                {4, "Cyl", "6613CB", 11, "mV/bar"}});
    platform::db::Table& types = dm().TBL_EngineTypes;
    types.First();
    // Six cylinders on the first engine type give the cylinder pick list 1 to 6.
    platform::db::editAndPost(types, [&] { set(types, "NoOfCylinders", 6); });
    open();
    EXPECT_EQ(setup->cylSensorTypes, (QStringList{"6613CA", "6613CB"}));
    EXPECT_EQ(setup->fuelSensorTypes, QStringList{"PT-1000"});
    EXPECT_EQ(setup->cylTempSensorTypes, QStringList{"TS-1"});
    EXPECT_FALSE(setup->fuelEnabling().sensitivity) << "\"N/A\" is no sensor, said without a message";
    // Sources are JQD and MRX followed by one entry per engine box serial; channels are five
    // analog channels and one pulse counter.
    EXPECT_EQ(setup->sourcePickList, (QStringList{"JQD", "MRX", "1234"}));
    EXPECT_EQ(setup->cylinderPickList, (QStringList{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(setup->channelPickList, (QStringList{"Ana0", "Ana1", "Ana2", "Ana3", "Ana4", "Pulse0"}));
    // Creation filters the analog table on the current box and the engine channels on the current
    // engine.
    EXPECT_EQ(dl().TBL_Analog.Filter(), "SerialNo = 1234");
    EXPECT_TRUE(dl().TBL_Analog.Filtered());
    EXPECT_EQ(dm().TBL_EngineChannels.Filter(), "EngineName = 'ME1'");
    EXPECT_EQ(setup->firstPage(), PageCommunication);
    setup.reset();
    // The engine-page form opens on the engine set-up page instead of the communication page.
    open(SetupForm::EnginePage);
    EXPECT_EQ(setup->firstPage(), PageEngineSetup);
}

TEST_F(SetupTest, AddingAnEngineDataloggerRefusesWhatCannotBeAKey) {
    open();
    // Every answer is refused: cancelled without a message, empty, the existing 1234, not a whole
    // number, and 40000, which is above 32767.
    const struct {
        std::optional<QString> answer;
        const char* message; // nullptr: nothing is said
    } refused[] = {
        {std::nullopt, nullptr},
        {QString(), "You must specify a unique datalogger serial number"},
        {QStringLiteral("1234"), "You must specify a unique datalogger serial number"},
        {QStringLiteral("12x4"), "is not a valid serial number. Enter a whole number from 1 to 32767."},
        {QStringLiteral("40000"), "is not a valid serial number"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.answer.value_or("(cancelled)").toStdString());
        ScriptedResponder responder;
        responder.expectInput("New engine datalogger serial number", c.answer);
        if (c.message)
            responder.expectMessage(c.message);
        setup->AddEngineDatalogger();
        responder.verifyAllUsed();
        // After each refusal, 1234 is still the only B box.
        EXPECT_EQ(rowsOf(dl().TBL_BBoxes, {"SerialNo"}), QStringList{"1234"});
    }
    // No analog rows were made for any of the refused answers.
    EXPECT_TRUE(rowsOf(dl().TBL_Analog, {"SerialNo"}).isEmpty());
}

TEST_F(SetupTest, NewEngineDataloggerGetsItsChannelRows) {
    open();
    ScriptedResponder responder;
    responder.expectInput("New engine datalogger serial number", QStringLiteral("2200"));
    setup->AddEngineDatalogger();
    responder.verifyAllUsed();
    // The new box gets MaxRetries 3 and LoadResistor 240, while box 1234 keeps its 1 and 250.
    EXPECT_EQ(rowsOf(dl().TBL_BBoxes, {"SerialNo", "MaxRetries", "LoadResistor"}),
              (QStringList{"1234|1|250", "2200|3|240"}));
    // Five analog rows, channels 0 to 4; only channel 0 gets defaults (0 to 4 bar, 4-20mA, error
    // 0.5, slope 1, offset 0), the rest stay empty.
    EXPECT_EQ(rowsOf(dl().TBL_Analog, {"SerialNo", "Channel", "MinRange", "MaxRange", "RangeUnit", "Type",
                                       "Error", "Slope", "Offset"}),
              (QStringList{"2200|0|0|4|bar|4-20mA|0.5|1|0", "2200|1|||||||", "2200|2|||||||", "2200|3|||||||",
                           "2200|4|||||||"}));
    // One counter row, counter 0, with no unit.
    EXPECT_EQ(rowsOf(dl().TBL_Counters, {"SerialNo", "Counter", "Unit"}), QStringList{"2200|0|"});
    // visibleRows honours the analog filter, which now follows the new box 2200.
    EXPECT_EQ(visibleRows(dl().TBL_Analog), 5) << "the grids show the new box";
    // The new serial is appended to the source pick list.
    EXPECT_EQ(setup->sourcePickList, (QStringList{"JQD", "MRX", "1234", "2200"}));
}

TEST_F(SetupTest, NewEngineDataloggerKeepsChannelRowsItAlreadyHas) {
    // Serial 2300 already has an analog row on channel 2 before any B box carries that number.
    platform::db::appendAndPost(dl().TBL_Analog, [&] {
        set(dl().TBL_Analog, "SerialNo", 2300);
        set(dl().TBL_Analog, "Channel", 2);
        set(dl().TBL_Analog, "RangeUnit", "degC");
    });
    open();
    ScriptedResponder responder;
    responder.expectInput("New engine datalogger serial number", QStringLiteral("2300"));
    setup->AddEngineDatalogger();
    // No analog rows are added for the new box, not even a channel 0 with defaults, while its
    // counter row is still made.
    EXPECT_EQ(rowsOf(dl().TBL_Analog, {"SerialNo", "Channel", "RangeUnit"}), QStringList{"2300|2|degC"});
    EXPECT_EQ(rowsOf(dl().TBL_Counters, {"SerialNo", "Counter"}), QStringList{"2300|0"});
}

class EditSerialTest : public SetupTest {
protected:
    // Box 1234 gets analog channels 0 and 1 and counter 0 before the set-up is created, so
    // renumbering and deleting have rows to carry.
    void SetUp() override {
        SetupTest::SetUp();
        for (int channel : {0, 1})
            platform::db::appendAndPost(dl().TBL_Analog, [&] {
                set(dl().TBL_Analog, "SerialNo", 1234);
                set(dl().TBL_Analog, "Channel", channel);
            });
        platform::db::appendAndPost(dl().TBL_Counters, [&] {
            set(dl().TBL_Counters, "SerialNo", 1234);
            set(dl().TBL_Counters, "Counter", 0);
        });
        open();
    }
};

TEST_F(EditSerialTest, RefusedAnswersChangeNothing) {
    // Both answers end in the abort message: one is no number, the other is the box's own number,
    // which counts as already taken.
    const struct {
        const char* answer;
        const char* message;
    } cases[] = {
        {"abc", "Serial Number is not a valid number. Routine will be aborted."},
        {"1234", "Serial Number already exists. Routine will be aborted."}, // the old number, or cancel
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        ScriptedResponder responder;
        // The prompt names the box's current serial.
        responder.expectInput("Change serial number from 1234 to:", QString::fromLatin1(c.answer));
        responder.expectMessage(c.message);
        setup->EditSerialNo();
        responder.verifyAllUsed();
        EXPECT_EQ(rowsOf(dl().TBL_BBoxes, {"SerialNo"}), QStringList{"1234"});
        EXPECT_EQ(rowsOf(dl().TBL_Analog, {"SerialNo", "Channel"}), (QStringList{"1234|0", "1234|1"}));
    }
}

TEST_F(EditSerialTest, NewNumberMovesTheChannelRowsButNotTheEngineChannels) {
    ScriptedResponder responder;
    responder.expectInput("Change serial number from 1234 to:", QStringLiteral("4321"));
    setup->EditSerialNo();
    responder.verifyAllUsed();
    // The box, its two analog rows and its counter row all take 4321.
    EXPECT_EQ(rowsOf(dl().TBL_BBoxes, {"SerialNo"}), QStringList{"4321"});
    EXPECT_EQ(rowsOf(dl().TBL_Analog, {"SerialNo", "Channel"}), (QStringList{"4321|0", "4321|1"}));
    EXPECT_EQ(rowsOf(dl().TBL_Counters, {"SerialNo", "Counter"}), QStringList{"4321|0"});
    EXPECT_EQ(visibleRows(dl().TBL_Analog), 2) << "the grids follow the box";
    // The engine channels still name 1234 as their source.
    EXPECT_EQ(rowsOf(dm().TBL_EngineChannels, {"Source"}), QStringList{"1234"}) << "the page's note says so";
}

TEST_F(EditSerialTest, DeletingAnEngineDataloggerTakesItsChannelRows) {
    // An analog row of another serial, 999, which the delete must leave alone.
    platform::db::appendAndPost(dl().TBL_Analog, [&] {
        set(dl().TBL_Analog, "SerialNo", 999);
        set(dl().TBL_Analog, "Channel", 0);
    });
    {
        ScriptedResponder responder;
        // Answering No to the question leaves the box in place.
        responder.expectMessage("Are you sure that you want to delete engine datalogger \"1234\"", mrNo);
        setup->DeleteEngineDatalogger();
    }
    EXPECT_EQ(rowsOf(dl().TBL_BBoxes, {"SerialNo"}), QStringList{"1234"});
    ScriptedResponder responder;
    // The expected text is part of the question; answering Yes deletes.
    responder.expectMessage("delete engine datalogger \"1234\"", mrYes);
    setup->DeleteEngineDatalogger();
    responder.verifyAllUsed();
    // The box, its analog rows and its counter row are gone; only serial 999's row remains.
    EXPECT_TRUE(rowsOf(dl().TBL_BBoxes, {"SerialNo"}).isEmpty());
    EXPECT_EQ(rowsOf(dl().TBL_Analog, {"SerialNo"}), QStringList{"999"});
    EXPECT_TRUE(rowsOf(dl().TBL_Counters, {"SerialNo"}).isEmpty());
    // rows holds no entry after the delete.
    EXPECT_TRUE(rows.empty());
}

TEST_F(SetupTest, ClearingAChannelEmptiesItsSettings) {
    // Counter 0 of box 1234 with a unit and a pulses-per-unit value to be cleared.
    platform::db::appendAndPost(dl().TBL_Counters, [&] {
        set(dl().TBL_Counters, "SerialNo", 1234);
        set(dl().TBL_Counters, "Counter", 0);
        set(dl().TBL_Counters, "Unit", "m3");
        set(dl().TBL_Counters, "Pulses/Unit", 12.5);
    });
    open();
    // A click in the counter grid followed by entering its channel column shows the Clear button,
    // captioned for a counter.
    setup->counterCellClick();
    setup->channelColEnter();
    EXPECT_TRUE(setup->clearVisible());
    EXPECT_EQ(setup->clearCaption(), "Clear counter");
    ScriptedResponder responder;
    // Yes empties the settings but keeps the key fields SerialNo and Counter.
    responder.expectMessage("Are you sure you want to clear setup of counter 0?", mrYes);
    setup->ClearChannel();
    responder.verifyAllUsed();
    EXPECT_EQ(rowsOf(dl().TBL_Counters, {"SerialNo", "Counter", "Unit", "Pulses/Unit"}),
              QStringList{"1234|0||"});
    // With the row cleared, the button is disabled; leaving the Engine dataloggers page hides it.
    EXPECT_FALSE(setup->clearEnabled());
    setup->leaveEngineDataloggersPage();
    EXPECT_FALSE(setup->clearVisible());
}

TEST_F(SetupTest, NewPortableDataloggerTakesTheFirstCatalogueRowOfItsSensor) {
    // Cylinder sensor 6613CA is in the catalogue twice: the first row, 10 mV/bar with offset
    // disabled, is the one taken, so the second row's 99 bar/mA never shows.
    addSensors({{1, "Cyl", "6613CA", 10, "mV/bar", false},
                {2, "Fuel", "PT-1000", 62.5, "bar/mA"},
                {3, "Cyl", "6613CA", 99, "bar/mA"}}); // the same name again: not used
    open();
    ScriptedResponder responder;
    responder.expectInput("New datalogger serial number", QStringLiteral("2002"));
    // Creates C box 2002 and fills its sensors from the catalogue's first Cyl and Fuel rows.
    setup->AddDatalogger();
    responder.verifyAllUsed();
    // Offset stays disabled because the row that was taken has EnableOffset false.
    EXPECT_FALSE(setup->cylEnabling().offset);
    EXPECT_FALSE(setup->cylTempGroupEnabled()) << "mV/bar";
    ASSERT_TRUE(setup->OK());
    // Box 1001 from the fixture is saved with fuel N/A; 2002 gets PT-1000 at 62.5 and, like 1001,
    // 170 as its cylinder temperature limit.
    EXPECT_EQ(rowsOf(dl().TBL_CBoxes,
                     {"SerialNo", "CylSensorType", "CylSensorSensitivity", "CylSensorSensitivityUnit",
                      "FuelSensorType", "FuelSensorSensitivity", "CylTSensorLimitValue"}),
              (QStringList{"1001||10|mV/bar|N/A||170", "2002|6613CA|10|mV/bar|PT-1000|62.5|170"}));
}

TEST_F(SetupTest, EmptyCatalogueLeavesANewPortableDataloggerWithoutSensors) {
    open();
    // With no catalogue rows, all three sensor lists are empty.
    EXPECT_TRUE(setup->cylSensorTypes.isEmpty());
    EXPECT_TRUE(setup->fuelSensorTypes.isEmpty());
    EXPECT_TRUE(setup->cylTempSensorTypes.isEmpty());
    ScriptedResponder responder; // nothing to say about a sensor without a name
    responder.expectInput("New datalogger serial number", QStringLiteral("2002"));
    setup->AddDatalogger();
    responder.verifyAllUsed();
    ASSERT_TRUE(setup->OK());
    // The new box 2002 gets empty sensor types rather than the N/A that box 1001 carries.
    EXPECT_EQ(rowsOf(dl().TBL_CBoxes, {"SerialNo", "CylSensorType", "FuelSensorType"}),
              (QStringList{"1001||N/A", "2002||"}));
}

TEST_F(SetupTest, SensorMissingFromTheCatalogueIsSaidAndClearsTheValues) {
    open();
    platform::db::Table& c = dl().TBL_CBoxes;
    c.First();
    // The row is put in edit mode so the change handler can write the cleared values into it.
    c.Edit();
    ScriptedResponder responder;
    responder.expectMessage("The cylinder pressure sensor \"Gone\" is not supported - \rplease check "
                            "\"OnChange\" routine for cylinder pressure sensor type");
    // "Gone" is not in the catalogue, so the message is shown, the sensitivity goes to 0 and its
    // unit becomes empty.
    setup->CylSensorTypeChange("Gone");
    responder.verifyAllUsed();
    EXPECT_EQ(c.FieldByName("CylSensorSensitivity").AsFloat(), 0.0);
    EXPECT_EQ(c.FieldByName("CylSensorSensitivityUnit").AsString(), "");
    // The sensitivity field stays enabled while the stabilized one is disabled.
    EXPECT_TRUE(setup->cylEnabling().sensitivity);
    EXPECT_FALSE(setup->cylEnabling().stabilized);
}

TEST_F(SetupTest, EngineChannelOfAnotherKindLosesSourceAndChannel) {
    platform::db::Table& ch = dm().TBL_EngineChannels;
    // Each case sets a variable type, a source and channel Ana0, then a cell click: Manual input
    // and Calculated lose and lock both fields, On-Line keeps its source and loses the channel,
    // Off-Line keeps both.
    const struct {
        const char* varType;
        const char* source;
        const char* expected; // Source|Channel afterwards
        bool sourceReadOnly;
        bool channelReadOnly;
    } cases[] = {
        {"Manual input", "1234", "|", true, true},
        {"Calculated", "1234", "|", true, true},
        {"On-Line", "MRX", "MRX|", false, true},
        {"Off-Line", "1234", "1234|Ana0", false, false},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.varType);
        // The fixture's single engine channel row is reused, so each case first writes Ana0 back
        // into it.
        ch.First();
        platform::db::editAndPost(ch, [&] {
            set(ch, "VarType", c.varType);
            set(ch, "Source", c.source);
            set(ch, "Channel", "Ana0");
        });
        setup->engineChannelsCellClick();
        EXPECT_EQ(rowsOf(ch, {"Source", "Channel"}), QStringList{c.expected});
        EXPECT_EQ(setup->sourceReadOnly(), c.sourceReadOnly);
        EXPECT_EQ(setup->channelReadOnly(), c.channelReadOnly);
    }
}

TEST_F(SetupTest, NetworksAreAddedWithRs232DefaultsAndDeletedOnYes) {
    open();
    // The refused names are a cancelled prompt, an empty name and the existing Net1.
    const struct {
        std::optional<QString> answer;
        const char* message;
    } refused[] = {
        {std::nullopt, nullptr},
        {QString(), "You must specify a unique network ID"},
        {QStringLiteral("Net1"), "You must specify a unique network ID"},
    };
    for (const auto& c : refused) {
        ScriptedResponder responder;
        responder.expectInput("New network name", c.answer);
        if (c.message)
            responder.expectMessage(c.message);
        setup->AddNetwork();
        responder.verifyAllUsed();
    }
    {
        ScriptedResponder responder;
        // Net2 is added with RS-232 defaults, so the communication details show page 0.
        responder.expectInput("New network name", QStringLiteral("Net2"));
        setup->AddNetwork();
    }
    EXPECT_EQ(setup->commDetailsPage(), 0);
    ASSERT_TRUE(setup->OK());
    const QStringList fields{"NetworkID",      "PCConnectionType", "SerialBaudRate",
                             "SerialDataBits", "SerialStopBits",   "SerialParity"};
    EXPECT_EQ(rowsOf(dl().TBL_ABoxes, fields),
              (QStringList{"Net1|RS-232|115200|8|1|None", "Net2|RS-232|115200|8|1|None"}));
    // Net2 is made the current row, which is the network the delete question names.
    ASSERT_TRUE(dl().TBL_ABoxes.FindKey({"Net2"}));
    ScriptedResponder responder;
    responder.expectMessage("Are you sure that you want to delete network \"Net2\"", mrYes);
    setup->DeleteNetwork();
    responder.verifyAllUsed();
    EXPECT_EQ(rowsOf(dl().TBL_ABoxes, {"NetworkID"}), QStringList{"Net1"});
}

TEST_F(SetupTest, LeavingAChannelColumnStoresItsEngineAndVariableType) {
    platform::db::Table& ch = dm().TBL_EngineChannels;
    open();
    // Blanks the engine name and sets Calculated; leaving the column writes ME1 and Off-Line back
    // into the row.
    ch.First();
    platform::db::editAndPost(ch, [&] {
        set(ch, "EngineName", "");
        set(ch, "VarType", "Calculated");
    });
    setup->engineChannelsColExit();
    EXPECT_EQ(rowsOf(ch, {"EngineName", "Variable", "VarType"}), QStringList{"ME1|PScav|Off-Line"});
}

TEST_F(SetupTest, DynamicReportIsStoredRelativeToTheDataFolder) {
    open();
    // The data folder is the one TBL_ABoxes's database lives in.
    const QString folder = dl().TBL_ABoxes.databaseFolder();
    ScriptedResponder responder;
    // The file prompt answers with a template inside that folder.
    responder.expectFile(platform::ui::PromptKind::OpenFile, "", folder + "/Reports/Dyn.QR2");
    setup->BrowseDynamicReport();
    responder.verifyAllUsed();
    ASSERT_FALSE(responder.prompts().empty());
    // The prompt opened in the data folder.
    EXPECT_EQ(responder.prompts()[0].initialDir, folder);
    // Stored without the data-folder part of the path.
    EXPECT_EQ(rowsOf(dm().TBL_Engines, {"DynamicReportFileName"}), QStringList{"Reports/Dyn.QR2"});
}

// Templates live in the data folder: one chosen elsewhere (beside it, or in a folder whose name only begins
// with the data folder's) is refused with a message, and the engine keeps the template it had.
TEST_F(SetupTest, DynamicReportOutsideTheDataFolderIsRefused) {
    open();
    const QString folder = dl().TBL_ABoxes.databaseFolder();
    // A real template inside the folder is taken first, so there is a stored value for the refused
    // choices to leave alone.
    QDir().mkpath(folder + "/Reports");
    QFile inside(folder + "/Reports/Dyn.QR2");
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    {
        ScriptedResponder responder;
        responder.expectFile(platform::ui::PromptKind::OpenFile, "", folder + "/Reports/Dyn.QR2");
        setup->BrowseDynamicReport();
    }
    ASSERT_EQ(rowsOf(dm().TBL_Engines, {"DynamicReportFileName"}), QStringList{"Reports/Dyn.QR2"});
    QTemporaryDir elsewhere;
    // cleanPath drops any trailing slash, so the sibling is the data folder's name plus " copy": a
    // path that begins with the data folder's text yet lies outside it.
    const QString sibling = QDir::cleanPath(folder) + " copy";
    ASSERT_TRUE(QDir().mkpath(sibling));
    // One file in an unrelated temporary folder and one in the sibling folder.
    for (const QString& file : {elsewhere.filePath("Other.QR2"), sibling + "/Other.QR2"}) {
        SCOPED_TRACE(file.toStdString());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        ScriptedResponder responder;
        responder.expectFile(platform::ui::PromptKind::OpenFile, "", file);
        // The message quotes the chosen path in full.
        responder.expectMessage(QStringLiteral("The report template \"%1\" is not taken: it lies outside the "
                                               "data folder")
                                    .arg(file));
        setup->BrowseDynamicReport();
        responder.verifyAllUsed();
        EXPECT_EQ(rowsOf(dm().TBL_Engines, {"DynamicReportFileName"}), QStringList{"Reports/Dyn.QR2"});
    }
    // The sibling lies outside both temporary folders, so it is removed by hand.
    QDir(sibling).removeRecursively();
}

TEST_F(SetupTest, OkThatCannotSaveKeepsTheSetupOpenWithARow) {
    open();
    ScriptedResponder responder;
    responder.expectInput("New datalogger serial number", QStringLiteral("2002"));
    // AddDatalogger adds 2002 before a second data module posts the same serial.
    setup->AddDatalogger();
    {
        // The second data module is destroyed at the closing brace, after its row is posted.
        TDM_Datalogger other; // another user of the same files takes the number first
        platform::db::appendAndPost(other.TBL_CBoxes, [&] { set(other.TBL_CBoxes, "SerialNo", 2002); });
    }
    // OK cannot save box 2002 and returns false.
    EXPECT_FALSE(setup->OK());
    // Exactly one entry lands in rows, naming the unit and routine of the failed save with
    // criticality 1, and its message begins with the save-failure text.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].unit, "QVNW_RT6000_Config");
    EXPECT_EQ(rows[0].routine, "BTN_OKClick");
    EXPECT_EQ(rows[0].criticality, 1);
    EXPECT_TRUE(rows[0].message.startsWith("Cannot save datalogger values "))
        << rows[0].message.toStdString();
}

} // namespace
} // namespace rt6000::test
