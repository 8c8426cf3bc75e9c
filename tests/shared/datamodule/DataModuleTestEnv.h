#pragma once
// The table part of the main data module on a private data folder (alias "QVN"), an office folder (alias
// "QVNMaster") and a private folder; pauses are recorded and skipped.

#include "base/schema/SchemaRegistry.h"
#include "platform/db/EngineConfig.h"
#include "platform/db/Restructure.h"
#include "shared/datamodule/QVNW_DataModuleTables.h"
#include "shared/general/QVNW_General.h"
#include "tests/common/DataFolderEnv.h"

#include <memory>
#include <unistd.h>

namespace qvnw::test {

class DataModuleEnv : public corvel::test::DataFolderEnv {
protected:
    void SetUp() override {
        DataFolderEnv::SetUp();
        ASSERT_TRUE(QDir().mkpath(officeDir()));
        platform::db::addEngineAlias(QStringLiteral("QVNMaster"), officeDir());
        dm_ = std::make_unique<TDM_QVNWTables>();
        dm_->setPrivateFolder(privateFolder());
    }
    void TearDown() override {
        dm_.reset();
        platform::db::setRestructureStepHook({});
        DataFolderEnv::TearDown();
    }

    QString officeDir() const { return root_.filePath("office") + u'/'; }
    QString privateFolder() const {
        return root_.filePath("temp") + QStringLiteral("/QVN-%1/").arg(::geteuid());
    }

    // Appends a data set: its mean row and one cylinder row per cylinder number.
    void addDataSet(int key, const QString& date, const QString& time, const QList<int>& cylinders) {
        platform::db::Table& mean = dm_->TBL_Mean;
        mean.Append();
        mean.FieldByName("MeasureKey").setAsInteger(key);
        mean.FieldByName("MeasureDate").setAsString(date);
        mean.FieldByName("MeasureTime").setAsString(time);
        ASSERT_TRUE(mean.Post());
        for (int cylinder : cylinders) {
            platform::db::Table& measure = dm_->TBL_Measure;
            measure.Append();
            measure.FieldByName("MeasureKey").setAsInteger(key);
            measure.FieldByName("CylinderNo").setAsInteger(cylinder);
            ASSERT_TRUE(measure.Post());
        }
    }

    // MeasureKey of every cylinder row, in file order.
    QStringList cylinderKeys() const {
        return sql("MeasData.DB", "SELECT MeasureKey FROM MeasData ORDER BY MeasureKey, CylinderNo");
    }
    QStringList meanKeys() const { return sql("MeanData.DB", "SELECT MeasureKey FROM MeanData ORDER BY 1"); }

    std::unique_ptr<TDM_QVNWTables> dm_;
};

} // namespace qvnw::test
