/*
 * Loads a library, resolves one entry point by its Latin-1 name and calls it through a fixed
 * signature of two double pointers and a byte flag.
 */
#include "shared/general/QVNW_General.h"

#include "platform/os/Library.h"

namespace qvnw {

DLLProcedure::DLLProcedure(const QString& libraryFile, const QString& procName)
    : library_(std::make_unique<platform::os::Library>()) {
    // library_ is already constructed when this throws, so the Library object is destroyed along
    // with the failed DLLProcedure.
    if (!library_->load(libraryFile))
        throw EDLLException(QStringLiteral("Unable to load DLL %1!\r\nReason: %2.")
                                .arg(libraryFile)
                                .arg(library_->errorCode()));
    procedure_ = library_->resolveAs<Procedure>(procName.toLatin1().constData());
    if (!procedure_)
        throw EDLLException(
            QStringLiteral("Unable to link to function %1 in DLL %2!").arg(procName, libraryFile));
}

DLLProcedure::~DLLProcedure() = default;

void DLLProcedure::call(double& arg1, double& arg2, std::uint8_t flag) {
    procedure_(&arg1, &arg2, flag);
}

bool CallDLLProcedure(const QString& libraryFile, const QString& procName, double& arg1, double& arg2,
                      std::uint8_t flag) {
    // The temporary and its Library object are destroyed right after this single call.
    DLLProcedure(libraryFile, procName).call(arg1, arg2, flag);
    return true;
}

} // namespace qvnw
