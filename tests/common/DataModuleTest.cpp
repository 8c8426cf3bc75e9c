// The library's data module: modes, table creation, missing indexes and columns, the data tables.

#include "base/schema/SchemaRegistry.h"
#include "common/CorvelErrorFallback.h"
#include "common/CorvelSession.h"
#include "common/Corvel_DM.h"
#include "tests/common/CorvelTestEnv.h"

namespace corvel::test {
namespace {

using platform::db::readTableDef;
using platform::db::Table;
using platform::db::TableDef;

class DataModuleTest : public CorvelEnv {
protected:
    // Reads the structure stored in the table file rather than the declaration, so the checks see
    // what creation or repair actually wrote.
    TableDef onFile(const QString& table) const { return readTableDef(dataDir(), table); }

    // Every table of the module with its open state, in the module's order.
    static QList<std::pair<QString, bool>> activeTables() {
        // Used only after CorvelCreateDM has made a module, because dm is dereferenced without a
        // check.
        TDM_Corvel* dm = DM_Corvel();
        QList<std::pair<QString, bool>> out;
        for (Table* t : {&dm->Tab_Units, &dm->Tab_VarConfig, &dm->Tab_Mean, &dm->Tab_Meas,
                         &dm->Tab_Counter_Config, &dm->Tab_Analog_Config, &dm->Tab_BBoxes,
                         &dm->Tab_Screen_System, &dm->Tab_ErrSystem, &dm->Tab_Engine_Channels})
            out.append({t->TableName(), t->Active()});
        return out;
    }
    static QStringList openTables() {
        QStringList names;
        for (const auto& [name, active] : activeTables())
            if (active)
                names << name;
        return names;
    }
};

// Listed in the module's member order, which openTables keeps, so each comparison also checks the
// order.
const QStringList kAllTen = {"UnitsConfig.DB",   "VarConfig.DB",     "MeanData.DB", "MeasData.DB",
                             "CounterConfig.DB", "AnalogConfig.DB",  "B-Boxes.DB",  "Screen_System.DB",
                             "ErrLog.DB",        "EngineChannels.DB"};

// Each file is created from its declaration with its primary key, either single or composite.
// Screen_System.DB, ErrLog.DB and EngineChannels.DB have none.
TEST_F(DataModuleTest, ModeTwoOnAnEmptyFolderCreatesAllTenTablesWithTheirKeys) {
    ASSERT_TRUE(CorvelCreateDM(dmAllTables));
    EXPECT_EQ(openTables(), kAllTen);
    struct Key {
        const char* table;
        QStringList primary;
    };
    for (const Key& k : {Key{"UnitsConfig.DB", {"UnitName"}}, Key{"VarConfig.DB", {"VarName"}},
                         Key{"MeanData.DB", {"MeasureKey"}}, Key{"MeasData.DB", {"MeasureKey", "CylinderNo"}},
                         Key{"CounterConfig.DB", {"SerialNo", "Counter"}},
                         Key{"AnalogConfig.DB", {"SerialNo", "Channel"}}, Key{"B-Boxes.DB", {"SerialNo"}},
                         Key{"Screen_System.DB", {}}, Key{"ErrLog.DB", {}}, Key{"EngineChannels.DB", {}}}) {
        ASSERT_TRUE(tableExists(k.table)) << k.table;
        EXPECT_EQ(onFile(k.table).primaryKey, k.primary) << k.table;
    }
    // DateTimeSort is a descending index on date and then time.
    const platform::db::IndexDef* sort = onFile("MeanData.DB").index("DateTimeSort");
    ASSERT_NE(sort, nullptr);
    EXPECT_EQ(sort->fields, (QStringList{"MeasureDate", "MeasureTime"}));
    EXPECT_TRUE(sort->descending);
    // Created tables need no rebuild.
    EXPECT_EQ(rebuildPauses(), 0);
}

// dmErrorLogAndUnits opens only these two tables and creates no data table file.
TEST_F(DataModuleTest, ModeOneOpensTheErrorLogAndTheUnitsOnly) {
    ASSERT_TRUE(CorvelCreateDM(dmErrorLogAndUnits));
    EXPECT_EQ(openTables(), (QStringList{"UnitsConfig.DB", "ErrLog.DB"}));
    EXPECT_FALSE(tableExists("MeanData.DB"));
}

// Modes 0, 5 and 255 each succeed, make a module and open no table. The data folder stays empty
// afterwards, so none of these modes creates a file.
TEST_F(DataModuleTest, ModeZeroAndUnknownModesCreateTheModuleOnly) {
    for (uint8_t mode : {uint8_t(0), uint8_t(5), uint8_t(255)}) {
        ASSERT_TRUE(CorvelCreateDM(mode)) << int(mode);
        ASSERT_NE(DM_Corvel(), nullptr);
        EXPECT_TRUE(openTables().isEmpty()) << int(mode);
    }
    EXPECT_TRUE(QDir(dataDir()).entryList(QDir::Files).isEmpty());
}

// deleteTable succeeds only if the first module's handle on MeanData.DB was released when the
// second module replaced it.
TEST_F(DataModuleTest, CreatingAgainFreesTheOldModuleFirst) {
    ASSERT_TRUE(CorvelCreateDM(dmAllTables));
    ASSERT_TRUE(CorvelCreateDM(dmErrorLogAndUnits));
    EXPECT_EQ(openTables(), (QStringList{"UnitsConfig.DB", "ErrLog.DB"}));
    // Nothing of the old module holds a file: the data tables can be deleted.
    EXPECT_NO_THROW(platform::db::deleteTable(dataDir(), "MeanData.DB"));
}

// Freeing with no module, and freeing twice in a row, leave DM_Corvel null without failing.
TEST_F(DataModuleTest, FreeingWithoutAModuleDoesNothing) {
    CorvelFreeDM();
    EXPECT_EQ(DM_Corvel(), nullptr);
    ASSERT_TRUE(CorvelCreateDM(dmModuleOnly));
    CorvelFreeDM();
    CorvelFreeDM();
    EXPECT_EQ(DM_Corvel(), nullptr);
}

// The child creates the module and exits without CorvelFreeDM. It returns 7 only if the error log
// was open, so a crash during exit gives a different result. The "threadsafe" style runs the child
// as a fresh run of the test binary.
TEST_F(DataModuleTest, AProgramThatEndsWithoutFreeingTheModuleExitsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CorvelCreateDM(dmAllTables);
            std::exit(DM_Corvel() && DM_Corvel()->Tab_ErrSystem.Active() ? 7 : 1);
        },
        ::testing::ExitedWithCode(7), "");
}

