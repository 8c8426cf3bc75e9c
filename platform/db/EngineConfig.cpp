/*
 * Reads and writes the alias section of a JSON configuration file and caches it for the process
 * under one mutex. Each read finds the active file (the first existing search path, else the
 * user's) and compares its path and stat stamp with the cache; any difference reloads and
 * revalidates the aliases. Writes always go to the user's file through QSaveFile, keep its other
 * top-level keys and mark the cache stale, so the next read loads the saved content.
 */
#include "platform/db/EngineConfig.h"

#include "platform/os/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSaveFile>

#include <sys/stat.h>

namespace platform::db {

namespace {

// Appended to each configuration folder, the user's and every system one.
const QString kSubPath = QStringLiteral("Vesk/dbengine.json");
const QString kAliases = QStringLiteral("aliases");
const QString kPath = QStringLiteral("PATH");

// What identifies one version of the file on disk; an atomic save gives a new inode.
struct FileStamp {
    bool exists = false;
    qint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// A failed stat, such as for a missing file, yields a stamp with exists false and zeros, which
// compares equal to any other missing stamp.
FileStamp stampOf(const QString& path) {
    struct stat st {};
    FileStamp s;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.inode = qint64(st.st_ino);
    s.size = qint64(st.st_size);
    // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005.
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

// loaded false forces the next current() to read the file whatever path and stamp say.
struct Cache {
    QMutex mutex;
    bool loaded = false;
    QString path;
    FileStamp stamp;
    QJsonObject aliases;
};

Cache& cache() {
    // A function-local static, built once on first call even with several threads.
    static Cache c;
    return c;
}

QStringList systemConfigPaths() {
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    QStringList out;
    // "a::b" yields two paths, as empty entries are skipped; without XDG_CONFIG_DIRS only /etc/xdg
    // is searched.
    for (const QString& dir : dirs.split(u':', Qt::SkipEmptyParts))
        out << QDir(dir).filePath(kSubPath);
    return out;
}

// The configuration file in use, the first of the search paths that exists (else the first), with its
// stamp: one stat per path, as a table resolves its alias at every open.
std::pair<QString, FileStamp> activeConfig() {
    const QStringList paths = engineConfigSearchPaths();
    for (const QString& path : paths)
        if (FileStamp stamp = stampOf(path); stamp.exists)
            return {path, stamp};
    // The list always begins with the user's path, so constFirst is valid; when no file exists,
    // that path is returned with an empty stamp.
    return {paths.constFirst(), FileStamp{}};
}

QJsonObject readAliases(const QString& path) {
    std::optional<QByteArray> content;
    try {
        content = platform::os::readRegularFile(path, platform::os::kConfigFileLimit,
                                                QStringLiteral("The database configuration file"));
    } catch (const platform::os::RegularFileError& e) {
        throw EEngineConfigError(e.message());
    }
    // No content from readRegularFile means no aliases rather than an error.
    if (!content)
        return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*content, &error);
    auto damaged = [&path](const QString& why) {
        return EEngineConfigError(QStringLiteral("The database configuration file \"%1\" is damaged: %2. "
                                                 "Correct the file or delete it and set the aliases again.")
                                      .arg(path, why));
    };
    if (error.error != QJsonParseError::NoError)
        throw damaged(QStringLiteral("%1 at character %2").arg(error.errorString()).arg(error.offset + 1));
    if (!doc.isObject())
        throw damaged(QStringLiteral("it does not hold a JSON object"));
    const QJsonValue aliases = doc.object().value(kAliases);
    if (aliases.isUndefined())
        return {};
    if (!aliases.isObject())
        throw damaged(QStringLiteral("\"aliases\" is not an object"));
    const QJsonObject result = aliases.toObject();
    // Every alias is checked on load, so later lookups can call toObject and toString without
    // further checks; a missing PATH is allowed.
    for (auto it = result.begin(); it != result.end(); ++it) {
        if (!it.value().isObject())
            throw damaged(QStringLiteral("the alias \"%1\" is not an object").arg(it.key()));
        const QJsonValue path = it.value().toObject().value(kPath);
        if (!path.isUndefined() && !path.isString())
            throw damaged(QStringLiteral("PATH of the alias \"%1\" is not a text").arg(it.key()));
    }
    return result;
}

// Brings the cache up to date with the file; the caller holds the mutex.
const QJsonObject& current(Cache& c) {
    const auto [path, stamp] = activeConfig();
    // loaded is cleared before reading, so if readAliases throws the cache stays unloaded and the
    // next call tries again.
    if (!c.loaded || path != c.path || !(stamp == c.stamp)) {
        c.loaded = false;
        c.aliases = readAliases(path);
        c.path = path;
        c.stamp = stamp;
        c.loaded = true;
    }
    return c.aliases;
}

// The key as written in the file for an alias name in any letter case; empty when unknown.
QString findKey(const QJsonObject& aliases, const QString& alias) {
    // A linear, case-insensitive search: "qvn" finds the key "QVN" and returns it in the file's
    // spelling.
    for (auto it = aliases.begin(); it != aliases.end(); ++it)
        if (it.key().compare(alias, Qt::CaseInsensitive) == 0)
            return it.key();
    return {};
}

// Writes aliases into the user's file whichever file is active, so aliases read from a system file
// are copied into the user's file on the first change.
void save(Cache& c, const QJsonObject& aliases) {
    const QString path = userEngineConfigPath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw EEngineConfigError(QStringLiteral("Unable to create the folder \"%1\" for the database "
                                                "configuration. Check that you may write there.")
                                     .arg(folder));
    // Keep whatever else the file holds beside the aliases.
    QJsonObject root;
    try {
        if (const std::optional<QByteArray> content = platform::os::readRegularFile(
                path, platform::os::kConfigFileLimit, QStringLiteral("The database configuration file")))
            root = QJsonDocument::fromJson(*content).object();
    } catch (const platform::os::RegularFileError& e) {
        throw EEngineConfigError(e.message());
    }
    // The aliases section is replaced as a whole by the given object.
    root.insert(kAliases, aliases);
    QSaveFile out(path);
    // QSaveFile writes to a temporary file and renames it on commit, so readers see either the old
    // file or the new one.
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(root).toJson()) < 0 || !out.commit())
        throw EEngineConfigError(QStringLiteral("Unable to save the database configuration file \"%1\": %2. "
                                                "Check that you may write to it.")
                                     .arg(path, out.errorString()));
    // The save changes the inode, but clearing loaded also covers a stamp that happens to compare
    // equal.
    c.loaded = false;
}

void setPath(const QString& alias, const QString& path, bool adding) {
    Cache& c = cache();
    QMutexLocker lock(&c.mutex);
    // A copy of the cached aliases, changed here and then saved, so a failed save leaves the cache
    // untouched.
    QJsonObject aliases = current(c);
    const QString key = findKey(aliases, alias);
    if (adding && !key.isEmpty())
        throw EEngineConfigError(
            QStringLiteral("The database alias \"%1\" exists already; set its path instead.").arg(key));
    if (!adding && key.isEmpty())
        throw EEngineConfigError(
            QStringLiteral("Unknown database alias \"%1\". Add the alias to \"%2\" first.")
                .arg(alias, c.path));
    if (adding && alias.trimmed().isEmpty())
        throw EEngineConfigError(QStringLiteral("A database alias needs a name."));
    // An existing alias keeps its stored spelling: setting "qvn" updates "QVN".
    const QString name = adding ? alias : key;
    // Other parameters of the alias are kept; only PATH is set.
    QJsonObject params = aliases.value(name).toObject();
    params.insert(kPath, path);
    aliases.insert(name, params);
    save(c, aliases);
}

} // namespace

