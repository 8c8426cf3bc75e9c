#pragma once
// The table engine's configuration file: the database aliases ("QVN", "QVNMaster", foreign ones) and
// their parameters, in $XDG_CONFIG_HOME/Vesk/dbengine.json:
//     {"aliases": {"QVN": {"PATH": "/data/vessel/"}, ...}}
// When the user has no file, the first one found in $XDG_CONFIG_DIRS (default /etc/xdg) is read; saving
// always writes the user's file. The content is cached for the whole process and read again after a
// save or when the file changes on disk, so every session sees a saved change.

#include "platform/db/DbErrors.h"
#include "platform/rtl/Exception.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace platform::db {

// The user's file: $XDG_CONFIG_HOME (default ~/.config) + "/Vesk/dbengine.json".
QString userEngineConfigPath();
// The file read now: the user's when it exists, else the first system one that exists, else the user's.
QString activeEngineConfigPath();
// Every place the file is looked for, in the order they are tried: the user's, then the system ones.
QStringList engineConfigSearchPaths();

// Why the alias gives no folder, as a message that says what to do: no configuration file exists (naming
// where it is looked for), the file lacks the alias, or the alias has no PATH.
QString aliasPathMissingMessage(const QString& alias);

// Alias names as written in the file. Throws EEngineConfigError for a damaged file.
QStringList engineAliasNames();
// True when the alias exists; alias names ignore letter case.
bool engineHasAlias(const QString& alias);
// The alias's PATH with a trailing "/" (an empty PATH stays empty); nullopt for an unknown alias.
std::optional<QString> engineAliasPath(const QString& alias);

// Sets PATH of an existing alias and saves the user's file atomically. Throws for an unknown alias.
void setEngineAliasPath(const QString& alias, const QString& path);
// Adds an alias with its PATH and saves. Throws when it exists already.
void addEngineAlias(const QString& alias, const QString& path);

// Drops the cached content, so the next call reads the file again (after changing XDG_* variables).
void reloadEngineConfig();

} // namespace platform::db
