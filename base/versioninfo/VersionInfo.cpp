#include "base/versioninfo/VersionInfo.h"

namespace qvnw {

void GetVersionInfo(const QString& fileName, TVersionInfo& info) {
    // Every field is replaced, so nothing of an earlier file survives a file without a block.
    info = platform::os::GetVersionInfo(fileName);
}

} // namespace qvnw
