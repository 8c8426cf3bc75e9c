#pragma once
// Reads a file's version block (embedded by the build's ventrix_version_block) without loading the file.

#include <QString>

namespace platform::os {

// The ten version strings of the block's first translation, then that translation's language name.
struct VersionInfo {
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTradeMarks;
    QString OriginalFilename;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    QString Language;

    bool operator==(const VersionInfo&) const = default;
};

// All fields empty when the file is missing, unreadable, not an ELF file, or has no (valid) block;
// a value the block lacks stays empty.
VersionInfo GetVersionInfo(const QString& filePath);

// The name of a language identifier ("0409" -> "English (United States)"); empty when unknown.
QString languageName(quint16 languageId);

} // namespace platform::os
