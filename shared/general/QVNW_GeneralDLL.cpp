#include "shared/general/QVNW_General.h"

#include "platform/os/Library.h"

namespace qvnw {

bool CallDLLProcedure(const QString& libraryFile, const QString& procName, double& arg1, double& arg2,
                      std::uint8_t flag) {
    using Procedure = void (*)(double*, double*, std::uint8_t);
    // The library object frees what it loaded when it goes, also while an exception leaves.
    platform::os::Library library;
    if (!library.load(libraryFile))
        throw EDLLException(QStringLiteral("Unable to load DLL %1!\r\nReason: %2.")
                                .arg(libraryFile)
                                .arg(library.errorCode()));
    const auto procedure = library.resolveAs<Procedure>(procName.toLatin1().constData());
    if (!procedure) {
        library.unload();
        throw EDLLException(
            QStringLiteral("Unable to link to function %1 in DLL %2!").arg(procName, libraryFile));
    }
    procedure(&arg1, &arg2, flag);
    library.unload();
    return true;
}

} // namespace qvnw
