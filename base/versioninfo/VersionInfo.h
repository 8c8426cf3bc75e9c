#pragma once
// The version block of an executable file as the about box, the progress window, the reports and the
// datalogger plug-ins' status windows show it.

#include "platform/os/VersionBlock.h"

#include <QString>

namespace qvnw {

// Eleven texts in the block's order: CompanyName, FileDescription, FileVersion, InternalName,
// LegalCopyright, LegalTradeMarks, OriginalFilename, ProductName, ProductVersion, Comments and Language (the
// name of the language of the translation that was read). A value the file does not have stays empty.
using TVersionInfo = platform::os::VersionInfo;

// Empties all eleven fields, then fills them from the file's version block (its first translation).
// A missing or unreadable file, or one without a block, leaves them empty; nothing is reported.
void GetVersionInfo(const QString& fileName, TVersionInfo& info);

} // namespace qvnw
