/*
 * Builds error-log rows and stores them. writeErrorLogRow builds the row and appends it when the
 * module's ErrLog.DB is open. Otherwise it gives the row and a reason to writeFallbackRow. Either
 * way it then shows the notice for the criticality. logLibraryError and libraryErrorSink both go
 * through it. emptyErrorLog works on the same table directly.
 */
#include "common/CorvelMisc.h"

#include "common/CorvelConstants.h"
#include "common/CorvelError.h"
#include "common/CorvelErrorFallback.h"
#include "common/Corvel_DM.h"
#include "platform/db/Table.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/time/Clock.h"

#include <cstdio>

namespace corvel {

using platform::db::EDatabaseError;
using platform::db::Table;

// In this pattern "mmm" is the short month name and "nn" the minutes.
QString errLogDate(const QDateTime& at) {
    return platform::rtl::FormatDateTime(QStringLiteral("dd-mmm-yyyy hh:nn:ss"), at);
}

ErrLogRow makeErrLogRow(const QString& unitName, const QString& functionName, const QString& message,
                        const QStringList& names, const QStringList& values, int criticality,
                        const QDateTime& at) {
    ErrLogRow row{errLogDate(at), unitName, functionName, message, {}, {}, criticality};
    // Example: names {"Rpm", "", "Load"} and values {"900", "1", "75"} give varNames "Rpm,Load,"
    // and varValues "900,75,". A short values list gives empty values, and entries past the ninth
    // are ignored.
    for (int i = 0; i < 9; ++i) {
        const QString name = names.value(i);
        if (name.isEmpty())
            continue;
        row.varNames += name + u',';
        row.varValues += values.value(i) + u',';
    }
    return row;
}

void appendErrLogRow(Table& errLog, const ErrLogRow& row) {
    // The log keeps the newest rows: the first row in file order is the oldest.
    if (errLog.RecordCount() > kErrLogMaxRows) {
        errLog.First();
        platform::db::deleteOrRaise(errLog);
    }
    platform::db::appendAndPost(errLog, [&] {
        errLog.FieldByName(QStringLiteral("Date")).setAsString(row.date);
        errLog.FieldByName(QStringLiteral("UnitName")).setAsString(row.unitName);
        errLog.FieldByName(QStringLiteral("FunctionName")).setAsString(row.functionName);
        errLog.FieldByName(QStringLiteral("MessageStr")).setAsString(row.message);
        errLog.FieldByName(QStringLiteral("VarName")).setAsString(row.varNames);
        errLog.FieldByName(QStringLiteral("VarValue")).setAsString(row.varValues);
        errLog.FieldByName(QStringLiteral("Critial")).setAsInteger(row.criticality);
    });
}

void writeErrorLogRow(const QString& unitName, const QString& functionName, const QString& message,
                      const QStringList& names, const QStringList& values, int criticality) {
    // The row is filled before makeErrLogRow so that, if building it throws, the fallback still
    // gets unit, routine, message and criticality, with no date or variables.
    ErrLogRow row{QString(), unitName, functionName, message, {}, {}, criticality};
    QString reason;
    try {
        row =
            makeErrLogRow(unitName, functionName, message, names, values, criticality, platform::time::now());
        // An empty reason means the table took the row. Each other path sets a reason and sends
        // the row to the fallback.
        TDM_Corvel* dm = DM_Corvel();
        if (!dm)
            reason = QStringLiteral("the Corvel data module does not exist");
        else if (!dm->Tab_ErrSystem.Active())
            reason = QStringLiteral("ErrLog.DB is not open");
        else
            appendErrLogRow(dm->Tab_ErrSystem, row);
    } catch (const std::exception& e) {
        reason = QStringLiteral("writing to ErrLog.DB failed: %1").arg(QString::fromUtf8(e.what()));
    } catch (...) {
        reason = QStringLiteral("writing to ErrLog.DB failed");
    }
    if (!reason.isEmpty())
        writeFallbackRow(row, reason);
    // The notice is shown whether the row reached the table or the fallback. Its failures go only
    // to stderr, so this function never throws.
    try {
        showErrorNotice(criticality, message, names);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Corvel: the error notice could not be shown: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Corvel: the error notice could not be shown\n");
    }
}

void logLibraryError(const QString& unitName, const QString& functionName, const QString& message,
                     int criticality) {
    writeErrorLogRow(unitName, functionName, message, {}, {}, criticality);
}

ventrix::errorlog::ErrorSink& libraryErrorSink() {
    class LibrarySink : public ventrix::errorlog::ErrorSink {
    public:
        void logError(const QString& unit, const QString& routine, const QString& message,
                      uint8_t criticality, const QString& name, const QString& value) override {
            // With no name the lists stay empty; otherwise name and value become entry 1 of the
            // row.
            if (name.isEmpty())
                writeErrorLogRow(unit, routine, message, {}, {}, criticality);
            else
                writeErrorLogRow(unit, routine, message, {name}, {value}, criticality);
        }
    };
    // A function-local static: one sink for the process, built on the first call.
    static LibrarySink sink;
    return sink;
}

void emptyErrorLog() {
    TDM_Corvel* dm = DM_Corvel();
    if (!dm || !dm->Tab_ErrSystem.Active())
        throw EDatabaseError(QStringLiteral("The error log ErrLog.DB is not open, so it cannot be emptied. "
                                            "Open the vessel's data (library data module with mode 1 or 2) "
                                            "and try again."));
    Table& log = dm->Tab_ErrSystem;
    if (log.RecordCount() < 1)
        return;
    // EmptyTable runs while the table is closed. If it throws, the table is reopened before
    // rethrowing, so ErrLog.DB is open again to take the row that reports the failure.
    log.Close();
    try {
        log.EmptyTable();
    } catch (...) {
        log.Open(); // the log stays usable with its rows
        throw;
    }
    log.Open();
}

} // namespace corvel
