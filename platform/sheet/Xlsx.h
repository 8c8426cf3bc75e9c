#pragma once
// A one-sheet spreadsheet file (.xlsx) of typed cells. Whole numbers carry the number format "0", numbers
// the general format and text the text format "@", so a spreadsheet program shows each as it was meant; a
// text cell of no characters is a blank cell in the text format, so every cell written is in the file.

#include <QString>
#include <memory>

namespace platform::sheet {

class XlsxSheet {
public:
    XlsxSheet();
    ~XlsxSheet();
    XlsxSheet(const XlsxSheet&) = delete;
    XlsxSheet& operator=(const XlsxSheet&) = delete;

    // Row and column from 0. A later write to the same cell replaces the earlier one.
    void setInteger(int row, int column, qint64 value);
    void setNumber(int row, int column, double value);
    void setText(int row, int column, const QString& text);

    // Writes the file; a file there is replaced. Empty on success, otherwise why it failed (the file is then
    // not written, or not whole).
    QString save(const QString& path) const;

private:
    struct Cells;
    std::unique_ptr<Cells> cells_;
};

} // namespace platform::sheet
