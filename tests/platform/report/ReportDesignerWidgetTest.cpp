// The report designer's window offscreen, driven as a user would through the dialog seam: a field added
// from the column list, moved with the mouse and the arrow keys, its mask changed and undone, the template
// saved under a name asked for (confirming before another file is replaced) and read again; the preview on
// the report data; the question before closing with changes. And its canvas against a reference image,
// every text in one font file, so the image does not depend on the machine's fonts.

#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportDesignerCanvas.h"
#include "platform/report/ReportDesignerPanel.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportTemplateFile.h"
#include "tests/platform/chart/GoldenImage.h"
#include "tests/platform/report/ReportDataFixture.h"
#include "tests/platform/report/ReportFixtures.h"
#include "tests/support/ScriptedResponder.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace platform::report::test {
namespace {

using ventrix::test::ScriptedResponder;

class ReportDesignerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        writeReportDataTables(dir_.path());
    }
    ReportDesignerContext context() {
        ReportDesignerContext c;
        c.folder = dir_.path();
        c.columns = readReportData(dir_.path());
        c.previewData = [this](QString&) -> std::optional<ReportData> { return readReportData(dir_.path()); };
        return c;
    }
    QString file(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    static QByteArray bytesOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Adds the column's field through the list and the button: it goes into the detail band.
    static void addFieldFromList(ReportDesigner& d, const QString& column) {
        const QList<QListWidgetItem*> items = d.LB_Columns->findItems(column, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << column.toStdString();
        d.LB_Columns->setCurrentItem(items.front());
        QTest::mouseClick(d.BTN_AddField, Qt::LeftButton);
    }

    QTemporaryDir dir_;
};

TEST_F(ReportDesignerWindow, FieldFromTheListMovedMaskedUndoneSavedAndReadAgain) {
    ScriptedResponder responder;
    ReportDesigner d(context());
    d.show();
    ReportDesignerCanvas* canvas = d.canvas();
    canvas->setPixelsPerMm(4);
    ReportDesignerModel& m = d.model();
    const int detail = m.document().bandIndex(BandKind::Detail);
    EXPECT_TRUE(d.windowTitle().contains("Untitled"));

    // The list shows the columns of MeasureReportData.DB.
    QStringList columns;
    for (int i = 0; i < d.LB_Columns->count(); ++i)
        columns << d.LB_Columns->item(i)->text();
    EXPECT_EQ(columns, (QStringList{"MeasureKey", "CylinderNo", "Pmax", "Pcomp", "ExhTemp"}));
    addFieldFromList(d, "Pmax");
    ASSERT_EQ(m.selection(), (DesignerSelection{detail, 0}));
    const TemplateElement& field = m.document().bands[std::size_t(detail)].elements[0];
    EXPECT_EQ(field.source.column, "Pmax");
    EXPECT_EQ(field.source.table, "MeasureReportData.DB");
    EXPECT_EQ(field.element.rect, QRectF(0, 0, 25, 5));
    EXPECT_EQ(d.panel()->CB_Field->currentText(), "Pmax");

    // The mouse at 4 pixels a millimetre: grabbed 2 mm into it (page 22, 37), let go 10.5 mm further right.
    QTest::mousePress(canvas, Qt::LeftButton, {}, canvas->toWidget(QPointF(22, 37)));
    QTest::mouseMove(canvas, canvas->toWidget(QPointF(27, 37)));
    QTest::mouseMove(canvas, canvas->toWidget(QPointF(32.5, 37)));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, canvas->toWidget(QPointF(32.5, 37)));
    EXPECT_EQ(m.selectedElement()->element.rect, QRectF(10.5, 0, 25, 5));
    // The arrow keys: a step right and down, Shift and an arrow one wider.
    QTest::keyClick(canvas, Qt::Key_Right);
    QTest::keyClick(canvas, Qt::Key_Down);
    QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(m.selectedElement()->element.rect, QRectF(11, 0.5, 25.5, 5));
    EXPECT_EQ(d.panel()->SB_X->value(), 11);

    // The mask in the panel, taken when its entry is finished; Undo takes it back.
    QLineEdit* mask = d.panel()->ED_Mask;
    ASSERT_TRUE(mask->isEnabled());
    mask->setFocus();
    QTest::keyClicks(mask, "0.0");
    QTest::keyClick(mask, Qt::Key_Return);
    EXPECT_EQ(m.selectedElement()->element.mask, "0.0");
    QTest::mouseClick(d.BTN_Undo, Qt::LeftButton);
    EXPECT_EQ(m.selectedElement()->element.mask, "");
    EXPECT_EQ(mask->text(), "");
    EXPECT_EQ(m.selectedElement()->element.rect, QRectF(11, 0.5, 25.5, 5)) << "only the last step";
    mask->selectAll();
    QTest::keyClicks(mask, "0.00");
    QTest::keyClick(mask, Qt::Key_Return);

    // Saved untitled: the name is asked for, ".QR2" added, in the data folder.
    responder.expectInput("Name of the template", QStringLiteral("Cylinders"));
    QTest::mouseClick(d.BTN_Save, Qt::LeftButton);
    const QString saved = file("Cylinders.QR2");
    ASSERT_TRUE(QFileInfo::exists(saved));
    EXPECT_TRUE(d.windowTitle().contains("Cylinders.QR2"));
    EXPECT_FALSE(d.windowTitle().contains("*"));
    // Saving its own file again asks nothing.
    QTest::keyClick(canvas, Qt::Key_Right);
    QTest::mouseClick(d.BTN_Save, Qt::LeftButton);
    responder.verifyAllUsed();

    ReportDesigner again(context());
    ASSERT_TRUE(again.session().start(saved));
    EXPECT_EQ(reportTemplateText(again.model().document()), reportTemplateText(m.document()));
    const TemplateElement& read = again.model().document().bands[std::size_t(detail)].elements[0];
    EXPECT_EQ(read.element.rect, QRectF(11.5, 0.5, 25.5, 5));
    EXPECT_EQ(read.element.mask, "0.00");
    EXPECT_EQ(read.source.column, "Pmax");
}

