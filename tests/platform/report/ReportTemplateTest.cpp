// Report templates: the file written and read back, the page a template prints from the report-data tables
// (places from the template, texts through their masks, worked out by hand), and every kind of file that is
// not a template a program may read refused with a message that says why.

#include "platform/report/ReportLayout.h"
#include "platform/report/ReportTemplateFile.h"
#include "tests/platform/report/PictureTemplate.h"
#include "tests/platform/report/ReportDataFixture.h"
#include "tests/platform/report/ReportFixtures.h"
#include "tests/support/PdfText.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace platform::report::test {
namespace {

// Encodes a solid blue image of the given size as PNG bytes in memory. It is used for the header's
// picture and for a picture wider than the side bound.
QByteArray pngOf(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer must be open for writing before QImage::save can write into it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The cylinder template with one element of every other kind in its page header.
ReportTemplate everyKind() {
    // Starts from the cylinder template and adds to its page header, 40 high, one element of each
    // remaining kind. The add helper appends an element and returns a pointer to it, so the caller
    // can set the element's remaining properties.
    ReportTemplate t = cylinderTemplate(reportFont(9));
    TemplateBand& header = t.ensureBand(BandKind::PageHeader, 40);
    const auto add = [&](Element e) {
        TemplateElement te;
        te.element = std::move(e);
        header.elements.push_back(te);
        return &header.elements.back();
    };
    // The title holds a newline, so multi-line text must survive the round trip. Right and bottom
    // alignment, a colour and a frame with a red pen are set on it.
    TemplateElement* title = add(label(0, 0, 100, 8, QStringLiteral("Engine\nvalues"), arialFont(14, true)));
    title->element.alignment = Qt::AlignRight | Qt::AlignBottom;
    title->element.colour = QColor(0x12, 0x34, 0x56);
    title->element.frame = Frame{true, false, true, true, 0.5, Qt::red};
    add(shape(0, 9, 180, 0, ShapeKind::HorizontalLine))->element.penWidth = 0.4;
    add(shape(179, 10, 0, 20, ShapeKind::VerticalLine));
    add(shape(0, 12, 50, 10, ShapeKind::Rectangle))->element.brush = QBrush(QColor(0xee, 0xee, 0xee));
    add(shape(60, 12, 30, 10, ShapeKind::Ellipse));
    // The picture element starts with a null image. Its PNG bytes are set separately, and reading
    // the template back decodes them to 30 × 20.
    TemplateElement* logo = add(picture(100, 12, 30, 20, QImage()));
    logo->png = pngOf(30, 20);
    logo->element.keepAspect = false;
    add(pageNumber(140, 30, 40, 6, QStringLiteral("Sheet "), reportFont(8)));
    return t;
}

// The template is written to text and parsed again, and writing the parsed result must give the
// same bytes. This shows that writing is repeatable and that parsing keeps everything written. The
// checks that follow spot-test single properties of the template read back.
TEST(ReportTemplateFile, WrittenTemplateReadsBackAsItWasWritten) {
    const ReportTemplate original = everyKind();
    const QByteArray text = reportTemplateText(original);
    EXPECT_TRUE(text.startsWith("Ventrix report template 1\n"));
    const ReportTemplate read = parseReportTemplate(text, QStringLiteral("every.QR2"));
    // Byte equality of the rewritten text covers every property the single checks below leave out.
    EXPECT_EQ(reportTemplateText(read), text);

    EXPECT_EQ(read.title, "Cylinder values");
    EXPECT_EQ(read.page.margins, QMarginsF(20, 10, 10, 10));
    EXPECT_EQ(read.detailTable, "MeasureReportData.DB");
    EXPECT_FALSE(read.detailUnitsRow);
    ASSERT_EQ(read.bands.size(), 5u);
    EXPECT_EQ(read.bands[0].kind, BandKind::PageHeader) << "bands in the order they print";
    EXPECT_EQ(read.bands[4].kind, BandKind::PageFooter);
    const std::vector<TemplateElement>& head = read.bands[0].elements;
    // The seven elements are the ones everyKind added, in the order they were added.
    ASSERT_EQ(head.size(), 7u);
    const Element& title = head[0].element;
    EXPECT_EQ(title.text, "Engine\nvalues");
    EXPECT_EQ(title.font.family(), "Arial");
    EXPECT_EQ(title.font.pointSizeF(), 14);
    EXPECT_TRUE(title.font.bold());
    EXPECT_EQ(title.alignment, Qt::AlignRight | Qt::AlignBottom);
    EXPECT_EQ(title.colour, QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(title.frame, (Frame{true, false, true, true, 0.5, Qt::red}));
    EXPECT_EQ(head[1].element.shape, ShapeKind::HorizontalLine);
    EXPECT_EQ(head[1].element.rect, QRectF(0, 9, 180, 0));
    EXPECT_EQ(head[1].element.penWidth, 0.4);
    EXPECT_EQ(head[3].element.brush.color(), QColor(0xee, 0xee, 0xee));
    EXPECT_EQ(head[4].element.shape, ShapeKind::Ellipse);
    EXPECT_EQ(head[5].element.picture.size(), QSize(30, 20));
    EXPECT_FALSE(head[5].element.keepAspect);
    EXPECT_EQ(head[6].element.kind, ElementKind::PageNumber);
    EXPECT_EQ(head[6].element.text, "Sheet ");
    // Element 3 of band 1 reads the Pmax column of the measure table with cylinder 0.
    const TemplateElement& units = read.bands[1].elements[3]; // the column header's
    EXPECT_EQ(units.source.table, "MeasureReportData.DB");
    EXPECT_EQ(units.source.column, "Pmax");
    EXPECT_EQ(units.source.cylinder, 0);
    EXPECT_EQ(read.bands[2].elements[1].element.mask, "0.0"); // the detail's
    EXPECT_EQ(read.bands[2].elements[1].source.cylinder, -1);
}

// A template is saved, checked as a file and read back. Saving below a plain file must fail with a
// message that names the path and says it could not be saved, and the plain file must be left
// untouched.
TEST(ReportTemplateFile, SavedAtomicallyAndCheckedAsAFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Engine.QR2");
    writeReportTemplate(everyKind(), path);
    QString why;
    // why is filled with the reason for a refusal and is printed only if the check fails.
    EXPECT_TRUE(isReportTemplateFile(path, &why)) << why.toStdString();
    EXPECT_EQ(readReportTemplate(path).bands.size(), 5u);
    // A place that cannot take a file: the message names the file and nothing is left there.
    const QString notAFolder = dir.filePath("plain.txt");
    QFile plain(notAFolder);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    try {
        writeReportTemplate(everyKind(), notAFolder + "/New.QR2");
        ADD_FAILURE() << "saved below a plain file";
    } catch (const ReportTemplateError& e) {
        EXPECT_TRUE(e.message().contains("plain.txt/New.QR2")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("could not be saved")) << e.message().toStdString();
    }
    // The plain file is still empty, so the failed save wrote nothing in its place.
    EXPECT_EQ(QFileInfo(notAFolder).size(), 0);
}

// The fields print at the places the template gives (page margins plus the band's place plus the field's)
// with the texts their masks make of the cells: 141.46 with "0.0" is 141.5, 381.5 with "0" is 382 (halves
// away from zero), the units row as it is.
TEST(ReportTemplateRender, FieldsAtTheirPlacesThroughTheirMasks) {
    ASSERT_CHART_FONT();
    QTemporaryDir dir;
    // Writes the report-data tables into the temporary folder. The measure table reads back with 4
    // rows.
    writeReportDataTables(dir.path());
    const ReportTemplate tmpl =
        parseReportTemplate(reportTemplateText(cylinderTemplate(reportFont(9))), QStringLiteral("t.QR2"));
    auto data = std::make_shared<const ReportData>(readReportData(dir.path()));
    ASSERT_EQ(data->measure.rows.size(), 4u);
    // This throws a ReportTemplateError when a field names a column the tables lack. Here it must
    // pass.
    checkTemplateColumns(tmpl, *data, QStringLiteral("t.QR2"));
    ReportDefinition report = templateReport(tmpl, data);
    const PageModel pages = layoutReport(report);
    ASSERT_EQ(pages.pages.size(), 1u);

    // One text can print in several places: "(bar)" prints twice and "110" three times, so each
    // text maps to a list of rectangles.
    QMap<QString, QList<QRectF>> at; // text -> where it printed
    for (const PageItem& item : pages.pages[0].items)
        if (item.kind == ItemKind::Text)
            at[item.text()] << item.rect;
    // On failure, the message gives the number of places where the text did print.
    const auto expectAt = [&](const QString& text, const QRectF& rect) {
        EXPECT_TRUE(at.value(text).contains(rect))
            << text.toStdString() << " not at " << rect.x() << "," << rect.y() << " but "
            << ::testing::PrintToString(at.value(text).size());
    };
    // The margins are (20, 10, 10, 10), so a field at 0,0 in a band at the top of the body prints
    // at 20,10.
    expectAt("Cyl", QRectF(20, 10, 20, 5));
    expectAt("(bar)", QRectF(50, 16, 25, 5));
    expectAt("(bar)", QRectF(80, 16, 25, 5));
    const char* pmax[] = {"141.5", "142.5", "143.5"};
    const char* exh[] = {"382", "383", "384"};
    for (int r = 0; r < 3; ++r) {
        // Detail rows begin at y 22, 6 mm apart: row 1 is at 22 and row 3 at 34.
        const double y = 22 + 6 * r;
        expectAt(QString::number(r + 1), QRectF(20, y, 20, 6));
        expectAt(pmax[r], QRectF(50, y, 25, 6));
        expectAt(exh[r], QRectF(110, y, 25, 6));
    }
    EXPECT_EQ(at.value("110").size(), 3) << "Pcomp 110.0k with \"0\"";
    // The mean cell printed through its "0.00" mask reads 142.46.
    expectAt("142.46", QRectF(50, 41, 25, 6)); // the mean through "0.00"
    expectAt("110.02", QRectF(80, 41, 25, 6)); // no mask: the cell as it is
    expectAt("Page 1", QRectF(160, 280, 40, 6));
    // The units row is off (detailUnitsRow is false in the cylinder template), so "(degC)" never
    // prints. The two "(bar)" texts come from the column header.
    EXPECT_FALSE(at.contains("(degC)")) << "the detail leaves the units row out";

    // The same texts in the PDF, each row on its line.
    const QString file = dir.filePath("template.pdf");
    writePdf(pages, file);
    const QStringList texts = ventrix::test::pdfPageTexts(file);
    ASSERT_EQ(texts.size(), 1);
    // " +" requires the columns to be separated by spaces on one extracted line, so each row must
    // come out on a single line with its columns in order.
    EXPECT_TRUE(texts[0].contains(QRegularExpression("Cyl +Pmax +Pcomp"))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QRegularExpression(R"(\(bar\) +\(bar\))")));
    // Cylinder 1's row must read as its number, Pmax 141.5, Pcomp 110 and exhaust 382.
    EXPECT_TRUE(texts[0].contains(QRegularExpression("1 +141.5 +110 +382")));
    EXPECT_TRUE(texts[0].contains(QRegularExpression("3 +143.5 +110 +384")));
    EXPECT_TRUE(texts[0].contains(QRegularExpression("Mean +142.46 +110.02")));
}

// Which row a field reads: the detail's current record, a fixed cylinder's row, the first row elsewhere;
// with the units row in the detail it prints first.
TEST(ReportTemplateRender, RowsAFieldReads) {
    ASSERT_CHART_FONT();
    QTemporaryDir dir;
    writeReportDataTables(dir.path());
    auto data = std::make_shared<const ReportData>(readReportData(dir.path()));
    ReportTemplate t = cylinderTemplate(reportFont(9));
    // With the units row on, the detail prints the units first and then one line per cylinder.
    t.detailUnitsRow = true;
    TemplateElement third;
    // This adds a Pmax field with mask "0" to the summary, fixed to cylinder 3's row of the
    // measure table.
    third.element = dataField(120, 0, 25, 6, "Pmax", "0", reportFont(9));
    third.source = {QString::fromLatin1(kMeasureReportDataTable), "Pmax", 3};
    t.bands[std::size_t(t.bandIndex(BandKind::Summary))].elements.push_back(third);
    ReportDefinition report = templateReport(t, data);
    const PageModel pages = layoutReport(report);
    QStringList detail;
    for (const PageItem* item : pages.pages[0].itemsOf(BandKind::Detail))
        if (item->rect.left() == 50)
            detail << item->text();
    EXPECT_EQ(detail, (QStringList{"(bar)", "141.5", "142.5", "143.5"}));
    QStringList summary;
    for (const PageItem* item : pages.pages[0].itemsOf(BandKind::Summary))
        summary << item->text();
    // 143.46 through the mask "0" prints as 143.
    EXPECT_TRUE(summary.contains("143")) << "cylinder 3's row, 143.46 through \"0\"";

    // Without a detail table the detail band prints once, reading the first row.
    t.detailTable.clear();
    ReportDefinition once = templateReport(t, data);
    QStringList printedOnce;
    const PageModel oncePages = layoutReport(once);
    for (const PageItem* item : oncePages.pages[0].itemsOf(BandKind::Detail))
        printedOnce << item->text();
    EXPECT_EQ(printedOnce, (QStringList{"0", "(bar)", "(bar)", "(degC)"}));
}

// ---- hostile files ----

QByteArray validText() {
    // The serialized cylinder template is the valid starting point that every hostile case edits.
    return reportTemplateText(cylinderTemplate(arialFont(9)));
}

// The valid template with its description changed.
QByteArray edited(const std::function<void(QJsonObject&)>& change) {
    // The header line is kept byte for byte. Only the JSON after the first newline is parsed,
    // changed and written back, with indentation.
    const QByteArray text = validText();
    const qsizetype body = text.indexOf('\n') + 1;
    QJsonObject root = QJsonDocument::fromJson(text.mid(body)).object();
    change(root);
    return text.left(body) + QJsonDocument(root).toJson();
}

// Changes element e of band b.
std::function<void(QJsonObject&)> element(int b, int e, const std::function<void(QJsonObject&)>& change) {
    // QJsonArray and QJsonObject hand out copies. The element is changed on a copy and then
    // written back level by level, from element to elements to band to bands to root, so the
    // change reaches the root.
    return [=](QJsonObject& root) {
        QJsonArray bands = root["bands"].toArray();
        QJsonObject band = bands[b].toObject();
        QJsonArray elements = band["elements"].toArray();
        QJsonObject el = elements[e].toObject();
        change(el);
        elements[e] = el;
        band["elements"] = elements;
        bands[b] = band;
        root["bands"] = bands;
    };
}

TEST(ReportTemplateFile, HostileFilesAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* says;
    };
    // 100,000 nested brackets go far deeper than the parser accepts, while staying syntactically
    // balanced.
    QByteArray nested = "Ventrix report template 1\n";
    nested += QByteArray(100000, '[') + QByteArray(100000, ']');
    QByteArray huge = validText();
    // Three MiB of spaces after the first '{' keep the JSON valid but push the file over its size
    // bound.
    huge.insert(huge.indexOf('{') + 1, QByteArray(3 * 1024 * 1024, ' '));
    // Band 0's elements are replaced by 1001 copies of its first element, one more than the limit
    // of 1000. The result is written compact so its size stays small.
    QByteArray many = edited(element(1, 0, [](QJsonObject&) {}));
    {
        const qsizetype body = many.indexOf('\n') + 1;
        QJsonObject root = QJsonDocument::fromJson(many.mid(body)).object();
        QJsonArray bands = root["bands"].toArray();
        QJsonObject band = bands[0].toObject();
        QJsonArray elements;
        for (int i = 0; i < 1001; ++i)
            elements.append(band["elements"].toArray()[0]);
        band["elements"] = elements;
        bands[0] = band;
        root["bands"] = bands;
        many = many.left(body) + QJsonDocument(root).toJson(QJsonDocument::Compact);
    }
    const Case cases[] = {
        {"an old binary template", QByteArray("TPF0\x0bTQuickRep\x00\x01\x02", 17),
         "is not a Ventrix report template"},
        {"plain text", "Engine template of the main engine", "is not a Ventrix report template"},
        {"an empty file", "", "is not a Ventrix report template"},
        {"a later format", "Ventrix report template 2\n{}", "has format 2"},
        {"cut short", validText().left(validText().size() / 2), "is damaged or cut short"},
        {"no object", "Ventrix report template 1\n[1, 2]", "holds no description"},
        {"deeply nested", nested, "nests deeper than a template can"},
        {"huge", huge, "larger than a template can be"},
        {"too many elements", many, "at most 1000 elements"},
        {"another table", edited(element(1, 3, [](QJsonObject& e) { e["table"] = "MeanData.DB"; })),
         "names the table \"MeanData.DB\"; a template reads only MeasureReportData.DB and MeanReportData.DB"},
        {"another detail table", edited([](QJsonObject& r) {
             // A detail table outside the two report-data tables is refused by name.
             r["detail"] = QJsonObject{{"table", "ErrLog.DB"}};
         }),
         "names the table \"ErrLog.DB\""},
        {"a script", edited([](QJsonObject& r) { r["script"] = "DeleteFile('x')"; }),
         "the key \"script\" is unknown"},
        {"an SQL key", edited(element(1, 3, [](QJsonObject& e) { e["sql"] = "SELECT * FROM MeanData"; })),
         "the key \"sql\" is unknown"},
        {"a huge font",
         edited(element(0, 0,
                        [](QJsonObject& e) {
                            // Size 200 lies above the font range of 4 to 72 points.
                            e["font"] = QJsonObject{{"family", "Arial"}, {"size", 200}};
                        })),
         "200 lies outside 4 to 72"},
        {"a tiny font",
         edited(element(0, 0,
                        [](QJsonObject& e) {
                            // A font with no family is still checked: its size 1 lies below the
                            // range.
                            e["font"] = QJsonObject{{"size", 1}};
                        })),
         "1 lies outside 4 to 72"},
        {"beyond the page's width", edited(element(0, 0, [](QJsonObject& e) { e["x"] = 170; })),
         "lies outside 0.1 to 10"},
        {"a negative place", edited(element(0, 0, [](QJsonObject& e) { e["y"] = -1; })), "-1 lies outside 0"},
        {"a text for a number", edited(element(0, 0, [](QJsonObject& e) { e["x"] = "10"; })),
         "a number is expected"},
        {"bands taller than the page", edited([](QJsonObject& r) {
             // Band 1 made 270 high pushes the bands together past the 277 mm height the message
             // names.
             QJsonArray bands = r["bands"].toArray();
             QJsonObject b = bands[1].toObject();
             b["height"] = 270;
             bands[1] = b;
             r["bands"] = bands;
         }),
         "more than the page's 277 mm"},
        {"a band twice", edited([](QJsonObject& r) {
             // Appending a copy of band 1 lists the detail band twice.
             QJsonArray bands = r["bands"].toArray();
             bands.append(bands[1]);
             r["bands"] = bands;
         }),
         "the band \"detail\" is there twice"},
        {"an unknown band", edited([](QJsonObject& r) {
             // groupHeader is a band kind outside those a template may hold.
             QJsonArray bands = r["bands"].toArray();
             QJsonObject b = bands[0].toObject();
             b["band"] = "groupHeader";
             bands[0] = b;
             r["bands"] = bands;
         }),
         "\"groupHeader\" is none of"},
        {"a cylinder of the means", edited(element(2, 1, [](QJsonObject& e) { e["cylinder"] = 2; })),
         "only MeasureReportData.DB has a row per cylinder"},
        {"a broken colour", edited(element(0, 0, [](QJsonObject& e) { e["colour"] = "red"; })),
         "a colour \"#rrggbb\" is expected"},
        {"a mask too long", edited(element(1, 1, [](QJsonObject& e) { e["mask"] = QString(41, '0'); })),
         "longer than 40 characters"},
        {"a picture that is no PNG",
         edited(element(0, 0,
                        [](QJsonObject& e) {
                            // The whole element is replaced by a picture whose bytes begin with a
                            // GIF header, so the PNG check refuses it.
                            e = QJsonObject{
                                {"type", "picture"},
                                {"x", 0},
                                {"y", 0},
                                {"width", 10},
                                {"height", 10},
                                {"png", QString::fromLatin1(QByteArray("GIF89a....").toBase64())}};
                        })),
         "the picture is no PNG image"},
        {"a picture of huge size",
         edited(element(0, 0,
                        [](QJsonObject& e) {
                            // A 5000 × 1 picture has few pixels but one side over 4096, so the
                            // bound applies to each side separately.
                            e = QJsonObject{{"type", "picture"},
                                            {"x", 0},
                                            {"y", 0},
                                            {"width", 10},
                                            {"height", 10},
                                            {"png", QString::fromLatin1(pngOf(5000, 1).toBase64())}};
                        })),
         "larger than 4096 x 4096 pixels"},
        {"a field key on a label", edited(element(0, 0, [](QJsonObject& e) { e["field"] = "Pmax"; })),
         "only a field has the key \"field\""},
    };
    // SCOPED_TRACE names the case in any failure. ADD_FAILURE is not fatal, so one accepted case
    // does not stop the rest.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            parseReportTemplate(c.bytes, QStringLiteral("Engine.QR2"));
            ADD_FAILURE() << "accepted";
        } catch (const ReportTemplateError& e) {
            // QLatin1String is enough here because every expected reason is ASCII.
            EXPECT_TRUE(e.message().contains(QLatin1String(c.says))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("Engine.QR2")) << e.message().toStdString();
        }
    }
}

