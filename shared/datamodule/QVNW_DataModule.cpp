/*
 * Builds and tears down the main data module. DM_QVNWCreate fixes the number format and reads the
 * program mode from the registry. It checks the alias folder and the private folder before
 * anything is opened. It then opens the tables in order: the ship list in office mode, otherwise
 * General.DB first and the main tables after it, then the pro and channel tables as the mode and
 * datalogger call for. DM_QVNWDestroy, also run by the destructor, closes every table and then the
 * session.
 */
#include "shared/datamodule/QVNW_DataModule.h"
#include "base/schema/TableNames.h"

#include "common/CorvelInterface.h"
#include "platform/db/EngineConfig.h"
#include "platform/db/TableFile.h"
#include "platform/os/Folders.h"
#include "platform/os/Registry.h"
#include "platform/rtl/Separators.h"
#include "shared/general/QVNW_General.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace qvnw {

using platform::db::EDatabaseError;
using platform::db::Table;

namespace {

const QString kUnit = QStringLiteral("QVNW_DataModule");

void logError(const QString& routine, const QString& message, uint8_t criticality) {
    corvel::logError(kUnit, routine, message, criticality);
}

} // namespace

TDM_QVNW::TDM_QVNW(DataModuleVariant variant) : TDM_QVNWTables(variant) {}

TDM_QVNW::~TDM_QVNW() {
    DM_QVNWDestroy();
}

QString TDM_QVNW::requireAliasPath(const QString& alias) const {
    // An alias without PATH would otherwise name the root folder.
    const QString path = GetAliasPath(QVNSession, alias);
    // Raising here lets DM_QVNWCreate stop before it makes any folder.
    if (path.isEmpty())
        throw EDatabaseError(platform::db::aliasPathMissingMessage(alias));
    return path;
}

void TDM_QVNW::ensureFolder(const QString& folder, const QString& alias) {
    const QString advice =
        QStringLiteral("set the PATH of the alias \"%1\" in %2 to the %3")
            .arg(alias, platform::db::activeEngineConfigPath(),
                 alias == ventrix::schema::kMasterAlias ? QStringLiteral("office's root folder")
                                                        : QStringLiteral("vessel's data folder"));
    // Without the trailing "/", a file of that name is found as what it is.
    const QFileInfo info(QDir::cleanPath(folder));
    // A file at the folder's path cannot be replaced by a folder, so this raises with the way out
    // in the message.
    if (info.exists() && !info.isDir())
        throw EDatabaseError(
            QStringLiteral("The alias \"%1\" names %2, which is a file, not a folder. Move the "
                           "file away, or %3, then start again.")
                .arg(alias, folder, advice));
    if (!info.exists()) {
        logError(QStringLiteral("DM_QVNWCreate"),
                 QStringLiteral("Could not find the directory\r   ") + folder +
                     QStringLiteral("\rspecified by the \"") + alias +
                     QStringLiteral("\" alias.\rCreating new, empty directory"),
                 1);
        // A folder that cannot be made turns into a database error carrying the folder error's
        // message, so the caller sees one error type.
        try {
            platform::os::makeFolder(folder);
        } catch (const platform::os::FolderError& e) {
            throw EDatabaseError(QStringLiteral("The folder %1 of the alias \"%2\" could not be created. %3")
                                     .arg(folder, alias, e.message()));
        }
    }
    // This is checked also for a folder that already existed, since an existing folder can still
    // refuse writes; an empty problem text means the folder can be written.
    const QString problem = platform::os::folderWriteProblem(folder);
    if (!problem.isEmpty())
        throw EDatabaseError(
            QStringLiteral("The folder %1 of the alias \"%2\" is not writable (%3), so its tables "
                           "cannot be opened or created. Give your user the right to write "
                           "there, or %4, then start again.")
                .arg(folder, alias, problem, advice));
}

