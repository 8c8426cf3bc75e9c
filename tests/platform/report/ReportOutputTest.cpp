// The renderers: a PDF written offscreen without a printer, read back as text, and the preview answered
// through the dialog seam.

#include "platform/report/ReportLayout.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportRender.h"
#include "tests/platform/report/ReportFixtures.h"
#include "tests/support/FontFamilies.h"
#include "tests/support/PdfText.h"
#include "tests/support/ScriptedResponder.h"

#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace platform::report::test {
namespace {

using ventrix::test::pdfPageTexts;

// Each test gets its own temporary folder for the files it writes. SetUp asserts the chart font
// and that the folder was made; a fatal failure in SetUp keeps the test body from running.
class ReportOutput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_CHART_FONT();
        ASSERT_TRUE(dir_.isValid());
    }
    // The file name is placed inside the fixture's temporary folder, which QTemporaryDir removes
    // along with its files when the fixture is destroyed.
    QString path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

// Lays out 200 numbered rows, writes them to a PDF and reads the text back page by page. Every
// page must repeat the title, the column heading and its own page number. The rows must come in
// order across the pages, and the total must be on the last page.
TEST_F(ReportOutput, PdfWithoutPrinterHoldsWhatWasLaidOut) {
    ReportDefinition report = numberedTable(200);
    const PageModel model = layoutReport(report);
    const QString file = path(QStringLiteral("table.pdf"));
    writePdf(model, file);

    const QStringList pages = pdfPageTexts(file);
    // This is fatal because the loop below indexes model.pages by the PDF's page index, so a
    // different count would read past the end.
    ASSERT_EQ(pages.size(), qsizetype(model.pages.size()));
    int row = 0;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(testing::Message() << "page " << p + 1);
        const QString& text = pages[p];
        EXPECT_TRUE(text.contains(QStringLiteral("Table report")));
        EXPECT_TRUE(text.contains(QStringLiteral("Number")));
        // The page number is 1-based, so p = 0 must show "Page 1".
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1").arg(p + 1)));
        // Every row of the page with its square, computed here rather than read from the layout.
        const int rows = model.pages[p].itemsOf(BandKind::Detail).size() / 2;
        // Each detail record lays out two items, the row's text and its square, so half the page's
        // detail items is its record count. The counter carries on from the previous page.
        for (int i = 0; i < rows; ++i) {
            ++row;
            // For row 12 the pattern is rowText(12), whitespace, then "144.0". The \b after ".0"
            // keeps a longer number such as "144.05" from matching.
            const QRegularExpression line(QStringLiteral("%1\\s+%2\\.0\\b").arg(rowText(row)).arg(row * row));
            EXPECT_TRUE(line.match(text).hasMatch()) << rowText(row).toStdString();
        }
    }
    // Reaching 200 shows that no row was lost between pages. A short count would also mean a page
    // held fewer rows than its layout.
    EXPECT_EQ(row, 200);
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Total")));
}

