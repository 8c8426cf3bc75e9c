#pragma once
// TDM_QVNW: the main data module's creation, table activation and destruction on top of its table
// components. The main program creates one; the datalogger plug-ins' copy (variant DataloggerCopy) runs the
// same steps with the differences its variant names.

#include "shared/datamodule/QVNW_DataModuleTables.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace qvnw {

class TDM_QVNW : public TDM_QVNWTables {
public:
    // Rebuilds the two report-data tables from VarConfig.DB; set by whoever carries that routine.
    using ReportDataTablesBuilder = std::function<void(TDM_QVNW&)>;

    // Does not open anything: DM_QVNWCreate does.
    explicit TDM_QVNW(DataModuleVariant variant = DataModuleVariant::MainProgram);
    ~TDM_QVNW();

    // Reads the registry, fixes the folders and opens the tables the program mode needs. Raises
    // EDatabaseError naming the alias and the configuration file when the data (or office) alias is missing
    // or has no PATH; nothing is created then.
    void DM_QVNWCreate();
    // Closes every table and the session.
    void DM_QVNWDestroy();

    void ActivateGeneralTable(bool create);
    void ActivateMainTables(bool create, bool createData);
    void ActivateProTables(bool create);
    void ActivateChannelTables(bool create);
    void SetDatabaseAlias(const QString& aliasName, const QString& path, bool createFolder);

    void setCreateReportDataTables(ReportDataTablesBuilder builder) {
        createReportDataTables_ = std::move(builder);
    }

    bool isOfficeMode() const { return isOfficeProgramMode(ProgramMode); }
    bool isProMode() const { return ProgramMode == 3 || ProgramMode == 5; }

    uint8_t ProgramMode = 0;
    bool DevelopmentPC = false;
    bool FirstGenDatalogger = true;
    bool ExtendedMenus = false;
    int32_t OpenMeasureKey = 0;
    QStringList TDCOffsetList;
    int32_t CurrentCylinder = 0;
    int32_t AutoImportCount = 0;
    QString DataFolder;
    QString OfficeRootFolder;
    QString PrivateFolder;
    QString HelpFileName;

private:
    QString requireAliasPath(const QString& alias) const;
    void ensureFolder(const QString& folder, const QString& alias);
    void fillEngineTypeDefaults();
    void fillTrendRPMLimit();
    void rotateCommLog();

    ReportDataTablesBuilder createReportDataTables_;
};

// The second-generation datalogger's plug-in, as General.DB names it.
inline const QString kSecondGenDatalogger = QStringLiteral("QVNDLog_RT6000.dll");

} // namespace qvnw