// missingTemplateColumn returns an empty string when every field's column exists. Otherwise it
// returns "table: column" for the missing one. checkTemplateColumns turns that into an error that
// names the file.
TEST(ReportTemplateFile, AColumnTheTablesLackIsNamed) {
    QTemporaryDir dir;
    writeReportDataTables(dir.path());
    const ReportData data = readReportData(dir.path());
    ReportTemplate t = cylinderTemplate(arialFont(9));
    EXPECT_EQ(missingTemplateColumn(t, data), QString());
    // Band 1, element 2 is pointed at a column the measure table does not have.
    t.bands[1].elements[2].source.column = "FuelIndex";
    EXPECT_EQ(missingTemplateColumn(t, data), "MeasureReportData.DB: FuelIndex");
    try {
        checkTemplateColumns(t, data, QStringLiteral("Engine.QR2"));
        ADD_FAILURE() << "accepted";
    } catch (const ReportTemplateError& e) {
        EXPECT_TRUE(
            e.message().contains("names the column \"FuelIndex\", which MeasureReportData.DB does not have"))
            << e.message().toStdString();
    }
    // Without the tables no field has its column.
    QTemporaryDir empty;
    // Reading an empty folder does not throw. It yields no tables, so the first field's column,
    // Pmax, is reported missing.
    EXPECT_EQ(missingTemplateColumn(cylinderTemplate(arialFont(9)), readReportData(empty.path())),
              "MeasureReportData.DB: Pmax");
}