// A MeanData.DB built without indexes and holding two rows gets DateTimeSort through one rebuild,
// counted by its 5000 ms pause. Both rows are kept and the table ends open.
TEST_F(DataModuleTest, MissingDateTimeSortIsAddedWithOneHiddenRebuildAndOnlyOnce) {
    TableDef old = *ventrix::schema::declaredTable("MeanData.DB");
    old.indexes.clear();
    platform::db::createTable(dataDir(), old);
    sql("MeanData.DB", "INSERT INTO MeanData (MeasureKey, MeasureDate, MeasureTime) VALUES (1, '2026-01-02', "
                       "'10:00:00.000'), (2, '2026-03-04', '11:00:00.000')");

    ASSERT_TRUE(CorvelCreateDM(dmAllTables));
    EXPECT_NE(onFile("MeanData.DB").index("DateTimeSort"), nullptr);
    EXPECT_EQ(rebuildPauses(), 1);
    EXPECT_EQ(rowCount("MeanData.DB"), 2);
    EXPECT_TRUE(DM_Corvel()->Tab_Mean.Active());

    // Clearing the pauses leaves only the second creation's pauses counted; that creation finds
    // the index and does not rebuild.
    pauses_.clear();
    ASSERT_TRUE(CorvelCreateDM(dmAllTables));
    EXPECT_EQ(rebuildPauses(), 0);
}

// A UnitsConfig.DB without its primary key is repaired the same way: one rebuild, and UnitName
// becomes the key again.
TEST_F(DataModuleTest, MissingPrimaryIndexIsAddedWithOneHiddenRebuild) {
    TableDef old = *ventrix::schema::declaredTable("UnitsConfig.DB");
    old.primaryKey.clear();
    platform::db::createTable(dataDir(), old);
    ASSERT_TRUE(CorvelCreateDM(dmErrorLogAndUnits));
    EXPECT_EQ(onFile("UnitsConfig.DB").primaryKey, QStringList{"UnitName"});
    EXPECT_EQ(rebuildPauses(), 1);
}

