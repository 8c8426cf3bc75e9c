// The composite report: the rules of its pages on plain values, and the report of a measured set of the
// demo vessel as a PDF, written with no printer installed.

#include "app/reports/CompositeReport.h"
#include "app/reports/QVNW_Report.h"
#include "app/reports/ReportDialogModel.h"
#include "app/views/QVNW_Diagrams.h"
#include "common/CorvelConstants.h"
#include "common/CorvelErrorFallback.h"
#include "common/CorvelInterface.h"
#include "platform/chart/ChartLayout.h"
#include "platform/desktop/Printers.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportRender.h"
#include "platform/report/ReportTemplateFile.h"
#include "platform/rtl/LineText.h"
#include "tests/app/VesselTestEnv.h"
#include "tests/app/reports/ReportParts.h"
#include "tests/support/FontFamilies.h"
#include "tests/support/PdfText.h"
#include "tests/support/ScriptedResponder.h"
#include "tools/demo_vessel/DemoVessel.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <optional>

#include <gtest/gtest.h>

namespace qvnw::apptest {
namespace {

TEST(ReportCurves, DiagramsFollowTheDefinition) {
    // With p-A and p-V both on and diagram style 1 the list holds two diagrams per cylinder in
    // cylinder order: kind 1 then kind 4 for cylinder 1, up to index 11, the second diagram of
    // cylinder 6.
    const QList<int> six{1, 2, 3, 4, 5, 6};
    const QStringList ids{"1", "2", "3", "4", "5", "6"};
    ReportOptions o;
    o.curvesPA = o.curvesPV = true;
    o.curvesDiagramStyle = 1;
    std::vector<CurveDiagram> d = curveDiagrams(o, six, ids, false);
    ASSERT_EQ(d.size(), 12u); // two per cylinder
    EXPECT_EQ(d[0].kind, 1);
    EXPECT_EQ(d[1].kind, 4);
    EXPECT_EQ(d[11].firstCylinder, 6);
    EXPECT_EQ(d[11].title, (QStringList{"Cylinder pressure vs Cylinder Volume", "Cylinder 6"}));

    // Resetting to the defaults keeps the style and flags of the first case out of the cases that
    // follow.
    o = {};
    o.curvesLS = true; // light spring without p-V draws nothing
    o.curvesPA = false;
    EXPECT_TRUE(curveDiagrams(o, six, ids, true).empty());

    // p-A on with style 2: a set without fuel gives one diagram, and a set with fuel adds a second
    // one, of kind 2, that spans every cylinder up to 6.
    o.curvesPA = true;
    o.curvesPAStyle = 2; // the fuel diagram only for a set with fuel
    EXPECT_EQ(curveDiagrams(o, six, ids, false).size(), 1u);
    d = curveDiagrams(o, six, ids, true);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1].kind, 2);
    EXPECT_EQ(d[1].lastCylinder, 6);
}

TEST(ReportBalance, ThreeKindsInTwoColumns) {
    const std::vector<ChartCell> c = balanceCells(3, 2);
    ASSERT_EQ(c.size(), 3u);
    // (681 - 100 - 10) / 2 = 285.5 wide, the legend's column 100 more; round(681 / 2 * 1.3) = 443 high.
    EXPECT_DOUBLE_EQ(c[0].width, 285.5);
    EXPECT_FALSE(c[0].legend);
    EXPECT_TRUE(c[1].legend);
    EXPECT_DOUBLE_EQ(c[1].width, 385.5);
    // The second column starts after the first column and a gap of 10: 285.5 + 10 = 295.5.
    EXPECT_DOUBLE_EQ(c[1].x, 295.5);
    EXPECT_DOUBLE_EQ(c[0].height, 443);
    // With two columns the third kind wraps to row 1 and starts again at x 0.
    EXPECT_EQ(c[2].row, 1);
    EXPECT_FALSE(c[2].legend);
    EXPECT_DOUBLE_EQ(c[2].x, 0);
    EXPECT_DOUBLE_EQ(c[2].y, 10);
    EXPECT_DOUBLE_EQ(c[0].y, 35);
    // A column count outside 1..3 counts as the nearest; one chart of three columns has no legend.
    EXPECT_DOUBLE_EQ(balanceCells(1, 7)[0].width, (681.0 - 100 - 20) / 3);
    // A count of 0 counts as one column, and that single chart carries the legend, so it gets back
    // the 100: 681 - 100 + 100 = 681.
    EXPECT_DOUBLE_EQ(balanceCells(1, 0)[0].width, 681.0 - 100 + 100);
}

// Six cylinders of one balance kind, one of them beyond the limit.
BalanceData balanceOfSix(int kind) {
    // Mean 15.0 with a limit of 0.5 and the format "0.0", so each cylinder value and the limit
    // print with one decimal.
    BalanceData d;
    d.mean = 15.0;
    d.limit = 0.5;
    d.format = "0.0";
    // Kinds 5 and 9 are given in degrees; every other kind is in bar, so both kinds of left-axis
    // title are measured.
    d.unitText = kind == 5 || kind == 9 ? "deg" : "bar";
    int n = 0;
    // The deviations from 15.0 are 0.3, 0.45, 0.8, 0.2, 0.1 and 0.6, so 15.8 and 14.4 lie beyond
    // the 0.5 limit.
    for (double v : {15.3, 14.55, 15.8, 14.8, 15.1, 14.4})
        d.cylinders.push_back({QString::number(++n), v});
    return d;
}

