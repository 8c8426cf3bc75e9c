// Opening a data set: the tables left on the set, its engine and its type, or nothing open and why.

#include "tests/shared/datamodule/CreationTestEnv.h"

#include <QVariant>
#include <initializer_list>
#include <utility>

using platform::db::Table;

namespace qvnw::test {
namespace {

using Opening = TDM_QVNW::DataSetOpening;

// Engines 1 (ME, type A6) and 2 (AUX, type B8) are whole, while engine 3 names a missing type. The
// sets are 4 (engine 1, 6 cylinders), 5 (engine 2, 2), -2 (engine 2, 1), 6 (missing engine 7) and
// 8 (engine 3).
class DataModuleOpenDataSet : public CreationEnv {
protected:
    void SetUp() override {
        CreationEnv::SetUp();
        create();
        add(dm().TBL_EngineTypes, {{"Name", "A6"}, {"TrendRPMLimit", 50}});
        add(dm().TBL_EngineTypes, {{"Name", "B8"}, {"TrendRPMLimit", 50}});
        add(dm().TBL_Engines, {{"IDNumber", 1}, {"Name", "ME"}, {"EngineType", "A6"}});
        add(dm().TBL_Engines, {{"IDNumber", 2}, {"Name", "AUX"}, {"EngineType", "B8"}});
        add(dm().TBL_Engines, {{"IDNumber", 3}, {"Name", "OLD"}, {"EngineType", "Gone"}});
        addSet(4, 1, 6);
        addSet(5, 2, 2);
        addSet(-2, 2, 1); // a TDC-calibration set
        addSet(6, 7, 1);  // its engine is gone
        addSet(8, 3, 1);  // its engine's type is gone
        // Where the user left the tables: on engine 1, the set list newest first and filtered on engine 1.
        Table& mean = dm().TBL_Mean;
        mean.setIndexName("DateTimeSort");
        mean.setFilter("EngineNo=1");
        mean.setFiltered(true);
        dm().TBL_Measure.setFilter("MeasureKey = 4");
        dm().TBL_Measure.setFiltered(true);
        ASSERT_TRUE(dm().TBL_Engines.FindKey({1}));
        ASSERT_TRUE(dm().TBL_EngineTypes.FindKey({"A6"}));
        // A set already open, which a failed opening must reset to 0.
        dm().OpenMeasureKey = 4;
    }

    TDM_QVNW& dm() { return *dm_; }

    // Int values go in with setAsInteger, and every other value goes in as text.
    static void add(Table& table, std::initializer_list<std::pair<const char*, QVariant>> fields) {
        table.Append();
        for (const auto& [name, value] : fields) {
            if (value.typeId() == QMetaType::Int)
                table.FieldByName(QLatin1String(name)).setAsInteger(value.toInt());
            else
                table.FieldByName(QLatin1String(name)).setAsString(value.toString());
        }
        ASSERT_TRUE(table.Post());
    }
    // One mean row, then cylinder rows numbered 1 to cylinders.
    void addSet(int key, int engineNo, int cylinders) {
        add(dm().TBL_Mean, {{"MeasureKey", key}, {"EngineNo", engineNo}});
        for (int c = 1; c <= cylinders; ++c)
            add(dm().TBL_Measure, {{"MeasureKey", key}, {"CylinderNo", c}});
    }
};

// Sets 5 and -2 both sit on engine 2, and a negative key opens like any other. Both tables are
// filtered to the key at record 1, and TBL_Mean is back in primary order with one row. TBL_Measure
// stands on cylinder 1 showing 2 and 1 rows, with engine AUX and type B8.
TEST_F(DataModuleOpenDataSet, LeavesTheTablesOnTheSetItsEngineAndItsType) {
    for (const auto& [key, cylinders] : {std::pair{5, 2}, std::pair{-2, 1}}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(dm().OpenDataSet(key), Opening::Opened);
        EXPECT_EQ(dm().OpenMeasureKey, key);
        const QString filter = QStringLiteral("MeasureKey = %1").arg(key);
        for (Table* t : {&dm().TBL_Mean, &dm().TBL_Measure}) {
            EXPECT_EQ(t->Filter(), filter) << t->TableName().toStdString();
            EXPECT_TRUE(t->Filtered()) << t->TableName().toStdString();
            EXPECT_EQ(t->RecNo(), 1) << t->TableName().toStdString();
        }
        EXPECT_EQ(dm().TBL_Mean.IndexName(), QString()) << "the primary order";
        EXPECT_EQ(dm().TBL_Mean.RecordCount(), 1);
        EXPECT_EQ(dm().TBL_Measure.RecordCount(), cylinders);
        EXPECT_EQ(dm().TBL_Measure.FieldByName("CylinderNo").AsInteger(), 1);
        EXPECT_EQ(dm().TBL_Engines.FieldByName("Name").AsString(), "AUX");
        EXPECT_EQ(dm().TBL_EngineTypes.FieldByName("Name").AsString(), "B8");
    }
}

TEST_F(DataModuleOpenDataSet, ASetItCannotShowWholeOpensNothingAndSaysWhy) {
    struct Case {
        int32_t key;
        Opening result;
    };
    // Set 99 has no mean row, and set 6's engine 7 is missing. Each resets OpenMeasureKey and the
    // filters and leaves TBL_Engines on engine 1, which is placed there again before each case.
    for (const Case& c : {Case{99, Opening::NoDataSet}, Case{6, Opening::NoEngine}}) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(dm().TBL_Engines.FindKey({1}));
        dm().OpenMeasureKey = 4;
        EXPECT_EQ(dm().OpenDataSet(c.key), c.result);
        EXPECT_EQ(dm().OpenMeasureKey, 0);
        EXPECT_FALSE(dm().TBL_Mean.Filtered());
        EXPECT_FALSE(dm().TBL_Measure.Filtered());
        EXPECT_EQ(dm().TBL_Engines.FieldByName("IDNumber").AsInteger(), 1) << "where it was";
    }
    // Set 8 fails on its engine's type, and TBL_Engines is left on that engine, OLD.
    EXPECT_EQ(dm().OpenDataSet(8), Opening::NoEngineType);
    EXPECT_EQ(dm().OpenMeasureKey, 0);
    EXPECT_FALSE(dm().TBL_Mean.Filtered());
    EXPECT_FALSE(dm().TBL_Measure.Filtered());
    EXPECT_EQ(dm().TBL_Engines.FieldByName("Name").AsString(), "OLD") << "the engine whose type is gone";
}

} // namespace
} // namespace qvnw::test
