// The report designer's model without widgets: fields added from the report-data columns, the mouse's moves
// and resizes on the grid (also into another band), the arrow keys' steps, the bounds every command keeps,
// undo, and a template made with it saved, read back and printed where it was placed.

#include "platform/report/ReportDesignerModel.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportTemplateFile.h"
#include "tests/platform/report/ReportDataFixture.h"
#include "tests/platform/report/ReportFixtures.h"
#include "tests/support/FlatPng.h"
#include "tests/support/PdfText.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace platform::report::test {
namespace {

const QString kMeasure = QString::fromLatin1(kMeasureReportDataTable);
const QString kMean = QString::fromLatin1(kMeanReportDataTable);

// The new template's bands: page header 15 at 10, column header 10 at 25, detail 6 at 35, summary 10 at 41,
// page footer 10 at 51; left margin 20.
int detailOf(const ReportDesignerModel& m) {
    return m.document().bandIndex(BandKind::Detail);
}

TEST(ReportDesignerModel, NewTemplateStacksItsBandsInPrintOrder) {
    ReportDesignerModel m;
    ASSERT_EQ(m.document().bands.size(), 5u);
    const double tops[] = {10, 25, 35, 41, 51};
    for (int b = 0; b < 5; ++b)
        EXPECT_EQ(m.bandTop(b), tops[b]) << b;
    EXPECT_EQ(m.bandRect(2), QRectF(20, 35, 180, 6));
    EXPECT_FALSE(m.modified());
    EXPECT_FALSE(m.canUndo());
}

TEST(ReportDesignerModel, AddedFieldReadsItsColumnAndUndoTakesItAway) {
    ReportDesignerModel m;
    int notices = 0;
    m.changed = [&] { ++notices; };
    const int detail = detailOf(m);
    ASSERT_TRUE(m.addField({kMeasure, "Pmax", -1}, detail, QPointF(30.2, 0.3)));
    EXPECT_GT(notices, 0);
    const TemplateElement* e = m.selectedElement();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->element.kind, ElementKind::DataField);
    EXPECT_EQ(e->source.table, kMeasure);
    EXPECT_EQ(e->source.column, "Pmax");
    EXPECT_EQ(e->element.rect, QRectF(30, 0.5, 25, 5)) << "placed on the 0.5 mm grid";
    EXPECT_EQ(m.elementRect(detail, 0), QRectF(50, 35.5, 25, 5));
    EXPECT_TRUE(m.modified());
    // Beside it, where a second one goes.
    EXPECT_EQ(m.freePlace(detail, 25), QPointF(57, 0));
    EXPECT_FALSE(m.addField({"MeanData.DB", "Pmax", -1}, detail)) << "only the report-data tables";
    EXPECT_TRUE(m.undo());
    EXPECT_TRUE(m.document().bands[std::size_t(detail)].elements.empty());
    EXPECT_EQ(m.selection(), DesignerSelection());
    EXPECT_FALSE(m.modified()) << "back where it started";
}

