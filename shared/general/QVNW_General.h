#pragma once
// The plain routines the main program and the plug-ins share for their tables and a few other chores.
// Every deliverable carries its own copy; the shaft-power plug-ins run it as their variant.

#include "platform/rtl/Exception.h"

#include <QFlags>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

class QWidget;

namespace platform::db {
class Session;
class Table;
struct FieldDef;
} // namespace platform::db

namespace platform::os {
class Library;
}

namespace qvnw {

// ---- variant of this copy ----
enum class GeneralVariant {
    Standard,   // main program and datalogger plug-ins
    ShaftPower, // shaft-power plug-ins: ActivateTable adds no column at all to MeanData.DB and MeasData.DB
};
void setGeneralVariant(GeneralVariant variant);
GeneralVariant generalVariant();

// ---- tables ----
enum class IndexOption { Primary = 1, Unique = 2, Descending = 4, CaseInsensitive = 8 };
Q_DECLARE_FLAGS(IndexOptions, IndexOption)

// Closes the table, creates it from the schema registry when it is missing and create is true, adds a
// missing primary or secondary index (then rebuilds it without a window), adds the declared columns an
// older file lacks (addColumns; MeanData.DB and MeasData.DB get only their late columns) and opens it.
// A table that does not open is rebuilt with the window shown and opened again; when that fails too, two
// error-log rows are written and the table stays closed. A column that cannot be added raises
// EDatabaseError naming the column and the table.
void ActivateTable(platform::db::Table& table, const QString& primaryFields, const QString& indexName,
                   const QString& indexFields, IndexOptions indexOptions, bool create, bool addColumns);

// The SQL type text of a declared field ("CHAR(40)", "BLOB(240, 1)", ...); nullopt for a field that gets no
// column (lookup, auto-increment).
std::optional<QString> columnTypeText(const platform::db::FieldDef& field);

// True when ActivateTable adds the declared field to an existing file of tableName that lacks it.
bool isColumnAddedToOldTable(const QString& tableName, const platform::db::FieldDef& field);

// After a column was added to the file: the data set gets a field object for it unless it has one. True
// when a field was created.
bool CreateFieldFromDef(platform::db::Table& dataSet, const QString& fieldName);

// ---- folders ----
// PATH of the alias in the session with a trailing "/"; empty for an unknown alias or an empty PATH (an
// empty PATH would otherwise name the root folder).
QString GetAliasPath(const platform::db::Session& session, const QString& aliasName);
// TEMP, else TMPDIR, else "/tmp", with a trailing "/".
QString GetTempPath();

// ---- chores ----
// True when at least one printer is listed whose name contains neither "FAX:" nor "PUB:".
bool PrintersInstalled();

// Enables or disables every child control (descending into containers), then the control itself.
void EnableControlTree(QWidget* control, bool enabled);

// Exchanges item i with item i + count div 2 for the first half: an even count swaps the halves, an odd
// count keeps its last item last.
void RotateListHalf(QStringList& list);

// ---- library calls ----
class EDLLException : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// Loads the library (a bare file name in the program folder, ".dll" mapped to the platform's suffix),
// calls the entry point procName(&arg1, &arg2, flag) and frees the library. Raises EDLLException with
// "Unable to load DLL %s!\r\nReason: %s." or "Unable to link to function %s in DLL %s!"; the library is
// freed before the exception leaves. True after the call.
bool CallDLLProcedure(const QString& libraryFile, const QString& procName, double& arg1, double& arg2,
                      std::uint8_t flag);

// The same entry point loaded once and called as often as needed; the library is freed when the object
// goes. The constructor raises EDLLException as CallDLLProcedure does.
class DLLProcedure {
public:
    DLLProcedure(const QString& libraryFile, const QString& procName);
    ~DLLProcedure();
    DLLProcedure(const DLLProcedure&) = delete;
    DLLProcedure& operator=(const DLLProcedure&) = delete;
    void call(double& arg1, double& arg2, std::uint8_t flag);

private:
    using Procedure = void (*)(double*, double*, std::uint8_t);
    std::unique_ptr<platform::os::Library> library_;
    Procedure procedure_ = nullptr;
};

} // namespace qvnw

Q_DECLARE_OPERATORS_FOR_FLAGS(qvnw::IndexOptions)
