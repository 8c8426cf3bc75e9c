#pragma once
// The library's default database session and its private folder. The data module's tables, the fallback
// error log and the side tables of rebuilds live there.

#include "platform/db/Session.h"

#include <QString>

namespace corvel {

// The library's own session, shared by every caller in the process (Corvel is loaded once).
platform::db::Session& defaultSession();

// $TEMP/QVN-<uid>/Corvel/ (created with mode 0700), with a trailing "/". Raises platform::os::FolderError
// when it cannot be created.
QString privateFolder();

} // namespace corvel
