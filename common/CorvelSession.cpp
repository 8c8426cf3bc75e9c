#include "common/CorvelSession.h"

#include "common/NoDestructor.h"
#include "platform/os/Folders.h"

namespace corvel {

platform::db::Session& defaultSession() {
    static NoDestructor<platform::db::Session> session(QStringLiteral("Default"));
    return session.get();
}

QString privateFolder() {
    // Read each time: TEMP may change between modules (tests, a re-pointed environment).
    return platform::os::makePrivateFolder(
        platform::os::joinPath(platform::os::privateTempFolder(), "Corvel"));
}

} // namespace corvel
