// The numeric grid as a spreadsheet: which text becomes which kind of cell, every cell of the grid in the
// file, and the message when the file cannot be written. The file is read back from its own XML.

#include "app/views/NumericExport.h"
#include "tests/platform/sheet/XlsxReadBack.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using qvnw::SheetCellKind;
using ventrix::test::SheetCell;

// Checks the grid-to-spreadsheet export from three sides: the kind sheetCellKind picks for each
// text, the cells that readSheet finds when it parses a written file back, and the message
// exportGridToXlsx returns when it cannot write. The tests treat an empty returned message as
// success, so the grid test asserts that before it reads the file back.
TEST(NumericExport, KindOfEachText) {
    // Each case pairs a text with the kind it must get. " 7" with a leading space is still an
    // integer. 99999999999 is larger than 2147483647, so it is a Number and not an Integer. A
    // decimal comma and hex forms stay Text.
    const struct {
        const char* text;
        SheetCellKind kind;
    } cases[] = {
        {"12", SheetCellKind::Integer}, {"-3", SheetCellKind::Integer},
        {" 7", SheetCellKind::Integer}, {"12.5", SheetCellKind::Number},
        {"1e3", SheetCellKind::Number}, {"99999999999", SheetCellKind::Number},
        {"12,5", SheetCellKind::Text},  {"", SheetCellKind::Text},
        {"$1F", SheetCellKind::Text},   {"0x10", SheetCellKind::Text},
        {"(bar)", SheetCellKind::Text}, {"Mean", SheetCellKind::Text},
    };
    // Streaming the text names the failing case in the message.
    for (const auto& c : cases)
        EXPECT_EQ(qvnw::sheetCellKind(c.text), c.kind) << c.text;
}

TEST(NumericExport, ThreeColumnsOfTenRowsAreThirtyCells) {
    // The grid has ten rows of three. Every row has its index, an empty text and "x", and row 0 is
    // then replaced so it holds an integer, a decimal and a comma number.
    QList<QStringList> rows;
    for (int r = 0; r < 10; ++r)
        rows << QStringList{QString::number(r), "", "x"};
    rows[0] = {"12", "12.5", "12,5"};
    QTemporaryDir dir;
    const QString path = dir.filePath("grid.xlsx");
    // The file is read back only after the export reports no message, so a failed write stops here
    // and not at a missing file.
    ASSERT_EQ(qvnw::exportGridToXlsx(rows, path), "");
    const QMap<QString, SheetCell> cells = ventrix::test::readSheet(path);
    // All thirty cells are present, the empty ones included, so an empty string is still written
    // as a cell.
    EXPECT_EQ(cells.size(), 30);
    // A1 is row 0's first cell: the integer "12" comes back as a Number cell with its text
    // unchanged.
    EXPECT_EQ(cells.value("A1"), (SheetCell{SheetCell::Number, "12", 1}));
    EXPECT_EQ(cells.value("B1"), (SheetCell{SheetCell::Number, "12.5", 0}));
    // "12,5" is Text, so it keeps its comma and is not read as twelve and a half.
    EXPECT_EQ(cells.value("C1"), (SheetCell{SheetCell::Text, "12,5", 49}));
    // B10 is row 9's empty middle cell, written as a Text cell with an empty value.
    EXPECT_EQ(cells.value("B10"), (SheetCell{SheetCell::Text, "", 49}));
    // A10 holds QString::number(9), which shows that rows keep their order down the sheet.
    EXPECT_EQ(cells.value("A10"), (SheetCell{SheetCell::Number, "9", 1}));
}

TEST(NumericExport, AFileThatCannotBeWrittenIsNamed) {
    QTemporaryDir dir;
    // The "missing" subfolder is never created inside the temporary directory, so the write has
    // nowhere to go.
    const QString path = dir.filePath("missing/grid.xlsx");
    const QString message = qvnw::exportGridToXlsx({{"1"}}, path);
    // The message quotes the path, then gives a cause after the colon, and must also tell the user
    // to export again.
    EXPECT_TRUE(message.startsWith("The spreadsheet \"" + path + "\" could not be written: "))
        << message.toStdString();
    EXPECT_TRUE(message.contains("export again")) << message.toStdString();
}

} // namespace
