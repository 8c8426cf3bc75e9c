// The library's C entry points. Nothing raised inside reaches the caller: each entry point catches
// everything, writes an error-log row (or the fallback log) and returns failure where it has a result.

#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "common/CorvelMisc.h"
#include "common/CorvelTableUtility.h"
#include "common/Corvel_DM.h"
#include "common/EntryGuard.h"

namespace {

using ventrix::guarded;
using ventrix::guardedVoid;

QStringList entries(const TErrVarArray* array) {
    QStringList list;
    for (int i = 1; i <= 9; ++i)
        list << (array ? corvel::errVar(*array, i) : QString());
    return list;
}

} // namespace

extern "C" {

bool CorvelCreateDM(uint8_t mode) {
    return guarded("Corvel_DM", "CorvelCreateDM", false, [mode] {
        corvel::createDataModule(mode);
        return true;
    });
}

void CorvelFreeDM() {
    guardedVoid("Corvel_DM", "CorvelFreeDM", [] { corvel::freeDataModule(); });
}

bool CorvelLoadDatafilesDM() {
    return guarded("Corvel_DM", "CorvelLoadDatafilesDM", false, [] {
        corvel::TDM_Corvel* dm = corvel::DM_Corvel();
        if (!dm)
            throw platform::Exception(
                QStringLiteral("The data tables cannot be opened: the Corvel data module "
                               "does not exist. Create it first (CorvelCreateDM)."));
        dm->activateDataFiles();
        return true;
    });
}

void CorvelFreeDatafilesDM() {
    guardedVoid("Corvel_DM", "CorvelFreeDatafilesDM", [] {
        if (corvel::TDM_Corvel* dm = corvel::DM_Corvel())
            dm->freeDataFiles();
    });
}

void WriteToErrSystemDB(const ShortString* unitName, const ShortString* functionName,
                        const ShortString* message, const TErrVarArray* varNames,
                        const TErrVarArray* varValues, uint8_t criticality) {
    // writeErrorLogRow never throws; the guard only covers reading the arguments (a fault there goes to
    // stderr, as the guard does not call the writer from inside the writer).
    guardedVoid("CorvelMisc", "WriteToErrSystemDB", [&] {
        corvel::writeErrorLogRow(corvel::fromShortString(unitName), corvel::fromShortString(functionName),
                                 corvel::fromShortString(message), entries(varNames), entries(varValues),
                                 criticality);
    });
}

void ClearErrVarArrays(TErrVarArray* varNames, TErrVarArray* varValues) {
    for (TErrVarArray* array : {varNames, varValues}) {
        if (!array)
            continue;
        for (int i = 1; i <= 9; ++i)
            array->item(i) = ShortString{};
    }
}

bool EmptyErrorLogTable() {
    return guarded("CorvelMisc", "EmptyErrorLogTable", false, [] {
        corvel::emptyErrorLog();
        return true;
    });
}

bool RebuildTable(const ShortString* fileName, bool hidden) {
    return guarded("TableUtility", "RebuildTable", false,
                   [&] { return corvel::rebuildTable(corvel::fromShortString(fileName), hidden); });
}

bool VerifyTable(const ShortString* fileName, bool hidden) {
    return guarded("TableUtility", "VerifyTable", false,
                   [&] { return corvel::verifyTable(corvel::fromShortString(fileName), hidden); });
}

} // extern "C"
