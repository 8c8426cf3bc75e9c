#pragma once
// The whole data module on a private data folder (alias "QVN") and office folder (alias "QVNMaster"), with
// the program mode in the test's own registry file.

#include "platform/os/Registry.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "tests/common/DataFolderEnv.h"

#include <memory>
#include <unistd.h>

namespace qvnw::test {

class CreationEnv : public corvel::test::DataFolderEnv {
protected:
    void SetUp() override {
        DataFolderEnv::SetUp();
        ASSERT_TRUE(QDir().mkpath(officeDir()));
        platform::db::addEngineAlias(QStringLiteral("QVNMaster"), officeDir());
        platform::os::Registry::reloadPaths();
    }
    void TearDown() override {
        dm_.reset();
        DataFolderEnv::TearDown();
    }

    void setProgramMode(int mode) {
        platform::os::Registry().writeInteger(QStringLiteral("ProgramMode"), mode);
    }

    TDM_QVNW& create(DataModuleVariant variant = DataModuleVariant::MainProgram) {
        dm_ = std::make_unique<TDM_QVNW>(variant);
        dm_->DM_QVNWCreate();
        return *dm_;
    }

    QString officeDir() const { return root_.filePath("office") + u'/'; }
    QString privateFolder() const {
        return root_.filePath("temp") + QStringLiteral("/QVN-%1/").arg(::geteuid());
    }

    // Files of a folder that are tables, sorted.
    static QStringList tableFiles(const QString& folder) {
        QStringList names = QDir(folder).entryList({"*.DB"}, QDir::Files, QDir::Name);
        return names;
    }

    std::unique_ptr<TDM_QVNW> dm_;
};

} // namespace qvnw::test
