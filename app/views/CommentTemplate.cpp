/*
 * Finds the stroke's RTF comment template in a data folder and loads it into a QTextDocument.
 * Every failure is raised as a platform::Exception before the document is touched.
 */
#include "app/views/CommentTemplate.h"

#include "platform/os/Folders.h"
#include "platform/richtext/RichText.h"
#include "platform/rtl/Exception.h"

#include <QDir>
#include <QFile>

namespace qvnw {

QString CommentTemplatePath(const QString& dataFolder, int stroke) {
    // Only stroke 2 picks the two-stroke file; every other value, 4 or 0 included, picks
    // QVNCommentsfile4.rtf.
    const QString name =
        stroke == 2 ? QStringLiteral("QVNCommentsfile.rtf") : QStringLiteral("QVNCommentsfile4.rtf");
    // Templates come from other computers too, spelled in their letter case.
    const QString found = platform::os::findFileCaseInsensitive(dataFolder, name);
    // With no match, the expected name is returned, so LoadCommentTemplate's existence check
    // reports it under that name.
    return found.isEmpty() ? QDir(dataFolder).filePath(name) : found;
}

void LoadCommentTemplate(const QString& path, QTextDocument& document) {
    QFile file(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (!file.exists())
        throw platform::Exception(
            QStringLiteral("The comment template %1 does not exist.\rPut the template file into the data "
                           "folder and load it again.")
                .arg(shown));
    // The exception is built only when it is thrown, so errorString describes the open or read
    // that failed.
    const auto unreadable = [&] {
        return platform::Exception(QStringLiteral("The comment template %1 could not be read: %2\rCheck that "
                                                  "the file can be read and load it again.")
                                       .arg(shown, file.errorString()));
    };
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable();
    const QByteArray content = file.readAll();
    // The error is checked after readAll so a failed read is reported rather than handing
    // incomplete RTF to the parser.
    if (file.error() != QFileDevice::NoError)
        throw unreadable();
    platform::richtext::readRtf(content, document);
}

} // namespace qvnw
