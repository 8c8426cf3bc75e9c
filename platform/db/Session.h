#pragma once
// A database session: a named object that a deliverable owns (there is no process-wide list of session
// names). It holds the private folder and the network folder, shows the database aliases of the engine
// configuration, resolves database names to folders and closes the cursors opened in it.

#include "platform/db/DbErrors.h"
#include "platform/rtl/Exception.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform::db {

// What a session closes: a cursor registers itself while it is open in the session.
class SessionClient {
public:
    virtual ~SessionClient() = default;
    // The session is closing or ending: close now. The client may remove itself from the session here.
    virtual void sessionClosing() = 0;
};

class Session {
public:
    explicit Session(QString sessionName = {});
    ~Session(); // closes every client still registered
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const QString& SessionName() const { return name_; }
    void setSessionName(const QString& name) { name_ = name; }

    // Private folder, with a trailing "/"; setting a non-empty folder creates it with mode 0700.
    const QString& PrivateDir() const { return privateDir_; }
    void setPrivateDir(const QString& folder);
    // Network-control folder, with a trailing "/" (kept as given otherwise; empty allowed).
    const QString& NetFileDir() const { return netFileDir_; }
    void setNetFileDir(const QString& folder);

    // The aliases of the engine configuration, as named there.
    QStringList GetAliasNames() const;
    bool hasAlias(const QString& alias) const;
    // PATH of the alias with a trailing "/" (empty PATH stays empty); nullopt for an unknown alias.
    std::optional<QString> aliasPath(const QString& alias) const;
    // Sets PATH of an existing alias and saves the configuration; every session sees the change.
    void setAliasPath(const QString& alias, const QString& path);

    // The folder of a database, with a trailing "/": an alias gives its PATH, anything else that looks like
    // a folder ("/data/x", "data/x", ".", an existing folder) is taken as one. Throws ESessionError for an
    // unknown alias or an alias without PATH.
    QString resolveDatabasePath(const QString& databaseName) const;

    // A session opens when a cursor opens in it; closing closes every registered client first.
    bool isActive() const { return active_; }
    void open() { active_ = true; }
    void close();
    // Closes every registered client; the session stays open.
    void closeAll();

    void addClient(SessionClient* client);
    void removeClient(SessionClient* client);
    qsizetype clientCount() const { return clients_.size(); }

private:
    QString name_;
    QString privateDir_;
    QString netFileDir_;
    bool active_ = false;
    QList<SessionClient*> clients_;
};

} // namespace platform::db
