#pragma once
// What the two shaft-power plug-ins do alike with their settings: the session of their data module and the
// settings table on the data folder, and keeping a settings row in step with an engine's renaming and
// deletion.

#include "base/errorlog/ErrorSink.h"

#include <QString>
#include <QVariantMap>

namespace platform::db {
class Session;
class Table;
} // namespace platform::db

namespace ventrix::shaftkit {

// The session's network folder := the data folder (the alias "QVN"), its private folder := the private
// "Shaft" folder (made when missing). Gives the data folder.
QString prepareShaftSession(platform::db::Session& session);

// Points table at tableName on "QVN" in session with its declared fields and activates it (created when
// missing, key EngineName); a table that cannot be opened is logged and stays closed.
void activateSettingsTable(platform::db::Table& table, const char* tableName);

// When settings has a row for oldName: deletes it (deleteIt) or renames it to newName. A rename onto a name
// that already has a row, or onto an empty name, is refused with a row of unit and both rows stay as they
// were. True when a row was changed.
bool notifyEngineChange(platform::db::Table& settings, const QString& oldName, const QString& newName,
                        bool deleteIt, ventrix::errorlog::ErrorSink& rows, const QString& unit);

// The engine's settings row as a set-up dialog edits it: the stored values, or those of a new row
// (EngineName and the defaults) that only post() stores.
class SettingsRow {
public:
    // Raises when the table is not open, naming it.
    SettingsRow(platform::db::Table& settings, const QString& engineName, const QVariantMap& defaults);

    bool isNew() const { return isNew_; }
    QVariant value(const QString& field) const { return values_.value(field); }
    void setValue(const QString& field, const QVariant& value) { values_.insert(field, value); }

    // Appends a new row, or posts the stored one when a value changed; a row removed meanwhile raises.
    void post();

private:
    platform::db::Table& settings_;
    QVariantMap values_;
    QVariantMap stored_;
    bool isNew_ = false;
};

} // namespace ventrix::shaftkit
