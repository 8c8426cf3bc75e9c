// The set-up report of the whole installation, as Datalogger_PrintSetupReport prints it after the system
// set-up report: written to a PDF and read back with pdftotext.

#include "platform/report/PrintJob.h"
#include "platform/report/ReportRender.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SetupReport.h"
#include "tests/plugins/rt6000/Rt6000RunFixture.h"
#include "tests/support/PdfText.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace rt6000::test {
namespace {

// Prints over the run fixture's configured and started plant; no set-up object is created, and
// PrintSetupReport is called on its own.
class SetupReportTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        configure();
        start(scenario());
    }

    // The report's pages as pdftotext reads them, each line's runs of blanks made one blank and the "ff"
    // ligature the PDF's font draws read as two letters.
    QStringList printedPages(int firstPage) {
        // The capture exists before printing, so the pages PrintSetupReport draws end up in
        // capture.pages().
        platform::report::PageCapture capture;
        // firstPage is the number the report's first page carries: 5 gives "Page 5".
        PrintSetupReport(0, firstPage);
        // The PDF goes into the fixture's temporary folder, which is removed with the fixture.
        const QString pdf = dir.filePath("setup.pdf");
        platform::report::writePdf(capture.pages(), pdf);
        // One text for each page of the PDF.
        QStringList pages = ventrix::test::pdfPageTexts(pdf);
        for (QString& p : pages) {
            QStringList lines;
            // simplified also trims each line's ends, so the expected texts carry no leading or
            // trailing blanks.
            for (const QString& line : p.split(u'\n'))
                lines << line.simplified().replace(QChar(0xFB00), QStringLiteral("ff"));
            p = lines.join(u'\n');
        }
        return pages;
    }
    QTemporaryDir dir;
};

TEST_F(SetupReportTest, PrintsEveryTableNumberedOn) {
    TDM_Datalogger& dl = *DM_Datalogger();
    // A fully set channel 0 for box 1234, expected as one line of its values in column order:
    // serial, channel, range 0 to 4, unit, type, error, slope, offset.
    platform::db::appendAndPost(dl.TBL_Analog, [&] {
        set(dl.TBL_Analog, "SerialNo", 1234);
        set(dl.TBL_Analog, "Channel", 0);
        set(dl.TBL_Analog, "MinRange", 0);
        set(dl.TBL_Analog, "MaxRange", 4);
        set(dl.TBL_Analog, "RangeUnit", "bar");
        set(dl.TBL_Analog, "Type", "4-20mA");
        set(dl.TBL_Analog, "Error", 0.5);
        set(dl.TBL_Analog, "Slope", 1);
        set(dl.TBL_Analog, "Offset", 0);
    });
    // Box 2200's channel 3 has only serial, channel and unit set, so "2200 3" and "degC" are
    // looked for apart rather than as one run.
    platform::db::appendAndPost(dl.TBL_Analog, [&] {
        set(dl.TBL_Analog, "SerialNo", 2200);
        set(dl.TBL_Analog, "Channel", 3);
        set(dl.TBL_Analog, "RangeUnit", "degC");
    });
    // Counter 0 of box 1234, expected as serial, pulses per unit, unit, maximum and its unit on
    // one line.
    platform::db::appendAndPost(dl.TBL_Counters, [&] {
        set(dl.TBL_Counters, "SerialNo", 1234);
        set(dl.TBL_Counters, "Counter", 0);
        set(dl.TBL_Counters, "Pulses/Unit", 12.5);
        set(dl.TBL_Counters, "Unit", "m3");
        set(dl.TBL_Counters, "MaxInst", 99);
        set(dl.TBL_Counters, "InstUnit", "m3/h");
    });
    // Box 1001 comes from the fixture's plant; setting its program version and cylinder sensor
    // type makes both show in the C-box section.
    ASSERT_TRUE(dl.TBL_CBoxes.FindKey({1001}));
    dl.TBL_CBoxes.Edit();
    set(dl.TBL_CBoxes, "ProgramVersion", "1.02");
    set(dl.TBL_CBoxes, "CylSensorType", "Kistler 6613");
    ASSERT_TRUE(dl.TBL_CBoxes.Post());
    // A channel row of a second engine, AE2, hidden by the filter set below.
    platform::db::Table& channels = mainDataModule()->TBL_EngineChannels;
    platform::db::appendAndPost(channels, [&] {
        set(channels, "EngineName", "AE2");
        set(channels, "Description", "Exhaust");
        set(channels, "Variable", "TExh");
        set(channels, "Source", "MRX");
    });
    // The set-up left its filters on one engine and one engine box.
    channels.setFilter("EngineName = 'ME1'");
    channels.setFiltered(true);
    dl.TBL_Analog.setFilter("SerialNo = 1234");
    dl.TBL_Analog.setFiltered(true);

    // Despite the filters, AE2's row and box 2200's analog row are expected, so every row must be
    // printed; numbering starts at 5 and everything fits on one page.
    const QStringList pages = printedPages(5);
    ASSERT_EQ(pages.size(), 1);
    const QString& text = pages[0];
    // Each text may appear anywhere on the page; a failure prints the expected text and the whole
    // page.
    for (const char* expected : {"Ventrix - QVN6000 datalogger setup Page 5",
                                 "Vessel: MV Tester",
                                 "QA-QVN-13.01-Form3",
                                 "Communication boxes (\"A\") Settings",
                                 "Net1",
                                 "Connection type: RS-232",
                                 "COM port: 1",
                                 "Baud: 115200",
                                 "Parity: None",
                                 "Data bits: 8",
                                 "Stop bits: 1",
                                 "Engine boxes (\"B\") Settings",
                                 "Network ID: Net1",
                                 "Load resistor: 250 Ohm",
                                 "Max retries: 1",
                                 "Analog channels (Engine boxes)",
                                 "1234 0 0 4 bar 4-20mA 0.5 1 0",
                                 "2200 3",
                                 "degC",
                                 "Counter channels (Engine boxes)",
                                 "1234 12.5 m3 99 m3/h",
                                 "Datalogger boxes (\"C\") Settings",
                                 "1001 Datalogger box program Version: 1.02",
                                 "Type: Kistler 6613",
                                 "Sensitivity: 10 mV/bar",
                                 "Type: N/A",
                                 "Engine channels",
                                 "ME1 PScav Off-Line 1234 Ana0",
                                 "AE2 Exhaust TExh MRX"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\nin\n" << text.toStdString();
    EXPECT_FALSE(channels.Filtered()) << "the filters stay off after printing";
    EXPECT_FALSE(dl.TBL_Analog.Filtered());
}

// With no B or C boxes, each section keeps its heading but prints none of its per-box lines, such
// as the load resistor or the program version.
TEST_F(SetupReportTest, EmptyTablesPrintTheirHeadersOnly) {
    TDM_Datalogger& dl = *DM_Datalogger();
    dl.TBL_BBoxes.EmptyTable();
    dl.TBL_CBoxes.EmptyTable();
    // Numbering from 1, so the page reads "Page 1".
    const QStringList pages = printedPages(1);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains("Page 1"));
    EXPECT_TRUE(pages[0].contains("Engine boxes (\"B\") Settings"));
    EXPECT_TRUE(pages[0].contains("Datalogger boxes (\"C\") Settings"));
    EXPECT_FALSE(pages[0].contains("Load resistor:"));
    EXPECT_FALSE(pages[0].contains("Datalogger box program Version"));
}

} // namespace
} // namespace rt6000::test