// A press on an element grabs it where it was hit; the drags move it on the grid; the release makes the
// whole move one step to undo. A press on the handle resizes.
TEST(ReportDesignerModel, MouseMovesAndResizesOnTheGridInOneStep) {
    ReportDesignerModel m;
    const int detail = detailOf(m);
    ASSERT_TRUE(m.addField({kMeasure, "Pmax", -1}, detail, QPointF(30, 0)));
    m.select({});
    m.press(QPointF(52, 37)); // inside (50, 35, 25, 5)
    EXPECT_EQ(m.selection(), (DesignerSelection{detail, 0}));
    m.drag(QPointF(55.3, 37));
    m.drag(QPointF(62.6, 37.2)); // 10.6 mm right and 0.2 mm down from the grab: 40.5, 0 on the grid
    m.release();
    EXPECT_EQ(m.selectedElement()->element.rect, QRectF(40.5, 0, 25, 5));
    EXPECT_EQ(m.selectedElement()->element.rect.height(), 5);
    // Beyond the band's right edge it stops at the edge.
    m.press(QPointF(62, 37));
    m.drag(QPointF(300, 37));
    m.release();
    EXPECT_EQ(m.selectedElement()->element.rect, QRectF(155, 0, 25, 5));
    // The handle: the bottom right corner, at (200, 40).
    EXPECT_EQ(m.hitTest(QPointF(199.6, 39.7)).kind, ReportDesignerModel::HitKind::Handle);
    m.press(QPointF(200, 40));
    m.drag(QPointF(196.2, 40.9)); // 21.2 x 5.9 from its corner: 21 x 6 on the grid
    m.release();
    EXPECT_EQ(m.selectedElement()->element.rect, QRectF(155, 0, 21, 6)) << "41 - 35 = 6, the band's bottom";
    // Each gesture one step.
    ASSERT_TRUE(m.undo());
    EXPECT_EQ(m.selectedElement()->element.rect, QRectF(155, 0, 25, 5));
    ASSERT_TRUE(m.undo());
    EXPECT_EQ(m.selectedElement()->element.rect, QRectF(40.5, 0, 25, 5));
    ASSERT_TRUE(m.undo());
    EXPECT_EQ(m.selectedElement()->element.rect, QRectF(30, 0, 25, 5));
    // A click that moves nothing is no step.
    m.press(QPointF(52, 37));
    m.release();
    ASSERT_TRUE(m.undo());
    EXPECT_TRUE(m.document().bands[std::size_t(detail)].elements.empty());
}

TEST(ReportDesignerModel, DraggedOntoAnotherBandTheElementMovesThere) {
    ReportDesignerModel m;
    const int detail = detailOf(m);
    const int summary = m.document().bandIndex(BandKind::Summary);
    ASSERT_TRUE(m.addField({kMean, "Pmax", -1}, detail, QPointF(0, 0)));
    m.press(QPointF(21, 36));
    m.drag(QPointF(21, 44)); // the top to 43: 2 mm into the summary band (41)
    m.release();
    EXPECT_EQ(m.selection(), (DesignerSelection{summary, 0}));
    EXPECT_TRUE(m.document().bands[std::size_t(detail)].elements.empty());
    EXPECT_EQ(m.selectedElement()->element.rect, QRectF(0, 2, 25, 5));
    // A 15 mm rectangle does not fit into the 6 mm detail band: it stays in the page header.
    ASSERT_TRUE(m.addElement(NewElement::Rectangle, 0, QPointF(100, 0)));
    EXPECT_EQ(m.selectedElement()->element.rect, QRectF(100, 0, 40, 15));
    m.press(QPointF(121, 11));
    m.drag(QPointF(121, 36)); // the top to 35: the detail band, 6 mm tall
    m.release();
    EXPECT_EQ(m.selection().band, 0) << "stays in its band";
    EXPECT_TRUE(m.undo());
    EXPECT_EQ(m.document().bands[0].elements.size(), 0u);
    EXPECT_TRUE(m.undo());
    EXPECT_EQ(m.document().bands[std::size_t(detail)].elements.size(), 1u);
}