// What is no ordinary file is refused before it is opened: a named pipe would wait for a writer forever.
TEST(ReportTemplateFile, ANamedPipeOrAFolderIsNoTemplate) {
    QTemporaryDir dir;
    const QString pipe = dir.filePath("Pipe.QR2");
    // mkfifo makes a named pipe. Opening it for reading would block until a writer appears.
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    QString why;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(isReportTemplateFile(pipe, &why));
    // The check must come back within 5 seconds, so it cannot have opened the pipe.
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(why.contains("no ordinary file")) << why.toStdString();
    EXPECT_FALSE(isReportTemplateFile(dir.path(), &why));
    EXPECT_FALSE(isReportTemplateFile(dir.filePath("missing.QR2"), &why));
    EXPECT_TRUE(why.contains("does not exist")) << why.toStdString();
    // A null pointer for the reason is accepted; the result is still false.
    EXPECT_FALSE(isReportTemplateFile(dir.filePath("missing.QR2"), nullptr));
}

// The pictures of one template together are bounded (64 megapixels), checked on their headers before any is
// decoded: 24 pictures of 4096 x 4096 in a file within its 2 MiB would decode to 1.6 GB. The fifth such
// picture crosses the bound (four make 64 Mi pixels exactly), and the message names the template and it.
TEST(ReportTemplatePictures, PicturesBeyondTheirBoundTogetherAreRefusedBeforeAnyIsDecoded) {
    // 24 pictures of the largest side fit within the file's size bound. Four of them make exactly
    // 4 × 4096 × 4096 = 67,108,864 pixels, the bound.
    const QByteArray bytes = fullSizePicturesTemplateText(24);
    ASSERT_LE(bytes.size(), kMaxTemplateBytes) << "within the file's bound";
    ASSERT_EQ(4 * qint64(kMaxTemplatePictureSide) * kMaxTemplatePictureSide, kMaxTemplatePicturePixels);
    // Both modes refuse, because the total is summed from the headers before anything is decoded.
    for (TemplatePictures pictures : {TemplatePictures::Decoded, TemplatePictures::HeadersOnly}) {
        SCOPED_TRACE(int(pictures));
        try {
            parseReportTemplate(bytes, QStringLiteral("Pictures.QR2"), pictures);
            ADD_FAILURE() << "accepted";
        } catch (const ReportTemplateError& e) {
            EXPECT_TRUE(
                e.message().startsWith("The report template \"Pictures.QR2\" is refused: the pictures "
                                       "together are larger than 64 megapixels"))
                << e.message().toStdString();
            // Index 4 is the fifth picture in band 0, the first to push the total over the bound.
            EXPECT_TRUE(e.message().contains("(at $.bands[0].elements[4].png)")) << e.message().toStdString();
        }
    }
    // The same bytes written to disk must also fail the file check, for the same reason.
    QTemporaryDir dir;
    const QString path = dir.filePath("Pictures.QR2");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QString why;
    EXPECT_FALSE(isReportTemplateFile(path, &why));
    EXPECT_TRUE(why.contains("larger than 64 megapixels")) << why.toStdString();
}

