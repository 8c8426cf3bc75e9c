#pragma once
// Names an office derives from a ship's name: its folder under the office folder and the transfer archives
// the ship's export writes.

#include <QDateTime>
#include <QList>
#include <QString>

namespace qvnw::office {

// ShipDirectory holds at most this many characters.
inline constexpr int kShipDirectorySize = 50;

// The ship's name without blanks, double quotes, \ / : * ? > < | and control characters (the name part of its
// transfer archives).
QString RemoveInvalidFileChars(const QString& name);

// "QVNData - " + the name without the double quote, * / : < > ? \ | and control characters, cut so that it
// fits ShipDirectory with the suffix (" 1", " 2", ... for number above 0).
QString shipDirectoryCandidate(const QString& shipName, int number);

// True when name is one plain file or folder name: not blank, not "." or "..", no separator.
bool isPlainName(const QString& name);

// True when fileName is a transfer archive of the ship whose cleaned name is given:
// "QVN_Data_" + cleaned name + "_" + day + "_" + month + "_" + year + ".zip", letter case ignored. An empty
// cleaned name matches nothing.
bool isTransferArchiveOf(const QString& fileName, const QString& cleanedName);

struct DatedFile {
    QString name;
    QDateTime date;
};
// Oldest first; files of the same date keep their order.
void SortFilesByDate(QList<DatedFile>& files);

// The date in whole seconds, as LastImport is stored and compared.
QDateTime wholeSeconds(const QDateTime& when);

} // namespace qvnw::office