void TDM_QVNW::DM_QVNWCreate() {
    // Every number text of the system uses "." as decimal separator.
    QLocale::setDefault(QLocale::c());
    platform::rtl::setDecimalSeparator(u'.');
    platform::rtl::setThousandSeparator(u',');

    ProgramMode = qvnw::ProgramMode::Normal;
    DevelopmentPC = false;
    const platform::os::Registry registry;
    // Without registry values the mode stays Normal and DevelopmentPC stays false; a stored
    // ProgramMode is read only within 0 to 5.
    if (registry.valueExists(QStringLiteral("ProgramMode")))
        ProgramMode = programModeFromNumber(registry.readIntegerInRange(QStringLiteral("ProgramMode"), 0, 5));
    if (registry.valueExists(QStringLiteral("DevelopmentPC")))
        DevelopmentPC = registry.readBool(QStringLiteral("DevelopmentPC"));

    // The alias is checked before anything is created.
    const bool office = isOfficeMode();
    const QString alias = office ? ventrix::schema::kMasterAlias : ventrix::schema::kDataAlias;
    const QString folder = requireAliasPath(alias);

    PrivateFolder = defaultPrivateFolder();
    PrivateFolder.chop(1);
    // Made here so that what the user reads is about the folder, not the table engine's session.
    try {
        platform::os::makePrivateFolder(PrivateFolder);
    } catch (const platform::os::FolderError& e) {
        throw platform::os::FolderError(
            QStringLiteral("The private folder %1 cannot be used. %2").arg(PrivateFolder, e.message()));
    }
    setPrivateFolder(PrivateFolder);
    // Until ensureFolder has accepted the alias folder, the session's network folder is the
    // private folder; it moves to the alias folder only after that check.
    QVNSession.setNetFileDir(QVNSession.PrivateDir());

    // Exactly one of DataFolder and OfficeRootFolder gets the folder; the other is empty.
    DataFolder = office ? QString() : folder;
    OfficeRootFolder = office ? folder : QString();
    ensureFolder(folder, alias);
    QVNSession.setNetFileDir(folder);

    OpenMeasureKey = 0;
    TDCOffsetList.clear();
    ExtendedMenus = false;

    // General.DB opens before the main tables because fillEngineTypeDefaults reads its values; an
    // office opens neither here.
    if (office) {
        activateDeclared(TBL_OfficeShipList, true);
    } else {
        ActivateGeneralTable(true);
        ActivateMainTables(true, true);
    }
    // The handlers read the units from General.DB when they run, so the vessel the office selects later
    // is shown in its own units.
    installFieldTextHandlers(fieldTextHandlers());

    // With General.DB closed, as in office mode where it is not opened here, the type is empty. An
    // empty type differs from kSecondGenDatalogger and so selects the first-generation datalogger
    // and QVNG2_RT40.chm.
    const QString datalogger = TBL_General.Active()
                                   ? TBL_General.FieldByName(QStringLiteral("DataloggerType")).AsString()
                                   : QString();
    FirstGenDatalogger = datalogger != kSecondGenDatalogger;
    HelpFileName = FirstGenDatalogger ? QStringLiteral("QVNG2_RT40.chm") : QStringLiteral("QVNG2_RT6000.chm");

    if (opensProTables())
        ActivateProTables(true);
    // Channel tables are opened only for a second-generation datalogger, and only the main program
    // rotates the communication log.
    if (!FirstGenDatalogger) {
        ActivateChannelTables(true);
        if (variant() == DataModuleVariant::MainProgram)
            rotateCommLog();
    }
}

void TDM_QVNW::DM_QVNWDestroy() {
    TDCOffsetList.clear();
    // The tables are closed before the session is.
    for (Table* table : tables())
        table->Close();
    QVNSession.close();
}

void TDM_QVNW::ActivateGeneralTable(bool create) {
    activateDeclared(TBL_General, create);
    if (isOfficeMode() || !TBL_General.Active())
        return;
    platform::db::Field& type = TBL_General.FieldByName(QStringLiteral("DataloggerType"));
    // Nothing is written when a row already names a datalogger type.
    if (TBL_General.RecordCount() > 0 && !type.AsString().isEmpty())
        return;
    const auto setType = [this] {
        TBL_General.FieldByName(QStringLiteral("DataloggerType"))
            .setAsString(QStringLiteral("QVNDLog_RT40.dll"));
    };
    // Example: a new, empty General.DB gets one appended row with DataloggerType QVNDLog_RT40.dll;
    // a table with rows but an empty type has the row it stands on edited.
    if (TBL_General.RecordCount() == 0)
        platform::db::appendAndPost(TBL_General, setType);
    else
        platform::db::editAndPost(TBL_General, setType);
}

void TDM_QVNW::ActivateMainTables(bool create, bool createData) {
    const bool main = variant() == DataModuleVariant::MainProgram;
    activateDeclared(TBL_EngineTypes, create);
    activateDeclared(TBL_Engines, create);
    activateDeclared(TBL_Reports, create);
    if (!isOfficeMode()) {
        // Before any other post: a file that just got the required column refuses rows without it.
        if (main)
            fillTrendRPMLimit();
        fillEngineTypeDefaults();
    }
    // The measurement tables follow createData rather than create, so a caller can open them
    // without creating them while the other tables may be created.
    activateDeclared(TBL_Mean, createData);
    activateDeclared(TBL_Measure, createData);
    activateDeclared(TBL_ErrLog, create);
    if (!main)
        return;
    // TempRefData.DB is created when missing, whatever create says.
    activateDeclared(TBL_TempRefData, true);
    activateDeclared(TBL_UnitsConfig, create);
    if (isOfficeMode())
        activateDeclared(TBL_OfficeShipList, true);
}

