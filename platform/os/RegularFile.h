#pragma once
// Reading the small files a start depends on (settings, the database configuration) safely: a FIFO, a
// device or a link to one in their place would block the start or feed it without end, so only regular
// files up to a size are read, and a wrong one is named.

#include "platform/rtl/Exception.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform::os {

// The file is there but cannot be used; the message names it and says what to do.
class RegularFileError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// What the settings files and the database configuration may hold at most.
inline constexpr qint64 kConfigFileLimit = 1024 * 1024;

// The content of the file; nullopt when there is none (a link to nothing counts as none). Raises
// RegularFileError, naming the file as `what` "\"path\"", when it is not a regular file, holds more than
// maxBytes or cannot be read.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, const QString& what);

// The same tests without reading the content: false when there is no file, true when it may be read.
bool checkRegularFile(const QString& path, qint64 maxBytes, const QString& what);

} // namespace platform::os
