/*
 * Builds the plug-in's data module. The constructor binds the four tables to the database "QVN"
 * under their file names and gives the module's own session a private folder under the per-user
 * temp folder. It points the tables at the alias folder when that resolves, then opens them. Any
 * exception is shown in a box and not rethrown, so construction always completes. The destructor
 * frees the curve block first, then closes the tables in the reverse of their opening order.
 */
#include "plugins/QVNFilter/QVNFilter_DataModule.h"

#include "platform/os/Folders.h"
#include "platform/ui/Dialogs.h"

#include <exception>

namespace qvnfilter {

QString GetTempPath() {
    return platform::os::GetTempPath();
}

QString GetAliasPath(const platform::db::Session& session, const QString& alias) {
    // An alias the session does not know gives an empty string, which the constructor reads as
    // "keep the name QVN".
    return session.aliasPath(alias).value_or(QString());
}

TDM_QVNFilter::TDM_QVNFilter() {
    const struct {
        platform::db::Table& table;
        const char* name;
    } tables[] = {{TBL_Engines, "Engines.DB"},
                  {TBL_Measure, "MeasData.DB"},
                  {TBL_EngineTypes, "EngineTypes.DB"},
                  {TBL_Mean, "MeanData.DB"}};
    for (const auto& t : tables) {
        // Set before the try, so a table that is never opened still names the alias and its file.
        t.table.setDatabaseName(QStringLiteral("QVN"));
        t.table.setTableName(QString::fromLatin1(t.name));
    }
    try {
        // Per user, as the main program's private folder is.
        Session_Filter.setPrivateDir(platform::os::privateTempFolder() + QStringLiteral("Filter"));
        const QString folder = GetAliasPath(Session_Filter, QStringLiteral("QVN"));
        Session_Filter.setNetFileDir(folder);
        for (const auto& t : tables) {
            // The alias read once for the four: the module lives for one call. Without it each open says so.
            if (!folder.isEmpty())
                t.table.setDatabaseName(folder);
            t.table.Open();
        }
    } catch (const std::exception& e) {
        platform::ui::ShowMessage(QStringLiteral("QVNFilter_Datamodule: error- ") +
                                  QString::fromUtf8(e.what()));
    }
}

TDM_QVNFilter::~TDM_QVNFilter() {
    // Freed before the tables close; as the last block it may also free the shared FFT.
    FFTBlock.reset();
    for (platform::db::Table* t : {&TBL_Mean, &TBL_EngineTypes, &TBL_Measure, &TBL_Engines})
        t->Close();
}

} // namespace qvnfilter
