/*
 * Collects typed cells in a map keyed by row and column, and writes them with libxlsxwriter only
 * when save is called, so the setters never touch a file and a cell set twice keeps its last
 * value. save creates a workbook with one sheet and two number formats, writes the cells in
 * row-then-column order, closes the book and reports the first failure in libxlsxwriter's own
 * words.
 */
#include "platform/sheet/Xlsx.h"

#include <QFile>
#include <QMap>
#include <QPair>
#include <variant>
#include <xlsxwriter.h>

namespace platform::sheet {

namespace {

// Built-in number format indexes, so no custom format string has to be written into the file.
constexpr uint8_t kIntegerFormat = 1; // "0"
constexpr uint8_t kTextFormat = 49;   // "@"

using Value = std::variant<qint64, double, QString>;

QString errorText(lxw_error error) {
    return QString::fromUtf8(lxw_strerror(error));
}

} // namespace

struct XlsxSheet::Cells {
    // QPair compares by first, then second, so iteration runs row by row, each row left to right;
    // insert replaces the value already at a place.
    QMap<QPair<int, int>, Value> byPlace; // ordered by row, then column
};

XlsxSheet::XlsxSheet() : cells_(std::make_unique<Cells>()) {}
XlsxSheet::~XlsxSheet() = default;

void XlsxSheet::setInteger(int row, int column, qint64 value) {
    cells_->byPlace.insert({row, column}, value);
}

void XlsxSheet::setNumber(int row, int column, double value) {
    cells_->byPlace.insert({row, column}, value);
}

void XlsxSheet::setText(int row, int column, const QString& text) {
    cells_->byPlace.insert({row, column}, text);
}

QString XlsxSheet::save(const QString& path) const {
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* book = workbook_new(file.constData());
    if (!book)
        return QStringLiteral("the spreadsheet could not be started (out of memory)");
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* integer = workbook_add_format(book);
    format_set_num_format_index(integer, kIntegerFormat);
    lxw_format* text = workbook_add_format(book);
    format_set_num_format_index(text, kTextFormat);

    lxw_error error = LXW_NO_ERROR;
    // The loop stops at the first failed write, so error keeps that failure and later cells are
    // not tried.
    for (auto it = cells_->byPlace.cbegin(); it != cells_->byPlace.cend() && error == LXW_NO_ERROR; ++it) {
        const lxw_row_t row = lxw_row_t(it.key().first);
        const lxw_col_t col = lxw_col_t(it.key().second);
        if (const auto* i = std::get_if<qint64>(&it.value())) {
            // The sheet holds every number as a double, so an integer keeps all its digits only up
            // to 2^53 in magnitude; the "0" format then shows it without decimals.
            error = worksheet_write_number(sheet, row, col, double(*i), integer);
        } else if (const auto* d = std::get_if<double>(&it.value())) {
            // A null format leaves the cell in the sheet's default general format.
            error = worksheet_write_number(sheet, row, col, *d, nullptr);
        } else {
            const QByteArray utf8 = std::get<QString>(it.value()).toUtf8();
            // An empty text becomes a blank cell that still carries the text format.
            error = utf8.isEmpty() ? worksheet_write_blank(sheet, row, col, text)
                                   : worksheet_write_string(sheet, row, col, utf8.constData(), text);
        }
    }
    // Closing writes the file, and frees the workbook also after a failed write.
    const lxw_error closed = workbook_close(book);
    // A write error, when there is one, is reported in place of the close result.
    if (error != LXW_NO_ERROR)
        return errorText(error);
    if (closed != LXW_NO_ERROR)
        return errorText(closed);
    return {};
}

} // namespace platform::sheet
