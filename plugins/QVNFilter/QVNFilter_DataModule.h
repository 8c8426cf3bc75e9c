#pragma once
// TDM_QVNFilter: the filter plug-in's data module, made for one entry-point call and freed before it
// returns. It opens the shared tables of the vessel (alias "QVN") through a session of its own.

#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "plugins/QVNFilter/FFTwrapper.h"
#include "plugins/QVNFilter/QVNFilter_Filter.h"

#include <QString>
#include <memory>

namespace qvnfilter {

class TDM_QVNFilter {
public:
    // DataModuleCreate: the private folder, the session's folders and the four tables. A failure shows
    // "QVNFilter_Datamodule: error- " and the reason; the tables opened so far stay open.
    TDM_QVNFilter();
    ~TDM_QVNFilter();
    TDM_QVNFilter(const TDM_QVNFilter&) = delete;
    TDM_QVNFilter& operator=(const TDM_QVNFilter&) = delete;

    platform::db::Session Session_Filter{QStringLiteral("FilterSession")};
    platform::db::Table TBL_Measure{&Session_Filter};
    platform::db::Table TBL_Engines{&Session_Filter};
    platform::db::Table TBL_EngineTypes{&Session_Filter};
    platform::db::Table TBL_Mean{&Session_Filter};

    // The curve being worked on and where its TDC lies.
    std::unique_ptr<TFFTDatablock> FFTBlock;
    FilterPosition Position;
};

// TEMP (else TMPDIR, else /tmp) with a trailing "/".
QString GetTempPath();
// PATH of the alias in the session with a trailing "/"; empty when the session has no such alias.
QString GetAliasPath(const platform::db::Session& session, const QString& alias);

} // namespace qvnfilter