TEST_F(ReportDesignerWindow, AnUntitledTemplateAsksBeforeReplacingAnother) {
    ReportTemplate other = newDesignerTemplate();
    other.title = "the other";
    writeReportTemplate(other, file("Cylinders.QR2"));
    const QByteArray before = bytesOf(file("Cylinders.QR2"));
    ScriptedResponder responder;
    ReportDesigner d(context());
    d.show();
    QTest::mouseClick(d.BTN_AddLabel, Qt::LeftButton);
    // A name with a folder is refused; the same name in other letters finds the file and asks; No asks
    // for a name again, and cancelling leaves the file as it was.
    responder.expectInput("Name of the template", QStringLiteral("../outside"))
        .expectMessage("cannot be a template's name")
        .expectInput("Name of the template", QStringLiteral("cylinders"))
        .expectMessage("The template \"Cylinders.QR2\" exists already.", ui::mrNo)
        .expectInput("Name of the template", std::nullopt);
    QTest::mouseClick(d.BTN_Save, Qt::LeftButton);
    responder.verifyAllUsed();
    EXPECT_EQ(bytesOf(file("Cylinders.QR2")), before);
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("../outside.QR2")));
    EXPECT_FALSE(d.session().saved());
    responder.expectInput("Name of the template", QStringLiteral("cylinders"))
        .expectMessage("exists already", ui::mrYes);
    QTest::mouseClick(d.BTN_Save, Qt::LeftButton);
    EXPECT_TRUE(d.session().saved());
    EXPECT_NE(bytesOf(file("Cylinders.QR2")), before);
    EXPECT_EQ(readReportTemplate(file("Cylinders.QR2")).bands[2].elements.size(), 1u)
        << "the label, in the detail band";
    EXPECT_EQ(QDir(dir_.path()).entryList({"*.QR2", "*.qr2"}, QDir::Files).size(), 1);
}

