// Drawing one page of the page model onto an image: items land at their millimetres, pictures keep their
// proportions, a rich-text slice draws its own lines and none of its neighbours'.

#include "platform/report/ReportRender.h"
#include "platform/report/ReportText.h"
#include "tests/platform/report/ReportFixtures.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace platform::report::test {
namespace {

// Every millimetre in these tests becomes pixels through this factor, so 10 mm lands on pixel 40;
// draw, at and inkBetween all use the same scale, and their positions agree only while they share
// it.
constexpr double kPixelsPerMm = 4.0;

// Renders one page at 4 pixels a millimetre, so a 100 x 100 mm page becomes 400 x 400 pixels; the
// white fill matters because the checks read white as "nothing drawn here".
QImage draw(const Page& page) {
    QImage image(int(page.size.width() * kPixelsPerMm), int(page.size.height() * kPixelsPerMm),
                 QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawPage(painter, page, kPixelsPerMm);
    painter.end();
    return image;
}

// Samples the pixel at a millimetre position, truncated toward zero: (30, 10) mm reads pixel (120,
// 40).
QColor at(const QImage& image, double xMm, double yMm) {
    return image.pixelColor(int(xMm * kPixelsPerMm), int(yMm * kPixelsPerMm));
}

// Scans every pixel row from topMm up to but not including bottomMm, across the full width; any
// pixel darker than lightness 128 counts as ink, and the first one found ends the scan.
bool inkBetween(const QImage& image, double topMm, double bottomMm) {
    for (int y = int(topMm * kPixelsPerMm); y < int(bottomMm * kPixelsPerMm); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() < 128)
                return true;
    return false;
}

// A frame draws only the sides it names, along the item's rectangle, in its width and colour.
TEST(ReportDraw, FrameDrawsItsSides) {
    Page page;
    page.size = QSizeF(100, 100);
    PageItem framed;
    framed.kind = ItemKind::Text;
    framed.rect = QRectF(10, 10, 40, 20);
    // The samples below expect the left and bottom sides drawn in blue and the top and right
    // sides, like the inside, left white.
    framed.frame = Frame{true, false, false, true, 1.0, Qt::blue};
    page.items.push_back(framed);
    const QImage image = draw(page);
    EXPECT_EQ(at(image, 10, 20), QColor(Qt::blue)) << "left";
    EXPECT_EQ(at(image, 30, 30), QColor(Qt::blue)) << "bottom";
    EXPECT_EQ(at(image, 30, 10), QColor(Qt::white)) << "no top";
    EXPECT_EQ(at(image, 50, 20), QColor(Qt::white)) << "no right";
    EXPECT_EQ(at(image, 30, 20), QColor(Qt::white)) << "inside";
}

TEST(ReportDraw, ShapesAndPicturesLandAtTheirMillimetres) {
    Page page;
    page.size = QSizeF(100, 100);
    PageItem box;
    box.kind = ItemKind::Shape;
    box.rect = QRectF(10, 10, 20, 20);
    box.brush = QBrush(Qt::black);
    page.items.push_back(box);
    PageItem picture;
    picture.kind = ItemKind::Picture;
    picture.rect = QRectF(50, 10, 20, 20);
    // A 40 x 20 image has a 2:1 aspect; fitted into the 20 x 20 mm rectangle it becomes 20 x 10
    // mm, centred from 15 to 25 mm down, so 20 mm is red and 13 and 27 mm stay white.
    picture.picture = QImage(40, 20, QImage::Format_RGB32);
    picture.picture.fill(Qt::red);
    page.items.push_back(picture);

    const QImage image = draw(page);
    EXPECT_EQ(at(image, 20, 20), QColor(Qt::black));
    // 35 mm lies in the gap between the box, which ends at 30 mm, and the picture, which starts at
    // 50 mm.
    EXPECT_EQ(at(image, 35, 20), QColor(Qt::white));
    // 2:1 into a square: 20 x 10 mm in the middle of it.
    EXPECT_EQ(at(image, 60, 20), QColor(Qt::red));
    EXPECT_EQ(at(image, 60, 13), QColor(Qt::white));
    EXPECT_EQ(at(image, 60, 27), QColor(Qt::white));
}

TEST(ReportDraw, RichTextSliceDrawsOnlyItsLines) {
    ASSERT_CHART_FONT();
    QString rtf = QStringLiteral("{\\rtf1\\ansi ");
    for (int i = 1; i <= 30; ++i)
        rtf += QStringLiteral("Line %1 of the comments\\par ").arg(i);
    rtf += u'}';
    std::vector<text::DocumentLine> lines;
    Page page;
    page.size = QSizeF(100, 200);
    PageItem slice;
    slice.kind = ItemKind::RichText;
    slice.document = text::layoutRichText(rtf, reportFont(11), 80, lines);
    ASSERT_EQ(lines.size(), 30u);
    // Lines 11 to 20, drawn 50 mm down the page.
    slice.sliceTop = lines[10].top;
    const double height = lines[19].top + lines[19].height - lines[10].top;
    slice.rect = QRectF(10, 50, 80, height);
    page.items.push_back(slice);

    const QImage image = draw(page);
    EXPECT_TRUE(inkBetween(image, 50, 50 + height));
    EXPECT_FALSE(inkBetween(image, 0, 50)) << "a line above the slice was drawn";
    // The search starts 0.5 mm (2 pixels) below the slice, so ink on the slice's own last rows is
    // not counted as a neighbour's line.
    EXPECT_FALSE(inkBetween(image, 50 + height + 0.5, 200)) << "a line below the slice was drawn";
}

} // namespace
} // namespace platform::report::test
