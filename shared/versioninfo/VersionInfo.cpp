#include "shared/versioninfo/VersionInfo.h"

#include <array>

namespace qvnw {

void GetVersionInfo(const QString& fileName, TVersionInfo& info) {
    // Every field is replaced, so nothing of an earlier file survives a file without a block.
    info = platform::os::GetVersionInfo(fileName);
}

QString programModeName(int programMode) {
    static const std::array<const char*, 6> names = {"Normal mode", "Browse mode",       "Office mode",
                                                     "Pro mode",    "Office mode (pro)", "Browse mode (pro)"};
    if (programMode < 0 || programMode >= int(names.size()))
        return QStringLiteral("Unknown mode");
    return QString::fromLatin1(names[std::size_t(programMode)]);
}

} // namespace qvnw