void TDM_QVNW::fillTrendRPMLimit() {
    Table& types = TBL_EngineTypes;
    if (!types.Active())
        return;
    // Every engine type without a TrendRPMLimit gets 40; the cursor ends on the first row again.
    for (types.First(); !types.Eof(); types.Next()) {
        if (!types.FieldByName(QStringLiteral("TrendRPMLimit")).IsNull())
            continue;
        platform::db::editAndPost(
            types, [&] { types.FieldByName(QStringLiteral("TrendRPMLimit")).setAsInteger(40); });
    }
    types.First();
}

void TDM_QVNW::fillEngineTypeDefaults() {
    Table& types = TBL_EngineTypes;
    if (!types.Active())
        return;
    struct Default {
        QString field;
        int fallback;
    };
    for (const Default& d : {Default{QStringLiteral("PointPSegMultRpmPulsePRev"), 2048},
                             Default{QStringLiteral("NumRevs"), 10}}) {
        // The general value is taken only when the row the table stands on lacks it, and it never
        // overwrites a value set per engine type.
        int value = d.fallback;
        // Example: General.DB has NumRevs 12. If the engine-type row the table stands on lacks
        // NumRevs, every row without it gets 12. If that row has 8, the rows without NumRevs get
        // the fallback 10.
        if (TBL_General.Active() && TBL_General.RecordCount() > 0 && types.RecordCount() > 0) {
            const platform::db::Field& general = TBL_General.FieldByName(d.field);
            if (!general.IsNull() && types.FieldByName(d.field).IsNull())
                value = general.AsInteger();
        }
        for (types.First(); !types.Eof(); types.Next()) {
            if (!types.FieldByName(d.field).IsNull())
                continue;
            platform::db::editAndPost(types, [&] { types.FieldByName(d.field).setAsInteger(value); });
        }
        // Back on the first row, so the next field's check reads the same row as this one did.
        types.First();
    }
}

void TDM_QVNW::ActivateProTables(bool create) {
    if (variant() != DataModuleVariant::MainProgram)
        return;
    activateDeclared(TBL_PerformanceVariables, create);
    activateDeclared(TBL_AnalyzeRangeSetup, create);
    activateDeclared(TBL_VarConfig, create);
}

void TDM_QVNW::ActivateChannelTables(bool create) {
    // The report-data tables and the channels' variable lookup read VarConfig.DB, which only the pro modes
    // have opened by now.
    if (!TBL_VarConfig.Active())
        activateDeclared(TBL_VarConfig, create);
    // The report-data tables are made through the callback only when one was set, and only in the
    // main program.
    if (variant() == DataModuleVariant::MainProgram && createReportDataTables_)
        createReportDataTables_(*this);
    activateDeclared(TBL_EngineChannels, create);
    activateDeclared(TBL_ScreenSystem, create);
    // A ship's start brings the data tables' variable columns up to date with its plug-in let go; an office
    // takes them as the ship's data bring them and shows the ones its variables name.
    if (variant() == DataModuleVariant::MainProgram && isOfficeMode())
        CreateVariableFields();
}

void TDM_QVNW::SetDatabaseAlias(const QString& aliasName, const QString& path, bool createFolder) {
    QVNSession.setAliasPath(aliasName, path);
    // DataFolder is read back from the data alias, whichever alias was set.
    DataFolder = GetAliasPath(QVNSession, ventrix::schema::kDataAlias);
    // An empty data folder, or one that exists, is left alone; a path that is a file fails mkpath
    // and raises.
    if (createFolder && !DataFolder.isEmpty() && !QFileInfo(DataFolder).isDir() && !QDir().mkpath(DataFolder))
        throw EDatabaseError(QStringLiteral("The data folder %1 could not be created.").arg(DataFolder));
}

void TDM_QVNW::rotateCommLog() {
    const QString folder = platform::os::writableLogFolder();
    const QString log =
        platform::os::existingPathCaseInsensitive(platform::os::joinPath(folder, "RT6000CommLog.txt"));
    // With no log file there is nothing to rotate.
    if (log.isEmpty())
        return;
    // The size is counted in units of 1048 bytes, as the log's limit always was.
    const qint64 units = QFileInfo(log).size() / 1048;
    // Example: MaxLogFileSize 500 and a log of 600000 bytes give 572 units, more than 500, so the
    // log is rotated; a limit of 572 or more keeps it.
    if (TBL_General.FieldByName(QStringLiteral("MaxLogFileSize")).AsInteger() >= units)
        return;
    const QString old = platform::os::joinPath(folder, "RT6000CommLog.old");
    const QString oldFound = platform::os::existingPathCaseInsensitive(old);
    // A stale .old file is removed first; a failed removal or rename is only logged, and the start
    // goes on.
    if (!oldFound.isEmpty() && !QFile::remove(oldFound))
        logError(QStringLiteral("DM_QVNWCreate"), QStringLiteral("Could not delete ") + oldFound, 0);
    if (!platform::os::renameCaseInsensitive(log, old))
        logError(QStringLiteral("DM_QVNWCreate"),
                 QStringLiteral("Could not rename ") + log + QStringLiteral(" to ") + old, 0);
}

} // namespace qvnw