// A device of printer resolution to lay charts out on, as the report's output does.
QImage printerDevice() {
    QImage device(1, 1, QImage::Format_RGB32);
    // 600 dots per inch over 0.0254 m per inch gives about 23622 dots per metre, so logicalDpiX
    // reads back about 600.
    device.setDotsPerMeterX(qRound(600 / 0.0254));
    device.setDotsPerMeterY(qRound(600 / 0.0254));
    return device;
}

// Every balance diagram shows its whole title and left-axis title, in one, two or three columns, whatever
// family the machine gives for the charts' "Arial".
TEST(ReportBalance, TitlesFitTheirCharts) {
    QImage device = printerDevice();
    // At about 600 dpi this gives about 23.6 pixels per millimetre, the factor that scales each
    // item's rect into device pixels below.
    const double pixelsPerMm = device.logicalDpiX() / 25.4;
    for (const QString& family : ventrix::test::arialStandIns()) {
        ASSERT_TRUE(ventrix::test::fontInstalled(family))
            << family.toStdString() << ": run scripts/bootstrap";
        for (int columns = 1; columns <= 3; ++columns) {
            SCOPED_TRACE(testing::Message() << family.toStdString() << ", " << columns << " columns");
            ReportOptions o;
            o.balanceColumns = columns;
            // Every balance kind is switched on, which is why nine charts are expected for each
            // family and column count.
            o.balanceKinds.fill(true);
            // The builder runs once per kind, and gives each chart the family under test at 8 pt
            // before it draws the six cylinders.
            platform::report::ReportDefinition page = balancePage({}, o, [&family](int kind) {
                platform::chart::Chart chart = makeBalanceChart();
                chart.setFonts(QFont(family, 8));
                drawBalance(kind, balanceOfSix(kind), chart);
                return chart;
            });
            int charts = 0;
            // The layout may spread the charts over several pages, so every page is searched and
            // only chart items are counted.
            for (const platform::report::Page& p : platform::report::layoutReport(page).pages)
                for (const platform::report::PageItem& item : p.items) {
                    if (item.kind != platform::report::ItemKind::Chart)
                        continue;
                    ++charts;
                    const platform::chart::Chart& chart = *item.chart;
                    // The chart is laid out in the size it gets on the printed page, with the
                    // device's metrics, so the fonts the layout picks are the ones measured.
                    const platform::chart::ChartLayout l = platform::chart::layoutChart(
                        chart, QRectF(QPointF(), item.rect.size() * pixelsPerMm), &device);
                    ASSERT_EQ(chart.title.lines.size(), 1);
                    // The single title line's advance must fit the width of the title area the
                    // layout gave it.
                    EXPECT_LE(QFontMetricsF(l.titleFont, &device).horizontalAdvance(chart.title.lines[0]),
                              l.titleArea.width())
                        << chart.title.lines[0].toStdString();
                    const platform::chart::AxisLayout& left = l.axis(platform::chart::AxisId::Left);
                    // The left axis title is measured against the height of its area, the
                    // direction in which a left-axis title runs.
                    EXPECT_LE(QFontMetricsF(left.titleFont, &device)
                                  .horizontalAdvance(chart.axis(platform::chart::AxisId::Left).title),
                              left.titleArea.height())
                        << chart.axis(platform::chart::AxisId::Left).title.toStdString();
                }
            EXPECT_EQ(charts, 9);
        }
    }
}

// The table page's headings show whole in their columns, with fuel columns or without, whatever family
// the machine gives for "Arial".
TEST(ReportTablePage, HeadingsFitTheirColumns) {
    for (const QString& family : ventrix::test::arialStandIns()) {
        ASSERT_TRUE(ventrix::test::fontInstalled(family))
            << family.toStdString() << ": run scripts/bootstrap";
        for (bool withFuel : {true, false}) {
            SCOPED_TRACE(testing::Message() << family.toStdString() << (withFuel ? ", with fuel" : ""));
            ReportTable table;
            table.withFuel = withFuel;
            // Without fuel the list is cut to the first ten headings, which drops the two "Pinj"
            // columns.
            table.headings =
                QStringList{"Cyl #",    "Power", "Rpm",    "Pmi",      "Pcomp",    "Pmax",
                            "Pmax pos", "Pexp",  "Pmax-c", "Ignition", "Pinj max", "Pinj max pos"}
                    .mid(0, withFuel ? 12 : 10);
            // The units are cut to the number of headings so that each unit stays under its own
            // heading.
            table.units = QStringList{"",      "(kW)",  "(rpm)", "(bar)", "(bar)", "(bar)",
                                      "(deg)", "(bar)", "(bar)", "(deg)", "(bar)", "(deg)"}
                              .mid(0, table.headings.size());
            // Every cell, in the one row and in the mean, holds the same six-character number, so
            // no column can get away with a narrow value.
            table.rows << QStringList(table.headings.size(), "1120.5");
            table.mean = table.rows[0];
            platform::report::ReportDefinition page = tablePage({}, table);
            for (platform::report::Band& band : page.bands)
                for (platform::report::Element& e : band.elements)
                    e.font.setFamily(family);
            const platform::report::PageModel model = platform::report::layoutReport(page);
            // The table has a single row, so a second page would mean the layout split something
            // it should not have.
            ASSERT_EQ(model.pages.size(), 1u);
            QStringList shown;
            for (const platform::report::PageItem& item : model.pages[0].items)
                for (const QString& line : item.lines) {
                    shown << line;
                    // Every line on the page, headings included, has to fit the width of its item.
                    EXPECT_LE(platform::report::labelTextWidth(item.font, line), item.rect.width())
                        << line.toStdString();
                }
            // A heading that was wrapped or cut would not be found whole among the shown lines.
            for (const QString& heading : table.headings)
                EXPECT_TRUE(shown.contains(heading)) << heading.toStdString();
        }
    }
}

