// The system set-up report: its text rules, its pages on the page model, and the demo vessel's report with
// a plug-in's pages after it as a PDF.

#include "app/setup/report/SystemSetupReport.h"
#include "app/setup/SystemSetupPrint.h"
#include "platform/desktop/Printers.h"
#include "platform/report/PrintJob.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportPreview.h"
#include "tests/app/VesselTestEnv.h"
#include "tests/support/PdfText.h"
#include "tests/support/ScriptedResponder.h"
#include "tools/demo_vessel/DemoVessel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qvnw::apptest {
namespace {

using platform::report::PageModel;
namespace cyl = ventrix::cylinders;

// setupYesNo turns only a case-blind "true" or "false" into Yes or No. Any other text passes
// through unchanged, including an empty string, a number and a near miss such as "Truely".
TEST(SystemSetupText, YesNoRule) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"True", "Yes"}, {"TRUE", "Yes"}, {"false", "No"},     {"FALSE", "No"},
                 {"4", "4"},      {"", ""},        {"Truely", "Truely"}};
    for (const auto& c : cases)
        EXPECT_EQ(setupYesNo(c.in), c.out) << c.in;
}

TEST(SystemSetupText, FiringOrderLabels) {
    // An in-line type with six cylinders, and every vee numbering field left empty.
    const cyl::EngineTypeNumbering inLine{QStringLiteral("In-Line"), 6, {}, {}, {}, {}};
    // With separate-bank numbering, cylinder 1 on the Left bank and banks named A and B, the
    // stored order 1-2-3 is expected to print as A1, B1, A2.
    const cyl::EngineTypeNumbering vee{QStringLiteral("Vee"),     8,
                                       QStringLiteral("SepBank"), QStringLiteral("Left"),
                                       QStringLiteral("A"),       QStringLiteral("B")};
    const struct {
        const cyl::EngineTypeNumbering* type;
        const char* stored;
        const char* printed;
    } cases[] = {
        {&inLine, "1-3-2", "1 - 3 - 2"},
        {&inLine, "1-5-3-4-2-6", "1 - 5 - 3 - 4 - 2 - 6"},
        {&inLine, "1\r\n5\r\n3", "1 - 5 - 3"}, // the older line form
        {&inLine, "1--5-", "1 - 5"},           // empty numbers are skipped
        {&inLine, "1-x-2", "1 - x - 2"},       // text that is no number prints as it is
        {&inLine, "", ""},
        {&vee, "1-2-3", "A1 - B1 - A2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(setupFiringOrderText(*c.type, c.stored), c.printed) << c.stored;
}

// Each test starts from a newly created vessel whose ship name is set to "Anna".
class SystemSetupReportTest : public VesselEnv {
protected:
    void SetUp() override {
        VesselEnv::SetUp();
        create();
        setShipName("Anna");
    }
    // Appends and posts one engine type. Stroke and TrendRPMLimit are set first, so a key of the
    // same name in values overrides them; every other field comes only from values.
    void addTypeWith(const QString& name, const QString& layout, const QMap<QString, QVariant>& values) {
        platform::db::Table& types = dm().TBL_EngineTypes;
        platform::db::appendAndPost(types, [&] {
            types.FieldByName("Name").setAsString(name);
            types.FieldByName("Layout").setAsString(layout);
            types.FieldByName("Stroke").setAsInteger(2);
            types.FieldByName("TrendRPMLimit").setAsInteger(40);
            for (auto it = values.begin(); it != values.end(); ++it)
                types.FieldByName(it.key()).setAsVariant(it.value());
        });
    }
    // Finds the engine by its IDNumber key and replaces its CR-LF separated offset list. The
    // ASSERT leaves only this helper, not the calling test.
    void setOffsets(int engine, const QString& offsets) {
        platform::db::Table& engines = dm().TBL_Engines;
        ASSERT_TRUE(engines.FindKey({engine}));
        platform::db::editAndPost(engines, [&] { engines.FieldByName("TDCOffsets").setAsString(offsets); });
    }
    // Reads the set-up from the data module and lays it out as pages. The two fixed strings go
    // straight to readSystemSetup, so the output is the same on every run.
    PageModel pages() { return systemSetupPages(readSystemSetup(dm(), "9.1.2", "01-Mar-2026 10:00")); }
    // Joins the lines of every page with newlines, so one substring check searches the whole
    // report whatever page a line landed on.
    static QString allText(const PageModel& model) {
        QStringList lines;
        for (const auto& page : model.pages)
            lines << page.text();
        return lines.join(u'\n');
    }
};

TEST_F(SystemSetupReportTest, TypesEnginesAndTheirRules) {
    // RefDataRange 3 is the value the check below expects to see as "±3 % power".
    addTypeWith("L3", "In-Line", {{"NoOfCylinders", 3}, {"FiringOrder", "1-3-2"}, {"RefDataRange", 3}});
    addTypeWith("V8", "Vee",
                {{"NoOfCylinders", 8},
                 {"FiringOrder", "1-2-3"},
                 {"V_NumberScheme", "SepBank"},
                 {"V_Cyl1Bank", "Left"},
                 {"V_LeftBankName", "A"},
                 {"V_RightBankName", "B"},
                 {"V_TwoScavAirSensors", true},
                 {"V_Angle", 45}});
    addEngine(1, "Aux", "L3");
    addEngine(2, "Main", "V8");
    // Engine 1 gets three offsets for its three cylinders. Engine 2 gets only two of its eight.
    setOffsets(1, "10.00\r\n130.00\r\n250.00");
    setOffsets(2, "0.00\r\n45.00");

    const PageModel model = pages();
    // Two types fill more than a page; the engines start a page of their own.
    ASSERT_EQ(model.pages.size(), 3u);
    // The type section spans pages 0 and 1, so both are searched together.
    const QStringList first = model.pages[0].text() + model.pages[1].text();
    const QStringList second = model.pages[2].text();
    EXPECT_TRUE(first.contains("1 - 3 - 2")) << first.join(u'|').toStdString();
    EXPECT_TRUE(first.contains("A1 - B1 - A2"));
    EXPECT_TRUE(first.contains(QStringLiteral("±3 % power")));
    EXPECT_TRUE(model.pages[0].text().contains("Page 1"));
    EXPECT_TRUE(model.pages[1].text().contains("Page 2"));
    EXPECT_TRUE(second.contains("Page 3"));
    EXPECT_TRUE(second.contains("Engines"));
    EXPECT_FALSE(first.contains("Engines"));
    // The vee block prints once, for the vee type only, and its flags by the Yes and No rule.
    EXPECT_EQ(first.count("V-engine"), 1);
    EXPECT_EQ(first.count("2 Scav sensors:"), 1);
    EXPECT_TRUE(first.contains("Yes"));
    // Three offsets, three labels; the vee engine's labels follow its type's numbering.
    for (const char* line : {"Cyl. 1", "Cyl. 2", "Cyl. 3", "10.00", "130.00", "250.00", "Cyl. A1", "Cyl. B1"})
        EXPECT_TRUE(second.contains(line)) << line;
    // No engine has more than three offsets, so no fourth label may appear, even though the V8
    // type has eight cylinders. The labels follow the number of stored offsets.
    EXPECT_FALSE(second.contains("Cyl. 4"));
}

// Both cursors are parked on purpose: Engines on row 2 with an unposted edit, EngineTypes on L3.
// Building the report must leave both rows, and the pending edit, where they were.
TEST_F(SystemSetupReportTest, ReadsWithoutMovingTheDialogsRows) {
    addTypeWith("L3", "In-Line", {{"NoOfCylinders", 3}});
    addTypeWith("L4", "In-Line", {{"NoOfCylinders", 4}});
    addEngine(1, "A", "L3");
    addEngine(2, "B", "L4");
    addEngine(3, "C", "Gone"); // its labels follow the type printed before
    setOffsets(3, "1\r\n2");
    ASSERT_TRUE(dm().TBL_Engines.FindKey({2}));
    ASSERT_TRUE(dm().TBL_EngineTypes.FindKey({"L3"}));
    dm().TBL_Engines.Edit();
    dm().TBL_Engines.FieldByName("Name").setAsString("B edited");

    const QString text = allText(pages());
    // Engine 3's type "Gone" does not exist, and its two offsets still get labels, including "Cyl.
    // 2".
    EXPECT_TRUE(text.contains("Cyl. 2"));
    EXPECT_EQ(dm().TBL_Engines.FieldByName("Name").AsString(), "B edited");
    EXPECT_EQ(dm().TBL_Engines.FieldByName("IDNumber").AsInteger(), 2);
    EXPECT_EQ(dm().TBL_EngineTypes.FieldByName("Name").AsString(), "L3");
    // Drops the pending edit so it does not outlive the test.
    dm().TBL_Engines.Cancel();
}

// The pulses-per-revolution line must be left out only while FirstGenDatalogger is set. The pages
// are built again after each change of the flag.
TEST_F(SystemSetupReportTest, FirstGenerationHidesTheCrankAngleSensor) {
    addTypeWith("L3", "In-Line", {{"NoOfCylinders", 3}});
    addEngine(1, "A", "L3");
    dm().FirstGenDatalogger = true;
    EXPECT_FALSE(allText(pages()).contains("Pulses pr. revolution:"));
    dm().FirstGenDatalogger = false;
    EXPECT_TRUE(allText(pages()).contains("Pulses pr. revolution:"));
}

// Each test writes the demo vessel's data into the data folder before create() opens it.
class DemoVesselSetupReportTest : public VesselEnv {};

TEST_F(DemoVesselSetupReportTest, PdfWithThePluginsPagesAfterIt) {
    ventrix::demo::writeVessel(ventrix::demo::loadData(QStringLiteral(DEMO_VESSEL_DATA)), dataDir());
    create();
    int pluginFirstPage = 0;
    // A plug-in printing one page of its own, as Datalogger_PrintSetupReport does.
    const DataloggerSetupReport plugin = [&](int, int firstPageNo) {
        pluginFirstPage = firstPageNo;
        platform::report::ReportDefinition r;
        r.addBand(platform::report::BandKind::Detail, 10)
            .add(platform::report::pageNumber(0, 0, 60, 6, "Datalogger page "));
        platform::report::printOnPrinter(platform::report::layoutReport(r, firstPageNo), 0);
    };
    QTemporaryDir out;
    const QString file = out.filePath("setup.pdf");
    // The plug-in's page is expected after the system report's own pages in the same PDF file.
    writeSystemSetupPdf(dm(), file, plugin);

    const QStringList pages = ventrix::test::pdfPageTexts(file);
    ASSERT_EQ(pages.size(), 3);
    // The system report fills pages 1 and 2, so the plug-in is handed page 3.
    EXPECT_EQ(pluginFirstPage, 3);
    EXPECT_TRUE(pages[0].contains("Ventrix - System setup"));
    EXPECT_TRUE(pages[0].contains("MV Demo Vessel"));
    EXPECT_TRUE(pages[0].contains("6-cyl. two-stroke 500/2000"));
    // The layout mode of pdftotext may close up the blanks around the dashes.
    EXPECT_TRUE(pages[0].contains(QRegularExpression("Firing order: +1 ?- ?5 ?- ?3 ?- ?4 ?- ?2 ?- ?6")))
        << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(QRegularExpression("Pmax abs.: +160 bar")));
    EXPECT_TRUE(pages[0].contains(QRegularExpression("Pmi abs.: +22 bar")));
    EXPECT_TRUE(pages[0].contains(QRegularExpression("Aign rel.: +0.7 deg.")));
    EXPECT_TRUE(pages[0].contains("Page 1"));
    EXPECT_TRUE(pages[1].contains("Main engine"));
    EXPECT_TRUE(pages[1].contains("340.00"));
    EXPECT_TRUE(pages[1].contains("Page 2"));
    EXPECT_TRUE(pages[2].contains("Datalogger page 3"));
}

TEST_F(DemoVesselSetupReportTest, PluginWithoutReportLeavesTheSystemReport) {
    ventrix::demo::writeVessel(ventrix::demo::loadData(QStringLiteral(DEMO_VESSEL_DATA)), dataDir());
    create();
    QTemporaryDir out;
    // A plug-in callback that prints nothing leaves just the system report's two pages.
    writeSystemSetupPdf(dm(), out.filePath("setup.pdf"), [](int, int) {});
    EXPECT_EQ(ventrix::test::pdfPageTexts(out.filePath("setup.pdf")).size(), 2);
}

TEST_F(DemoVesselSetupReportTest, PrintWithoutPrinterOnlySaysSo) {
    ventrix::demo::writeVessel(ventrix::demo::loadData(QStringLiteral(DEMO_VESSEL_DATA)), dataDir());
    create();
    // With no printers listed, printing is expected to show only this message. No preview
    // expectation is scripted.
    platform::os::Printers::Override none({});
    ventrix::test::ScriptedResponder responder;
    responder.expectMessage("No printers installed in Windows");
    printSystemSetup(dm(), nullptr);
}

TEST_F(DemoVesselSetupReportTest, PrintShowsBothReportsInThePreview) {
    ventrix::demo::writeVessel(ventrix::demo::loadData(QStringLiteral(DEMO_VESSEL_DATA)), dataDir());
    create();
    platform::os::Printers::Override one({"Office"});
    ventrix::test::ScriptedResponder responder;
    int shown = 0;
    // The preview's page count is taken while it is shown, and Cancel then closes it without
    // printing.
    responder.expectModal("FRM_ReportPreview", [&](QDialog& d) {
        shown = static_cast<platform::report::ReportPreview&>(d).pageCount();
        return platform::ui::mrCancel;
    });
    printSystemSetup(dm(), nullptr); // no plug-in is loaded: its call is a logged no-op
    EXPECT_EQ(shown, 2);
}

} // namespace
} // namespace qvnw::apptest