TEST_F(ReportDesignerWindow, PreviewPrintsTheTemplateOnTheReportData) {
    ScriptedResponder responder;
    ReportDesigner d(context());
    d.show();
    addFieldFromList(d, "Pcomp");
    int pages = 0;
    responder.expectModal("FRM_ReportPreview", [&](QDialog& preview) {
        pages = static_cast<ReportPreview&>(preview).pageCount();
        return ui::mrCancel;
    });
    QTest::mouseClick(d.BTN_Preview, Qt::LeftButton);
    EXPECT_EQ(pages, 1);
    // A field whose column the data lacks is named, and nothing is previewed.
    ASSERT_TRUE(d.model().setField({"MeasureReportData.DB", "FuelIndex", -1}));
    responder.expectMessage("names the column \"FuelIndex\"");
    QTest::mouseClick(d.BTN_Preview, Qt::LeftButton);
    // Without a data set the preview says why.
    ReportDesignerContext none = context();
    none.previewData = [](QString& why) -> std::optional<ReportData> {
        why = "There is no data set open.";
        return std::nullopt;
    };
    ReportDesigner without(none);
    responder.expectMessage("There is no data set open.");
    QTest::mouseClick(without.BTN_Preview, Qt::LeftButton);
}

TEST_F(ReportDesignerWindow, ClosingWithChangesAsksFirst) {
    ScriptedResponder responder;
    ReportDesigner d(context());
    d.show();
    d.reject(); // nothing changed: closes without asking
    EXPECT_FALSE(d.isVisible());
    d.show();
    QTest::mouseClick(d.BTN_AddLine, Qt::LeftButton);
    responder.expectMessage("Save the changes to the template \"Untitled\"?", ui::mrCancel);
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    responder.expectMessage("Save the changes", ui::mrNo);
    QTest::mouseClick(d.BTN_Close, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(d.session().saved());
}

TEST_F(ReportDesignerWindow, EditingStartsOnTheFileItIsGiven) {
    ScriptedResponder responder;
    // A file that is no template is refused before the designer opens.
    QFile old(file("Old.QR2"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray("TPF0\x0bTQuickRep\x00", 14));
    old.close();
    responder.expectMessage("is not a Ventrix report template");
    EXPECT_FALSE(editReportTemplate(nullptr, file("Old.QR2"), context()));
    // A name that does not exist yet is where the new template is saved, without asking for a name.
    responder.expectModal("FRM_ReportDesigner", [](QDialog& dialog) {
        auto& d = static_cast<ReportDesigner&>(dialog);
        QTest::mouseClick(d.BTN_AddPageNumber, Qt::LeftButton);
        QTest::mouseClick(d.BTN_Save, Qt::LeftButton);
        QTest::mouseClick(d.BTN_Close, Qt::LeftButton);
        return ui::mrNone;
    });
    EXPECT_TRUE(editReportTemplate(nullptr, file("New.QR2"), context()));
    EXPECT_TRUE(isReportTemplateFile(file("New.QR2"), nullptr));
}

// The canvas of a small template: bands with their captions, labels, fields by name, a frame, lines and
// the selected field with its handle.
TEST(ReportDesignerCanvasGolden, SmallTemplate) {
    ASSERT_CHART_FONT();
    ReportTemplate t = cylinderTemplate(reportFont(8));
    TemplateBand& header = t.ensureBand(BandKind::PageHeader, 14);
    header.elements.push_back({label(0, 0, 120, 8, "Cylinder values", reportFont(14)), {}, {}});
    header.elements.push_back({shape(0, 10, 180, 1, ShapeKind::HorizontalLine), {}, {}});
    header.elements.push_back({shape(150, 0, 30, 9, ShapeKind::Rectangle), {}, {}});
    header.elements.back().element.brush = QBrush(QColor(200, 220, 240));
    ReportDesignerModel m(t);
    m.select({t.bandIndex(BandKind::Detail), 1});
    const double k = 2.0;
    QImage image((m.pageSize() * k).toSize(), QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintDesign(painter, m, k, reportFont(7));
    painter.end();
    platform::chart::test::expectImageMatchesGolden(image, QStringLiteral(REPORT_GOLDEN_DIR),
                                                    "designer_canvas");
}

} // namespace
} // namespace platform::report::test
