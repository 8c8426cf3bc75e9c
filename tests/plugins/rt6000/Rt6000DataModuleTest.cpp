// The plug-in's data module: its tables with keys and defaults, and the routines of its copy of the main
// data module.

#include "platform/db/TableFile.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_DataModule.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "tests/common/DataFolderEnv.h"
#include "tests/plugins/rt6000/Rt6000TestLink.h"
#include "tests/support/ScriptedResponder.h"

#include <gtest/gtest.h>
#include <limits>

namespace rt6000::test {
namespace {

using platform::db::Table;

// DataModuleTest has only the data folder. DataModuleLinkTest adds the in-memory line and the
// recording sink.
class DataModuleTest : public corvel::test::DataFolderEnv {};

class DataModuleLinkTest : public corvel::test::DataFolderEnv, public LinkFixture {};

TEST_F(DataModuleLinkTest, WhatTheLinkMustTellTheUserIsShownInABox) {
    // The data module logs to the fixture's sink, so rows shows anything its Comm reports.
    TDM_Datalogger dm(sink);
    ventrix::test::ScriptedResponder responder;
    // An unknown parity is reported to the user through a message box. Opening the line still
    // succeeds, and nothing is logged as a row.
    responder.expectMessage(QStringLiteral("Unknown parity: \"Weird\" Using default \"None\""));
    ABoxSettings a = rs232();
    a.SerialParity = QStringLiteral("Weird");
    ASSERT_TRUE(dm.Comm.OpenCommunication(a, false, 0));
    responder.verifyAllUsed();
    EXPECT_TRUE(rows.empty());
}

TEST_F(DataModuleTest, CreationMakesTheBoxTablesWithTheirKeys) {
    TDM_Datalogger dm;
    const struct {
        Table* table;
        const char* file;
        QStringList key;
    } tables[] = {
        {&dm.TBL_ABoxes, "A-Boxes.DB", {"NetworkID"}},
        {&dm.TBL_BBoxes, "B-Boxes.DB", {"SerialNo"}},
        {&dm.TBL_CBoxes, "C-Boxes.DB", {"SerialNo"}},
        {&dm.TBL_Sensors, "Sensors.DB", {"Number"}},
        {&dm.TBL_Units, "UnitsConfig.DB", {"UnitName"}},
        {&dm.TBL_Counters, "CounterConfig.DB", {"SerialNo", "Counter"}},
        {&dm.TBL_Analog, "AnalogConfig.DB", {"SerialNo", "Channel"}},
        {&dm.TBL_Meas, "MeasData.DB", {"MeasureKey", "CylinderNo"}},
    };
    // For each table the file exists and the table is active in database "QVN". Its primary key
    // fields must match the expected list in order.
    for (const auto& t : tables) {
        SCOPED_TRACE(t.file);
        EXPECT_TRUE(tableExists(QLatin1String(t.file)));
        EXPECT_TRUE(t.table->Active());
        EXPECT_EQ(t.table->DatabaseName(), QStringLiteral("QVN"));
        EXPECT_EQ(t.table->fileStructure().primaryKey, t.key);
    }
}

TEST_F(DataModuleTest, NewPortableDataloggerRowGetsTheTemperatureLimit) {
    TDM_Datalogger dm;
    Table& c = dm.TBL_CBoxes;
    c.Append();
    c.FieldByName("SerialNo").setAsInteger(17);
    ASSERT_TRUE(c.Post());
    ASSERT_TRUE(c.FindKey({17}));
    // Only SerialNo was set, so the 170 comes from the table's default when the row is posted.
    EXPECT_EQ(c.FieldByName("CylTSensorLimitValue").AsInteger(), 170);
}

TEST_F(DataModuleTest, FuelIsPossibleWhenAnyPortableDataloggerHasAFuelSensor) {
    TDM_Datalogger dm;
    EXPECT_FALSE(dm.anyFuelSensor());
    const auto add = [&](int serial, const char* fuel) {
        dm.TBL_CBoxes.Append();
        dm.TBL_CBoxes.FieldByName("SerialNo").setAsInteger(serial);
        dm.TBL_CBoxes.FieldByName("FuelSensorType").setAsString(QLatin1String(fuel));
        ASSERT_TRUE(dm.TBL_CBoxes.Post());
    };
    // A row whose fuel sensor is "N/A" still gives false. One row with a sensor type is enough to
    // give true.
    add(1, "N/A");
    EXPECT_FALSE(dm.anyFuelSensor());
    add(2, "6613CA");
    EXPECT_TRUE(dm.anyFuelSensor());
}

TEST_F(DataModuleTest, ABoxRowGivesTheLinkSettings) {
    TDM_Datalogger dm;
    Table& a = dm.TBL_ABoxes;
    a.Append();
    a.FieldByName("NetworkID").setAsString("Net1");
    a.FieldByName("PCConnectionType").setAsString("RS-232");
    a.FieldByName("SerialBaudRate").setAsInteger(38400);
    a.FieldByName("SerialParity").setAsString("Odd");
    a.FieldByName("SerialDataBits").setAsInteger(7);
    a.FieldByName("SerialStopBits").setAsInteger(2);
    a.FieldByName("SerialCOMPort").setAsInteger(4);
    ASSERT_TRUE(a.Post());
    // currentABox copies the fields of the ABox table's current row, which here is the row just
    // posted.
    const ABoxSettings s = dm.currentABox();
    EXPECT_EQ(s.PCConnectionType, QStringLiteral("RS-232"));
    EXPECT_EQ(s.SerialBaudRate, 38400);
    EXPECT_EQ(s.SerialParity, QStringLiteral("Odd"));
    EXPECT_EQ(s.SerialDataBits, 7);
    EXPECT_EQ(s.SerialStopBits, 2);
    EXPECT_EQ(s.SerialCOMPort, 4);
}

TEST(Rt6000MinMaxFiltered, SpikesNeverBecomeExtremes) {
    const struct {
        QStringList list;
        double min, max;
    } cases[] = {
        {{"10", "10", "10", "30", "10"}, 10, 10},
        {{}, 2147483647.0, 0},
        {{"50"}, 2147483647.0, 0}, // the first value's window holds the two zeros of the start
        {{"100", "100", "100", "102", "98", "100"}, 98, 102},
        {{"-10", "-10", "-10", "-10"}, -10, 0}, // the deviation is divided by a negative mean: it passes
    };
    for (const auto& c : cases) {
        double min = 0, max = 0;
        GetMinMaxFiltered(c.list, min, max);
        EXPECT_DOUBLE_EQ(min, c.min) << c.list.join(',').toStdString();
        EXPECT_DOUBLE_EQ(max, c.max) << c.list.join(',').toStdString();
    }
}

class MainCopyTest : public corvel::test::DataFolderEnv {
protected:
    // The copy variant gets the default private folder and only the two tables these tests use. It
    // holds three variables, one of each type.
    void SetUp() override {
        DataFolderEnv::SetUp();
        dm.setPrivateFolder(dm.defaultPrivateFolder());
        dm.activateDeclared(dm.TBL_VarConfig, true);
        dm.activateDeclared(dm.TBL_EngineChannels, true);
        addVariable("PScav", "On-Line");
        addVariable("TAir", "Off-Line");
        addVariable("Load", "Manual input");
    }
    void addVariable(const char* name, const char* type) {
        dm.TBL_VarConfig.Append();
        dm.TBL_VarConfig.FieldByName("VarName").setAsString(QLatin1String(name));
        dm.TBL_VarConfig.FieldByName("VarType").setAsString(QLatin1String(type));
        ASSERT_TRUE(dm.TBL_VarConfig.Post());
    }
    void addChannel(const char* source, const char* variable) {
        Table& t = dm.TBL_EngineChannels;
        t.Append();
        t.FieldByName("Source").setAsString(QLatin1String(source));
        t.FieldByName("Variable").setAsString(QLatin1String(variable));
        // Names are numbered from the record count, so each engine row gets its own name.
        t.FieldByName("EngineName").setAsString(QStringLiteral("ME%1").arg(t.RecordCount() + 1));
        ASSERT_TRUE(t.Post());
    }