// Up to the bound every picture is taken: four of the largest side (read by their headers here, as 64 Mi
// RGB pixels would take 256 MB to decode), and as many one-bit ones decoded to their sizes.
TEST(ReportTemplatePictures, PicturesUpToTheirBoundAreTaken) {
    // In headers-only mode, four pictures at the bound are accepted. The pictures stay undecoded,
    // but their PNG bytes are kept.
    const ReportTemplate checked = parseReportTemplate(
        fullSizePicturesTemplateText(4), QStringLiteral("Four.QR2"), TemplatePictures::HeadersOnly);
    ASSERT_EQ(checked.bands[0].elements.size(), 4u);
    EXPECT_TRUE(checked.bands[0].elements[3].element.picture.isNull()) << "headers only: nothing decoded";
    EXPECT_FALSE(checked.bands[0].elements[3].png.isEmpty());

    // One-bit pictures of full side decode cheaply, so all four are decoded. Their total is
    // exactly the bound.
    const ReportTemplate decoded = parseReportTemplate(
        picturesTemplateText(4, ventrix::test::flatMonoPng(kMaxTemplatePictureSide, kMaxTemplatePictureSide)),
        QStringLiteral("Four.QR2"));
    for (const TemplateElement& te : decoded.bands[0].elements)
        EXPECT_EQ(te.element.picture.size(), QSize(kMaxTemplatePictureSide, kMaxTemplatePictureSide));
    EXPECT_EQ(templatePicturePixels(decoded), kMaxTemplatePicturePixels);
    // The second argument asks whether a picture of that size still fits. 0 × 0 does, but a single
    // extra pixel crosses the bound.
    EXPECT_EQ(pictureRoomProblem(decoded, QSize(0, 0)), QString());
    EXPECT_TRUE(pictureRoomProblem(decoded, QSize(1, 1)).contains("larger than 64 megapixels"));
}