// A missing declared column is added to Screen_System.DB as Alpha of size 20, and the table opens.
// EngineChannels.DB, created complete beforehand, must keep its column count.
TEST_F(DataModuleTest, ScreenSystemWithoutVarLookupGetsItAsTextOfTwenty) {
    TableDef old = *ventrix::schema::declaredTable("Screen_System.DB");
    old.fields.removeIf([](const platform::db::FieldDef& f) { return f.name == "VarLookup"; });
    platform::db::createTable(dataDir(), old);
    TableDef units = *ventrix::schema::declaredTable("EngineChannels.DB");
    platform::db::createTable(dataDir(), units);
    const int channelColumns = int(onFile("EngineChannels.DB").fields.size());

    ASSERT_TRUE(CorvelCreateDM(dmAllTables));
    const platform::db::FieldDef* added = onFile("Screen_System.DB").field("VarLookup");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->kind, platform::db::FieldKind::Alpha);
    EXPECT_EQ(added->size, 20);
    // Tables without declared columns never get one.
    EXPECT_EQ(onFile("EngineChannels.DB").fields.size(), channelColumns);
    EXPECT_TRUE(DM_Corvel()->Tab_Screen_System.Active());
}

// Only MeanData.DB and MeasData.DB are closed by the free call and reopened by the load call; the
// other eight stay open throughout.
TEST_F(DataModuleTest, FreeAndLoadDatafilesCloseAndReopenOnlyTheTwoDataTables) {
    ASSERT_TRUE(CorvelCreateDM(dmAllTables));
    CorvelFreeDatafilesDM();
    QStringList expected = kAllTen;
    expected.removeAll("MeanData.DB");
    expected.removeAll("MeasData.DB");
    EXPECT_EQ(openTables(), expected);
    ASSERT_TRUE(CorvelLoadDatafilesDM());
    EXPECT_EQ(openTables(), kAllTen);
}

// With no module, the load returns false and leaves a fallback error row naming
// CorvelLoadDatafilesDM as the last entry.
TEST_F(DataModuleTest, LoadDatafilesWithoutAModuleFails) {
    EXPECT_FALSE(CorvelLoadDatafilesDM());
    ASSERT_FALSE(readFallbackRows().isEmpty());
    EXPECT_EQ(readFallbackRows().last().functionName, "CorvelLoadDatafilesDM");
}

// An AfterPost handler is set on the units, variables and MeasData tables, and none on MeanData,
// the error log or Screen_System.
TEST_F(DataModuleTest, DataTablesFlushEveryPost) {
    ASSERT_TRUE(CorvelCreateDM(dmAllTables));
    TDM_Corvel* dm = DM_Corvel();
    for (Table* t : {&dm->Tab_Units, &dm->Tab_VarConfig, &dm->Tab_Meas})
        EXPECT_TRUE(bool(t->AfterPost())) << t->TableName().toStdString();
    for (Table* t : {&dm->Tab_Mean, &dm->Tab_ErrSystem, &dm->Tab_Screen_System})
        EXPECT_FALSE(bool(t->AfterPost())) << t->TableName().toStdString();
}

// Alias names match ignoring case, and the path ends in '/' like dataDir(). An unknown alias, or
// one with a blank path, gives an empty string.
TEST_F(DataModuleTest, GetAliasPathEndsWithASlashAndIsEmptyForAnUnknownAlias) {
    platform::db::Session session;
    EXPECT_EQ(TDM_Corvel::GetAliasPath(session, "QVN"), dataDir());
    EXPECT_EQ(TDM_Corvel::GetAliasPath(session, "qvn"), dataDir());
    EXPECT_EQ(TDM_Corvel::GetAliasPath(session, "NoSuchAlias"), QString());
    platform::db::addEngineAlias("Blank", QString());
    EXPECT_EQ(TDM_Corvel::GetAliasPath(session, "Blank"), QString());
}

// With the create flag set, an undeclared table raises EDatabaseError. With it cleared, the call
// returns quietly and the table stays closed.
TEST_F(DataModuleTest, ATableWithoutADeclarationCannotBeCreated) {
    ASSERT_TRUE(CorvelCreateDM(dmModuleOnly));
    Table table(&defaultSession());
    table.setDatabaseName("QVN");
    table.setTableName("Undeclared.DB");
    EXPECT_THROW(DM_Corvel()->ActivateTable(table, {}, {}, {}, ixNone, true, true),
                 platform::db::EDatabaseError);
    // Without creation a missing table is left closed, without a word.
    EXPECT_NO_THROW(DM_Corvel()->ActivateTable(table, {}, {}, {}, ixNone, false, true));
    EXPECT_FALSE(table.Active());
}

} // namespace
} // namespace corvel::test
