// The tool window's actions on the open data set, offscreen: approval by double click (both table files
// read back, a refused row changing nothing), the comment template, and "Print" for each page.

#include "app/views/CommentTemplate.h"
#include "app/views/PagePrint.h"
#include "platform/chart/ChartWidget.h"
#include "platform/desktop/Printers.h"
#include "platform/report/PrintJob.h"
#include "platform/report/ReportRender.h"
#include "platform/richtext/RichText.h"
#include "platform/richtext/RichTextToolBar.h"
#include "tests/app/views/MainViewsEnv.h"
#include "tests/support/PdfText.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using qvnw::MainAction;
using qvnw::ToolPage;
using qvnw::apptest::MainViewsTest;
using ventrix::test::ScriptedResponder;

// Key of the data set that every window here opens; SetUp seeds it with one mean row and six
// cylinder rows, so the approval checks expect seven values for it.
constexpr int32_t kOpenSet = 6;
// A second data set of the same engine, which the approval test reads to show that approving one
// set leaves the others at zero; the test expects it to hold seven rows as well.
constexpr int32_t kOtherSet = 5;

// Fixture for the tool window: it seeds the open set, then gives helpers that open the window in
// the state each group of tests needs and read results back from the table files, the widgets or
// the print capture.
class ToolBoxActionsTest : public MainViewsTest {
protected:
    void SetUp() override {
        // The base SetUp runs first so that the ship name and data set land in the environment it
        // prepares.
        MainViewsTest::SetUp();
        // The ship name comes back in the diagram header ("Nordkap  -  ME Port") that the balance
        // print is checked against.
        setShipName("Nordkap");
        QMap<int, Values> cylinders;
        for (int c = 1; c <= 6; ++c)
            cylinders[c] = {{"Pind", 480.0 + c}, {"Pmi", 14.0 + 0.1 * c}, {"PCylMax", 130.0 + c}};
        addSet(kOpenSet,
               {{"MeanPind", 2900.0},
                {"MeanPmi", 14.4},
                {"MeanRPM", 98.0},
                {"MeasureTime", QDateTime(QDate(1899, 12, 30), QTime(14, 5))}},
               cylinders);
    }

