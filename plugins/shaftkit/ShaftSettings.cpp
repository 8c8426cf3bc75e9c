/*
 * Gives both shaft-power plug-ins their session folders and their settings table keyed by
 * EngineName, and keeps that table's rows in step with engines. notifyEngineChange finds the old
 * engine's row and deletes or renames it, refusing an empty or taken name with a log row.
 * SettingsRow copies one row into a value map when made and lets a dialog edit that map. On post()
 * it appends the row, or writes it back only when it differs from what was last stored.
 */
#include "plugins/shaftkit/ShaftSettings.h"

#include "base/schema/SchemaRegistry.h"
#include "base/schema/TableNames.h"
#include "platform/db/DbErrors.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "platform/os/Folders.h"
#include "shared/general/QVNW_General.h"

namespace ventrix::shaftkit {

QString prepareShaftSession(platform::db::Session& session) {
    const QString dataFolder = qvnw::GetAliasPath(session, QString::fromLatin1(ventrix::schema::kDataAlias));
    const QString privateFolder =
        platform::os::makePrivateFolder(platform::os::joinPath(platform::os::privateTempFolder(), "Shaft"));
    session.setNetFileDir(dataFolder);
    session.setPrivateDir(privateFolder);
    return dataFolder;
}

void activateSettingsTable(platform::db::Table& table, const char* tableName) {
    table.setDatabaseName(QString::fromLatin1(ventrix::schema::kDataAlias));
    table.setTableName(QString::fromLatin1(tableName));
    // A table the schema does not declare keeps the field definitions it has.
    if (const platform::db::TableDef* def = ventrix::schema::declaredTable(QString::fromLatin1(tableName)))
        table.setFieldDefs(*def);
    qvnw::ActivateTable(table, QStringLiteral("EngineName"), QString(), QString(), {}, true, true);
}

bool notifyEngineChange(platform::db::Table& settings, const QString& oldName, const QString& newName,
                        bool deleteIt, ventrix::errorlog::ErrorSink& rows, const QString& unit) {
    // FindKey also puts the cursor on oldName's row, which the delete below acts on.
    if (!settings.Active() || !settings.FindKey({oldName}))
        return false;
    if (deleteIt) {
        platform::db::deleteOrRaise(settings);
        return true;
    }
    if (newName == oldName)
        return false;
    // A name of only spaces counts as empty; the check for a taken name moves the cursor to
    // newName's row when one exists.
    const QString refused =
        newName.trimmed().isEmpty()
            ? QStringLiteral(
                  "The shaft-power settings of engine \"%1\" were not renamed: the new name is empty.")
                  .arg(oldName)
        : settings.FindKey({newName})
            ? QStringLiteral(
                  "The shaft-power settings of engine \"%1\" were not renamed to \"%2\": that engine "
                  "has settings already. Delete one of them in system set-up and set it up again.")
                  .arg(oldName, newName)
            : QString();
    if (!refused.isEmpty()) {
        rows.logError(unit, QStringLiteral("SP_NotifyEngineChange"), refused, ventrix::errorlog::errLogOnly);
        return false;
    }
    // The cursor is put back on oldName's row, since the lookup of newName may have moved it, and
    // the edit must change that row's key.
    if (!settings.FindKey({oldName}))
        return false;
    platform::db::editAndPost(
        settings, [&] { settings.FieldByName(QStringLiteral("EngineName")).setAsString(newName); });
    return true;
}

SettingsRow::SettingsRow(platform::db::Table& settings, const QString& engineName,
                         const QVariantMap& defaults)
    : settings_(settings) {
    if (!settings_.Active())
        throw platform::db::EDatabaseError(
            QStringLiteral(
                "%1 could not be opened, so the set-up cannot be shown. See the error log for why.")
                .arg(settings_.TableName()));
    // An existing row gives every field of the file's structure; a new one gets the defaults, with
    // EngineName inserted last so it overrides a default of that name.
    if (settings_.FindKey({engineName})) {
        for (const platform::db::FieldDef& field : settings_.fileStructure().fields)
            values_.insert(field.name, settings_.FieldByName(field.name).Value());
    } else {
        isNew_ = true;
        values_ = defaults;
        values_.insert(QStringLiteral("EngineName"), engineName);
    }
    // stored_ is what post() compares against to decide whether anything must be written.
    stored_ = values_;
}

void SettingsRow::post() {
    const auto fill = [&] {
        for (auto it = values_.cbegin(); it != values_.cend(); ++it)
            settings_.FieldByName(it.key()).setValue(it.value());
    };
    if (isNew_) {
        platform::db::appendAndPost(settings_, fill);
        // After the first append the row exists, so a second post() edits it instead of appending
        // again.
        isNew_ = false;
    } else if (values_ != stored_) {
        // The row is found by the EngineName it had when last stored, so a dialog that changed the
        // name still edits the same row.
        if (!settings_.FindKey({stored_.value(QStringLiteral("EngineName"))}))
            throw platform::db::EDatabaseError(
                QStringLiteral("The settings of engine \"%1\" were removed meanwhile; nothing was stored.")
                    .arg(stored_.value(QStringLiteral("EngineName")).toString()));
        platform::db::editAndPost(settings_, fill);
    }
    stored_ = values_;
}

} // namespace ventrix::shaftkit