TEST(ReportSummaryPage, ShaftValuesOnlyWhenThere) {
    // The fourth and fifth fields are empty, so the page has to leave out the shaft lines and
    // print the 93.5% value as given.
    ReportSummary s{"5000 kW", "100.0 rpm", "2.5 bar", "", "", "93.5%"};
    platform::report::ReportDefinition page = summaryPage({}, s);
    const QStringList text = platform::report::layoutReport(page).pages[0].text();
    EXPECT_FALSE(text.contains("Shaft Power:"));
    EXPECT_TRUE(text.contains("93.5%")) << "no second %";
    EXPECT_TRUE(text.contains("5000 kW"));
}

// templateFile takes the data folder, with its trailing slash, and a file name, and on refusal
// gives its reason through the out-parameter.
TEST(ReportTemplate, OnlyFilesInsideTheDataFolder) {
    QTemporaryDir dir;
    QFile f(dir.filePath("engine.QR2"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("template");
    f.close();
    QString why;
    // A plain name of a file that exists in the folder is accepted.
    EXPECT_TRUE(templateFile(dir.path() + "/", "engine.QR2", why).has_value());
    // Parent steps, steps hidden behind a subfolder, absolute Unix and Windows paths and backslash
    // steps are all refused.
    for (const char* name : {"../engine.QR2", "sub/../../x.QR2", "/etc/passwd", "C:\\x.QR2", "..\\x.QR2"}) {
        // The reason is cleared each time, so the check after the call sees only the reason from
        // that call.
        why.clear();
        EXPECT_FALSE(templateFile(dir.path() + "/", name, why).has_value()) << name;
        EXPECT_TRUE(why.contains("refused")) << why.toStdString();
    }
    // A plain name with no file behind it is refused for a different reason.
    EXPECT_FALSE(templateFile(dir.path() + "/", "missing.QR2", why).has_value());
    EXPECT_TRUE(why.contains("does not exist")) << why.toStdString();
}

// Builds the demo vessel in the test's data folder with one measured set and a single report
// definition, "Full", in place of the ones the vessel ships.
class DemoReportTest : public VesselEnv {
protected:
    // The measured set's key, written into the mean row and every cylinder row and used to open
    // the set.
    static constexpr int32_t kKey = 7;

    void SetUp() override {
        writeDemoWithMeasuredSet();
        // These tests print a definition of their own; the shipped one has tests of its own.
        platform::db::Table& reports = dm().TBL_Reports;
        // Deleting from the first record until the table is empty removes every shipped
        // definition, however many there are.
        while (!reports.IsEmpty()) {
            reports.First();
            ASSERT_TRUE(reports.Delete());
        }
        addDefinition();
        // The set is opened only after its rows and the definition exist, so the dialog models and
        // report builders below see both.
        ASSERT_EQ(dm().OpenDataSet(kKey), TDM_QVNW::DataSetOpening::Opened);
    }

    // Kept apart from SetUp so that ShippedReportTest can build the same vessel and set while
    // keeping the shipped definitions.
    void writeDemoWithMeasuredSet() {
        VesselEnv::SetUp();
        // The demo data is written into the data folder before create(), and the measured set is
        // added after it.
        ventrix::demo::writeVessel(ventrix::demo::loadData(QStringLiteral(DEMO_VESSEL_DATA)), dataDir());
        create();
        addMeasuredSet();
    }

    // A measured set of the demo engine: values chosen so that each prints as a known text.
    void addMeasuredSet() {
        platform::db::Table& mean = dm().TBL_Mean;
        platform::db::appendAndPost(mean, [&] {
            mean.FieldByName("MeasureKey").setAsInteger(kKey);
            mean.FieldByName("EngineNo").setAsInteger(1);
            mean.FieldByName("MeasureDate").setAsDateTime(QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
            // Only the clock part is meant here; it is carried on 1899-12-30, the zero day of the
            // date-time base.
            mean.FieldByName("MeasureTime").setAsDateTime(QDateTime(QDate(1899, 12, 30), QTime(10, 30)));
            mean.FieldByName("Cylinders").setAsString("6");
            mean.FieldByName("WithFuel").setAsBoolean(false);
            // Printed as "1060" in the table's mean row; the stored mean is used, not the 1070
            // that the cylinder values average to.
            mean.FieldByName("MeanPind").setAsFloat(1060.2);
            // This is the value behind "Indicated power: 6361 kW" on the summary page.
            mean.FieldByName("MeanPindACC").setAsFloat(6361);
            mean.FieldByName("MeanRPM").setAsFloat(101.3);
            // Printed as "18.4" in the mean row.
            mean.FieldByName("MeanPmi").setAsFloat(18.42);
            mean.FieldByName("Comments").setAsString("{\\rtf1\\ansi Checked by the chief engineer.\\par}");
            // The stored analysis must not reach the report: the report writes its own analysis
            // for the set.
            mean.FieldByName("Analysis")
                .setAsString("{\\rtf1\\ansi {\\b Cylinder pressure}\\par Pmax of cylinder 3 is high.\\par "
                             "{\\b Compression}\\par Within limits.\\par}");
        });
        platform::db::Table& measure = dm().TBL_Measure;
        for (int cyl = 1; cyl <= 6; ++cyl)
            platform::db::appendAndPost(measure, [&] {
                measure.FieldByName("MeasureKey").setAsInteger(kKey);
                measure.FieldByName("CylinderNo").setAsInteger(cyl);
                // Cylinder k gets 1000 + 20k, 1020 to 1120, the values on the table rows "1 1020"
                // and "6 1120".
                measure.FieldByName("Pind").setAsFloat(1000 + 20 * cyl);
                measure.FieldByName("RPM").setAsFloat(101.3);
                // 18.12 to 18.72, printed as "18.1" for cylinder 1 and "18.7" for cylinder 6.
                measure.FieldByName("Pmi").setAsFloat(18.0 + 0.12 * cyl);
                // 141 to 146; cylinder 3's 143 is the value the analysis reports against the 3 bar
                // limit.
                measure.FieldByName("PCylMax").setAsFloat(140 + cyl);
            });
    }
    // The "Full" definition: table, comments, balance, analysis and pressure curves, three balance
    // kinds in three columns, and curves in two columns.
    void addDefinition() {
        platform::db::Table& r = dm().TBL_Reports;
        platform::db::appendAndPost(r, [&] {
            r.FieldByName("Name").setAsString("Full");
            for (const char* f : {"IncludeTable", "IncludeComments", "IncludeBalance", "IncludeAnalysis",
                                  "IncludeCurves", "BalanceIncludePmiRel", "BalanceIncludePmaxRel",
                                  "BalanceIncludePmaxAbs", "CurvesIncludePA"})
                r.FieldByName(f).setAsBoolean(true);
            r.FieldByName("BalanceNumColumns").setAsInteger(3);
            r.FieldByName("CurvesNumColumns").setAsInteger(2);
        });
        // The cursor is left on the new record, because setDefinition edits whatever record is
        // current.
        r.First();
    }
    // Edits and posts one field of the current report definition.
    void setDefinition(const char* field, const QVariant& value) {
        platform::db::editAndPost(dm().TBL_Reports,
                                  [&] { dm().TBL_Reports.FieldByName(field).setAsVariant(value); });
    }
    // Sets the template file name on the current engine record.
    void setTemplate(const QString& name) {
        platform::db::editAndPost(dm().TBL_Engines, [&] {
            dm().TBL_Engines.FieldByName("DynamicReportFileName").setAsString(name);
        });
    }
    // Lays out the composite report of the current definition, with no extra sources, and counts
    // its pages.
    int pageCount() {
        return int(compositeReportPages(dm(), readReportOptions(dm().TBL_Reports), {}).pages.size());
    }
};

TEST_F(DemoReportTest, PdfWithoutPrinter) {
    // With no printer the model still offers PDF, but preview and printing are switched off.
    platform::os::Printers::Override none({});
    CompositeSources sources;
    sources.organisation = "Vesk";
    ReportDialogModel model(dm(), true, sources);
    EXPECT_EQ(model.printerText(), "[No printers installed in Windows]");
    EXPECT_FALSE(model.previewEnabled());
    EXPECT_FALSE(model.printEnabled());
    EXPECT_TRUE(model.pdfEnabled());

    QTemporaryDir out;
    const QString file = out.filePath("report.pdf");
    {
        ventrix::test::ScriptedResponder responder;
        responder.expectFile(platform::ui::PromptKind::SaveFile, "", file);
        ASSERT_TRUE(model.createPdf());
    }
    // The document's title and keywords name the kind of report, its author and creator the organisation
    // that issues the program.
    const QMap<QString, QString> info = ventrix::test::pdfInfo(file);
    EXPECT_EQ(info.value("Title"), "Ventrix Report");
    EXPECT_EQ(info.value("Keywords"), "Ventrix Report");
    EXPECT_EQ(info.value("Author"), "Vesk");
    EXPECT_EQ(info.value("Creator"), "Vesk");
    const QStringList pages = ventrix::test::pdfPageTexts(file);
    // Header, summary, table, comments, balance, analysis, curves; the analysis takes one page or two, as
    // the font's line height gives.
    ASSERT_GE(pages.size(), 7);
    ASSERT_LE(pages.size(), 8);
    // The curves page is always the last one, whether the analysis took one page or two.
    const qsizetype curves = pages.size() - 1;
    for (int i = 0; i < pages.size(); ++i) {
        // Every page except the summary (1) and the table (2) carries its page number and the
        // vessel and engine in its header.
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Page %1").arg(i + 1)) || i == 1 || i == 2) << i;
        if (i != 1 && i != 2) { // summary and table have their own title bands only
            EXPECT_TRUE(pages[i].contains("MV Demo Vessel")) << i;
            EXPECT_TRUE(pages[i].contains("Main engine")) << i;
        }
    }
    EXPECT_TRUE(pages[1].contains("Condition Report"));
    // " +" allows any run of spaces between the label and the value, since the layout of the
    // extracted text varies.
    EXPECT_TRUE(pages[1].contains(QRegularExpression("Indicated power: +6361 kW")));
    // The table as the numeric summary shows it: power "0", speed and pressures "0.0".
    EXPECT_TRUE(pages[2].contains(QRegularExpression("1 +1020 +101.3 +18.1 "))) << pages[2].toStdString();
    EXPECT_TRUE(pages[2].contains(QRegularExpression("6 +1120 +101.3 +18.7 ")));
    EXPECT_TRUE(pages[2].contains(QRegularExpression("Mean +1060 +101.3 +18.4")));
    EXPECT_FALSE(pages[2].contains("Pinj max")) << "a set without fuel";
    EXPECT_TRUE(pages[3].contains("User comments"));
    EXPECT_TRUE(pages[3].contains("Checked by the chief engineer."));
    EXPECT_TRUE(pages[4].contains("Engine Balance"));
    // The analysis is written again for the set, not taken as stored: its mean row has no Pmax, so each
    // cylinder's Pmax (140 + k) lies above the mean by more than the type's 3 bar, and its angle at Pmax (0)
    // before the type's 4 degrees.
    const QString analysis = pages.mid(5, curves - 5).join(u'\n');
    EXPECT_TRUE(analysis.contains("Data Analysis"));
    EXPECT_FALSE(analysis.contains("Pmax of cylinder 3 is high.")) << "the stored text was printed";
    // "\s+" matches across the line breaks of the extracted text, so the cylinder, each finding
    // and its value are read in order.
    EXPECT_TRUE(analysis.contains(QRegularExpression(
        "Cylinder 3\\s+Angle@Pmax is early compared to absolute limit\\s+Value: 0.0 deg Limit: 4.0 deg\\s+"
        "Maximum cylinder pressure is high compared to mean\\s+Value: 143.0 bar Limit: 3.0 bar")))
        << analysis.toStdString();
    EXPECT_TRUE(pages[curves].contains("Pressure curves"));
}

// Without a builder of its own the curves page draws the set's pressure curves: cylinder k's curve has
// eight samples from -180 degrees peaking at 120 + k, which a second-generation datalogger's conversion
// with multipliers 1 takes times 1000.
TEST_F(DemoReportTest, CurvesPageDrawsTheSetsPressureCurves) {
    platform::db::Table& measure = dm().TBL_Measure;
    // Every cylinder row is edited and posted in turn, giving each its own raw curve.
    for (measure.First(); !measure.Eof(); measure.Next())
        platform::db::editAndPost(measure, [&] {
            for (const char* f : {"CylinderMult1", "CylinderMult2"})
                measure.FieldByName(f).setAsFloat(1.0);
            measure.FieldByName("NumRevsMeasured").setAsInteger(1);
            measure.FieldByName("CylFloatingZero").setAsBoolean(false);
            measure.FieldByName("CylismASensor").setAsBoolean(false);
            measure.FieldByName("TDCOffset").setAsFloat(-180);
            const double peak = 120 + measure.FieldByName("CylinderNo").AsInteger();
            measure.FieldByName("CylinderRAW")
                .setAsString(platform::rtl::lines::write(
                    {"1", "2", "4", "30", QString::number(peak), "40", "8", "2"}));
        });
    setDefinition("CurvesIncludePA", true);
    // The library module supplies the display units, so it is created before the report is
    // assembled and freed afterwards.
    ASSERT_TRUE(CorvelCreateDM(corvel::dmAllTables)); // the display units
    const std::vector<platform::report::ReportDefinition> pages =
        assembleReport(dm(), readReportOptions(dm().TBL_Reports), {});
    CorvelFreeDM();
    ASSERT_FALSE(pages.empty());
    std::vector<std::shared_ptr<const platform::chart::Chart>> charts;
    // The curves page is the last definition; the chart is looked for among the elements of its
    // top-level bands.
    for (const platform::report::Band& band : pages.back().bands)
        for (const platform::report::Element& e : band.elements)
            if (e.chart)
                charts.push_back(e.chart);
    ASSERT_EQ(charts.size(), 1u) << "one pressure diagram of all cylinders";
    for (int cyl = 1; cyl <= 6; ++cyl) {
        // Each cylinder's curve is a series of its own named "Cyl_Angle_k".
        const QString name = QStringLiteral("Cyl_Angle_%1").arg(cyl);
        const auto& all = charts[0]->series();
        const auto s = std::find_if(all.begin(), all.end(), [&](const auto& x) { return x.name == name; });
        ASSERT_NE(s, all.end()) << cyl;
        // Starting at 0 is enough, because every expected peak is positive.
        double top = 0;
        for (const platform::chart::DataPoint& p : s->points)
            top = std::max(top, p.y);
        // For example, cylinder 3 peaks at 123 and should plot at 123000.
        EXPECT_NEAR(top, 1000.0 * (120 + cyl), 1e-6) << cyl;
    }
}

TEST_F(DemoReportTest, CancelledPdfWritesNothing) {
    // An empty file name answered at the save prompt stands for a cancel, so createPdf reports
    // failure.
    ReportDialogModel model(dm(), true);
    ventrix::test::ScriptedResponder responder;
    responder.expectFile(platform::ui::PromptKind::SaveFile, "", "");
    EXPECT_FALSE(model.createPdf());
}

// Create PDF tells why no report can be made before it asks for a file: a vessel without report
// definitions, and the dialog opened from the extended menus without a data set.
TEST_F(DemoReportTest, CreatePdfSaysWhyNotBeforeAskingForAFile) {
    platform::os::Printers::Override none({});
    {
        // A model built with false has no data set; the responder scripts only the message, so
        // asking for a file first would fail the test.
        ReportDialogModel model(dm(), false);
        ventrix::test::ScriptedResponder responder;
        responder.expectMessage("There is no data set to print: open a data set first");
        EXPECT_FALSE(model.createPdf());
    }
    platform::db::Table& reports = dm().TBL_Reports;
    // With every definition deleted, the message about a missing definition comes instead.
    while (!reports.IsEmpty()) {
        reports.First();
        ASSERT_TRUE(reports.Delete());
    }
    ReportDialogModel model(dm(), true);
    ventrix::test::ScriptedResponder responder;
    responder.expectMessage("There is no report to print: no report has been defined for this vessel");
    EXPECT_FALSE(model.createPdf());
}

TEST_F(DemoReportTest, OneCylinderHasNeitherBalanceNorAnalysis) {
    platform::db::Table& measure = dm().TBL_Measure;
    // Deleting from the end leaves one cylinder row.
    while (measure.RecordCount() > 1) {
        measure.Last();
        ASSERT_TRUE(measure.Delete());
    }
    // A single cylinder has nothing to balance or compare, so both pages are dropped from the
    // seven.
    EXPECT_EQ(pageCount(), 5); // header, summary, table, comments, curves
}

TEST_F(DemoReportTest, TemplatePageOnlyFromAFileInsideTheDataFolder) {
    // The analysis may take one page or two, as the font's line height gives: counted from the report
    // without a template.
    const int withoutTemplate = pageCount();
    setDefinition("IncludeTableDynamic", true);
    setTemplate(QString()); // the demo engine names the template the vessel ships
    EXPECT_EQ(pageCount(), withoutTemplate) << "no template named";
    // A path outside the folder, an absolute path and a missing file each leave the report as it
    // was.
    for (const QString& name :
         {QStringLiteral("../outside.QR2"), QStringLiteral("/etc/hostname"), QStringLiteral("missing.QR2")}) {
        setTemplate(name);
        EXPECT_EQ(pageCount(), withoutTemplate) << name.toStdString();
    }
    // A template with one title band holding a single label, written into the data folder, where
    // templateFile accepts it.
    platform::report::ReportTemplate engine;
    engine.ensureBand(platform::report::BandKind::Title, 10)
        .elements.push_back(
            {platform::report::label(0, 0, 150, 8, "Engine template of the main engine"), {}, {}});
    platform::report::writeReportTemplate(engine, dataDir() + "engine.QR2");
    setTemplate("engine.QR2");
    const platform::report::PageModel pages =
        compositeReportPages(dm(), readReportOptions(dm().TBL_Reports), {});
    // The template adds exactly one page.
    ASSERT_EQ(int(pages.pages.size()), withoutTemplate + 1);
    // Index 3 puts the template page after the header, the summary and the table.
    EXPECT_TRUE(pages.pages[3].text().join(u' ').contains("Engine template of the main engine"));
    dm().FirstGenDatalogger = true; // never for a first-generation datalogger
    EXPECT_EQ(pageCount(), withoutTemplate);
}

TEST_F(DemoReportTest, SystemReportCannotBeDeletedWithoutExtendedMenus) {
    // The "Full" definition is marked as a system report.
    setDefinition("SystemReport", true);
    ReportDialogModel model(dm(), true);
    EXPECT_FALSE(model.deleteEnabled());
    EXPECT_EQ(model.editCaption(), "View");
    {
        // "View" shows the definition in the wizard after a note, and only shows it.
        std::optional<ReportWizardModel::Mode> shown;
        // The runner only records the wizard's mode, so no window opens during the test.
        model.setWizardRunner([&](ReportWizardModel& wizard) { shown = wizard.mode(); });
        ventrix::test::ScriptedResponder responder;
        responder.expectMessage("the selected report is marked as a \"System report\".\rYou will therefore "
                                "only be able to look at the setup");
        model.editReport();
        EXPECT_EQ(shown, ReportWizardModel::Mode::View);
    }
    // A new model is built after the flag is set, and that model allows deleting.
    dm().ExtendedMenus = true;
    ReportDialogModel extended(dm(), true);
    EXPECT_TRUE(extended.deleteEnabled());
    ventrix::test::ScriptedResponder responder;
    // The confirmation is answered Yes, so the only definition is deleted.
    responder.expectMessage("Are you sure you want to delete the report \"Full\" ?", platform::ui::mrYes);
    extended.deleteReport();
    // With no definition left there is nothing to edit.
    EXPECT_TRUE(extended.names().isEmpty());
    EXPECT_FALSE(extended.editEnabled());
}

TEST_F(DemoReportTest, ReportDataOfTheOpenSet) {
    ASSERT_FALSE(dm().FirstGenDatalogger);
    // The library module has to exist before the variable columns are brought in.
    ASSERT_TRUE(CorvelCreateDM(corvel::dmAllTables));
    // The start brings the variable columns in; the cursors see them afterwards.
    dm().UpdateMeanMeasTables(dm().TBL_Mean, QString(), QString());
    dm().UpdateMeanMeasTables(dm().TBL_Measure, QString(), QString());
    // The set is opened again so that its cursors see the columns just added.
    ASSERT_EQ(dm().OpenDataSet(kKey), TDM_QVNW::DataSetOpening::Opened);
    platform::db::Table& measure = dm().TBL_Measure;
    for (measure.First(); !measure.Eof(); measure.Next())
        platform::db::editAndPost(measure, [&] {
            const int cylinder = measure.FieldByName("CylinderNo").AsInteger();
            // Cylinder 6's text is longer than the ten characters the cells once had.
            measure.FieldByName("ScavAirPress")
                .setAsFloat(cylinder == 6 ? 123456789.5 : 1.5 + 0.01 * cylinder);
        });
    platform::db::editAndPost(dm().TBL_Mean,
                              [&] { dm().TBL_Mean.FieldByName("ScavAirPress").setAsFloat(1.535); });
    // The module is created again after the edits, before the report data is prepared.
    ASSERT_TRUE(CorvelCreateDM(corvel::dmAllTables));
    PrepareReportData(dm());
    PrepareReportData(dm()); // emptied first: no rows twice
    CorvelFreeDM();
    // Six cylinder rows and a units row under CylinderNo 0.
    EXPECT_EQ(rowCount("MeasureReportData.DB"), 7);
    const auto cell = [&](const char* table, const char* where) {
        return sql(table, QStringLiteral("SELECT ScavAirPress FROM %1 WHERE %2")
                              .arg(platform::db::tableBaseName(table), where))
            .value(0);
    };
    // The units row names the instrument unit; the values have its two decimals.
    EXPECT_EQ(cell("MeasureReportData.DB", "CylinderNo = 0"), "(bar)");
    // 1.5 + 0.03 = 1.53, printed with two decimals.
    EXPECT_EQ(cell("MeasureReportData.DB", "CylinderNo = 3"), "1.53");
    EXPECT_EQ(cell("MeasureReportData.DB", "CylinderNo = 6"), "123456789.50") << "a cell cut short";
    EXPECT_EQ(rowCount("MeanReportData.DB"), 1);
    // The mean's 1.535 is printed as "1.54".
    EXPECT_EQ(cell("MeanReportData.DB", "MeasureKey = 7"), "1.54");
}

// Office mode 2 makes the library's module without tables, so its GetValue cannot serve; the cells come
// from the stored columns in the instrument unit of the office's own UnitsConfig.DB.
TEST_F(DemoReportTest, ReportDataInOfficeModeWithoutTheLibrarysTables) {
    ASSERT_FALSE(dm().FirstGenDatalogger);
    dm().UpdateMeanMeasTables(dm().TBL_Mean, QString(), QString());
    dm().UpdateMeanMeasTables(dm().TBL_Measure, QString(), QString());
    // An "mbar" unit with factor 1000 and no offset, so 1.53 bar becomes 1530.
    platform::db::appendAndPost(dm().TBL_UnitsConfig, [&] {
        dm().TBL_UnitsConfig.FieldByName("UnitName").setAsString("mbar");
        dm().TBL_UnitsConfig.FieldByName("Displayed").setAsString("mbar");
        dm().TBL_UnitsConfig.FieldByName("FactorPos").setAsFloat(1000);
        dm().TBL_UnitsConfig.FieldByName("FactorNeg").setAsFloat(0);
        dm().TBL_UnitsConfig.FieldByName("Offset").setAsFloat(0);
    });
    platform::db::Table& vars = dm().TBL_VarConfig;
    const auto setUnit = [&](const char* var, const char* unit) {
        ASSERT_TRUE(vars.Locate("VarName", var));
        platform::db::editAndPost(vars, [&] { vars.FieldByName("InstUnit").setAsString(unit); });
    };
    setUnit("ScavAirPress", "mbar");
    // "inHg" has no entry in UnitsConfig, so that column gets its unit heading but no numbers.
    setUnit("LubOilPress", "inHg"); // a unit the vessel lacks
    // The set is opened after the variable setup, so its cursors see the changed units.
    ASSERT_EQ(dm().OpenDataSet(kKey), TDM_QVNW::DataSetOpening::Opened);
    platform::db::Table& measure = dm().TBL_Measure;
    for (measure.First(); !measure.Eof(); measure.Next())
        platform::db::editAndPost(measure, [&] {
            const int cylinder = measure.FieldByName("CylinderNo").AsInteger();
            measure.FieldByName("ScavAirPress").setAsFloat(1.5 + 0.01 * cylinder);
            // Cylinder 4: 380.4 + 1.2 = 381.6, printed as "382"; cylinder 1: 380.7, printed as
            // "381".
            measure.FieldByName("ExhGasTempTC").setAsFloat(380.4 + cylinder * 0.3);
            measure.FieldByName("LubOilPress").setAsFloat(2.5);
        });
    platform::db::editAndPost(dm().TBL_Mean, [&] {
        dm().TBL_Mean.FieldByName("ScavAirPress").setAsFloat(1.535);
        dm().TBL_Mean.FieldByName("CoolWaterTemp").setAsFloat(82.26);
    });

    // Office mode with a module built without its tables makes the cells come from the stored
    // columns.
    dm().ProgramMode = ProgramMode::Office;
    ASSERT_TRUE(CorvelCreateDM(corvel::dmModuleOnly));
    PrepareReportData(dm());
    CorvelFreeDM();
    const auto cell = [&](const char* table, const char* column, const char* where) {
        return sql(table, QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                              .arg(column, platform::db::tableBaseName(table), where))
            .value(0);
    };
    struct Case {
        const char* table;
        const char* column;
        const char* where;
        const char* text;
    };
    // Each case names a table, a column, a row filter and the exact text expected in that cell.
    const Case cases[] = {
        {"MeasureReportData.DB", "ScavAirPress", "CylinderNo = 0", "(mbar)"},
        {"MeasureReportData.DB", "ScavAirPress", "CylinderNo = 3", "1530.00"}, // 1.53 bar × 1000, 2 decimals
        {"MeasureReportData.DB", "ExhGasTempTC", "CylinderNo = 4", "382"},     // 381.6, no decimals
        {"MeasureReportData.DB", "ExhGasTempTC", "CylinderNo = 1", "381"},     // 380.7
        {"MeasureReportData.DB", "CoolWaterTemp", "CylinderNo = 2", "0.0"},    // empty reads as 0
        {"MeasureReportData.DB", "LubOilPress", "CylinderNo = 0", "(inHg)"},
        {"MeasureReportData.DB", "LubOilPress", "CylinderNo = 5", ""}, // no number in an unknown unit
        {"MeanReportData.DB", "ScavAirPress", "MeasureKey = 7", "1535.00"},
        {"MeanReportData.DB", "CoolWaterTemp", "MeasureKey = 7", "82.3"},
    };
    EXPECT_EQ(rowCount("MeasureReportData.DB"), 7);
    for (const Case& c : cases)
        EXPECT_EQ(cell(c.table, c.column, c.where), QString(c.text)) << c.column << " where " << c.where;
}

TEST_F(DemoReportTest, DialogButtonsFollowTheKeyboard) {
    setDefinition("SystemReport", true);
    // A second definition, "Mine", is added without the system mark.
    platform::db::appendAndPost(dm().TBL_Reports,
                                [&] { dm().TBL_Reports.FieldByName("Name").setAsString("Mine"); });
    // Back on "Full", so the dialog opens with the system report selected.
    dm().TBL_Reports.First();
    // With the one printer "Office", preview is enabled and the label names it.
    platform::os::Printers::Override one({"Office"});
    TFRM_Report dialog(dm(), true);
    auto* list = dialog.findChild<QListWidget*>("OvcDbColumnList_Reports");
    auto* remove = dialog.findChild<QPushButton*>("BTN_DeleteReport");
    auto* edit = dialog.findChild<QPushButton*>("BTN_EditReport");
    // The widgets are found by object name; a renamed widget fails here, before the checks below.
    ASSERT_TRUE(list && remove && edit);
    ASSERT_EQ(list->count(), 2);
    // Row 0 is "Full", a system report: deleting is disabled and editing reads "View".
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(edit->text(), "View");
    // The Down key selects "Mine", and the buttons follow the new selection.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_EQ(edit->text(), "Edit");
    EXPECT_TRUE(dialog.findChild<QPushButton*>("BTN_Preview")->isEnabled());
    EXPECT_EQ(dialog.findChild<QLabel*>("StaticText_Printer")->text(), "Office");
}

// The demo vessel as a new user gets it: "Print report" lists its own definition, a system report, and
// that definition prints every part of the composite report of a measured set.
class ShippedReportTest : public DemoReportTest {
protected:
    void SetUp() override {
        // Unlike the base fixture, the definitions are left as the demo vessel ships them.
        writeDemoWithMeasuredSet();
        ASSERT_EQ(dm().OpenDataSet(kKey), TDM_QVNW::DataSetOpening::Opened);
    }
};

TEST_F(ShippedReportTest, TheDemoVesselsDefinitionPrintsEveryPart) {
    platform::os::Printers::Override none({});
    ReportDialogModel model(dm(), true);
    ASSERT_EQ(model.names(), QStringList{"Standard report"});
    EXPECT_EQ(model.editCaption(), "View");
    EXPECT_FALSE(model.deleteEnabled());
    EXPECT_TRUE(model.description().contains("balance diagrams"));

    // Four balance kinds in two columns; pressure against crank angle (the cylinder pressure of a set
    // without fuel) and p-V in one diagram each.
    std::vector<int> charts;
    for (const platform::report::ReportDefinition& page :
         assembleReport(dm(), readReportOptions(dm().TBL_Reports), {})) {
        int n = 0;
        // std::function lets the lambda call itself for the nested child bands.
        std::function<void(const platform::report::Band&)> count = [&](const platform::report::Band& band) {
            for (const platform::report::Element& e : band.elements)
                n += e.chart ? 1 : 0;
            for (const platform::report::Band& child : band.children)
                count(child);
        };
        for (const platform::report::Band& band : page.bands)
            count(band);
        // Only pages with charts are recorded: the balance page with four charts, then the curves
        // page with two.
        if (n > 0)
            charts.push_back(n);
    }
    EXPECT_EQ(charts, (std::vector<int>{4, 2}));

    QTemporaryDir out;
    const QString file = out.filePath("report.pdf");
    ventrix::test::ScriptedResponder responder;
    responder.expectFile(platform::ui::PromptKind::SaveFile, "", file);
    ASSERT_TRUE(model.createPdf());
    const QString text = ventrix::test::pdfPageTexts(file).join(u'\n');
    // The whole PDF text, all pages joined, is checked for every part of the composite report.
    qvnw::test::expectEveryPart(text);
}

} // namespace
} // namespace qvnw::apptest