    // The approval flag is set before the window is created and the set opened, then the numeric
    // view is run; the approval tests start from this state.
    void openWithApproval(ScriptedResponder& responder) {
        setGeneralFlag("ActivateDatasetApproved", true);
        createWindow(responder);
        openSet(kOpenSet);
        run(MainAction::ViewNumeric);
    }
    // Approved of the set's mean row, then of its cylinder rows, as the files hold them.
    QStringList approvedInFiles(int32_t key) const {
        // The mean row comes first and the cylinder rows follow in cylinder order, so the result
        // lines up with times(7, ...). COALESCE turns a NULL mark into "0", so a row never
        // approved reads the same as one approved and then cleared.
        return sql(ventrix::schema::kMeanDataTable,
                   "SELECT COALESCE(Approved, 0) FROM MeanData WHERE MeasureKey = ?", {key}) +
               sql(ventrix::schema::kMeasDataTable,
                   "SELECT COALESCE(Approved, 0) FROM MeasData WHERE MeasureKey = ? ORDER BY CylinderNo",
                   {key});
    }
    // Builds a list of n copies of value; times(7, "1") gives seven "1" entries, and n of zero or
    // less gives an empty list.
    static QStringList times(int n, const QString& value) {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << value;
        return out;
    }
    // isVisibleTo asks whether the label would show within the tool window, which still works when
    // the window is never put on screen.
    bool imageShown(const char* name) const { return toolBox_->control<QLabel>(name)->isVisibleTo(toolBox_); }
    void doubleClick(const char* image) {
        QTest::mouseDClick(toolBox_->control<QLabel>(image), Qt::LeftButton);
    }
    QPushButton* printButton() const { return toolBox_->control<QPushButton>("BTN_Print"); }
    // Template files are looked up in the data module's DataFolder, so the template tests write
    // them here.
    QString dataFile(const QString& name) { return QDir(dm().DataFolder).filePath(name); }
    // The window on the open set with these printers installed; what it prints goes into capture_.
    void openForPrinting(ScriptedResponder& responder, const QStringList& printers) {
        // The printer override sits in the fixture's optional, so it is not destroyed before the
        // test ends, and it is in place before the window is created.
        printers_.emplace(printers);
        createWindow(responder);
        openSet(kOpenSet);
    }
    // ASSERT_TRUE in a void helper returns only from the helper, so a failed open ends this call
    // and the test then goes on with the file missing.
    static void writeFile(const QString& path, const QByteArray& content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Empty until openForPrinting fills it; tests that never print run with no override.
    std::optional<platform::os::Printers::Override> printers_;
    // Collects the pages of any print in the test; a test may also make its own PageCapture in a
    // scope and read that one instead.
    platform::report::PageCapture capture_;
};

// ---- approval ----

TEST_F(ToolBoxActionsTest, ApprovalPostsTheMeanRowAndEveryCylinderRow) {
    ScriptedResponder responder;
    openWithApproval(responder);
    // The starting state matters: all seven rows at 0 and the not-approved image shown, so the
    // double click is what changes them.
    ASSERT_EQ(approvedInFiles(kOpenSet), times(7, "0"));
    ASSERT_TRUE(imageShown("IMG_NotApproved"));

    // A single double click must set the mark on the mean row and on all six cylinder rows, change
    // the image, and also update the in-memory mean table.
    doubleClick("IMG_NotApproved");
    EXPECT_EQ(approvedInFiles(kOpenSet), times(7, "1"));
    EXPECT_TRUE(imageShown("IMG_Approved"));
    EXPECT_FALSE(imageShown("IMG_NotApproved"));
    EXPECT_TRUE(dm().TBL_Mean.FieldByName("Approved").AsBoolean());
    // Another data set of the engine keeps its own mark.
    EXPECT_EQ(approvedInFiles(kOtherSet), times(7, "0"));

    // Double-clicking the approved image clears the mark from all seven rows again, so the action
    // toggles.
    doubleClick("IMG_Approved");
    EXPECT_EQ(approvedInFiles(kOpenSet), times(7, "0"));
    EXPECT_TRUE(imageShown("IMG_NotApproved"));
    EXPECT_FALSE(imageShown("IMG_Approved"));
    // Both steps must pass without error boxes; the join puts any messages into the failure
    // output.
    EXPECT_TRUE(errorMessages().isEmpty()) << errorMessages().join('\n').toStdString();
}

// Checks that a failure on one cylinder row leaves the approval all or nothing: the mean row and
// the other five cylinders keep 0 on disk, and the in-memory flag and the image stay unchanged.
TEST_F(ToolBoxActionsTest, ARefusedCylinderRowLeavesAllSevenRowsAndTheImage) {
    ScriptedResponder responder;
    openWithApproval(responder);
    // The SQLite trigger aborts the update only for cylinder 4, so the failure comes partway
    // through the rows.
    sql(ventrix::schema::kMeasDataTable,
        "CREATE TRIGGER refuse BEFORE UPDATE OF Approved ON MeasData WHEN new.CylinderNo = 4 "
        "BEGIN SELECT RAISE(ABORT, 'disk refused the row'); END");
    // The error box is scripted before the click; verifyAllUsed then proves it was really shown.
    expectErrorBox(responder, "The data set could not be approved: ");
    doubleClick("IMG_NotApproved");
    responder.verifyAllUsed();
    EXPECT_EQ(approvedInFiles(kOpenSet), times(7, "0"));
    EXPECT_TRUE(imageShown("IMG_NotApproved"));
    EXPECT_FALSE(imageShown("IMG_Approved"));
    EXPECT_FALSE(dm().TBL_Mean.FieldByName("Approved").AsBoolean());
    const QStringList messages = errorMessages();
    ASSERT_EQ(messages.size(), 1);
    // The message must carry the text raised by the trigger after the prefix, so the user sees the
    // reason the database gave.
    EXPECT_TRUE(messages[0].contains("disk refused the row")) << messages[0].toStdString();
}

// ---- comment template ----

const QString kTemplateQuestion =
    "Are you sure you want to load template file?\rThis will delete your current comments.";

// One case of the parameterised template test: name becomes the test-name suffix, stroke is
// written into the engine type, and expected is the plain text the editor must show after loading.
struct TemplateCase {
    const char* name;
    int stroke;
    const char* expected;
};

class CommentTemplate : public ToolBoxActionsTest, public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(CommentTemplate, YesLoadsTheStrokesTemplate) {
    // Both templates are written in every case, so the case shows that the stroke picks the file:
    // stroke 2 reads QVNCommentsfile.rtf and stroke 4 reads QVNCommentsfile4.rtf.
    writeFile(dataFile("QVNCommentsfile.rtf"), "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Two-stroke "
                                               "checks:\\par\\b Scavenge ports\\b0\\par}");
    writeFile(dataFile("QVNCommentsfile4.rtf"),
              "{\\rtf1\\ansi\\f0\\fs20 Four-stroke checks:\\par Valves\\par}");
    // The stroke is posted to the engine types table before the window is created and the set
    // opened.
    platform::db::editAndPost(dm().TBL_EngineTypes, [&] {
        dm().TBL_EngineTypes.FieldByName("Stroke").setAsInteger(GetParam().stroke);
    });
    ScriptedResponder responder;
    createWindow(responder);
    openSet(kOpenSet);
    run(MainAction::ViewComments);
    // A known old comment, so the test can tell whether the No answer kept it.
    window_->commentEditor()->setPlainText("Old remark");