// A check reads the pictures' headers only: a picture whose header is sound and whose pixels are damaged
// passes it, and is refused where the template is read to be printed.
TEST(ReportTemplatePictures, ACheckReadsOnlyThePicturesHeaders) {
    // Eight bytes of the first IDAT chunk's data, after its first two, are XORed with 0x5a. The
    // header chunk is left intact, so reading only the header still succeeds.
    QByteArray png = ventrix::test::flatPng(64, 64);
    const qsizetype idat = png.indexOf("IDAT");
    ASSERT_GT(idat, 0);
    for (qsizetype i = idat + 6; i < idat + 14; ++i)
        png[i] = char(png[i] ^ 0x5a);
    const QByteArray bytes = picturesTemplateText(1, png);
    // In headers-only mode the damaged picture is accepted and left null.
    EXPECT_TRUE(parseReportTemplate(bytes, QStringLiteral("Damaged.QR2"), TemplatePictures::HeadersOnly)
                    .bands[0]
                    .elements[0]
                    .element.picture.isNull());
    try {
        // The default mode decodes the picture, and the damaged data is refused with the file's
        // name.
        parseReportTemplate(bytes, QStringLiteral("Damaged.QR2"));
        ADD_FAILURE() << "a damaged picture decoded";
    } catch (const ReportTemplateError& e) {
        EXPECT_TRUE(e.message().contains("the picture cannot be read")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("Damaged.QR2")) << e.message().toStdString();
    }
}

