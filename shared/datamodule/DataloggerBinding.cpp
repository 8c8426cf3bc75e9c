/*
 * Implements the binding by forwarding each call to the free function of the same name: the
 * datalogger loader in qvnw, and Corvel's exports through the global scope. Both are qualified so
 * that no call lands back on the member itself. defaultDataloggerBinding hands out one static
 * instance made on first use.
 */
#include "shared/datamodule/DataloggerBinding.h"

#include "common/CorvelInterface.h"
#include "shared/datamodule/QVNW_DataloggerInterface.h"

namespace qvnw {

void CorvelDataloggerBinding::FreeDataloggerDLL(bool withMainDataModule) {
    qvnw::FreeDataloggerDLL(withMainDataModule);
}

void CorvelDataloggerBinding::LoadDataloggerDLL(const QString& fileName, bool withMainDataModule) {
    qvnw::LoadDataloggerDLL(fileName, withMainDataModule);
}

void CorvelDataloggerBinding::CorvelFreeDatafilesDM() {
    ::CorvelFreeDatafilesDM();
}

void CorvelDataloggerBinding::CorvelFreeDM() {
    ::CorvelFreeDM();
}

bool CorvelDataloggerBinding::CorvelCreateDM(uint8_t mode) {
    return ::CorvelCreateDM(mode);
}

DataloggerBinding& defaultDataloggerBinding() {
    static CorvelDataloggerBinding binding;
    return binding;
}

} // namespace qvnw