// A PDF names what it is: by default the report's title and the program; given, a title, keywords, an
// author and a creator in any script. The pages stay readable.
TEST_F(ReportOutput, PdfCarriesItsDocumentInformation) {
    ReportDefinition report = numberedTable(60);
    const PageModel model = layoutReport(report);
    struct Case {
        PdfInfo info;
        QString title, keywords, author, creator;
    };
    // The first case passes an empty PdfInfo, so the title falls back to the report's title,
    // keywords and author stay empty, and the creator is the program's name. The second case gives
    // all four fields. The third gives non-ASCII text and an empty creator, which again falls back
    // to the program's name.
    const Case cases[] = {
        {{}, "Table report", "", "", "Ventrix"},
        {{"Ventrix Report", "Ventrix Report", "Vesk", "Vesk"},
         "Ventrix Report",
         "Ventrix Report",
         "Vesk",
         "Vesk"},
        {{"Bericht (3)", "Zylinder, Druck", "Ærø Øst – ÄÖÜ", ""},
         "Bericht (3)",
         "Zylinder, Druck",
         "Ærø Øst – ÄÖÜ",
         "Ventrix"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // Each case writes its own file (info1.pdf, info2.pdf, ...), so checks on a later case
        // cannot be met by an earlier case's file.
        const QString file = path(QStringLiteral("info%1.pdf").arg(++n));
        writePdf(model, file, c.info);
        // pdfInfo maps each document-information entry to its text. value() gives an empty string
        // for an entry that is absent, which is what the empty expectations rely on.
        const QMap<QString, QString> info = ventrix::test::pdfInfo(file);
        EXPECT_EQ(info.value("Title"), c.title);
        EXPECT_EQ(info.value("Keywords"), c.keywords);
        EXPECT_EQ(info.value("Author"), c.author);
        EXPECT_EQ(info.value("Creator"), c.creator);
        // Qt's PDF writer sets the producer itself, so only its prefix is checked.
        EXPECT_TRUE(info.value("Producer").startsWith("Qt")) << info.value("Producer").toStdString();
        EXPECT_FALSE(info.value("CreationDate").isEmpty());
        const QStringList pages = pdfPageTexts(file);
        ASSERT_EQ(pages.size(), qsizetype(model.pages.size()));
        // The document information must not disturb the pages: the page count still matches and
        // the last page still holds row 60.
        EXPECT_TRUE(pages.last().contains(rowText(60)));
    }
}

// Eighty paragraphs of rich text in the summary band run over more than one page, so the text is
// cut into slices. The "Item n" numbers read from all pages must be exactly 1 to 80 in order. A
// line printed at the end of one slice and again at the top of the next would show up as a repeat,
// and a line lost between them as a gap.
TEST_F(ReportOutput, RichTextSlicesPrintEveryLineOnce) {
    QString rtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 ");
    for (int i = 1; i <= 80; ++i)
        rtf += QStringLiteral("{\\b Item %1:} the exhaust temperature of this cylinder stays close to the "
                              "engine mean.\\par ")
                   .arg(i);
    // This closes the outer RTF group opened by the header string above.
    rtf += u'}';
    ReportDefinition report;
    report.addBand(BandKind::PageHeader, 20)
        .add(label(0, 0, 100, 6, QStringLiteral("Comments"), reportFont()));
    report.addBand(BandKind::Summary, 0).add(richText(0, 0, 120, rtf, reportFont(11)));
    const PageModel model = layoutReport(report);
    // With a single page nothing is sliced, and the test would prove nothing.
    ASSERT_GT(model.pages.size(), 1u);
    const QString file = path(QStringLiteral("comments.pdf"));
    writePdf(model, file);

    const QStringList pages = pdfPageTexts(file);
    ASSERT_EQ(pages.size(), qsizetype(model.pages.size()));
    QList<int> items;
    static const QRegularExpression item(QStringLiteral("Item (\\d+):"));
    // The pages are joined with newlines, so the last word of one page and the first word of the
    // next cannot fuse into one match.
    for (auto it = item.globalMatch(pages.join(u'\n')); it.hasNext();)
        items << it.next().captured(1).toInt();
    QList<int> expected;
    for (int i = 1; i <= 80; ++i)
        expected << i;
    EXPECT_EQ(items, expected);
}

// Numbered words "w0001", "w0002", ... as rich text in one font family: short paragraphs of changing size
// and weight, so pages may break between them, and one paragraph longer than a page, so at least one page
// breaks inside a paragraph whatever the font's metrics are.
struct NumberedWords {
    // This is the whole RTF document, including the outer group and font table.
    QString rtf;
    // This counts the words written so far. Once the text is built, it is the number of the last
    // word.
    int count = 0;
    QSet<int> paragraphStarts; // the number of each paragraph's first word
};

// Builds 30 short paragraphs, then one of 1500 words, then 20 short ones. For example, the first
// loop's i = 1 gives 3 + 7 = 10 words at 22 half-points in bold, because 1 % 4 == 1. At most 30·39
// + 1500 + 20·27 = 3210 words are made, so four digits always suffice.
NumberedWords numberedWords(const QString& family) {
    NumberedWords w;
    // The family is placed in the RTF font table, so every paragraph is set in it.
    w.rtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 %1;}}\\f0\\fs22 ").arg(family);
    const auto paragraph = [&w](int count, int halfPoints, bool bold) {
        // The paragraph's start is recorded before its words are counted, so it is the number of
        // its first word. The first paragraph starts at 1 and the second at 4.
        w.paragraphStarts << w.count + 1;
        // \fsN sets the size in half-points and \b sets bold. For example, 28 with bold gives
        // "{\fs28\b ". The group closes after the words, so size and weight do not leak into the
        // next paragraph.
        w.rtf += QStringLiteral("{\\fs%1%2 ").arg(halfPoints).arg(bold ? QStringLiteral("\\b") : QString());
        for (int i = 0; i < count; ++i)
            w.rtf += QStringLiteral("w%1 ").arg(++w.count, 4, 10, QLatin1Char('0'));
        w.rtf += QStringLiteral("}\\par ");
    };
    // Every third paragraph is 14 pt and the rest are 11 pt. Bold falls on i % 4 == 1, that is
    // paragraphs 1, 5, 9 and so on.
    for (int i = 0; i < 30; ++i)
        paragraph(3 + i * 7 % 37, i % 3 == 0 ? 28 : 22, i % 4 == 1);
    // A paragraph of 1500 words is taller than a page, so some page break must fall inside it.
    paragraph(1500, 22, false);
    for (int i = 0; i < 20; ++i)
        paragraph(5 + i * 11 % 23, i % 2 == 0 ? 18 : 24, i % 5 == 2);
    w.rtf += u'}';
    return w;
}

