#include "platform/desktop/Help.h"

#include "platform/os/Folders.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMutex>

#include <utility>

namespace platform::os {

namespace {

QMutex openerMutex;
UrlOpener installedOpener;

UrlOpener currentOpener() {
    QMutexLocker lock(&openerMutex);
    if (installedOpener)
        return installedOpener;
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

QString htmlName(const QString& helpFileName) {
    const QString name = QFileInfo(QString(helpFileName).replace(u'\\', u'/')).completeBaseName();
    return QStringLiteral("help/") + name + QStringLiteral(".html");
}

QString existingHelpFile(const QString& helpFileName) {
    const QString path = findFileCaseInsensitive(ProgramFolder(), htmlName(helpFileName));
    return QFileInfo(path).isFile() ? path : QString();
}

} // namespace

QString helpFilePath(const QString& helpFileName) {
    const QString existing = existingHelpFile(helpFileName);
    return existing.isEmpty() ? joinPath(ProgramFolder(), htmlName(helpFileName)) : existing;
}

bool helpFileExists(const QString& helpFileName) {
    return !existingHelpFile(helpFileName).isEmpty();
}

bool openHelp(const QString& helpFileName, const QString& anchor) {
    const QString path = existingHelpFile(helpFileName);
    if (path.isEmpty())
        return false;
    QUrl url = QUrl::fromLocalFile(path);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    if (!currentOpener()(url))
        throw HelpError(QStringLiteral("Unable to open the help file \"%1\" in the web browser. Check that a "
                                       "default web browser is set up.")
                            .arg(path));
    return true;
}

HelpOpenerOverride::HelpOpenerOverride(UrlOpener opener) {
    QMutexLocker lock(&openerMutex);
    previous_ = std::exchange(installedOpener, std::move(opener));
}

HelpOpenerOverride::~HelpOpenerOverride() {
    QMutexLocker lock(&openerMutex);
    installedOpener = std::move(previous_);
}

} // namespace platform::os