// An empty or unset XDG_CONFIG_HOME falls back to ~/.config.
QString userEngineConfigPath() {
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (home.isEmpty())
        home = QDir::home().filePath(QStringLiteral(".config"));
    return QDir(home).filePath(kSubPath);
}

QString activeEngineConfigPath() {
    return activeConfig().first;
}

// The result is kept per thread and rebuilt only when one of the three variables changes.
QStringList engineConfigSearchPaths() {
    // Every table open asks: the paths are built again only when the variables they come from change.
    struct Kept {
        QByteArray variables;
        QStringList paths;
    };
    thread_local Kept kept;
    QByteArray variables;
    for (const char* name : {"XDG_CONFIG_HOME", "HOME", "XDG_CONFIG_DIRS"})
        variables += (qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray("\x01")) + '\0';
    // The paths are empty on a thread's first call, which forces the first build.
    if (kept.paths.isEmpty() || variables != kept.variables) {
        kept.paths = QStringList{userEngineConfigPath()} + systemConfigPaths();
        kept.variables = variables;
    }
    return kept.paths;
}

// Checks in order: no configuration file, then a missing alias, and otherwise an alias without
// PATH.
QString aliasPathMissingMessage(const QString& alias) {
    const QString active = activeEngineConfigPath();
    if (!QFileInfo::exists(active)) {
        QStringList quoted;
        for (const QString& path : engineConfigSearchPaths())
            quoted << QStringLiteral("\"%1\"").arg(path);
        return QStringLiteral("The database configuration file does not exist; it is looked for at %1. "
                              "Create it with the alias \"%2\" and its PATH set to the vessel's data folder "
                              "(for example {\"aliases\": {\"%2\": {\"PATH\": \"/data/vessel/\"}}}), then "
                              "start again.")
            .arg(quoted.join(QStringLiteral(", then at ")), alias);
    }
    if (!engineHasAlias(alias))
        return QStringLiteral("The database alias \"%1\" is missing in %2. Add it with its PATH set to the "
                              "vessel's data folder and start again.")
            .arg(alias, active);
    return QStringLiteral("The database alias \"%1\" has no PATH in %2. Set its PATH to the vessel's data "
                          "folder and start again.")
        .arg(alias, active);
}

// Key order is that of QJsonObject, sorted by key.
QStringList engineAliasNames() {
    Cache& c = cache();
    QMutexLocker lock(&c.mutex);
    return current(c).keys();
}

bool engineHasAlias(const QString& alias) {
    Cache& c = cache();
    QMutexLocker lock(&c.mutex);
    return !findKey(current(c), alias).isEmpty();
}

std::optional<QString> engineAliasPath(const QString& alias) {
    Cache& c = cache();
    QMutexLocker lock(&c.mutex);
    const QJsonObject& aliases = current(c);
    const QString key = findKey(aliases, alias);
    if (key.isEmpty())
        return std::nullopt;
    QString path = aliases.value(key).toObject().value(kPath).toString();
    // "/data" becomes "/data/"; an empty or absent PATH stays empty.
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    return path;
}

void setEngineAliasPath(const QString& alias, const QString& path) {
    setPath(alias, path, false);
}

void addEngineAlias(const QString& alias, const QString& path) {
    setPath(alias, path, true);
}

// The next reading call reloads even when the path and stamp have not changed.
void reloadEngineConfig() {
    Cache& c = cache();
    QMutexLocker lock(&c.mutex);
    c.loaded = false;
}

} // namespace platform::db
