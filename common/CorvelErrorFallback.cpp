/*
 * Keeps error-log rows in a file of one JSON object per line while the table cannot take them, and
 * hands them back later. writeFallbackRow echoes each row to stderr, moves a full file aside, then
 * appends the row. readFallbackRows parses the file line by line. moveFallbackRows appends those
 * rows to the table in order and rewrites the file with only the rows that were not appended. All
 * three find the file through fallbackLogPath, which is empty when the private folder cannot be
 * had.
 */
#include "common/CorvelErrorFallback.h"

#include "common/CorvelSession.h"
#include "platform/db/Table.h"
#include "platform/ui/Responder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cstdio>

namespace corvel {
namespace {

const QString kFileName = QStringLiteral("CorvelErrLog.txt");
const QString kOldFileName = QStringLiteral("CorvelErrLog.old.txt");

// The keys are the ErrLog.DB column names used in appendErrLogRow, "Critial" included; fromJson
// reads the same keys, so the two must change together.
QJsonObject toJson(const ErrLogRow& row) {
    return QJsonObject{
        {"Date", row.date},          {"UnitName", row.unitName}, {"FunctionName", row.functionName},
        {"MessageStr", row.message}, {"VarName", row.varNames},  {"VarValue", row.varValues},
        {"Critial", row.criticality}};
}

// A missing key gives an empty string, or criticality 0, instead of failing the row.
ErrLogRow fromJson(const QJsonObject& o) {
    return ErrLogRow{o.value("Date").toString(),         o.value("UnitName").toString(),
                     o.value("FunctionName").toString(), o.value("MessageStr").toString(),
                     o.value("VarName").toString(),      o.value("VarValue").toString(),
                     o.value("Critial").toInt()};
}

void toStderr(const QString& text) {
    // The rows' "\r" line breaks would send a terminal's cursor back over the line.
    std::fprintf(stderr, "%s\n", platform::ui::displayText(text).toLocal8Bit().constData());
    std::fflush(stderr);
}

// Replaces the file's content with rows (removes it when there are none).
bool rewriteFallback(const QString& path, const QList<ErrLogRow>& rows) {
    // Removing a file that does not exist fails, so the exists check makes an absent file count as
    // success.
    if (rows.isEmpty())
        return QFile::remove(path) || !QFile::exists(path);
    // QSaveFile replaces the target only on commit, so a failure partway leaves the old rows whole
    // instead of a cut-off file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const ErrLogRow& row : rows)
        file.write(QJsonDocument(toJson(row)).toJson(QJsonDocument::Compact) + '\n');
    return file.commit();
}

} // namespace

// An exception from privateFolder becomes an empty path, and the callers treat that as having no
// file.
QString fallbackLogPath() {
    try {
        return privateFolder() + kFileName;
    } catch (const std::exception& e) {
        toStderr(QStringLiteral("Corvel: no private folder for the fallback error log: %1")
                     .arg(QString::fromUtf8(e.what())));
        return {};
    }
}

void writeFallbackRow(const ErrLogRow& row, const QString& reason) {
    try {
        // The row goes to stderr before anything else, so it is kept even when the file cannot be
        // written. Criticality takes its own arg call because the multi-argument overload accepts
        // strings only.
        toStderr(QStringLiteral("Corvel error log (%1): %2 %3 %4: %5 [%6][%7] criticality %8")
                     .arg(reason, row.date, row.unitName, row.functionName, row.message, row.varNames,
                          row.varValues)
                     .arg(row.criticality));
        const QString path = fallbackLogPath();
        if (path.isEmpty())
            return;
        // A missing file has size 0 and is not moved. The check runs before the write, so the file
        // can pass the limit by one row. At 2 MiB it becomes the .old file, replacing an earlier
        // one, and this row starts a new file.
        if (QFileInfo(path).size() >= kFallbackLogMaxBytes) {
            // Where no ErrLog.DB is ever opened (an office installation) the file would only grow.
            const QString old = QFileInfo(path).dir().filePath(kOldFileName);
            QFile::remove(old);
            QFile::rename(path, old);
        }
        QFile file(path);
        // Append creates the file when it does not exist.
        if (!file.open(QIODevice::Append | QIODevice::WriteOnly)) {
            toStderr(QStringLiteral("Corvel: cannot write the fallback error log %1: %2")
                         .arg(path, file.errorString()));
            return;
        }
        file.write(QJsonDocument(toJson(row)).toJson(QJsonDocument::Compact) + '\n');
    } catch (...) {
        // Nothing is left to report through; stderr has the row already.
    }
}

QList<ErrLogRow> readFallbackRows() {
    QList<ErrLogRow> rows;
    const QString path = fallbackLogPath();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return rows;
    int lineNo = 0;
    while (!file.atEnd()) {
        // trimmed drops the newline and any carriage return. Blank lines are skipped but still
        // counted, so lineNo matches the file's line numbers.
        const QByteArray line = file.readLine().trimmed();
        ++lineNo;
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        if (!doc.isObject()) {
            toStderr(QStringLiteral("Corvel: line %1 of %2 is not an error-log row and is skipped: %3")
                         .arg(lineNo)
                         .arg(path, error.errorString()));
            continue;
        }
        rows << fromJson(doc.object());
    }
    return rows;
}

// Example: five rows are read and the third append throws. moved is 2, and rows.mid(2) writes rows
// 3 to 5 back for the next open. When all five succeed, mid(5) is empty and the file is removed.
// Lines that readFallbackRows skipped are not written back.
int moveFallbackRows(platform::db::Table& errLog) {
    const QList<ErrLogRow> rows = readFallbackRows();
    if (rows.isEmpty())
        return 0;
    int moved = 0;
    try {
        for (const ErrLogRow& row : rows) {
            appendErrLogRow(errLog, row);
            ++moved;
        }
    } catch (const std::exception& e) {
        toStderr(
            QStringLiteral("Corvel: moving the fallback error log into ErrLog.DB stopped after %1 rows: %2")
                .arg(moved)
                .arg(QString::fromUtf8(e.what())));
    }
    const QString path = fallbackLogPath();
    // When the rewrite fails, the rows already appended stay in the file and are appended again by
    // the next move.
    if (!rewriteFallback(path, rows.mid(moved)))
        toStderr(
            QStringLiteral("Corvel: could not update the fallback error log %1; its rows may be moved twice.")
                .arg(path));
    return moved;
}

} // namespace corvel
