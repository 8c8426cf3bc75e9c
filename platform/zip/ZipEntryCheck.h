#pragma once
// What may come out of an archive, and what may go into one, decided from names and first bytes alone.

#include <QByteArray>
#include <QString>

namespace platform::zip {

struct EntryNameCheck {
    QString fileName;  // the bare name to write; empty when rejected or a folder
    QString rejection; // why the entry is left out; empty when accepted
    bool isFolder = false;
};

// The bare file name an entry may be written under, or why not: an absolute name, a drive or stream (":"),
// a ".." component, a control character, an empty, "." or ".." last component, a last component over 255
// bytes, or a program library (executableName).
EntryNameCheck checkEntryName(const QString& name);

// ".dll", ".so" (also "x.so.1") and ".exe", letter case ignored.
bool isExecutableName(const QString& fileName);

// The file starts as a program does (ELF or MZ/PE).
bool hasExecutableHeader(const QByteArray& firstBytes);

// Unix file types stored in an entry's external attributes: "a link", "a device or FIFO", "a folder", or
// empty for a regular file (also when the archive's system stores no Unix mode).
QString specialFileKind(quint8 opsys, quint32 externalAttributes);

} // namespace platform::zip
