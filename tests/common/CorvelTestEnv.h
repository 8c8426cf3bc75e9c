#pragma once
// The data-folder world of DataFolderEnv, with the library's data module freed after each test, and the
// arrays of WriteToErrSystemDB built from lists.

#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "tests/common/DataFolderEnv.h"

namespace corvel::test {

class CorvelEnv : public DataFolderEnv {
protected:
    void TearDown() override {
        CorvelFreeDM();
        DataFolderEnv::TearDown();
    }
};

// Names or values for WriteToErrSystemDB: entries 1 to 9 at positions 0 to 8.
inline TErrVarArray errVars(const QStringList& entries) {
    TErrVarArray array{};
    for (int i = 0; i < entries.size() && i < 9; ++i)
        setErrVar(array, i + 1, entries[i]);
    return array;
}

inline void writeError(const QString& unit, const QString& routine, const QString& message,
                       uint8_t criticality, const QStringList& names = {}, const QStringList& values = {}) {
    writeToErrSystemDB(unit, routine, message, errVars(names), errVars(values), criticality);
}

} // namespace corvel::test
