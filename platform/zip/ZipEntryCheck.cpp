/*
 * Decides from an entry's name, its stored Unix file type and its first bytes whether it may leave
 * or enter an archive. Each test returns a reason text rather than a flag, so callers can record
 * it. checkEntryName applies its tests in a fixed order, and the first failing one gives the
 * reason. isExecutableName and hasExecutableHeader are also used on their own when files are
 * zipped.
 */
#include "platform/zip/ZipEntryCheck.h"

#include <QRegularExpression>
#include <sys/stat.h>

namespace platform::zip {

namespace {

constexpr int kMaxNameBytes = 255;
// The "made by" systems whose external attributes carry a Unix mode in their high 16 bits.
constexpr quint8 kOpsysUnix = 3;
constexpr quint8 kOpsysMacOSX = 19;
constexpr quint32 kDosFolderAttribute = 0x10;

// Counts the C0 control range and DEL, tested per UTF-16 unit.
bool hasControlCharacter(const QString& name) {
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

} // namespace

bool isExecutableName(const QString& fileName) {
    // Compiled once; the second alternative covers versioned libraries, e.g. "libx.so.1.2" matches
    // while "x.so.txt" does not.
    static const QRegularExpression pattern(QStringLiteral("\\.(dll|exe|so)$|\\.so\\.[0-9.]+$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(fileName).hasMatch();
}

bool hasExecutableHeader(const QByteArray& firstBytes) {
    return firstBytes.startsWith("\x7f"
                                 "ELF") ||
           firstBytes.startsWith("MZ");
}

QString specialFileKind(quint8 opsys, quint32 externalAttributes) {
    if (opsys == kOpsysUnix || opsys == kOpsysMacOSX) {
        const mode_t mode = externalAttributes >> 16;
        // Type 0 and regular files fall through to the DOS folder bit below, which is checked for
        // every system; e.g. attributes (S_IFLNK | 0777) << 16 give "a link".
        switch (mode & S_IFMT) {
        case 0:
        case S_IFREG:
            break;
        case S_IFDIR:
            return QStringLiteral("a folder");
        case S_IFLNK:
            return QStringLiteral("a link");
        default:
            return QStringLiteral("a device or FIFO");
        }
    }
    if (externalAttributes & kDosFolderAttribute)
        return QStringLiteral("a folder");
    return {};
}

EntryNameCheck checkEntryName(const QString& name) {
    EntryNameCheck check;
    auto reject = [&check](const QString& why) {
        check.rejection = why;
        return check;
    };
    if (name.isEmpty())
        return reject(QStringLiteral("the entry has no name"));
    if (hasControlCharacter(name))
        return reject(QStringLiteral("the name holds a control character"));
    if (name.startsWith(u'/') || name.startsWith(u'\\'))
        return reject(QStringLiteral("the name is an absolute path"));
    if (name.contains(u':'))
        return reject(QStringLiteral("the name holds a drive or stream (\":\")"));
    // Both separators split, so a\..\b is caught as well as a/../b.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList parts = name.split(separators);
    if (parts.contains(QStringLiteral("..")))
        return reject(QStringLiteral("the name leads out of the target folder (\"..\")"));
    const QString last = parts.last();
    // A trailing separator, e.g. "dir/" splitting into "dir" and "", marks a folder entry; it is
    // flagged as such but still rejected.
    if (last.isEmpty() && parts.size() > 1) {
        check.isFolder = true;
        return reject(QStringLiteral("a folder (folders are not extracted)"));
    }
    if (last.isEmpty() || last == QStringLiteral("."))
        return reject(QStringLiteral("the name has no file part"));
    // Measured in UTF-8 bytes: 128 two-byte characters make 256 and are refused.
    if (last.toUtf8().size() > kMaxNameBytes)
        return reject(QStringLiteral("the file name is longer than 255 bytes"));
    if (isExecutableName(last))
        return reject(QStringLiteral("a program library is never taken from an archive"));
    check.fileName = last;
    return check;
}

} // namespace platform::zip
