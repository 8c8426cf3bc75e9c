#pragma once
// The deliverable's one main data module. The main program sets it for as long as its module exists; a
// datalogger plug-in sets its own copy's. Forms reach the tables through it.

namespace qvnw {

class TDM_QVNW;

extern TDM_QVNW* DM_QVNW;

// Sets DM_QVNW for the guard's lifetime and clears it afterwards, also when start-up fails.
class DataModuleInstance {
public:
    explicit DataModuleInstance(TDM_QVNW& module) { DM_QVNW = &module; }
    ~DataModuleInstance() { DM_QVNW = nullptr; }
    DataModuleInstance(const DataModuleInstance&) = delete;
    DataModuleInstance& operator=(const DataModuleInstance&) = delete;
};

} // namespace qvnw