// An engine keeps its template's name relative to the data folder: only a file inside it has one.
TEST(ReportTemplateFile, ANameInsideTheDataFolderOnly) {
    // templateNameInFolder gives a file's name relative to the data folder, or an empty string
    // when the file is not inside it. Every case is checked with and without a trailing slash on
    // the folder.
    QTemporaryDir root;
    const QString data = root.filePath("Vessel");
    ASSERT_TRUE(QDir().mkpath(data + "/Reports"));
    // "Vessel 2" is a sibling whose name begins with "Vessel", so comparing plain string prefixes
    // would wrongly take it as inside the data folder.
    ASSERT_TRUE(QDir().mkpath(root.filePath("Vessel 2")));
    for (const QString& f : {data + "/Engine.QR2", data + "/Reports/Aux.QR2", root.filePath("Other.QR2"),
                             root.filePath("Vessel 2/Engine.QR2")}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // This link lies in the data folder but points to a file outside it, and such a file gets no
    // name.
    ASSERT_TRUE(QFile::link(root.filePath("Other.QR2"), data + "/Linked.QR2"));
    struct Case {
        QString file;
        QString name;
    };
    // ".." is resolved before the check. A missing file is placed by its folder, even when that
    // folder is missing too, and the data folder itself has no name.
    const Case cases[] = {
        {data + "/Engine.QR2", "Engine.QR2"},
        {data + "/Reports/Aux.QR2", "Reports/Aux.QR2"},
        {data + "/Reports/../Engine.QR2", "Engine.QR2"},
        {root.filePath("Other.QR2"), ""},
        {data + "/../Other.QR2", ""},
        {root.filePath("Vessel 2/Engine.QR2"), ""}, // a folder whose name begins with the data folder's
        {data + "/Linked.QR2", ""},                 // a link out of the folder
        {data + "/Missing.QR2", "Missing.QR2"},     // placed by its folder
        {data + "/New/Missing.QR2", "New/Missing.QR2"},
        {root.filePath("Missing/x.QR2"), ""},
        {data, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(templateNameInFolder(data, c.file), c.name) << c.file.toStdString();
        EXPECT_EQ(templateNameInFolder(data + "/", c.file), c.name) << c.file.toStdString();
    }
}

} // namespace
} // namespace platform::report::test
