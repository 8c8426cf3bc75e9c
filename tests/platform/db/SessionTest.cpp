// Sessions: folders, aliases as a session sees them, database names resolved to folders, closing clients.

#include "platform/db/Session.h"
#include "tests/platform/db/EngineConfigTestEnv.h"

#include <QFileInfo>
#include <stdexcept>

using namespace platform::db;
using platform::db::test::EngineConfigEnv;

namespace {

class SessionTest : public EngineConfigEnv {};

// Two sessions can share a name yet keep separate private folders, and renaming one leaves the
// other alone. PrivateDir comes back with a trailing slash.
TEST_F(SessionTest, SessionsAreIndependentObjects) {
    Session a("MainSession");
    Session b("MainSession");
    a.setPrivateDir(dir_.filePath("a"));
    b.setPrivateDir(dir_.filePath("b"));
    EXPECT_EQ(a.SessionName(), "MainSession");
    EXPECT_EQ(a.PrivateDir(), dir_.filePath("a") + "/");
    EXPECT_EQ(b.PrivateDir(), dir_.filePath("b") + "/");
    b.setSessionName("FilterSession");
    EXPECT_EQ(a.SessionName(), "MainSession");
}

TEST_F(SessionTest, PrivateFolderIsCreatedForTheUserOnly) {
    Session s("S");
    const QString folder = dir_.filePath("tmp/QVN/Filter");
    // The missing folders tmp/QVN/Filter are created. The mask below checks that neither group nor
    // others get any permission bit. An empty string clears the setting.
    s.setPrivateDir(folder);
    EXPECT_EQ(s.PrivateDir(), folder + "/");
    const QFileInfo info(folder);
    ASSERT_TRUE(info.isDir());
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    s.setPrivateDir("");
    EXPECT_EQ(s.PrivateDir(), "");
}

TEST_F(SessionTest, AnUnusablePrivateFolderNamesTheSession) {
    // A plain file stands where a parent folder must be, so the folder cannot be made. The error
    // names the session and the file, and PrivateDir stays empty.
    write(dir_.filePath("file"), "x");
    Session s("ShaftSession");
    try {
        s.setPrivateDir(dir_.filePath("file/sub"));
        FAIL() << "no error";
    } catch (const ESessionError& e) {
        EXPECT_TRUE(e.message().contains("ShaftSession")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(dir_.filePath("file"))) << e.message().toStdString();
    }
    EXPECT_EQ(s.PrivateDir(), "");
}

TEST_F(SessionTest, NetFolderGetsATrailingSlash) {
    Session s;
    s.setNetFileDir("/data/vessel");
    EXPECT_EQ(s.NetFileDir(), "/data/vessel/");
    s.setNetFileDir("/data/vessel/");
    EXPECT_EQ(s.NetFileDir(), "/data/vessel/");
    s.setNetFileDir("");
    EXPECT_EQ(s.NetFileDir(), "");
}

TEST_F(SessionTest, EverySessionSeesASavedAliasChange) {
    // Both sessions read the same user configuration holding two aliases. Alias names match
    // regardless of case, and their paths gain a trailing slash.
    write(userFile(), aliases({{"QVN", "/data/one"}, {"QVNMaster", "/office"}}));
    Session main("MainSession");
    Session plugin("ShaftSession");
    QStringList names = plugin.GetAliasNames();
    names.sort();
    EXPECT_EQ(names, QStringList({"QVN", "QVNMaster"}));
    EXPECT_TRUE(plugin.hasAlias("qvn"));
    EXPECT_EQ(plugin.aliasPath("QVN"), "/data/one/");

    // A path saved through one session is seen at once by the other, both by aliasPath and by
    // resolveDatabasePath. An unknown alias gives nullopt, not an error.
    main.setAliasPath("QVN", "/data/two");
    EXPECT_EQ(plugin.aliasPath("QVN"), "/data/two/");
    EXPECT_EQ(plugin.resolveDatabasePath("QVN"), "/data/two/");
    EXPECT_EQ(plugin.aliasPath("Foreign"), std::nullopt);
}

TEST_F(SessionTest, DatabaseNamesResolveToFolders) {
    write(userFile(), aliases({{"QVN", "/data/vessel"}, {"MRX Printout", "/mrx/"}}));
    Session s("S");
    struct Case {
        QString database;
        QString folder;
    };
    // A name matching an alias, in any case, gives that alias's path. Names holding a path
    // separator, and ".", are taken as folders, absolute or relative, and gain a trailing slash.
    const QList<Case> cases = {
        {"QVN", "/data/vessel/"},
        {"qvn", "/data/vessel/"},
        {"MRX Printout", "/mrx/"},
        {"/tmp/QVN", "/tmp/QVN/"},
        {"/tmp/QVN/", "/tmp/QVN/"},
        {"data/private", "data/private/"},
        {".", "./"},
        {dir_.path(), dir_.path() + "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.resolveDatabasePath(c.database), c.folder) << c.database.toStdString();
}

TEST_F(SessionTest, AFolderNameResolvesWithoutTheConfiguration) {
    // Tables named by their folder open even while the configuration cannot be read; an alias cannot.
    write(userFile(), "{ not a configuration");
    Session s("S");
    // Folder names need no configuration, and a backslash becomes a forward slash. The alias QVN
    // depends on the unreadable file, so resolving it throws.
    EXPECT_EQ(s.resolveDatabasePath("/tmp/QVN"), "/tmp/QVN/");
    EXPECT_EQ(s.resolveDatabasePath("data\\private"), "data/private/");
    EXPECT_THROW(s.resolveDatabasePath("QVN"), std::exception);
}

TEST_F(SessionTest, UnresolvableDatabaseNamesAreClearErrors) {
    // QVN is an alias with an empty path. Each failure must raise ESessionError, and every message
    // except the one for QVN must carry the session's name.
    write(userFile(), aliases({{"QVN", ""}}));
    Session s("DataSession");
    struct Case {
        QString database;
        QString expected;
    };
    const QList<Case> cases = {
        {"Nowhere", "Unknown database alias \"Nowhere\""},
        {"QVN", "\"QVN\" has no PATH"},
        {"", "no database"},
    };
    for (const Case& c : cases) {
        try {
            s.resolveDatabasePath(c.database);
            ADD_FAILURE() << "no error for " << c.database.toStdString();
        } catch (const ESessionError& e) {
            EXPECT_TRUE(e.message().contains(c.expected)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("DataSession") || c.database == "QVN")
                << e.message().toStdString();
        }
    }
}

// A cursor stand-in: counts closes and, like a real cursor, leaves the session when it closes.
class FakeCursor : public SessionClient {
public:
    // Registers itself with the session on construction, so every FakeCursor starts as a client.
    explicit FakeCursor(Session& s) : session_(s) { session_.addClient(this); }
    // Removing a dependent here lets a pass over the clients meet one that is already gone. The
    // throw comes after the removal, so even a failing client has left the session.
    void sessionClosing() override {
        ++closes;
        if (alsoRemove)
            session_.removeClient(alsoRemove);
        session_.removeClient(this);
        if (fails)
            throw std::runtime_error("cannot close");
    }
    int closes = 0;
    bool fails = false;
    // Another client that this one takes out of the session while closing.
    SessionClient* alsoRemove = nullptr;

private:
    Session& session_;
};

TEST_F(SessionTest, CloseClosesEveryClientOnce) {
    Session s("S");
    EXPECT_FALSE(s.isActive());
    FakeCursor a(s), b(s);
    s.addClient(&a); // a second registration is the same client
    EXPECT_TRUE(s.isActive());
    EXPECT_EQ(s.clientCount(), 2);
    // close calls sessionClosing once for each distinct client and leaves the session inactive; a
    // second close finds no clients.
    s.close();
    EXPECT_EQ(a.closes, 1);
    EXPECT_EQ(b.closes, 1);
    EXPECT_FALSE(s.isActive());
    EXPECT_EQ(s.clientCount(), 0);
    s.close();
    EXPECT_EQ(a.closes, 1);
}

TEST_F(SessionTest, CloseAllKeepsTheSessionOpenAndSkipsRemovedClients) {
    Session s("S");
    s.open();
    FakeCursor a(s), b(s), c(s);
    s.removeClient(&b);
    a.alsoRemove = &c; // closing a closes its dependent c itself
    // The session stays active through closeAll. b was removed beforehand and a removes c during
    // the pass, so neither b nor c is closed.
    s.closeAll();
    EXPECT_EQ(a.closes, 1);
    EXPECT_EQ(b.closes, 0);
    EXPECT_EQ(c.closes, 0);
    EXPECT_TRUE(s.isActive());
}

TEST_F(SessionTest, AFailingClientDoesNotKeepTheOthersOpen) {
    Session s("S");
    FakeCursor a(s), b(s);
    a.fails = true;
    // The exception from a reaches the caller only after b has been closed as well, and no client
    // stays registered.
    EXPECT_THROW(s.close(), std::runtime_error);
    EXPECT_EQ(a.closes, 1);
    EXPECT_EQ(b.closes, 1);
    EXPECT_EQ(s.clientCount(), 0);
}

TEST_F(SessionTest, DestroyingTheSessionClosesItsClients) {
    auto s = std::make_unique<Session>("S");
    FakeCursor a(*s);
    // Resetting the pointer destroys the session, which closes the still-registered a.
    s.reset();
    EXPECT_EQ(a.closes, 1);
}

} // namespace
