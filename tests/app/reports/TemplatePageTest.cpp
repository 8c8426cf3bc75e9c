// The engine's report template as a page of the composite report: it prints the open set's values from the
// report-data tables the report fills, at the places the template gives; a template that is refused leaves
// its page out with a row of the error log, and the other pages print.

#include "app/reports/CompositeReport.h"
#include "app/reports/QVNW_Report.h"
#include "app/reports/ReportDialogModel.h"
#include "app/reports/ReportTemplateEditor.h"
#include "base/schema/TableNames.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/desktop/Printers.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportTemplateFile.h"
#include "tests/app/VesselTestEnv.h"
#include "tests/platform/report/PictureTemplate.h"
#include "tests/support/PdfText.h"
#include "tests/support/ScriptedResponder.h"
#include "tools/demo_vessel/DemoVessel.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

namespace qvnw::apptest {
namespace {

using namespace platform::report;

constexpr int32_t kKey = 9;
const QString kMeasure = QString::fromLatin1(kMeasureReportDataTable);
const QString kMean = QString::fromLatin1(kMeanReportDataTable);

TemplateElement text(Element e) {
    return TemplateElement{std::move(e), {}, {}};
}
TemplateElement field(const QString& table, const char* column, double x, double y, const char* mask,
                      int cylinder = -1) {
    return TemplateElement{dataField(x, y, 30, 6, QString::fromLatin1(column), QString::fromLatin1(mask)),
                           {table, QString::fromLatin1(column), cylinder},
                           {}};
}

// Column header (10 mm) with the scavenging-air unit from the units row at (40,4); detail (6 mm) over the
// cylinders: CylinderNo (0,0), ScavAirPress "0.0" (40,0), ExhGasTempTC "0.0" (80,0); summary (8 mm): the
// means of both at (40,1) and (80,1) with "0.000" and no mask. Margins 20 left, 10 elsewhere.
ReportTemplate engineTemplate() {
    ReportTemplate t;
    t.page.margins = QMarginsF(20, 10, 10, 10);
    t.detailUnitsRow = false;
    t.ensureBand(BandKind::ColumnHeader, 10).elements = {text(label(0, 0, 30, 4, "Cylinder")),
                                                         field(kMeasure, "ScavAirPress", 40, 4, "", 0)};
    t.ensureBand(BandKind::Detail, 6).elements = {field(kMeasure, "CylinderNo", 0, 0, ""),
                                                  field(kMeasure, "ScavAirPress", 40, 0, "0.0"),
                                                  field(kMeasure, "ExhGasTempTC", 80, 0, "0.0")};
    t.ensureBand(BandKind::Summary, 8).elements = {text(label(0, 1, 30, 6, "Mean")),
                                                   field(kMean, "ScavAirPress", 40, 1, "0.000"),
                                                   field(kMean, "ExhGasTempTC", 80, 1, "")};
    return t;
}

class TemplatePageTest : public VesselEnv {
protected:
    void SetUp() override {
        VesselEnv::SetUp();
        ventrix::demo::writeVessel(ventrix::demo::loadData(QStringLiteral(DEMO_VESSEL_DATA)), dataDir());
        create();
        dm().UpdateMeanMeasTables(dm().TBL_Mean, QString(), QString());
        dm().UpdateMeanMeasTables(dm().TBL_Measure, QString(), QString());
        addSet();
        // These tests print a definition of their own; the demo vessel's has tests of its own.
        while (!dm().TBL_Reports.IsEmpty()) {
            dm().TBL_Reports.First();
            ASSERT_TRUE(dm().TBL_Reports.Delete());
        }
        platform::db::appendAndPost(dm().TBL_Reports, [&] {
            dm().TBL_Reports.FieldByName("Name").setAsString("With template");
            // The table and the template; the other parts are declared with "True" as their default.
            dm().TBL_Reports.FieldByName("IncludeTable").setAsBoolean(true);
            dm().TBL_Reports.FieldByName("IncludeTableDynamic").setAsBoolean(true);
            for (const char* part : {"IncludeBalance", "IncludeAnalysis", "IncludeComments", "IncludeCurves"})
                dm().TBL_Reports.FieldByName(part).setAsBoolean(false);
        });
        dm().TBL_Reports.First();
        ASSERT_EQ(dm().OpenDataSet(kKey), TDM_QVNW::DataSetOpening::Opened);
        ASSERT_TRUE(CorvelCreateDM(corvel::dmAllTables));
    }
    void TearDown() override {
        CorvelFreeDM();
        VesselEnv::TearDown();
    }