    // Answering No must leave the editor untouched.
    responder.expectMessage(kTemplateQuestion, platform::ui::mrNo);
    toolBox_->control<QPushButton>("BTN_LoadTemplate")->click();
    EXPECT_EQ(window_->commentEditor()->toPlainText(), "Old remark");

    // The second answer is Yes, and the prompt must be a warning with Yes and No buttons.
    responder.expect(platform::ui::PromptKind::Message, kTemplateQuestion, [](const platform::ui::Prompt& p) {
        EXPECT_EQ(p.type, platform::ui::DialogType::Warning);
        EXPECT_EQ(p.buttons, platform::ui::Buttons::YesNo);
        return platform::ui::Answer{platform::ui::mrYes, {}};
    });
    toolBox_->control<QPushButton>("BTN_LoadTemplate")->click();
    responder.verifyAllUsed();
    // Trimmed so that trailing whitespace after the last RTF paragraph does not affect the
    // comparison; the bold formatting is not checked here, only the two lines of text.
    EXPECT_EQ(window_->commentEditor()->toPlainText().trimmed(), GetParam().expected);
    // The loaded template must leave the document marked modified.
    EXPECT_TRUE(window_->commentEditor()->document()->isModified());
}

INSTANTIATE_TEST_SUITE_P(Strokes, CommentTemplate,
                         ::testing::Values(TemplateCase{"TwoStroke", 2, "Two-stroke checks:\nScavenge ports"},
                                           TemplateCase{"FourStroke", 4, "Four-stroke checks:\nValves"}),
                         [](const ::testing::TestParamInfo<TemplateCase>& info) {
                             // gtest allows only letters, digits and underscores in parameter
                             // names, so the name field is kept to such text.
                             return std::string(info.param.name);
                         });

// A template that came from another computer may be spelled in other letter case ("QVNCommentsfile.RTF");
// it is still the vessel's template. Without one the expected name is kept, so the message can name it.
TEST(CommentTemplatePath, FindsTheTemplateWhateverItsLetterCase) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    // In an empty folder the expected spelling is still returned, so a message can name the file
    // that was looked for.
    EXPECT_EQ(qvnw::CommentTemplatePath(folder.path(), 2), dir.filePath("QVNCommentsfile.rtf"));
    EXPECT_EQ(qvnw::CommentTemplatePath(folder.path(), 4), dir.filePath("QVNCommentsfile4.rtf"));
    // Opening for writing creates empty files; only the names matter, in letter case different
    // from the expected ones.
    for (const char* name : {"QVNCommentsfile.RTF", "qvncommentsFILE4.Rtf"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Once such a file exists, its real spelling is returned, so a case-sensitive file system
    // opens the file that is there.
    EXPECT_EQ(qvnw::CommentTemplatePath(folder.path(), 2), dir.filePath("QVNCommentsfile.RTF"));
    EXPECT_EQ(qvnw::CommentTemplatePath(folder.path(), 4), dir.filePath("qvncommentsFILE4.Rtf"));
}

// Loading with Yes when no template file exists must show an error naming the file and leave the
// old comments in place.
TEST_F(ToolBoxActionsTest, AMissingTemplateIsAMessageNamingTheFile) {
    ScriptedResponder responder;
    createWindow(responder);
    openSet(kOpenSet);
    run(MainAction::ViewComments);
    window_->commentEditor()->setPlainText("Old remark");
    responder.expectMessage(kTemplateQuestion, platform::ui::mrYes);
    // The prompt is matched on the template name without the 4, and its text must say the file
    // does not exist.
    responder.expect(platform::ui::PromptKind::Message, "QVNCommentsfile.rtf",
                     [](const platform::ui::Prompt& p) {
                         EXPECT_EQ(p.type, platform::ui::DialogType::Error);
                         EXPECT_TRUE(p.text.contains("does not exist")) << p.text.toStdString();
                         return platform::ui::Answer{platform::ui::mrOk, {}};
                     });
    toolBox_->control<QPushButton>("BTN_LoadTemplate")->click();
    responder.verifyAllUsed();
    EXPECT_EQ(window_->commentEditor()->toPlainText(), "Old remark");
}

// ---- printing by page ----

TEST(PagePrintPlan, EveryPage) {
    using K = qvnw::PagePrintKind;
    // Each tool page maps to a print plan: numeric shows only a message, the two editors print as
    // rich text, the two charts print as diagrams, trend prints a report, and the last three pages
    // print nothing.
    const std::pair<ToolPage, qvnw::PagePrintPlan> cases[] = {
        {ToolPage::Numeric, {K::NumericMessage, {}}},
        {ToolPage::Analysis, {K::RichText, "Data Analysis"}},
        {ToolPage::Comments, {K::RichText, "Comments"}},
        {ToolPage::Balance, {K::Diagram, "QVN - Balance diagram"}},
        {ToolPage::Chart, {K::Diagram, "QVN - Pressure diagram"}},
        {ToolPage::TrendAndAnalysis, {K::TrendReport, "Report Trend And Analysis"}},
        {ToolPage::TDCAdjust, {K::Nothing, {}}},
        {ToolPage::RPMAngles, {K::Nothing, {}}},
        {ToolPage::Unchanged, {K::Nothing, {}}},
    };
    // Streaming int(page) makes a failing entry name its page.
    for (const auto& [page, plan] : cases)
        EXPECT_EQ(qvnw::pagePrintPlan(page), plan) << int(page);
}

// Checks the two header lines for diagram prints from a ship, an engine and a time of measurement.
TEST(DiagramHeader, ShipEngineAndWhenMeasured) {
    const qvnw::DiagramHeader h =
        qvnw::diagramHeader("Nordkap", "ME Port", QDate(2026, 3, 1), QTime(14, 5, 40));
    EXPECT_EQ(h.shipLine, "Nordkap  -  ME Port");
    // Only hours and minutes are kept: 14:05:40 prints as "14:05", after a two-digit day, the full
    // month name and the year.
    EXPECT_EQ(h.measuredLine, "Measured: 01 March 2026  14:05");
}

// The text item that shows exactly text.
const platform::report::PageItem* textItem(const platform::report::Page& page, const QString& text) {
    // Returns the first Text item whose whole text matches, or nullptr if none does, so callers
    // must check before dereferencing.
    for (const platform::report::PageItem& item : page.items)
        if (item.kind == platform::report::ItemKind::Text && item.text() == text)
            return &item;
    return nullptr;
}

// Prints the balance page and checks the captured page model: title, landscape layout, the two
// centred header lines, and a chart below them that takes more than half the page. It then writes
// a PDF and reads the text back.
TEST_F(ToolBoxActionsTest, BalancePagePrintsLandscapeUnderTheTwoHeaderLines) {
    ScriptedResponder responder;
    openForPrinting(responder, {"Office PDF"});
    run(MainAction::ViewBalance);
    // Counting prompts before the click shows that a print with a printer present asks nothing.
    const std::size_t before = responder.prompts().size();
    printButton()->click();
    // The button must be usable again once printing is done.
    EXPECT_TRUE(printButton()->isEnabled());
    EXPECT_EQ(responder.prompts().size(), before);

    const platform::report::PageModel& printed = capture_.pages();
    EXPECT_EQ(printed.title, "QVN - Balance diagram");
    ASSERT_EQ(printed.pages.size(), 1u);
    const platform::report::Page& page = printed.pages[0];
    EXPECT_EQ(page.orientation, QPageLayout::Landscape);
    EXPECT_GT(page.size.width(), page.size.height());
    const platform::report::PageItem* ship = textItem(page, "Nordkap  -  ME Port");
    const platform::report::PageItem* measured = textItem(page, "Measured: 01 March 2026  14:05");
    ASSERT_TRUE(ship && measured);
    EXPECT_EQ(ship->font.family(), "Arial");
    EXPECT_EQ(ship->font.pointSizeF(), 12.0);
    EXPECT_TRUE(ship->alignment & Qt::AlignHCenter);
    EXPECT_TRUE(measured->alignment & Qt::AlignHCenter);
    // Two text lines above the first, the second right under it.
    EXPECT_NEAR(ship->rect.top() - 10.0, 2 * ship->lineHeight, 1e-6);
    EXPECT_NEAR(measured->rect.top(), ship->rect.bottom(), 1e-6);
    const platform::report::PageItem* chart = nullptr;
    for (const platform::report::PageItem& item : page.items)
        if (item.kind == platform::report::ItemKind::Chart)
            chart = &item;
    ASSERT_TRUE(chart && chart->chart);
    // The 1e-9 margin allows rounding when the chart starts exactly at the bottom of the second
    // line.
    EXPECT_GE(chart->rect.top(), measured->rect.bottom() - 1e-9);
    EXPECT_LE(chart->rect.bottom(), page.size.height());
    EXPECT_GT(chart->rect.height(), page.size.height() / 2);
    // The printed chart must carry the same title lines as the balance chart on screen.
    EXPECT_EQ(chart->chart->title.lines, window_->balanceChart()->chart().title.lines);

    // On paper: both lines readable in the PDF.
    const QString pdf = root_.filePath("balance.pdf");
    // Writing a real PDF shows that the header items render as text that can be extracted, beyond
    // existing in the model.
    platform::report::writePdf(printed, pdf);
    const QStringList texts = ventrix::test::pdfPageTexts(pdf);
    ASSERT_EQ(texts.size(), 1);
    // simplified() collapses the double spaces of the header, which is why the expected strings
    // below use single spaces.
    const QString text = texts[0].simplified();
    EXPECT_TRUE(text.contains("Nordkap - ME Port")) << text.toStdString();
    EXPECT_TRUE(text.contains("Measured: 01 March 2026 14:05")) << text.toStdString();
    EXPECT_LT(text.indexOf("Nordkap"), text.indexOf("Measured:"));
}

// A printer list that holds only a "FAX:" entry must count as no printer: only the message
// appears, no page is captured, and the button comes back enabled.
TEST_F(ToolBoxActionsTest, WithoutAPrinterOnlyTheMessage) {
    ScriptedResponder responder;
    openForPrinting(responder, {"FAX:Office"});
    run(MainAction::ViewBalance);
    const std::size_t before = responder.prompts().size();
    responder.expectMessage("No printers installed in Windows");
    printButton()->click();
    responder.verifyAllUsed();
    EXPECT_EQ(responder.prompts().size(), before + 1);
    EXPECT_TRUE(capture_.pages().pages.empty());
    EXPECT_TRUE(printButton()->isEnabled());
}

// The TDC and RPM pages are shown directly and printed without any prompt or page; the button must
// stay usable after each click.
TEST_F(ToolBoxActionsTest, TdcAndRpmPagesPrintNothing) {
    ScriptedResponder responder;
    openForPrinting(responder, {"Office PDF"});
    const std::size_t before = responder.prompts().size();
    for (ToolPage page : {ToolPage::TDCAdjust, ToolPage::RPMAngles}) {
        toolBox_->showPage(page);
        printButton()->click();
        EXPECT_TRUE(printButton()->isEnabled());
    }
    EXPECT_EQ(responder.prompts().size(), before);
    EXPECT_TRUE(capture_.pages().pages.empty());
}

// Covers the pages whose print only shows a message: the numeric page always, and the trend page
// when there is no trend. The trend "Create" button is included too.
TEST_F(ToolBoxActionsTest, NumericAndTrendPagesOnlySaySo) {
    ScriptedResponder responder;
    openForPrinting(responder, {"Office PDF"});
    run(MainAction::ViewNumeric);
    // The button stays disabled while the message shows.
    responder.expect(platform::ui::PromptKind::Message, "This feature is not yet implemented.",
                     [this](const platform::ui::Prompt& p) {
                         EXPECT_EQ(p.text,
                                   "This feature is not yet implemented.\rUse the print report button, "
                                   "and create a new report containing\rnumeric result only.");
                         // Checked from inside the handler, so it sees the button's state while
                         // the message is open.
                         EXPECT_FALSE(printButton()->isEnabled());
                         return platform::ui::Answer{platform::ui::mrOk, {}};
                     });
    printButton()->click();
    // The trend page without a trend to print says so.
    toolBox_->showPage(ToolPage::TrendAndAnalysis);
    responder.expectMessage("There is no trend and analysis to print.");
    printButton()->click();
    // "Create" says so before it asks for a file: no file prompt is scripted.
    responder.expectMessage("There is no trend and analysis to print.");
    // Only the message is scripted, so if this button asked for a file name first, the unscripted
    // prompt would fail the test.
    toolBox_->control<QPushButton>("BTN_PDF")->click();
    responder.verifyAllUsed();
    EXPECT_TRUE(capture_.pages().pages.empty());
    EXPECT_TRUE(printButton()->isEnabled());
}

TEST_F(ToolBoxActionsTest, CommentsAndAnalysisPrintTheirEditors) {
    ScriptedResponder responder;
    openForPrinting(responder, {"Office PDF"});
    run(MainAction::ViewComments);
    window_->commentEditor()->setPlainText("Liner wear checked on unit 3.\nNo scuffing.");
    {
        // The local capture lives only in this block, so the analysis print below is read from a
        // fresh capture with no comment pages in it.
        platform::report::PageCapture capture;
        printButton()->click();
        EXPECT_EQ(capture.pages().title, "Comments");
        ASSERT_EQ(capture.pages().pages.size(), 1u);
        EXPECT_EQ(capture.pages().pages[0].orientation, QPageLayout::Portrait);
        const QStringList lines = capture.pages().pages[0].text();
        EXPECT_TRUE(lines.contains("Liner wear checked on unit 3.")) << lines.join('|').toStdString();
        EXPECT_TRUE(lines.contains("No scuffing.")) << lines.join('|').toStdString();
    }
    run(MainAction::ViewDiagnostics);
    // The diagnostics view fills the analysis editor; value(0) gives an empty string if there is
    // no text, which the next assertion rejects.
    const QString firstLine = window_->analysisEditor()->toPlainText().split('\n').value(0);
    ASSERT_FALSE(firstLine.isEmpty());
    platform::report::PageCapture capture;
    printButton()->click();
    EXPECT_EQ(capture.pages().title, "Data Analysis");
    ASSERT_FALSE(capture.pages().pages.empty());
    // The first printed line must equal the editor's first line, so the print comes from this
    // editor's content.
    EXPECT_EQ(capture.pages().pages[0].text().value(0), firstLine);
}

// The comments page's tool bar formats the comments editor; what it formats is what the data set stores
// (as RTF, read back when the set opens again) and what "Print" puts on paper.
class CommentToolBar : public ToolBoxActionsTest {
protected:
    // The comments editor that the tool bar is expected to be bound to.
    QTextEdit& editor() { return *window_->commentEditor(); }
    // The anchor is placed at from and the cursor moves to to, selecting that range; from equal to
    // to leaves only a caret, which paragraph actions act on.
    void select(int from, int to) {
        QTextCursor c = editor().textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        editor().setTextCursor(c);
    }
    int indexOf(const QString& text) { return editor().toPlainText().indexOf(text); }
    platform::richtext::RichTextToolBar* bar() {
        return toolBox_->control<platform::richtext::RichTextToolBar>("RichTextToolBar_Comments");
    }
    // Clicks a named tool button of the bar; a missing button fails the assertion and returns from
    // the helper before any click.
    void click(const char* name) {
        auto* button = bar()->findChild<QToolButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Triggers the menu entry whose text matches; if no entry matches, the test fails with the
    // entry name.
    void choose(const char* name, const QString& entry) {
        auto* button = bar()->findChild<QToolButton*>(name);
        ASSERT_TRUE(button && button->menu()) << name;
        for (QAction* action : button->menu()->actions())
            if (action->text() == entry)
                return action->trigger();
        FAIL() << entry.toStdString();
    }
    // setCurrentIndex does not emit activated, which is only sent for user choices, so it is
    // emitted here by hand to make the bar apply the size. A size missing from the list gives
    // index -1.
    void size(const QString& points) {
        auto* combo = bar()->findChild<QComboBox*>("CB_FontSize");
        ASSERT_NE(combo, nullptr);
        const int index = combo->findText(points);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    // A cursor reports the format of the character before it, so the cursor is set one past the
    // match start to read the word's own first character.
    static platform::richtext::FormatState formatOf(QTextDocument& doc, const QString& text) {
        QTextCursor found = doc.find(text);
        EXPECT_FALSE(found.isNull()) << text.toStdString();
        QTextCursor inside(&doc);
        inside.setPosition(found.selectionStart() + 1);
        return platform::richtext::formatAt(inside);
    }
    // What the test formatted: "Liner" bold and red; the second paragraph centred on yellow, "broken" 14 pt
    // italic; the rest as typed.
    static void expectFormatted(QTextDocument& doc) {
        // "Liner" was the selected range, so it must be bold and red while "wear" in the same
        // paragraph must not be, which shows that the format stayed within the selection.
        const platform::richtext::FormatState liner = formatOf(doc, "Liner");
        EXPECT_TRUE(liner.bold);
        EXPECT_EQ(liner.colour, qRgb(255, 0, 0));
        const platform::richtext::FormatState wear = formatOf(doc, "wear");
        EXPECT_FALSE(wear.bold);
        EXPECT_EQ(wear.colour, std::nullopt);
        EXPECT_EQ(wear.alignment, Qt::AlignLeft);
        EXPECT_EQ(wear.paragraphColour, std::nullopt);
        // Centring and the yellow background belong to the second paragraph; "Ring" must not pick
        // up the italic given to "broken".
        const platform::richtext::FormatState ring = formatOf(doc, "Ring");
        EXPECT_EQ(ring.alignment, Qt::AlignHCenter);
        EXPECT_EQ(ring.paragraphColour, qRgb(255, 255, 0));
        EXPECT_FALSE(ring.italic);
        const platform::richtext::FormatState broken = formatOf(doc, "broken");
        EXPECT_EQ(broken.points, 14);
        EXPECT_TRUE(broken.italic);
    }
};

// Formats the comments with the tool bar, then checks the formats in the editor, on the printed
// page, in the RTF stored when the set closes, and in the editor after the set is opened again.
TEST_F(CommentToolBar, FormatsAreStoredReadBackAndPrinted) {
    ScriptedResponder responder;
    openForPrinting(responder, {"Office PDF"});
    run(MainAction::ViewComments);
    // These preconditions show that the bar on the comments page is visible, enabled and bound to
    // the comments editor, so the clicks below act on it.
    ASSERT_EQ(toolBox_->activePage(), ToolPage::Comments);
    ASSERT_NE(bar(), nullptr) << "the comments page has its tool bar";
    ASSERT_TRUE(bar()->isVisibleTo(toolBox_));
    ASSERT_TRUE(bar()->isEnabled());
    ASSERT_EQ(bar()->editor(), &editor());

    editor().insertPlainText("Liner wear within limits\nRing 2 broken");
    // Positions 0 to 5 cover exactly "Liner".
    select(0, 5);
    click("BTN_Bold");
    choose("BTN_FontColour", "Red");
    // A caret inside "Ring" is enough for the paragraph actions, which act on the whole second
    // paragraph.
    select(indexOf("Ring") + 1, indexOf("Ring") + 1);
    click("BTN_AlignCenter");
    choose("BTN_ParagraphColour", "Yellow");
    // "broken" is six characters long, so the range covers just that word.
    select(indexOf("broken"), indexOf("broken") + 6);
    size("14");
    click("BTN_Italic");
    expectFormatted(*editor().document());

    {
        SCOPED_TRACE("printed");
        platform::report::PageCapture capture;
        printButton()->click();
        ASSERT_EQ(capture.pages().pages.size(), 1u);
        const platform::report::Page& page = capture.pages().pages[0];
        // Keeps the last RichText item on the page; its document must exist for the formats to be
        // read from the printed model.
        const platform::report::PageItem* text = nullptr;
        for (const platform::report::PageItem& item : page.items)
            if (item.kind == platform::report::ItemKind::RichText)
                text = &item;
        ASSERT_TRUE(text && text->document);
        expectFormatted(*text->document);
        // On the paper itself: red letters and a yellow paragraph.
        QImage paper(QSize(int(page.size.width() * 4), int(page.size.height() * 4)), QImage::Format_RGB32);
        paper.fill(Qt::white);
        {
            QPainter painter(&paper);
            platform::report::drawPage(painter, page, 4.0);
        }
        int red = 0, yellow = 0;
        for (int y = 0; y < paper.height(); ++y)
            for (int x = 0; x < paper.width(); ++x) {
                const QColor c = paper.pixelColor(x, y);
                // The thresholds accept anti-aliased shades: red needs a high red channel with low
                // green and blue, and yellow needs high red and green with low blue.
                red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
                yellow += c.red() > 200 && c.green() > 200 && c.blue() < 80;
            }
        EXPECT_GT(red, 0);
        // The yellow background fills a whole paragraph's area, so far more than 100 pixels are
        // expected, while red glyphs only need to appear at all.
        EXPECT_GT(yellow, 100);
    }

    // Closing the set stores the comments; they come back with the set.
    run(MainAction::Close);
    // Closing the set writes the comments into the mean row of the set, so exactly one row must
    // come back.
    const QStringList stored = sql(ventrix::schema::kMeanDataTable,
                                   "SELECT Comments FROM MeanData WHERE MeasureKey = ?", {kOpenSet});
    ASSERT_EQ(stored.size(), 1);
    // The comments are stored as RTF, and the stored text must read back to the same plain text
    // and formats.
    ASSERT_TRUE(platform::richtext::isRtf(stored[0])) << stored[0].toStdString();
    {
        SCOPED_TRACE("stored");
        QTextDocument doc;
        platform::richtext::readRtf(stored[0], doc);
        EXPECT_EQ(doc.toPlainText(), "Liner wear within limits\nRing 2 broken");
        expectFormatted(doc);
    }
    {
        SCOPED_TRACE("opened again");
        // The list shows the newest set first.
        responder.expectModal("FRM_OpenDataSet", [](QDialog& d) {
            d.findChild<QTableView*>("DBGrid_Mean")->selectRow(0);
            d.findChild<QPushButton*>("BTN_OK")->click();
            return platform::ui::mrNone;
        });
        window_->trigger(MainAction::Open);
        // The open key shows that the first row was the set just closed, before the formats are
        // checked again in the editor.
        ASSERT_EQ(dm().OpenMeasureKey, kOpenSet);
        run(MainAction::ViewComments);
        expectFormatted(*editor().document());
    }
}

} // namespace
