#include "platform/os/Library.h"

#include "platform/os/Folders.h"

#include <QFileInfo>

#include <cerrno>

namespace platform::os {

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
        library_.setFileName(joinPath(folder, name));
        fail(ENOENT, QStringLiteral("The library \"%1\" was not found in \"%2\".").arg(name, folder));
        return false;
    }
    library_.setFileName(path);
    // Resolve everything now: a library that lacks a symbol fails here, not in the middle of a call.
    library_.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    errno = 0;
    loaded_ = library_.load();
    const int error = errno;
    if (!loaded_)
        fail(error, library_.errorString());
    return loaded_;
}

QFunctionPointer Library::resolve(const char* symbol) {
    if (!loaded_) {
        fail(0, QStringLiteral("No library is loaded to find \"%1\" in.").arg(QLatin1String(symbol)));
        return nullptr;
    }
    const QFunctionPointer function = library_.resolve(symbol);
    if (!function)
        fail(0, QStringLiteral("The library \"%1\" has no entry point \"%2\".")
                    .arg(library_.fileName(), QLatin1String(symbol)));
    return function;
}

void Library::unload() {
    if (!loaded_)
        return;
    loaded_ = false;
    // False here also means another holder keeps the file loaded, which is no failure of ours.
    library_.unload();
}

} // namespace platform::os
