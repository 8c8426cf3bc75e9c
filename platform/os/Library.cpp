#include "platform/os/Library.h"

#include "platform/os/Folders.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <cerrno>

namespace platform::os {

// The process's one QLibrary for a file and how many Library objects hold it. QLibrary objects that
// attach to a file another one has loaded do not keep it loaded on their own: the first unload unmaps
// it for all of them, so the count is kept here.
struct Library::Hold {
    QString key; // the file's canonical path
    QLibrary library;
    int holders = 0;
};

namespace {

QMutex holdsMutex;

QHash<QString, std::weak_ptr<Library::Hold>>& holds() {
    static QHash<QString, std::weak_ptr<Library::Hold>> map;
    return map;
}

} // namespace

Library::~Library() {
    unload();
}

void Library::fail(int code, const QString& text) {
    errorCode_ = code;
    errorString_ = text;
}

bool Library::isBareFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String("."))
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c == QChar(0))
            return false;
    }
    return !name.contains(QLatin1String(".."));
}

QString Library::platformFileName(const QString& storedName) {
    if (storedName.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        return storedName.chopped(4) + QLatin1String(".so");
    if (!storedName.contains(u'.'))
        return storedName + QLatin1String(".so");
    return storedName;
}

bool Library::load(const QString& storedName) {
    unload();
    errorCode_ = 0;
    errorString_.clear();
    if (!isBareFileName(storedName)) {
        fail(EINVAL, QStringLiteral("\"%1\" is not a library file name; a library must be a plain file name "
                                    "in the program folder.")
                         .arg(storedName));
        return false;
    }
    const QString name = platformFileName(storedName);
    const QString folder = ProgramFolder();
    const QString path = findFileCaseInsensitive(folder, name);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        fileName_ = joinPath(folder, name);
        fail(ENOENT, QStringLiteral("The library \"%1\" was not found in \"%2\".").arg(name, folder));
        return false;
    }
    fileName_ = path;
    const QString key = QFileInfo(path).canonicalFilePath();
    QMutexLocker lock(&holdsMutex);
    std::shared_ptr<Hold> hold = holds().value(key).lock();
    if (!hold) {
        hold = std::make_shared<Hold>();
        hold->key = key;
        hold->library.setFileName(path);
        // Resolve everything now: a library that lacks a symbol fails here, not in the middle of a call.
        hold->library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        errno = 0;
        const bool ok = hold->library.load();
        const int error = errno;
        if (!ok) {
            fail(error, hold->library.errorString());
            return false;
        }
        holds().insert(key, hold);
    }
    ++hold->holders;
    hold_ = std::move(hold);
    loaded_ = true;
    return true;
}

bool Library::isSoleHolder() const {
    QMutexLocker lock(&holdsMutex);
    return loaded_ && hold_ && hold_->holders == 1;
}

QFunctionPointer Library::resolve(const char* symbol) {
    if (!loaded_) {
        fail(0, QStringLiteral("No library is loaded to find \"%1\" in.").arg(QLatin1String(symbol)));
        return nullptr;
    }
    const QFunctionPointer function = hold_->library.resolve(symbol);
    if (!function)
        fail(0, QStringLiteral("The library \"%1\" has no entry point \"%2\".")
                    .arg(fileName_, QLatin1String(symbol)));
    return function;
}

void Library::unload() {
    if (!loaded_)
        return;
    loaded_ = false;
    QMutexLocker lock(&holdsMutex);
    const std::shared_ptr<Hold> hold = std::move(hold_);
    if (--hold->holders > 0)
        return;
    holds().remove(hold->key);
    // False here means something outside the Library objects (a plain QLibrary) still holds the file,
    // which is no failure of ours.
    hold->library.unload();
}

} // namespace platform::os
