// The status window of a run and its measurement-log report, on the offscreen platform: the model the run
// drives, the window that shows it, Abort, the detailed view and printing.

#include "platform/desktop/Printers.h"
#include "platform/report/ReportLayout.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_DataModule.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_MeasureLogReport.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_StatusControl.h"
#include "plugins/dataloggerkit/DataloggerReport.h"
#include "tests/common/DataFolderEnv.h"
#include "tests/support/PdfText.h"
#include "tests/support/ScriptedResponder.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <gtest/gtest.h>

namespace rt6000::test {
namespace {

// After 101 messages the log runs "1" to "101". The 102nd drops "1", so it runs "2" to "102" and
// still holds 101 lines. A report with a caption but an empty message changes no line of the log.
TEST(Rt6000StatusModel, LogKeepsAtMost101LinesInOrder) {
    TDataloggerStatus status;
    status.start("ME1", false);
    for (int i = 1; i <= 101; ++i)
        status.ShowStatus(QString(), QString::number(i));
    EXPECT_EQ(status.log().size(), 101);
    EXPECT_EQ(status.log().first(), "1");
    status.ShowStatus(QString(), "102"); // the 102nd removes the first
    EXPECT_EQ(status.log().size(), 101);
    EXPECT_EQ(status.log().first(), "2");
    EXPECT_EQ(status.log().last(), "102");
    status.ShowStatus("Caption only", QString()); // nothing added without a message
    EXPECT_EQ(status.log().size(), 101);
}

// The steps run in order against one model. Only the exact caption "Calculating" sends the window
// behind. Any other caption brings it back, and the comparison is case-sensitive, so "calculating"
// counts as other. An empty caption leaves the status text at its last value.
TEST(Rt6000StatusModel, CalculatingSendsTheWindowBackAndCaptionsKeepTheLastText) {
    TDataloggerStatus status;
    status.start("ME1", false);
    struct Step {
        const char* caption;
        bool inFront;
        const char* statusText;
    };
    const Step steps[] = {
        {"Checking RPM", true, "Checking RPM"},
        {"Calculating", false, "Calculating"},
        {"", true, "Calculating"}, // any other caption, the empty one too, brings it back
        {"calculating", true, "calculating"},
    };
    // Every step is checked straight after its own report, and the caption is streamed into the
    // failure so the failing row can be identified.
    for (const Step& s : steps) {
        status.ShowStatus(QString::fromLatin1(s.caption), "line");
        EXPECT_EQ(status.inFront(), s.inFront) << s.caption;
        EXPECT_EQ(status.statusText(), s.statusText) << s.caption;
    }
}

// Every test here starts with a fresh data module and the status window already open for engine
// ME1. That first run passes true, and with true the fuel-connected label is enabled.
class StatusWindowTest : public corvel::test::DataFolderEnv {
protected:
    void SetUp() override {
        DataFolderEnv::SetUp();
        createDatamodule(false);
        openStatusWindow("ME1", true);
        ASSERT_NE(statusWindow(), nullptr);
    }
    void TearDown() override {
        // A print test installs a printer hook whose lambda captures that test's locals by
        // reference. Clearing it here keeps a later print from calling into a finished test.
        ventrix::dataloggerkit::setReportPrinterSetup({});
        freeDatamodule(false);
        DataFolderEnv::TearDown();
    }
    TFRM_Datalogger& window() { return *statusWindow(); }
    TDataloggerStatus& model() { return *statusDisplay(); }
    // Each light widget exposes its look through the dynamic "state" property. The tests expect
    // the values "unlit", "lit", "green", "red" and "yellow".
    QString lightState(Light light) { return window().LED(light)->property("state").toString(); }
};

TEST_F(StatusWindowTest, ShowsTheRunAsCreated) {
    EXPECT_EQ(window().windowTitle(), "QVN6000 Datalogger");
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(window().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window().LBL_EngineName()->text(), "ME1");
    // The cylinder label starts as two spaces, not as an empty text.
    EXPECT_EQ(window().LBL_CylDisplayID()->text(), "  ");
    EXPECT_TRUE(window().LBL_FuelConnected()->isEnabled());
    EXPECT_FALSE(window().CHK_Detailed()->isChecked());
    EXPECT_FALSE(window().MEMO_DataloggerStatus()->isVisible());
    EXPECT_FALSE(window().BTN_PrintLog()->isVisible());
    EXPECT_EQ(window().BTN_Abort()->text(), "&Abort");
    for (int i = 0; i < kLightCount; ++i)
        EXPECT_EQ(lightState(Light(i)), "unlit");

    // A second open replaces the window. Passing false instead of true is what leaves the
    // fuel-connected label disabled, as the next check shows.
    openStatusWindow("ME2", false); // a new run: a new window
    EXPECT_FALSE(window().LBL_FuelConnected()->isEnabled());
    EXPECT_EQ(window().LBL_EngineName()->text(), "ME2");
}

// The library may be unloaded right after the data module is freed: nothing of the window may be left for
// the event loop to delete.
TEST_F(StatusWindowTest, ClosingFreesTheWindowAtOnce) {
    // A QPointer becomes null as soon as its object is deleted. If it is null straight after the
    // close, with no event loop run, the window was deleted at once and not scheduled for
    // deletion.
    QPointer<TFRM_Datalogger> shown = statusWindow();
    closeStatusWindow();
    EXPECT_TRUE(shown.isNull());
    EXPECT_EQ(statusWindow(), nullptr);
    EXPECT_EQ(statusDisplay(), nullptr);
    ShowStatus("Caption", "line"); // without a window nothing happens
    openStatusWindow("ME1", false);
    shown = statusWindow();
    // Freeing the data module deletes an open window just as closing does.
    freeDatamodule(false);
    EXPECT_TRUE(shown.isNull());
    // The module is recreated so that TearDown still has one to free.
    createDatamodule(false);
}

TEST_F(StatusWindowTest, LightsShowTheirImages) {
    // A coloured image and the plain lit flag are two separate ways to drive the same state
    // property.
    model().SetLED(Light::RPM, kImageGreen);
    model().SetLED(Light::ScavAir, kImageRed);
    model().SetLED(Light::DataloggerComm, kImageYellow);
    model().setLit(Light::Measuring, true);
    EXPECT_EQ(lightState(Light::RPM), "green");
    EXPECT_EQ(lightState(Light::ScavAir), "red");
    EXPECT_EQ(lightState(Light::DataloggerComm), "yellow");
    EXPECT_EQ(lightState(Light::Measuring), "lit");
    // A light that was never set stays "unlit".
    EXPECT_EQ(lightState(Light::CylConnected), "unlit");
    model().setLit(Light::Measuring, false);
    EXPECT_EQ(lightState(Light::Measuring), "unlit");
}

TEST_F(StatusWindowTest, StatusReportsReachTheLogTheStatusBarAndTheStacking) {
    ShowStatus("Checking RPM", "Running RPM-test on engine #1:");
    EXPECT_EQ(window().StatusBar1()->currentMessage(), "Checking RPM");
    // A "Calculating" caption drops only the stay-on-top flag. The window must still be visible
    // afterwards.
    ShowStatus("Calculating", "Calculating cylinder 1");
    EXPECT_FALSE(window().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window().isVisible());
    // An empty message adds no memo line, so the memo holds only the two lines reported before.
    ShowStatus("Measuring", "");
    EXPECT_TRUE(window().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window().MEMO_DataloggerStatus()->toPlainText(),
              "Running RPM-test on engine #1:\nCalculating cylinder 1");
    // After 150 further lines the memo shows 101, the same cap the model keeps on its log.
    for (int i = 0; i < 150; ++i)
        ShowStatus(QString(), QStringLiteral("line %1").arg(i));
    EXPECT_EQ(window().MEMO_DataloggerStatus()->toPlainText().split('\n').size(), 101);
}

TEST_F(StatusWindowTest, AbortAsksAndOnlyYesSetsTheFlag) {
    const QString warning =
        "Datalogger warning: (0107)\rAre you sure that you want to abort the measurement ?\r"
        "Data measured up to this point will be deleted.";
    // The same Abort click is answered No first and then Yes. The abort flag is reset before each
    // pass, so each answer is judged on its own.
    for (const platform::ui::ModalResult answer : {platform::ui::mrNo, platform::ui::mrYes}) {
        DM_Datalogger()->Comm.UserAbort = false;
        // The window starts in front, so the handler can see the click send it behind before the
        // question appears.
        model().setInFront(true);
        ventrix::test::ScriptedResponder responder;
        bool inFrontWhileAsked = true;
        // The handler runs while the question is on screen. That makes it the only place where the
        // stacking during the prompt can be sampled.
        responder.expect(platform::ui::PromptKind::Message, "", [&](const platform::ui::Prompt& p) {
            inFrontWhileAsked = model().inFront();
            EXPECT_EQ(p.text, warning);
            EXPECT_EQ(p.type, platform::ui::DialogType::Warning);
            EXPECT_TRUE(p.buttons.contains(platform::ui::Button::Help));
            return platform::ui::Answer{answer, {}};
        });
        window().BTN_Abort()->click();
        // verifyAllUsed fails the test if the warning was never asked.
        responder.verifyAllUsed();
        EXPECT_FALSE(inFrontWhileAsked); // behind the main window while the question is up
        EXPECT_EQ(DM_Datalogger()->Comm.UserAbort, answer == platform::ui::mrYes);
    }
}

TEST_F(StatusWindowTest, DetailedViewShowsTheLogAndPrinting) {
    const int compactHeight = window().height();
    // The memo height is taken while the memo is hidden. The detailed window must then grow by at
    // least that much.
    const int logHeight = window().MEMO_DataloggerStatus()->height();
    window().CHK_Detailed()->click();
    EXPECT_TRUE(model().detailed());
    EXPECT_TRUE(window().MEMO_DataloggerStatus()->isVisible());
    EXPECT_TRUE(window().BTN_PrintLog()->isVisible());
    EXPECT_TRUE(window().StatusBar1()->isSizeGripEnabled());
    EXPECT_GE(window().height(), compactHeight + logHeight);
    EXPECT_NE(window().minimumHeight(), window().maximumHeight()); // sizeable
    window().CHK_Detailed()->click();
    EXPECT_FALSE(window().MEMO_DataloggerStatus()->isVisible());
    EXPECT_FALSE(window().BTN_PrintLog()->isVisible());
    EXPECT_FALSE(window().StatusBar1()->isSizeGripEnabled());
    EXPECT_EQ(window().height(), compactHeight);
    // Back in the compact view the width returns to kMinimumWidth, and minimum and maximum size
    // match again.
    EXPECT_EQ(window().width(), TFRM_Datalogger::kMinimumWidth);
    EXPECT_EQ(window().minimumSize(), window().maximumSize()); // fixed
}

TEST_F(StatusWindowTest, PrintLogWithoutPrinterSaysSo) {
    // Overriding the printer list with an empty one makes the print path see no printers. The only
    // result is then the message the responder expects.
    platform::os::Printers::Override none{{}};
    ventrix::test::ScriptedResponder responder;
    responder.expectMessage("No printers installed in Windows");
    // The Print button is only visible in the detailed view, so the view is switched on before the
    // click.
    window().CHK_Detailed()->click();
    window().BTN_PrintLog()->click();
    responder.verifyAllUsed();
}

TEST_F(StatusWindowTest, PrintLogPrintsTheReportOnTheCurrentPrinter) {
    platform::os::Printers::Override one{{"Office"}};
    const QString pdf = root_.filePath("log.pdf");
    QString printedTo;
    // The hook turns printing into a PDF file under the test folder. It also records the document
    // name, which shows that the report's title reached the printer.
    ventrix::dataloggerkit::setReportPrinterSetup([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printedTo = printer.docName();
    });
    // One logged line gives the printed report a body line to look for on its page.
    ShowStatus("Checking RPM", "Running RPM-test on engine #1:");
    window().CHK_Detailed()->click();
    window().BTN_PrintLog()->click();
    EXPECT_EQ(printedTo, "Measure Log Report");
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));
    // pdfPageTexts gives one text per page. That lets the test require that the report fits on
    // exactly one page.
    const QStringList pages = ventrix::test::pdfPageTexts(pdf);
    ASSERT_EQ(pages.size(), 1);
    for (const char* text :
         {"Ventrix - Measurement", "Engine: ME1", "Measurement Log:", "Running RPM-test on engine #1:"})
        EXPECT_TRUE(pages[0].contains(QLatin1String(text))) << text;
}

