/*
 * Maps a help file name to an HTML file in the program folder's help folder and opens it through a
 * replaceable URL opener. The default opener starts xdg-open without waiting and shows the page in
 * the built-in viewer when the opener is missing, fails to start or exits with an error. An opener
 * that returns false gets the same fallback at once in openHelp. HelpOpenerOverride swaps the
 * installed opener under a mutex and restores the previous one when destroyed, so overrides nest.
 */
#include "platform/desktop/Help.h"

#include "platform/desktop/HelpViewer.h"
#include "platform/os/Folders.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>

#include <utility>

namespace platform::os {

namespace {

// Guards installedOpener; the opener is copied out under the lock and called after the lock is
// released.
QMutex openerMutex;
UrlOpener installedOpener;

// The desktop's opener says only later whether a browser took the page: when it fails, the page shows in
// the program's own viewer instead.
bool openWithDesktopOpener(const QUrl& url) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty() || !QCoreApplication::instance())
        return false;
    // Parented to the application so it outlives this call; it deletes itself when it finishes or
    // fails to start.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, url](int exitCode, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || exitCode != 0)
                             showHelpInViewer(url);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, url](QProcess::ProcessError error) {
                         // Other errors are followed by finished, which handles them; a failed
                         // start emits no finished, so it is handled here.
                         if (error != QProcess::FailedToStart)
                             return;
                         showHelpInViewer(url);
                         process->deleteLater();
                     });
    process->start(opener, {url.toString(QUrl::FullyEncoded)});
    // True means only that the opener was started; its failure is handled later, in the handlers.
    return true;
}

UrlOpener currentOpener() {
    QMutexLocker lock(&openerMutex);
    if (installedOpener)
        return installedOpener;
    return &openWithDesktopOpener;
}

QString htmlName(const QString& helpFileName) {
    // Backslashes become slashes so that Windows-style paths give their base name:
    // "docs\\guide.chm" gives "help/guide.html".
    const QString name = QFileInfo(QString(helpFileName).replace(u'\\', u'/')).completeBaseName();
    return QStringLiteral("help/") + name + QStringLiteral(".html");
}

QString existingHelpFile(const QString& helpFileName) {
    // Letter case is ignored in the lookup, and a directory at that path counts as missing.
    const QString path = findFileCaseInsensitive(ProgramFolder(), htmlName(helpFileName));
    return QFileInfo(path).isFile() ? path : QString();
}

} // namespace

QString helpFilePath(const QString& helpFileName) {
    const QString existing = existingHelpFile(helpFileName);
    // When the file is missing, the expected path is returned so that callers can show it.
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
        showHelpInViewer(url);
    return true;
}

HelpOpenerOverride::HelpOpenerOverride(UrlOpener opener) {
    QMutexLocker lock(&openerMutex);
    // The old opener is kept so that the destructor can restore it.
    previous_ = std::exchange(installedOpener, std::move(opener));
}

HelpOpenerOverride::~HelpOpenerOverride() {
    QMutexLocker lock(&openerMutex);
    installedOpener = std::move(previous_);
}

} // namespace platform::os
