/*
 * Derives file and folder names from a ship's name and checks names read from elsewhere. Two
 * regular expressions strip different character sets for archives and for folders. A matcher
 * recognises a ship's transfer archives. Two small helpers order files by date and drop the
 * fraction of a second.
 */
#include "app/office/ShipNames.h"

#include <QRegularExpression>
#include <algorithm>

namespace qvnw::office {

// Control characters (a NUL among them) never reach a file name: a NUL would end the name the system sees.
QString RemoveInvalidFileChars(const QString& name) {
    // Unlike the folder name, the archive name part also loses spaces.
    static const QRegularExpression invalid(QStringLiteral("[ \"\\\\/:*?><|\\p{Cc}]"));
    return QString(name).remove(invalid);
}

QString shipDirectoryCandidate(const QString& shipName, int number) {
    static const QRegularExpression invalid(QStringLiteral("[\"*/:<>?\\\\|\\p{Cc}]"));
    // For "Sea Star" and number 2, the suffix is " 2" and the limit is 50 − 2 = 48 characters.
    // "QVNData - Sea Star" has 18, so the result is "QVNData - Sea Star 2".
    const QString suffix = number > 0 ? QStringLiteral(" ") + QString::number(number) : QString();
    QString base = (QStringLiteral("QVNData - ") + QString(shipName).remove(invalid))
                       .left(kShipDirectorySize - int(suffix.size()));
    // The stored value loses trailing blanks; the folder must be named as stored.
    while (base.endsWith(u' '))
        base.chop(1);
    return base + suffix;
}

bool isPlainName(const QString& name) {
    // The blank test uses the trimmed name, so "   " is refused. Any other characters, dots
    // included, are accepted.
    return !name.trimmed().isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

bool isTransferArchiveOf(const QString& fileName, const QString& cleanedName) {
    if (cleanedName.isEmpty())
        return false;
    // Escaping makes dots or brackets in the cleaned name match literally. Day and month take one
    // or two digits, and the year takes four.
    const QRegularExpression pattern(QStringLiteral("^QVN_Data_%1_\\d{1,2}_\\d{1,2}_\\d{4}\\.zip$")
                                         .arg(QRegularExpression::escape(cleanedName)),
                                     QRegularExpression::CaseInsensitiveOption);
    return pattern.match(fileName).hasMatch();
}

void SortFilesByDate(QList<DatedFile>& files) {
    // stable_sort keeps files of equal date in their incoming order.
    std::stable_sort(files.begin(), files.end(),
                     [](const DatedFile& a, const DatedFile& b) { return a.date < b.date; });
}

QDateTime wholeSeconds(const QDateTime& when) {
    if (!when.isValid())
        return when;
    QDateTime cut = when;
    // Only the fraction of a second is dropped; the date and the time spec stay. An invalid value
    // is returned unchanged.
    cut.setTime(QTime(when.time().hour(), when.time().minute(), when.time().second()));
    return cut;
}

} // namespace qvnw::office
