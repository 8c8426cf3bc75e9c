// A fresh, empty folder: every table is created exactly as declared and nothing is restructured.

#include "tests/shared/datamodule/DataModuleTestEnv.h"

#include "platform/db/Schema.h"

using platform::db::Table;

namespace qvnw::test {
namespace {

using platform::db::FieldDef;
using platform::db::TableDef;

// Stored field names in declared order, so comparing two lists checks both which columns exist and
// their order.
QStringList storedNames(const TableDef& def) {
    QStringList names;
    for (const FieldDef& f : def.fields)
        if (f.isStored())
            names << f.name;
    return names;
}

// The file describes exactly the declared stored columns (kinds and sizes), keys and indexes, with the
// program's query indexes.
void expectAsDeclared(const TableDef& onFile, TableDef declared) {
    // declared is a copy, so adding the query indexes leaves the caller's definition untouched.
    declared.indexes += ventrix::schema::queryIndexes(declared.name);
    SCOPED_TRACE(declared.name.toStdString());
    // Asserted first, so every name looked up in the declaration below is one it has.
    ASSERT_EQ(storedNames(onFile), storedNames(declared));
    // Kind, size and required flag are compared per stored column, and each failure names the
    // column.
    for (const FieldDef& f : onFile.fields) {
        const FieldDef* d = declared.field(f.name);
        EXPECT_EQ(f.kind, d->kind) << f.name.toStdString();
        EXPECT_EQ(f.size, d->size) << f.name.toStdString();
        EXPECT_EQ(f.required, d->required) << f.name.toStdString();
    }
    EXPECT_EQ(onFile.primaryKey, declared.primaryKey);
    // Equal counts, plus each declared index found by name, leave no room for an extra index on
    // file.
    ASSERT_EQ(onFile.indexes.size(), declared.indexes.size());
    for (const auto& index : declared.indexes) {
        const auto* made = onFile.index(index.name);
        ASSERT_NE(made, nullptr) << index.name.toStdString();
        EXPECT_EQ(made->fields, index.fields);
        EXPECT_EQ(made->descending, index.descending);
    }
}

// Each restructure step reported by the db layer is recorded; an empty list means no table was
// restructured.
class FreshFolderTest : public DataModuleEnv {
protected:
    void SetUp() override {
        DataModuleEnv::SetUp();
        platform::db::setRestructureStepHook([this](const QString& step) { restructured_ << step; });
    }
    QStringList restructured_;
};

// Opens each table that has declared fields, 17 of them, and compares its file with its
// declaration. pauses_ staying empty means no rebuild happened.
TEST_F(FreshFolderTest, EveryComponentIsCreatedAsDeclaredWithoutRestructuring) {
    int declared = 0;
    for (Table* table : dm_->tables()) {
        if (!table->declaredFields())
            continue;
        ++declared;
        dm_->activateDeclared(*table, true);
        ASSERT_TRUE(table->Active()) << table->TableName().toStdString();
        expectAsDeclared(platform::db::readTableDef(table->databaseFolder(), table->TableName()),
                         *ventrix::schema::declaredTable(table->TableName()));
    }
    EXPECT_EQ(declared, 17);
    EXPECT_TRUE(restructured_.isEmpty()) << restructured_.join(u',').toStdString();
    EXPECT_TRUE(pauses_.durations().empty()) << "no rebuild";
    EXPECT_EQ(dm_->TBL_Mean.FieldCount(), 44);
    EXPECT_EQ(dm_->TBL_Measure.FieldCount(), 33);
    EXPECT_TRUE(platform::db::tableExists(officeDir(), "ShipList"));
    EXPECT_TRUE(platform::db::tableExists(privateFolder(), "TempRefData.DB"));
}

// Each registry name gets a temporary Table on the QVN database whose field definitions come from
// the declaration itself.
TEST_F(FreshFolderTest, EveryRegistryTableIsCreatedAsDeclared) {
    for (const QString& name : ventrix::schema::declaredTableNames()) {
        Table table(&dm_->QVNSession);
        table.setDatabaseName("QVN");
        table.setTableName(name);
        table.setFieldDefs(*ventrix::schema::declaredTable(name));
        dm_->activateDeclared(table, true);
        ASSERT_TRUE(table.Active()) << name.toStdString();
        expectAsDeclared(platform::db::readTableDef(dataDir(), name), *ventrix::schema::declaredTable(name));
    }
    EXPECT_EQ(storedNames(platform::db::readTableDef(dataDir(), "MeanData.DB")).size(), 44);
    EXPECT_EQ(storedNames(platform::db::readTableDef(dataDir(), "MeasData.DB")).size(), 33);
    EXPECT_TRUE(restructured_.isEmpty()) << restructured_.join(u',').toStdString();
}

// The sort puts the newest date and time first: set 2 (03-02 09:00), then set 3 (03-01 11:30),
// then set 1 (03-01 10:00). Within a date, the time decides.
TEST_F(FreshFolderTest, DataSetsInDateTimeSortOrderComeNewestFirst) {
    dm_->activateDeclared(dm_->TBL_Mean, true);
    dm_->activateDeclared(dm_->TBL_Measure, true);
    addDataSet(1, "2024-03-01", "10:00:00.000", {1});
    addDataSet(2, "2024-03-02", "09:00:00.000", {1});
    addDataSet(3, "2024-03-01", "11:30:00.000", {1});

    Table& mean = dm_->TBL_Mean;
    mean.setIndexName("DateTimeSort");
    QList<int> keys;
    for (mean.First(); !mean.Eof(); mean.Next())
        keys << mean.FieldByName("MeasureKey").AsInteger();
    EXPECT_EQ(keys, (QList<int>{2, 3, 1}));
}

// With false the table is not created. What it writes to stderr is captured and dropped, and the
// file must stay absent.
TEST_F(FreshFolderTest, ATableNotToBeCreatedStaysMissing) {
    ::testing::internal::CaptureStderr();
    dm_->activateDeclared(dm_->TBL_Reports, false);
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(dm_->TBL_Reports.Active());
    EXPECT_FALSE(tableExists("Reports.DB"));
}

} // namespace
} // namespace qvnw::test