TEST_F(ReportOutput, RichTextPrintsEveryWordOnceWhateverTheFont) {
    static const QRegularExpression word(QStringLiteral("\\bw(\\d{4})\\b"));
    // The test runs for each font family the helper lists. A missing family fails fatally, which
    // also ends the test for the families after it.
    for (const QString& family : ventrix::test::arialStandIns()) {
        SCOPED_TRACE(family.toStdString());
        ASSERT_TRUE(ventrix::test::fontInstalled(family))
            << family.toStdString() << " is not installed: run scripts/bootstrap";
        const NumberedWords words = numberedWords(family);
        ReportDefinition report;
        report.title = family;
        report.addBand(BandKind::PageHeader, 20)
            .add(label(0, 0, 100, 6, QStringLiteral("Comments"), reportFont()));
        report.addBand(BandKind::Summary, 0).add(richText(0, 0, 120, words.rtf, reportFont(11)));
        const PageModel model = layoutReport(report);
        // More than two pages are required, so that at least two page breaks are exercised.
        ASSERT_GT(model.pages.size(), 2u);

        // The slices follow each other without a gap or an overlap; some page begins inside a paragraph.
        double sliceEnd = 0;
        bool brokenParagraph = false;
        for (const Page& page : model.pages)
            for (const PageItem* slice : page.itemsOf(BandKind::Summary)) {
                // Each slice must start where the previous one ended, with the first starting at
                // 0. If the first slice is 230 high, the second must have sliceTop 230.
                EXPECT_NEAR(slice->sliceTop, sliceEnd, 1e-9);
                sliceEnd = slice->sliceTop + slice->rect.height();
                // value(0) gives an empty string for a slice with no lines, and an empty string
                // never matches.
                const QRegularExpressionMatch first = word.match(slice->sliceLines.value(0));
                // A slice begins inside a paragraph when its first line starts, at position 0,
                // with a word whose number is not a paragraph's first.
                brokenParagraph =
                    brokenParagraph || (first.hasMatch() && first.capturedStart() == 0 &&
                                        !words.paragraphStarts.contains(first.captured(1).toInt()));
            }
        EXPECT_TRUE(brokenParagraph);

        // Each family gets its own file, named after it.
        const QString file = path(family + QStringLiteral(".pdf"));
        writePdf(model, file);
        QList<int> printed;
        for (auto it = word.globalMatch(pdfPageTexts(file).join(u'\n')); it.hasNext();)
            printed << it.next().captured(1).toInt();
        QList<int> expected;
        for (int i = 1; i <= words.count; ++i)
            expected << i;
        EXPECT_EQ(printed, expected);
    }
}