    // Six cylinders: scavenging air 2 + 0.06 k bar and exhaust gas 380 + 2.4 k degC at cylinder k, stored
    // with their instrument decimals (2 and 0) in the report data: "2.06" ... "2.36", "382" ... "394".
    void addSet() {
        platform::db::appendAndPost(dm().TBL_Mean, [&] {
            dm().TBL_Mean.FieldByName("MeasureKey").setAsInteger(kKey);
            dm().TBL_Mean.FieldByName("EngineNo").setAsInteger(1);
            dm().TBL_Mean.FieldByName("Cylinders").setAsString("6");
            dm().TBL_Mean.FieldByName("ScavAirPress").setAsFloat(2.2134);
            dm().TBL_Mean.FieldByName("ExhGasTempTC").setAsFloat(388.4);
        });
        for (int k = 1; k <= 6; ++k)
            platform::db::appendAndPost(dm().TBL_Measure, [&] {
                dm().TBL_Measure.FieldByName("MeasureKey").setAsInteger(kKey);
                dm().TBL_Measure.FieldByName("CylinderNo").setAsInteger(k);
                dm().TBL_Measure.FieldByName("ScavAirPress").setAsFloat(2 + 0.06 * k);
                dm().TBL_Measure.FieldByName("ExhGasTempTC").setAsFloat(380 + 2.4 * k);
            });
    }
    void useTemplate(const QByteArray& bytes) {
        QFile f(dataDir() + "Engine.QR2");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        platform::db::editAndPost(dm().TBL_Engines, [&] {
            dm().TBL_Engines.FieldByName("DynamicReportFileName").setAsString("Engine.QR2");
        });
    }
    PageModel pages() {
        PrepareReportData(dm());
        return compositeReportPages(dm(), readReportOptions(dm().TBL_Reports), {});
    }
    QStringList errorRows() {
        return sql(
            ventrix::schema::kErrLogTable,
            "SELECT UnitName || '|' || FunctionName || '|' || Critial || '|' || MessageStr FROM ErrLog");
    }
};

TEST_F(TemplatePageTest, TheSetsValuesAtTheTemplatesPlaces) {
    useTemplate(reportTemplateText(engineTemplate()));
    const PageModel model = pages();
    ASSERT_EQ(model.pages.size(), 4u) << "header, summary, table, template";
    QMap<QString, QList<QRectF>> at;
    for (const PageItem& item : model.pages[3].items)
        at[item.text()] << item.rect;
    EXPECT_EQ(at.value("Cylinder"), QList<QRectF>{QRectF(20, 10, 30, 4)});
    EXPECT_EQ(at.value("(bar)"), QList<QRectF>{QRectF(60, 14, 30, 6)}) << "the units row's unit";
    const char* scav[] = {"2.1", "2.1", "2.2", "2.2", "2.3", "2.4"}; // 2.06 ... 2.36 through "0.0"
    const char* exhaust[] = {"382.0", "385.0", "387.0", "390.0", "392.0", "394.0"};
    for (int k = 1; k <= 6; ++k) {
        const double y = 20 + 6 * (k - 1);
        EXPECT_TRUE(at.value(QString::number(k)).contains(QRectF(20, y, 30, 6))) << k;
        EXPECT_TRUE(at.value(scav[k - 1]).contains(QRectF(60, y, 30, 6))) << k;
        EXPECT_TRUE(at.value(exhaust[k - 1]).contains(QRectF(100, y, 30, 6))) << k;
    }
    EXPECT_EQ(at.value("2.210"), QList<QRectF>{QRectF(60, 57, 30, 6)}) << "the mean 2.21 through \"0.000\"";
    EXPECT_EQ(at.value("388"), QList<QRectF>{QRectF(100, 57, 30, 6)}) << "the mean's cell as it is";
    EXPECT_EQ(model.pages[3].number, 4);
    EXPECT_TRUE(errorRows().isEmpty()) << errorRows().join("\n").toStdString();

    // Create PDF writes the same page, the report data prepared for the set.
    platform::os::Printers::Override none({});
    ReportDialogModel dialog(dm(), true);
    QTemporaryDir out;
    const QString file = out.filePath("report.pdf");
    ventrix::test::ScriptedResponder responder;
    responder.expectFile(platform::ui::PromptKind::SaveFile, "", file);
    ASSERT_TRUE(dialog.createPdf());
    const QStringList texts = ventrix::test::pdfPageTexts(file);
    ASSERT_EQ(texts.size(), 4);
    EXPECT_TRUE(texts[3].contains(QRegularExpression("Cylinder\\s+\\(bar\\)"))) << texts[3].toStdString();
    EXPECT_TRUE(texts[3].contains(QRegularExpression("\\n *1 +2.1 +382.0")));
    EXPECT_TRUE(texts[3].contains(QRegularExpression("\\n *6 +2.4 +394.0")));
    EXPECT_TRUE(texts[3].contains(QRegularExpression("Mean +2.210 +388")));
}

// The template with its JSON description changed.
QByteArray editedTemplate(const std::function<void(QJsonObject&)>& change) {
    const QByteArray bytes = reportTemplateText(engineTemplate());
    const qsizetype body = bytes.indexOf('\n') + 1;
    QJsonObject root = QJsonDocument::fromJson(bytes.mid(body)).object();
    change(root);
    return bytes.left(body) + QJsonDocument(root).toJson();
}

void setDetailField(QJsonObject& root, const char* key, const QString& value) {
    QJsonArray bands = root["bands"].toArray();
    QJsonObject detail = bands[1].toObject();
    QJsonArray elements = detail["elements"].toArray();
    QJsonObject e = elements[1].toObject();
    e[QLatin1String(key)] = value;
    elements[1] = e;
    detail["elements"] = elements;
    bands[1] = detail;
    root["bands"] = bands;
}

TEST_F(TemplatePageTest, ARefusedTemplateLeavesItsPageOutWithARow) {
    const QByteArray valid = reportTemplateText(engineTemplate());
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* says;
    };
    QByteArray deep = "Ventrix report template 1\n" + QByteArray(5000, '{');
    QByteArray huge = valid;
    huge.append(QByteArray(3 * 1024 * 1024, ' '));
    const Case cases[] = {
        {"an old binary template", QByteArray("TPF0\x0bTQuickRep\x00\x07", 15),
         "is not a Ventrix report template"},
        {"cut short", valid.left(valid.size() - 40), "is damaged or cut short"},
        {"another table", editedTemplate([](QJsonObject& r) { setDetailField(r, "table", "MeanData.DB"); }),
         "names the table \"MeanData.DB\""},
        {"a column the tables lack",
         editedTemplate([](QJsonObject& r) { setDetailField(r, "field", "FuelRackPos"); }),
         "names the column \"FuelRackPos\", which MeasureReportData.DB does not have"},
        {"huge", huge, "larger than a template can be"},
        {"deeply nested", deep, "nests deeper than a template can"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sql(ventrix::schema::kErrLogTable, "DELETE FROM ErrLog");
        useTemplate(c.bytes);
        const PageModel model = pages();
        ASSERT_EQ(model.pages.size(), 3u) << "header, summary and table still print";
        EXPECT_TRUE(model.pages[2].text().join(u' ').contains("Cyl #"));
        const QStringList rows = errorRows();
        ASSERT_EQ(rows.size(), 1) << rows.join("\n").toStdString();
        EXPECT_TRUE(rows[0].startsWith("QVNW_Report|QRCR_TotalReportAddReport|3|")) << rows[0].toStdString();
        EXPECT_TRUE(rows[0].contains(QLatin1String(c.says))) << rows[0].toStdString();
        EXPECT_TRUE(rows[0].contains("Its page is left out.")) << rows[0].toStdString();
    }
}

// The designer on the vessel: its fields are the vessel's report-data columns, its preview prepares the
// report data of the open set; without a data set, or with a first-generation datalogger, it says why.
TEST_F(TemplatePageTest, DesignerOffersTheVesselsColumnsAndPreviewsTheOpenSet) {
    useTemplate(reportTemplateText(engineTemplate()));
    ASSERT_EQ(rowsWithKey(kMeasure, kKey), 0) << "nothing prepared yet";
    ventrix::test::ScriptedResponder responder;
    QStringList columns;
    int previewPages = 0;
    responder.expectModal("FRM_ReportDesigner", [&](QDialog& dialog) {
        auto& designer = static_cast<ReportDesigner&>(dialog);
        for (int i = 0; i < designer.LB_Columns->count(); ++i)
            columns << designer.LB_Columns->item(i)->text();
        QTest::mouseClick(designer.BTN_Preview, Qt::LeftButton);
        QTest::mouseClick(designer.BTN_Close, Qt::LeftButton);
        return platform::ui::mrNone;
    });
    responder.expectModal("FRM_ReportPreview", [&](QDialog& preview) {
        previewPages = static_cast<ReportPreview&>(preview).pageCount();
        return platform::ui::mrCancel;
    });
    EXPECT_FALSE(EditReportTemplate(nullptr, dm(), dataDir() + "Engine.QR2")) << "nothing saved";
    responder.verifyAllUsed();
    EXPECT_EQ(previewPages, 1);
    for (const char* column : {"MeasureKey", "CylinderNo", "ScavAirPress", "ExhGasTempTC", "TCSpeed"})
        EXPECT_TRUE(columns.contains(column)) << column;
    EXPECT_EQ(rowsWithKey(kMeasure, kKey), 7) << "the units row and six cylinders, prepared for the preview";

    const platform::report::ReportDesignerContext context = reportDesignerContext(dm());
    QString why;
    dm().OpenMeasureKey = 0;
    EXPECT_FALSE(context.previewData(why).has_value());
    EXPECT_TRUE(why.contains("There is no data set open")) << why.toStdString();
    dm().OpenMeasureKey = kKey;
    dm().FirstGenDatalogger = true;
    EXPECT_FALSE(context.previewData(why).has_value());
    EXPECT_TRUE(why.contains("second-generation datalogger only")) << why.toStdString();
}

// The template list joins the data folder and the name with "\\", as the system always did: the designer
// saves a new template under that name in the data folder, without asking for a name.
TEST_F(TemplatePageTest, ANewTemplateUnderTheNameTheListGives) {
    ventrix::test::ScriptedResponder responder;
    responder.expectModal("FRM_ReportDesigner", [&](QDialog& dialog) {
        auto& designer = static_cast<ReportDesigner&>(dialog);
        EXPECT_TRUE(designer.windowTitle().contains("Readings.QR2")) << designer.windowTitle().toStdString();
        QTest::mouseClick(designer.BTN_AddLabel, Qt::LeftButton);
        QTest::mouseClick(designer.BTN_Save, Qt::LeftButton);
        QTest::mouseClick(designer.BTN_Close, Qt::LeftButton);
        return platform::ui::mrNone;
    });
    const QString folder = dataDir().chopped(1); // without its "/"
    EXPECT_TRUE(EditReportTemplate(nullptr, dm(), folder + "\\Readings.QR2"));
    EXPECT_TRUE(platform::report::isReportTemplateFile(dataDir() + "Readings.QR2", nullptr));
}

// A template whose pictures would decode to more than a template may (24 of 4096 x 4096, 1.6 GB) is refused
// before any is decoded; "Create PDF" names it with why, writes the other pages and names the file written
// in the dialog's status line.
TEST_F(TemplatePageTest, ATemplateLeftOutIsNamedAndThePdfWrittenIsNamed) {
    useTemplate(platform::report::test::fullSizePicturesTemplateText(24));
    platform::os::Printers::Override none({});
    TFRM_Report dialog(dm(), true);
    auto* status = dialog.findChild<QStatusBar*>("StatusBar_Report");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->currentMessage(), "");
    QTemporaryDir out;
    const QString file = out.filePath("report.pdf");
    {
        ventrix::test::ScriptedResponder responder;
        responder.expectFile(platform::ui::PromptKind::SaveFile, "", file);
        responder.expectMessage("The report template \"Engine.QR2\" is refused: the pictures together are "
                                "larger than 64 megapixels");
        QTest::mouseClick(dialog.findChild<QPushButton*>("BTN_Export_PDF"), Qt::LeftButton);
        responder.verifyAllUsed();
        ASSERT_EQ(responder.prompts().size(), 2u);
        EXPECT_TRUE(responder.prompts()[1].text.contains("Its page is left out."));
        EXPECT_TRUE(responder.prompts()[1].text.endsWith("The report is made without that page."))
            << responder.prompts()[1].text.toStdString();
    }
    EXPECT_EQ(ventrix::test::pdfPageTexts(file).size(), 3) << "header, summary and table";
    EXPECT_EQ(status->currentMessage(), "PDF file written: " + file);
    const QStringList rows = errorRows();
    ASSERT_EQ(rows.size(), 1) << rows.join("\n").toStdString();
    EXPECT_TRUE(rows[0].contains("64 megapixels")) << rows[0].toStdString();

