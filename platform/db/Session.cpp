/*
 * Resolves the database names that tables are opened with, and keeps the cursors opened through
 * this session so it can close them together. Each cursor registers with addClient, which also
 * marks the session active. close and the destructor tell every registered cursor sessionClosing,
 * and a cursor usually calls removeClient while it closes. Alias lookups go straight to the engine
 * configuration; the session itself holds only its name, its private folder and its net file
 * folder.
 */
#include "platform/db/Session.h"

#include "platform/db/EngineConfig.h"
#include "platform/os/Folders.h"

#include <QFileInfo>
#include <QtGlobal>

#include <exception>

namespace platform::db {

namespace {

// An empty path stays empty, so no folder becomes the root "/"; "data" becomes "data/".
QString withSlash(QString path) {
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    return path;
}

// Consulted only after the alias lookup fails: a separator, "." or "..", or an existing directory
// marks a folder.
bool looksLikeFolder(const QString& name) {
    return name.contains(u'/') || name.contains(u'\\') || name == u"." || name == u".." ||
           QFileInfo(name).isDir();
}

} // namespace

Session::Session(QString sessionName) : name_(std::move(sessionName)) {}

Session::~Session() {
    try {
        closeAll();
    } catch (const std::exception& e) {
        // A destructor cannot throw; the cursors are gone either way.
        qWarning("Session \"%s\": closing a cursor failed: %s", qUtf8Printable(name_), e.what());
    }
}

// An empty folder only clears the setting; a FolderError becomes an ESessionError naming this
// session.
void Session::setPrivateDir(const QString& folder) {
    if (folder.isEmpty()) {
        privateDir_.clear();
        return;
    }
    try {
        privateDir_ = platform::os::makePrivateFolder(folder);
    } catch (const platform::os::FolderError& e) {
        throw ESessionError(
            QStringLiteral("Session \"%1\": the private folder cannot be used. %2").arg(name_, e.message()));
    }
}

void Session::setNetFileDir(const QString& folder) {
    // "C:\\Net" becomes "C:/Net/"; an empty folder stays empty.
    netFileDir_ = withSlash(QString(folder).replace(u'\\', u'/'));
}

QStringList Session::GetAliasNames() const {
    return engineAliasNames();
}

bool Session::hasAlias(const QString& alias) const {
    return engineHasAlias(alias);
}

std::optional<QString> Session::aliasPath(const QString& alias) const {
    return engineAliasPath(alias);
}

void Session::setAliasPath(const QString& alias, const QString& path) {
    setEngineAliasPath(alias, path);
}

QString Session::resolveDatabasePath(const QString& databaseName) const {
    if (databaseName.isEmpty())
        throw ESessionError(
            QStringLiteral("Session \"%1\": no database (alias or folder) was given.").arg(name_));
    // A name with a folder separator is a folder: no alias is named so, and the configuration stays unread.
    if (databaseName.contains(u'/') || databaseName.contains(u'\\'))
        return withSlash(QString(databaseName).replace(u'\\', u'/'));
    // An alias's path is returned as configured, without the trailing slash the folder branches
    // add.
    if (const std::optional<QString> path = engineAliasPath(databaseName)) {
        if (path->isEmpty())
            throw ESessionError(
                QStringLiteral("The database alias \"%1\" has no PATH. Set its folder in \"%2\".")
                    .arg(databaseName, activeEngineConfigPath()));
        return *path;
    }
    if (looksLikeFolder(databaseName))
        return withSlash(QString(databaseName).replace(u'\\', u'/'));
    throw ESessionError(
        QStringLiteral("Unknown database alias \"%1\" in session \"%2\". Add the alias to \"%3\" "
                       "or give the folder of the tables.")
            .arg(databaseName, name_, activeEngineConfigPath()));
}

void Session::close() {
    closeAll();
    // When closeAll rethrows a cursor's failure, this line is not reached and active_ keeps its
    // value.
    active_ = false;
}

void Session::closeAll() {
    // A client usually removes itself while closing; work on a copy and skip the ones already gone.
    // One failing cursor must not keep the others open: close them all, then report the first failure.
    const QList<SessionClient*> snapshot = clients_;
    std::exception_ptr first;
    for (SessionClient* client : snapshot) {
        if (!clients_.contains(client))
            continue;
        try {
            client->sessionClosing();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    // Drops any cursor that did not remove itself while closing.
    clients_.clear();
    if (first)
        std::rethrow_exception(first);
}

void Session::addClient(SessionClient* client) {
    if (client && !clients_.contains(client))
        clients_.append(client);
    // Set even for a null or already registered client; removeClient never clears it.
    active_ = true;
}

void Session::removeClient(SessionClient* client) {
    clients_.removeAll(client);
}

} // namespace platform::db