TEST_F(StatusWindowTest, PrintLogKeepsEveryWordOfALongLine) {
    platform::os::Printers::Override one{{"Office"}};
    const QString pdf = root_.filePath("long.pdf");
    ventrix::dataloggerkit::setReportPrinterSetup([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    });
    QStringList words;
    // The words are padded to two digits, "w01" to "w60", so no word is contained in another: "w1"
    // would also match inside "w10". Joined with spaces they make one line of 60 × 3 + 59 = 239
    // characters.
    for (int i = 1; i <= 60; ++i)
        words << QStringLiteral("w%1").arg(i, 2, 10, QLatin1Char('0'));
    ShowStatus("Measuring", words.join(u' '));
    window().CHK_Detailed()->click();
    window().BTN_PrintLog()->click();
    const QStringList pages = ventrix::test::pdfPageTexts(pdf);
    ASSERT_EQ(pages.size(), 1);
    for (const QString& word : words)
        EXPECT_TRUE(pages[0].contains(word)) << word.toStdString();
}

TEST(Rt6000MeasureLogReport, PagesCarryTheHeaderAndTheLinesInOrder) {
    using platform::report::BandKind;
    // The report data holds the vessel, engine and version shown in the header, followed by the
    // log lines, which are empty at first.
    MeasureLogReportData data{"MV Tester", "ME1", "1.2.3", {}};
    for (int i = 1; i <= 150; ++i)
        data.lines << QStringLiteral("line %1").arg(i);
    platform::report::ReportDefinition report = measureLogReport(data);
    EXPECT_EQ(report.title, "Measure Log Report");
    EXPECT_EQ(report.page.size, QPageSize::A4);
    EXPECT_EQ(report.page.orientation, QPageLayout::Portrait);
    EXPECT_EQ(report.page.margins, QMarginsF(12.7, 12.7, 12.7, 12.7));
    const platform::report::PageModel model = platform::report::layoutReport(report);
    ASSERT_GT(model.pages.size(), 1u); // 150 lines do not fit on one A4 page
    const QStringList header{"Ventrix - Measurement", "Vessel: MV Tester", "Engine: ME1", "Version 1.2.3"};
    QStringList body;
    // Every page must repeat the same four header lines. The Summary items of all pages, joined in
    // page order, must give the heading and then all 150 lines, so no line is lost or repeated at
    // a page break.
    for (const platform::report::Page& page : model.pages) {
        QStringList pageHeader;
        for (const platform::report::PageItem* item : page.itemsOf(BandKind::PageHeader))
            pageHeader += item->lines;
        EXPECT_EQ(pageHeader, header);
        for (const platform::report::PageItem* item : page.itemsOf(BandKind::Summary))
            body += item->lines;
    }
    EXPECT_EQ(body, QStringList{"Measurement Log:"} + data.lines);

    MeasureLogReportData noLines{"MV Tester", "ME1", "1.2.3", {}};
    platform::report::ReportDefinition empty = measureLogReport(noLines);
    const platform::report::PageModel emptyModel = platform::report::layoutReport(empty);
    ASSERT_EQ(emptyModel.pages.size(), 1u); // printed even when empty
    // With no log lines, the heading is the last text on the single page.
    EXPECT_EQ(emptyModel.pages[0].text().last(), "Measurement Log:");
}

} // namespace
} // namespace rt6000::test