    // Cancelled, nothing is written and the line no longer names the earlier file.
    {
        ventrix::test::ScriptedResponder responder;
        responder.expectFile(platform::ui::PromptKind::SaveFile, "", "");
        QTest::mouseClick(dialog.findChild<QPushButton*>("BTN_Export_PDF"), Qt::LeftButton);
    }
    EXPECT_EQ(status->currentMessage(), "PDF file written: " + file) << "nothing new was written";
}

// The designer refuses the same template with the same message, before it decodes a picture.
TEST_F(TemplatePageTest, TheDesignerRefusesATemplateOfTooManyPixels) {
    useTemplate(platform::report::test::fullSizePicturesTemplateText(24));
    ventrix::test::ScriptedResponder responder;
    responder.expectMessage("The report template \"Engine.QR2\" is refused: the pictures together are larger "
                            "than 64 megapixels");
    EXPECT_FALSE(EditReportTemplate(nullptr, dm(), dataDir() + "Engine.QR2"));
    responder.verifyAllUsed();
}

// On a vee engine numbered along each bank the display order is crank 1, 3, 5, 2, 4, 6 (shown as 1 to 6):
// the table page lists the cylinders so, and the template's detail rows follow the same order.
TEST_F(TemplatePageTest, TemplateRowsFollowTheTablePagesOrderOnAVeeEngine) {
    platform::db::editAndPost(dm().TBL_EngineTypes, [&] {
        dm().TBL_EngineTypes.FieldByName("Layout").setAsString("Vee");
        dm().TBL_EngineTypes.FieldByName("V_NumberScheme").setAsString("ContBank");
    });
    platform::db::Table& measure = dm().TBL_Measure;
    for (measure.First(); !measure.Eof(); measure.Next())
        platform::db::editAndPost(measure, [&] {
            measure.FieldByName("Pmi").setAsFloat(10 + measure.FieldByName("CylinderNo").AsInteger());
        });
    useTemplate(reportTemplateText(engineTemplate()));
    const PageModel model = pages();
    ASSERT_EQ(model.pages.size(), 4u) << "header, summary, table, template";
    const int cranks[] = {1, 3, 5, 2, 4, 6};
    const char* exhaust[] = {"382.0", "387.0", "392.0", "385.0", "390.0", "394.0"}; // 380 + 2.4 k
    QMap<double, QStringList> templateRows;                                         // by the row's top
    for (const PageItem& item : model.pages[3].items)
        if (item.rect.top() >= 20 && item.rect.top() < 56)
            templateRows[item.rect.top()] << item.text();
    ASSERT_EQ(templateRows.size(), 6);
    int i = 0;
    for (const QStringList& cells : templateRows) {
        EXPECT_EQ(cells.value(0), QString::number(cranks[i])) << i;
        EXPECT_EQ(cells.value(2), QString::fromLatin1(exhaust[i])) << i;
        ++i;
    }
    EXPECT_EQ(sql(kMeasure, "SELECT CylinderNo FROM MeasureReportData ORDER BY rowid"),
              (QStringList{"0", "1", "3", "5", "2", "4", "6"}));
    // The table page in the same order: display identifiers 1 to 6 down its first column beside the Pmi of
    // crank 1, 3, 5, 2, 4, 6 (10 + the crank number).
    QMap<double, QStringList> tableRows;
    for (const PageItem& item : model.pages[2].items)
        tableRows[item.rect.top()] << item.text();
    QStringList order;
    for (const QStringList& cells : tableRows)
        if (cells.size() > 3 && QRegularExpression("^[1-6]$").match(cells[0]).hasMatch())
            order << cells[0] + ":" + cells[3];
    EXPECT_EQ(order, (QStringList{"1:11.0", "2:13.0", "3:15.0", "4:12.0", "5:14.0", "6:16.0"}));
}

} // namespace
} // namespace qvnw::apptest
