#pragma once
// TDM_Corvel: the library's data module. One instance at a time, reached through DM_Corvel(); all its
// tables lie on the alias "QVN" in the library's default session.

#include "platform/db/Table.h"

#include <QString>
#include <cstdint>

namespace corvel {

// Options of a secondary index given to ActivateTable.
enum IndexOption : unsigned {
    ixNone = 0,
    ixUnique = 1,
    ixDescending = 2,
    ixCaseInsensitive = 4,
};

class TDM_Corvel {
public:
    TDM_Corvel();  // DM_CorvelCreate
    ~TDM_Corvel(); // DM_CorvelDestroy: closes the session and every table
    TDM_Corvel(const TDM_Corvel&) = delete;
    TDM_Corvel& operator=(const TDM_Corvel&) = delete;

    platform::db::Table Tab_Units;
    platform::db::Table Tab_VarConfig;
    platform::db::Table Tab_Meas;
    platform::db::Table Tab_Mean;
    platform::db::Table Tab_Counter_Config;
    platform::db::Table Tab_Analog_Config;
    platform::db::Table Tab_BBoxes;
    platform::db::Table Tab_Screen_System;
    platform::db::Table Tab_ErrSystem;
    platform::db::Table Tab_Engine_Channels;

    // Opens the tables of a mode (CorvelDMMode) in their order; raises on the first failure.
    void activateMode(uint8_t mode);
    // MeanData.DB and MeasData.DB as mode 2 opens them.
    void activateDataFiles();
    // Closes MeasData.DB, then MeanData.DB.
    void freeDataFiles();

    // Opens a table: creates it from the schema registry when missing (createIfMissing), adds a missing
    // primary or secondary index and rebuilds once without the window, adds the declared columns the file
    // lacks (addColumns) and opens it. A damaged file is rebuilt with the window shown and tried again, a
    // locked one tried again after a pause; a table that still fails is logged and left closed. A missing
    // table that cannot be created raises.
    void ActivateTable(platform::db::Table& table, const QString& primaryFields, const QString& indexName,
                       const QString& indexFields, unsigned indexOptions, bool createIfMissing,
                       bool addColumns);

    // PATH of the alias with a trailing "/", or empty when the session does not know the alias.
    static QString GetAliasPath(platform::db::Session& session, const QString& alias);

private:
    void TablesAfterPost(platform::db::Table& table);
};

// The module, or nullptr while none exists.
TDM_Corvel* DM_Corvel();
// Frees an existing module, creates a new one and opens the mode's tables. On a failure the new module
// stays, with the tables opened before it, and the exception passes on.
void createDataModule(uint8_t mode);
// Frees the module; nothing happens when none exists.
void freeDataModule();

} // namespace corvel
