/*
 * Writes a grid of texts into an xlsx sheet. For each cell it chooses between whole number, number
 * and text by trying to read the text, and it turns a save failure into a message for the user.
 */
#include "app/views/NumericExport.h"

#include "platform/rtl/NumberText.h"
#include "platform/sheet/Xlsx.h"

#include <QDir>
#include <QRegularExpression>

namespace qvnw {

SheetCellKind sheetCellKind(const QString& text) {
    // Decimal digits only: the integer reader would also take "$1F" and "0x1F" as hexadecimal.
    static const QRegularExpression decimal(QStringLiteral("^ *[+-]?[0-9]+$"));
    int whole = 0;
    double number = 0;
    // "12" becomes Integer; "12.5" fails the pattern and goes to the float reader; "abc" or an
    // empty text ends as Text. A whole number outside the int range fails TryStrToInt and is then
    // tried as a float.
    if (decimal.match(text).hasMatch() && platform::rtl::TryStrToInt(text, whole))
        return SheetCellKind::Integer;
    if (platform::rtl::TryStrToFloat(text, number))
        return SheetCellKind::Number;
    return SheetCellKind::Text;
}

QString exportGridToXlsx(const QList<QStringList>& rows, const QString& path) {
    platform::sheet::XlsxSheet sheet;
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString& text = rows[r][c];
            switch (sheetCellKind(text)) {
            case SheetCellKind::Integer:
                // The text is read again here because sheetCellKind reports only the kind, not the
                // value.
                sheet.setInteger(r, c, platform::rtl::StrToInt(text));
                break;
            case SheetCellKind::Number:
                sheet.setNumber(r, c, platform::rtl::StrToFloat(text));
                break;
            case SheetCellKind::Text:
                sheet.setText(r, c, text);
                break;
            }
        }
    }
    const QString failure = sheet.save(path);
    // The sheet reports a failure as a non-empty reason, which is placed into the message.
    if (failure.isEmpty())
        return {};
    return QStringLiteral("The spreadsheet \"%1\" could not be written: %2.\r\rCheck that the folder exists, "
                          "can be written and has free space, or choose another file, and export again.")
        .arg(QDir::toNativeSeparators(path), failure);
}

} // namespace qvnw