    qvnw::TDM_QVNW dm{qvnw::DataModuleVariant::DataloggerCopy};
};

TEST_F(MainCopyTest, VarTypeOfAVariable) {
    EXPECT_EQ(GetVarType(dm, "PScav"), QStringLiteral("On-Line"));
    EXPECT_EQ(GetVarType(dm, "TAir"), QStringLiteral("Off-Line"));
    // An unknown name and an empty name both give an empty string rather than a type.
    EXPECT_EQ(GetVarType(dm, "Unknown"), QString());
    EXPECT_EQ(GetVarType(dm, ""), QString());
}

TEST_F(MainCopyTest, SourceHasOnLineChannelOnlyWhenOneOfItsVariablesIs) {
    addChannel("1234", "TAir");
    addChannel("1234", "Load");
    addChannel("2345", "TAir");
    addChannel("2345", "PScav");
    addChannel("O'Brien", "PScav");
    // A filter set beforehand does not limit the search. Source 1234 has only Off-Line and Manual
    // input variables, so it gives false. The quote in "O'Brien" must survive the filter text.
    dm.TBL_EngineChannels.setFilter(QStringLiteral("Source = 'before'"));
    EXPECT_FALSE(SourceHasOnLineChannel(dm, "1234"));
    EXPECT_TRUE(SourceHasOnLineChannel(dm, "2345"));
    EXPECT_TRUE(SourceHasOnLineChannel(dm, "O'Brien"));
    EXPECT_FALSE(SourceHasOnLineChannel(dm, "9999"));
    // Each call leaves behind a filter naming its source with filtering switched off, so all five
    // rows stay visible.
    EXPECT_FALSE(dm.TBL_EngineChannels.Filtered());
    EXPECT_EQ(dm.TBL_EngineChannels.Filter(), QStringLiteral("Source = '9999'"));
    EXPECT_EQ(dm.TBL_EngineChannels.RecordCount(), 5);
}

} // namespace
} // namespace rt6000::test