TEST(ReportDesignerModel, ArrowStepsAndTheBoundsEveryCommandKeeps) {
    ReportDesignerModel m;
    const int detail = detailOf(m);
    ASSERT_TRUE(m.addElement(NewElement::Label, detail, QPointF(0, 0)));
    EXPECT_FALSE(m.moveSelected(-0.5, 0)) << "already at the left edge";
    EXPECT_TRUE(m.moveSelected(0.5, 0));
    EXPECT_TRUE(m.moveSelected(0, 0.5));
    EXPECT_TRUE(m.moveSelected(0, 0.5));
    EXPECT_FALSE(m.moveSelected(0, 0.5)) << "5 mm tall in a 6 mm band: 1 mm down at the most";
    EXPECT_TRUE(m.resizeSelected(0.5, 0));
    EXPECT_EQ(m.selectedElement()->element.rect, QRectF(0.5, 1, 30.5, 5));
    EXPECT_FALSE(m.resizeSelected(0, 0.5)) << "the band's bottom";
    EXPECT_TRUE(m.resizeSelected(-100, -100));
    EXPECT_EQ(m.selectedElement()->element.rect, QRectF(0.5, 1, 1, 1)) << "not below 1 mm";
    // The band's height: not below its elements, not beyond what the other bands leave of the page.
    EXPECT_TRUE(m.setBandHeight(detail, 0));
    EXPECT_EQ(m.document().bands[std::size_t(detail)].height, 2);
    EXPECT_TRUE(m.setBandHeight(detail, 1000));
    EXPECT_EQ(m.document().bands[std::size_t(detail)].height, 277 - (15 + 10 + 10 + 10));
    // An element taller than its band grows the band as far as there is room, and is cut to it.
    ASSERT_TRUE(m.addElement(NewElement::VerticalLine, 0, QPointF(170, 0)));
    EXPECT_EQ(m.selectedElement()->element.rect, QRectF(170, 0, 1, 15)) << "20 mm asked, 15 mm left";
    EXPECT_EQ(m.document().bands[0].height, 15);
    EXPECT_TRUE(m.setBandHeight(detail, 6));
    ASSERT_TRUE(m.addElement(NewElement::VerticalLine, detail, QPointF(50, 0)));
    EXPECT_EQ(m.document().bands[std::size_t(detail)].height, 20);
    // Texts and masks have their lengths, fonts their sizes.
    EXPECT_FALSE(m.setText("vertical lines carry no text"));
    m.select({detail, 0});
    EXPECT_FALSE(m.setText(QString(1001, 'x')));
    QFont huge = m.selectedElement()->element.font;
    huge.setPointSizeF(80);
    EXPECT_FALSE(m.setFont(huge));
    EXPECT_FALSE(m.setMask("0.0")) << "a label has no mask";
    EXPECT_FALSE(m.setField({kMeasure, "Pmax", 3})) << "a label reads no field";
}

TEST(ReportDesignerModel, DeleteAndBandsAndUndoDepth) {
    ReportDesignerModel m;
    const int footer = m.document().bandIndex(BandKind::PageFooter);
    ASSERT_TRUE(m.addElement(NewElement::PageNumber, footer, QPointF(140, 2)));
    m.select({footer, -1});
    ASSERT_TRUE(m.deleteSelected());
    EXPECT_EQ(m.document().bandIndex(BandKind::PageFooter), -1);
    EXPECT_TRUE(m.addBand(BandKind::Title));
    EXPECT_FALSE(m.addBand(BandKind::Title)) << "one of a kind";
    EXPECT_EQ(m.document().bandIndex(BandKind::Title), 1) << "after the page header, as it prints";
    ASSERT_TRUE(m.undo());
    ASSERT_TRUE(m.undo());
    ASSERT_EQ(m.document().bandIndex(BandKind::PageFooter), footer);
    EXPECT_EQ(m.document().bands[std::size_t(footer)].elements.size(), 1u)
        << "the band came back with its element";
    for (int i = 0; i < ReportDesignerModel::kUndoDepth + 20; ++i)
        m.moveSelected(0, 0); // nothing: no step
    EXPECT_TRUE(m.canUndo());
    m.select({footer, 0});
    for (int i = 0; i < ReportDesignerModel::kUndoDepth + 20; ++i)
        ASSERT_TRUE(m.setText(QStringLiteral("Page %1 ").arg(i)));
    int steps = 0;
    while (m.undo())
        ++steps;
    EXPECT_EQ(steps, ReportDesignerModel::kUndoDepth);
}

// Pictures added in the designer stay within the bound of a template's pictures together (64 megapixels,
// four of the largest side): the one that would cross it is refused with why, and the template stays as it
// was; a template that could not be read again is never made.
TEST(ReportDesignerModel, PicturesStayWithinTheirBoundTogether) {
    ReportDesignerModel m;
    const int header = m.document().bandIndex(BandKind::PageHeader);
    const QByteArray large = ventrix::test::flatMonoPng(kMaxTemplatePictureSide, kMaxTemplatePictureSide);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(m.addPicture(large, header, QPointF(20 * i, 0))) << i;
    QString why;
    const QByteArray tiny = ventrix::test::flatMonoPng(1, 1);
    EXPECT_FALSE(m.addPicture(tiny, header, QPointF(100, 0), &why));
    EXPECT_TRUE(why.contains("the pictures together are larger than 64 megapixels")) << why.toStdString();
    EXPECT_EQ(m.document().bands[std::size_t(header)].elements.size(), 4u);
    m.select({header, 3});
    ASSERT_TRUE(m.deleteSelected());
    why.clear();
    EXPECT_TRUE(m.addPicture(tiny, header, QPointF(100, 0), &why)) << why.toStdString();
    EXPECT_NO_THROW(parseReportTemplate(reportTemplateText(m.document()), QStringLiteral("Designed.QR2")));
}

