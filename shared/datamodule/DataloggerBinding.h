#pragma once
// What the main data module needs of the datalogger plug-in binding and of Corvel's data module while it
// restructures MeanData.DB and MeasData.DB: both hold those files open and must let go of them first, and
// both come back afterwards.

#include <QString>
#include <cstdint>

namespace qvnw {

class DataloggerBinding {
public:
    virtual ~DataloggerBinding() = default;

    // Frees the datalogger plug-in; withMainDataModule must equal the flag of the load it ends.
    virtual void FreeDataloggerDLL(bool withMainDataModule) = 0;
    // Loads the plug-in fileName (DataloggerType of General.DB); an empty name loads nothing.
    virtual void LoadDataloggerDLL(const QString& fileName, bool withMainDataModule) = 0;

    // Corvel's data module (CorvelInterface.h).
    virtual void CorvelFreeDatafilesDM() = 0;
    virtual void CorvelFreeDM() = 0;
    virtual bool CorvelCreateDM(uint8_t mode) = 0;
};

// Calls Corvel's exports and the process's datalogger binding (QVNW_DataloggerInterface.h).
class CorvelDataloggerBinding : public DataloggerBinding {
public:
    void FreeDataloggerDLL(bool withMainDataModule) override;
    void LoadDataloggerDLL(const QString& fileName, bool withMainDataModule) override;
    void CorvelFreeDatafilesDM() override;
    void CorvelFreeDM() override;
    bool CorvelCreateDM(uint8_t mode) override;
};

// The process's default binding, used by every data module that was given no other.
DataloggerBinding& defaultDataloggerBinding();

} // namespace qvnw