TEST_F(ReportOutput, PdfIntoAFolderThatIsNotThereSaysWhichFile) {
    ReportDefinition report = numberedTable(3);
    const PageModel model = layoutReport(report);
    // This path lies in folders that do not exist inside the temporary folder, so writing must
    // fail.
    const QString file = path(QStringLiteral("missing/folder/report.pdf"));
    try {
        writePdf(model, file);
        // FAIL() is fatal and returns from the test, so the file check below runs only after the
        // expected error.
        FAIL() << "no error";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.message().contains(file)) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("could not be written"))) << e.what();
    }
    // The failed write must leave no partial file behind.
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(ReportOutput, PrinterThatCannotStartSaysWhichPrinter) {
    ReportDefinition report = numberedTable(3);
    const PageModel model = layoutReport(report);
    // The printer writes a PDF, so no real printer is needed. Its output folder does not exist, so
    // starting the print job fails.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path(QStringLiteral("missing/folder/printed.pdf")));
    try {
        printPages(model, printer);
        FAIL() << "no error";
    } catch (const ReportError& e) {
        // The message names the report by its title and points the user at the printer.
        EXPECT_TRUE(e.message().contains(QStringLiteral("could not print the report \"Table report\"")))
            << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Check the printer"))) << e.what();
    }
}

TEST_F(ReportOutput, PreviewShowsThePagesAndPrintsThem) {
    // The layout puts 44, 47 and 9 rows on its pages, which makes 3 pages.
    ReportDefinition report = numberedTable(100); // 44 + 47 + 9: 3 pages
    const PageModel model = layoutReport(report);
    const QString file = path(QStringLiteral("printed.pdf"));
    PreviewOptions options;
    // The printer the preview prints on is sent to a PDF in the temporary folder, so pressing
    // Print leaves a file that can be read back.
    options.printerSetup = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
    };
    ventrix::test::ScriptedResponder responder;
    // The responder runs this callback when the modal dialog of that name opens, in place of a
    // user. The callback checks the window, clicks Print and returns the dialog's result.
    responder.expectModal(QStringLiteral("FRM_ReportPreview"), [](QDialog& dialog) {
        auto& preview = static_cast<ReportPreview&>(dialog);
        EXPECT_EQ(preview.windowTitle(), "Table report");
        EXPECT_EQ(preview.pageCount(), 3);
        EXPECT_TRUE(preview.BTN_Print->isEnabled());
        preview.BTN_Print->click();
        return platform::ui::mrNone;
    });
    // showPreview reports true here, after Print was pressed. The next test, which only closes the
    // preview, gets false.
    EXPECT_TRUE(showPreview(model, options));
    // This fails if the expected dialog never opened.
    responder.verifyAllUsed();
    const QStringList pages = pdfPageTexts(file);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[2].contains(rowText(100)));
}

// With printing disabled the Print button is greyed out. Zooming in multiplies the zoom by 1.1 and
// zooming out divides it back: from a fit of 0.8, the zoom goes to 0.88 and then returns to 0.8.
TEST_F(ReportOutput, PreviewWithoutPrinterCannotPrintButZooms) {
    ReportDefinition report = numberedTable(3);
    const PageModel model = layoutReport(report);
    PreviewOptions options;
    options.printEnabled = false;
    ventrix::test::ScriptedResponder responder;
    responder.expectModal(QStringLiteral("FRM_ReportPreview"), [](QDialog& dialog) {
        auto& preview = static_cast<ReportPreview&>(dialog);
        EXPECT_FALSE(preview.BTN_Print->isEnabled());
        EXPECT_EQ(preview.pageCount(), 1);
        // The zoom the preview opened with, fitted to the page, is the base for both steps.
        const double fit = preview.Preview->zoomFactor();
        preview.BTN_ZoomIn->click();
        EXPECT_NEAR(preview.Preview->zoomFactor(), fit * 1.1, 1e-9);
        preview.BTN_ZoomOut->click();
        EXPECT_NEAR(preview.Preview->zoomFactor(), fit, 1e-9);
        preview.BTN_Close->click();
        return platform::ui::mrNone;
    });
    // Nothing was printed, so the preview reports false.
    EXPECT_FALSE(showPreview(model, options));
}

} // namespace
} // namespace platform::report::test
