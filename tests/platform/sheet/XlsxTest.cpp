// The spreadsheet file read back from its own XML: cell kinds, values and number formats, blank text cells,
// characters beyond ASCII, and a file that cannot be written.

#include "platform/sheet/Xlsx.h"
#include "tests/platform/sheet/XlsxReadBack.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using ventrix::test::SheetCell;

// Cells are given as (row, column), both from zero: (0, 27) is column AB, row 1, because columns 0
// to 25 are A to Z and 26, 27 are AA, AB.
TEST(XlsxSheet, CellsReadBackWithTheirKinds) {
    QTemporaryDir dir;
    const QString path = dir.filePath("grid.xlsx");
    platform::sheet::XlsxSheet sheet;
    sheet.setText(0, 0, "Cyl.");
    sheet.setInteger(1, 0, 12);
    sheet.setInteger(2, 0, -7);
    sheet.setNumber(1, 1, 12.5);
    sheet.setNumber(2, 1, 0.1);
    sheet.setText(1, 2, "12,5");
    sheet.setText(2, 2, "");
    sheet.setText(0, 27, "Pmax (\u00b0)");
    ASSERT_EQ(sheet.save(path), "");

    // Integers are read back with number format 1, other numbers with 0 and text with 49. "12,5"
    // stays text, and empty text is still a text cell with its format.
    const QMap<QString, SheetCell> expected = {
        {"A1", {SheetCell::Text, "Cyl.", 49}}, {"A2", {SheetCell::Number, "12", 1}},
        {"A3", {SheetCell::Number, "-7", 1}},  {"B2", {SheetCell::Number, "12.5", 0}},
        {"B3", {SheetCell::Number, "0.1", 0}}, {"C2", {SheetCell::Text, "12,5", 49}},
        {"C3", {SheetCell::Text, "", 49}},     {"AB1", {SheetCell::Text, "Pmax (\u00b0)", 49}},
    };
    EXPECT_EQ(ventrix::test::readSheet(path), expected);
}

TEST(XlsxSheet, ReplacesAnExistingFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("grid.xlsx");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("not a spreadsheet");
    }
    platform::sheet::XlsxSheet sheet;
    sheet.setInteger(0, 0, 1);
    ASSERT_EQ(sheet.save(path), "");
    EXPECT_EQ(ventrix::test::readSheet(path).value("A1").value, "1");
}

TEST(XlsxSheet, AFileThatCannotBeWrittenIsAnError) {
    QTemporaryDir dir;
    platform::sheet::XlsxSheet sheet;
    sheet.setInteger(0, 0, 1);
    const QString missingFolder = dir.filePath("no/such/folder/grid.xlsx");
    // save returns an empty string on success and a message on failure; a failed save leaves no
    // file behind.
    EXPECT_NE(sheet.save(missingFolder), "");
    EXPECT_FALSE(QFileInfo::exists(missingFolder));
}

} // namespace
