#pragma once
// The numeric summary's grid as a spreadsheet file, without widgets: each cell's text as a whole-number
// cell when it reads as a whole number, as a number cell when it reads as a "." number, as text otherwise.

#include <QList>
#include <QString>
#include <QStringList>

namespace qvnw {

enum class SheetCellKind { Integer, Number, Text };
SheetCellKind sheetCellKind(const QString& text);

// rows[r][c] goes to row r, column c. Empty on success; otherwise the message for the user, which names
// the file and says what to do.
QString exportGridToXlsx(const QList<QStringList>& rows, const QString& path);

// What the save dialog offers.
inline const QString kSpreadsheetFilter = QStringLiteral("Excel (.xlsx)|*.xlsx");

} // namespace qvnw