// A template made through the model's commands, saved, read into a new model and printed on the fixture's
// report-data tables: every field where it was placed, through its mask; the units row where asked for.
TEST(ReportDesignerModel, SavedTemplateReadsBackAndPrintsWhereItWasPlaced) {
    ASSERT_CHART_FONT();
    QTemporaryDir dir;
    writeReportDataTables(dir.path());
    ReportDesignerModel m;
    const int header = m.document().bandIndex(BandKind::ColumnHeader);
    const int detail = detailOf(m);
    const int summary = m.document().bandIndex(BandKind::Summary);
    ASSERT_TRUE(m.setDetail(kMeasure, false));
    ASSERT_TRUE(m.addElement(NewElement::Label, header, QPointF(40, 0)));
    ASSERT_TRUE(m.setText("Pmax"));
    ASSERT_TRUE(m.setFont(reportFont(9)));
    ASSERT_TRUE(m.addField({kMeasure, "Pmax", 0}, header, QPointF(40, 5)));
    ASSERT_TRUE(m.setFont(reportFont(9)));
    ASSERT_TRUE(m.addField({kMeasure, "Pmax", -1}, detail, QPointF(40, 0)));
    ASSERT_TRUE(m.setMask("0.0"));
    ASSERT_TRUE(m.setFont(reportFont(9)));
    ASSERT_TRUE(m.setAlignment(Qt::AlignRight | Qt::AlignVCenter));
    ASSERT_TRUE(m.setFrame(Frame{false, false, false, true, 0.2, Qt::black}));
    ASSERT_TRUE(m.addField({kMean, "Pmax", -1}, summary, QPointF(40, 2)));
    ASSERT_TRUE(m.setMask("0.00"));
    ASSERT_TRUE(m.setFont(reportFont(9)));
    const QString file = dir.filePath("Designed.QR2");
    m.saveTo(file);
    EXPECT_FALSE(m.modified());

    ReportDesignerModel again;
    again.load(file);
    EXPECT_EQ(again.filePath(), file);
    EXPECT_FALSE(again.canUndo());
    EXPECT_EQ(reportTemplateText(again.document()), reportTemplateText(m.document()));
    auto data = std::make_shared<const ReportData>(readReportData(dir.path()));
    checkTemplateColumns(again.document(), *data, "Designed.QR2");
    ReportDefinition report = templateReport(again.document(), data);
    const PageModel pages = layoutReport(report);
    ASSERT_EQ(pages.pages.size(), 1u);
    QMap<QString, QList<QRectF>> at;
    for (const PageItem& item : pages.pages[0].items)
        at[item.text()] << item.rect;
    // Margins 20 and 10; page header 15, column header 10 at 25, detail rows at 35, 41, 47, summary at 53.
    EXPECT_EQ(at.value("Pmax"), QList<QRectF>{QRectF(60, 25, 30, 5)});
    EXPECT_EQ(at.value("(bar)"), QList<QRectF>{QRectF(60, 30, 25, 5)});
    EXPECT_EQ(at.value("141.5"), QList<QRectF>{QRectF(60, 35, 25, 5)});
    EXPECT_EQ(at.value("142.5"), QList<QRectF>{QRectF(60, 41, 25, 5)});
    EXPECT_EQ(at.value("143.5"), QList<QRectF>{QRectF(60, 47, 25, 5)});
    EXPECT_EQ(at.value("142.46"), QList<QRectF>{QRectF(60, 55, 25, 5)});
    const QString pdf = dir.filePath("designed.pdf");
    writePdf(pages, pdf);
    const QStringList texts = ventrix::test::pdfPageTexts(pdf);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(
        texts[0].contains(QRegularExpression("Pmax\\s+\\(bar\\)\\s+141.5\\s+142.5\\s+143.5\\s+142.46")))
        << texts[0].toStdString();
}

} // namespace
} // namespace platform::report::test
