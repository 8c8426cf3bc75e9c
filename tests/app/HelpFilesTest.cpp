// The help pages in the program folder: every help file name the program and the plug-ins open is there,
// every help context the windows ask for lands on a section of its page, the pages stand on their own, and
// the main window hooks the shipped page without a word and opens it where F1 asks.

#include "app/QVNW_About.h"
#include "app/QVNW_OpenDataSet.h"
#include "app/QVNW_Progress.h"
#include "app/errlog/QVNW_ErrLog.h"
#include "app/main/QVNW_Main.h"
#include "app/office/ExportDataModel.h"
#include "app/office/ImportDataModel.h"
#include "app/office/QVNW_OfficeConfigVessels.h"
#include "app/office/QVNW_OfficeSelectShip.h"
#include "app/options/QVNW_UserConfig.h"
#include "app/trend/QVNW_SelectAnalyzeMeasurements.h"
#include "app/trend/QVNW_ViewTrendAndAnalyzes.h"
#include "app/views/QVNW_RefDataSelection.h"
#include "app/views/QVNW_ToolBox.h"
#include "app/views/ViewRules.h"
#include "common/CorvelConstants.h"
#include "common/CorvelSystemScreen.h"
#include "common/Corvel_DM.h"
#include "platform/desktop/Help.h"
#include "platform/os/Folders.h"
#include "tests/app/HelpClaims.h"
#include "tests/app/VesselTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

namespace {

using qvnw::MainAction;
using qvnw::test::choosableItems;
using qvnw::test::helpSentences;
using qvnw::test::itemCaption;
using qvnw::test::itemsCalledUnavailable;
using qvnw::test::namedItems;
using ventrix::test::ScriptedResponder;

// The datalogger generations' files (the main program and the datalogger plug-ins) and the common
// library's own.
const QStringList kMainHelpFiles = {"QVNG2_RT40.chm", "QVNG2_RT6000.chm"};
const QString kLibraryHelpFile = QStringLiteral("qvn_help.chm");

// The main window's context: its empty view, Help > Contents and the questions it asks.
constexpr int kMainWindowContext = 10;

// Keeps the trailing slash: bare page names are appended to it, and resolved help paths must start
// with it.
QString helpFolder() {
    return platform::os::ProgramFolder() + "help/";
}

// A page that cannot be opened reads as empty, so a missing page fails the id and caption checks
// instead of stopping here.
QString pageText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The values of one attribute throughout a page, in order.
QStringList attributeValues(const QString& page, const QString& attribute) {
    // Only double-quoted values are captured, and the attribute name is matched in any case. The
    // \b needs only a non-word character before the name, so for id the attribute data-id also
    // counts but grid does not. Example: asking for href on <a href="other.html#s2"> yields
    // other.html#s2.
    QStringList out;
    const QRegularExpression re(QStringLiteral("\\b%1\\s*=\\s*\"([^\"]*)\"").arg(attribute),
                                QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpressionMatch& m : re.globalMatch(page))
        out << m.captured(1);
    return out;
}

// helpFilePath turns a help name the program opens into its shipped page, whose ids are the
// sections a context can land on.
QStringList idsOf(const QString& helpFileName) {
    return attributeValues(pageText(platform::os::helpFilePath(helpFileName)), "id");
}

TEST(HelpPages, EveryHelpFileTheProgramOpensIsInTheProgramFolder) {
    for (const QString& name : kMainHelpFiles + QStringList{kLibraryHelpFile}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(platform::os::helpFileExists(name)) << platform::os::helpFilePath(name).toStdString();
        EXPECT_TRUE(platform::os::helpFilePath(name).startsWith(helpFolder()));
    }
}

TEST(HelpPages, EveryContextAWindowAsksForHasItsOwnSection) {
    struct Topic {
        QString file;
        int context;
        const char* window;
    };
    std::vector<Topic> topics;
    // Each window's context is checked in both datalogger files: 13 windows times 2 files gives 26
    // topics.
    for (const QString& file : kMainHelpFiles)
        for (const auto& [context, window] : std::vector<std::pair<int, const char*>>{
                 {kMainWindowContext, "main window"},
                 {qvnw::TFRM_OpenDataSet::HelpContext, "Open data set"},
                 {qvnw::TFRM_Progress::HelpContext, "progress window"},
                 {qvnw::TFRM_About::HelpContext, "About"},
                 {qvnw::TFRM_Options::HelpContext, "Options"},
                 {qvnw::TFRM_ErrLog::HelpButtonContext, "Error Log"},
                 {qvnw::office::ExportDataModel::kHelpContext, "Export data"},
                 {qvnw::office::ImportDataModel::kHelpContext, "Import data"},
                 {qvnw::TFRM_OfficeConfigVessels::HelpContext, "Configure Ships"},
                 {qvnw::TFRM_OfficeSelectShip::HelpContext, "Select ship"},
                 {qvnw::TFRM_RefDataSelection::HelpContext, "reference data"},
                 {qvnw::TFRM_ViewTrendAndAnalyzes::HelpContext, "Trend and Analysis Selections"},
                 {qvnw::TFRM_SelectAnalyzeDataset::HelpContext, "Select Datasets to Analyse"}})
            topics.push_back({file, context, window});
    // The views and the tool window's pages, which set the context as they show.
    qvnw::TFRM_ToolBox toolBox(nullptr);
    // Views run by enum value from 1 to RPMAngles. A view whose context equals the main window's
    // is already covered by that entry, and TrendAndAnalysis is left out.
    for (const QString& file : kMainHelpFiles) {
        for (int view = 1; view <= static_cast<int>(qvnw::MainView::RPMAngles); ++view)
            if (const int context = qvnw::viewInfo(static_cast<qvnw::MainView>(view)).helpContext;
                context != kMainWindowContext && view != static_cast<int>(qvnw::MainView::TrendAndAnalysis))
                topics.push_back({file, context, "view"});
        for (qvnw::ToolPage page :
             {qvnw::ToolPage::Numeric, qvnw::ToolPage::Balance, qvnw::ToolPage::Analysis,
              qvnw::ToolPage::Chart, qvnw::ToolPage::Comments, qvnw::ToolPage::TrendAndAnalysis}) {
            // The tool window sets its context when a page is shown, so helpContext is read right
            // after each showPage, not once for all pages.
            toolBox.showPage(page);
            topics.push_back({file, toolBox.helpContext(), "tool-window page"});
        }
    }
    // System screens are looked up only in the library's help file.
    for (uint8_t screen : {corvel::kScreenSystemConstants, corvel::kScreenVariableStatus})
        topics.push_back(
            {kLibraryHelpFile, corvel::SystemScreenModel(screen).helpContext(), "system screen"});

    for (const Topic& t : topics) {
        SCOPED_TRACE(t.file.toStdString() + " " + t.window);
        // Exactly one id per context: 0 means the page has no section for it, 2 or more means the
        // section is ambiguous. The page is read again for each topic.
        EXPECT_EQ(idsOf(t.file).count(QString::number(t.context)), 1) << "context " << t.context;
    }
}

TEST(HelpPages, PagesAreUtf8WithoutOutsideResourcesAndTheirLinksLand) {
    const QStringList pages = QDir(helpFolder()).entryList({"*.html"}, QDir::Files, QDir::Name);
    QStringList expected;
    for (const QString& name : kMainHelpFiles + QStringList{kLibraryHelpFile})
        expected << QFileInfo(platform::os::helpFilePath(name)).fileName();
    // After sorting, the lists match only if the folder holds no extra page and none is missing.
    // Two help names resolving to one page would leave a duplicate in expected and fail.
    expected.sort();
    EXPECT_EQ(pages, expected) << "every page belongs to a help file name the program opens";

    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        QFile file(helpFolder() + page);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(bytes);
        EXPECT_FALSE(utf8.hasError()) << "not UTF-8";
        // This exact declaration is required; only its letter case may vary.
        EXPECT_TRUE(text.contains("<meta charset=\"utf-8\">", Qt::CaseInsensitive));
        EXPECT_TRUE(attributeValues(text, "src").isEmpty()) << "a page loads nothing from elsewhere";
        EXPECT_FALSE(text.contains("<link", Qt::CaseInsensitive));
        EXPECT_FALSE(text.contains("url(", Qt::CaseInsensitive));

        const QStringList ids = attributeValues(text, "id");
        EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size()) << "an id stands once";
        for (const QString& href : attributeValues(text, "href")) {
            SCOPED_TRACE(href.toStdString());
            EXPECT_FALSE(href.contains(':')) << "links stay in the help folder";
            // The target is the text before the first #, the anchor everything after it. Example:
            // other.html#s2 gives other.html and s2; #s2 gives an empty target and s2, which is
            // then looked up in this page.
            const QString target = href.section('#', 0, 0);
            const QString anchor = href.section('#', 1);
            if (!target.isEmpty()) {
                // ASSERT ends the whole test here, so pages after the first unshipped link target
                // go unchecked in that run.
                ASSERT_TRUE(pages.contains(target)) << "link to a page that is not shipped";
            }
            if (!anchor.isEmpty()) {
                // An anchor without a page is looked up in the current text; otherwise the target
                // page is read from the help folder.
                EXPECT_TRUE(attributeValues(target.isEmpty() ? text : pageText(helpFolder() + target), "id")
                                .contains(anchor))
                    << "link to a section that is not there";
            }
        }
    }
}

// The main window on a new vessel with the pages in the real program folder.
class MainWindowHelp : public qvnw::apptest::VesselEnv {
protected:
    // The data module is freed before create(), so the vessel starts from what create() builds and
    // not from a module left by an earlier test. TearDown frees it again before the base class
    // ends.
    void SetUp() override {
        VesselEnv::SetUp();
        corvel::freeDataModule();
        create();
    }
    void TearDown() override {
        corvel::freeDataModule();
        VesselEnv::TearDown();
    }
};

TEST_F(MainWindowHelp, TheShippedPageIsHookedSilentlyAndF1OpensItAtTheWindowsSection) {
    ScriptedResponder responder; // any box fails the test: a shipped page needs no word
    auto window = std::make_unique<qvnw::TFRM_QVNMain>(dm());
    window->FormCreate();
    EXPECT_TRUE(responder.prompts().empty());

    std::vector<QUrl> opened;
    // While the override object lives, help URLs are recorded instead of opened; returning true
    // reports each open as a success.
    const platform::os::HelpOpenerOverride opener([&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // F1 is sent straight to the window and Help > Contents is triggered, so both ways must reach
    // the opener, one URL each.
    QCoreApplication::sendEvent(window.get(), &f1);
    window->trigger(qvnw::MainAction::HelpContents);

    ASSERT_EQ(opened.size(), 2u) << "F1 and Help > Contents";
    const QStringList ids = idsOf(dm().HelpFileName);
    for (const QUrl& url : opened) {
        SCOPED_TRACE(url.toString().toStdString());
        // toLocalFile gives the page the URL points at and fragment gives the section. Both
        // requests must use the window's help file, and that file must be a datalogger page, not
        // the library's.
        EXPECT_EQ(url.toLocalFile(), platform::os::helpFilePath(dm().HelpFileName));
        EXPECT_TRUE(kMainHelpFiles.contains(dm().HelpFileName));
        EXPECT_TRUE(ids.contains(url.fragment())) << "the section the window asks for is on its page";
    }
}

// How to start the demo over: the help page and the README give the same commands (the page's recipe once
// left an empty vessel behind).
TEST(HelpPages, TheDemosStartOverRecipeIsTheReadmes) {
    // Takes the first block that starts with open after the words To start over and ends at the
    // next close, so the page's <pre> block and the README's fenced block are read the same way.
    auto recipe = [](const QString& path, const QString& open, const QString& close) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        const qsizetype at = text.indexOf(QStringLiteral("To start over"));
        EXPECT_GE(at, 0) << path.toStdString();
        const qsizetype begin = text.indexOf(open, at) + open.size();
        QString block = text.mid(begin, text.indexOf(close, begin) - begin);
        // Only &amp; and &quot; are turned back into characters, which is enough for the page's
        // escaped commands to read like the README's raw ones.
        block.replace(QStringLiteral("&amp;"), QStringLiteral("&")).replace(QStringLiteral("&quot;"), "\"");
        // Outer whitespace is trimmed and the block is split into lines, so the two recipes must
        // agree line for line and in order.
        return block.trimmed().split(u'\n');
    };
    const QStringList page = recipe(helpFolder() + "QVNG2_RT6000.html", "<pre>", "</pre>");
    const QStringList readme = recipe(QStringLiteral(README_FILE), "```\n", "```");
    EXPECT_EQ(page, readme);
    EXPECT_TRUE(readme.contains("./run.sh"));
}

// How the pages' words are read: a table row is one unit, a caption counts whole and in its letter case, a
// longer caption before a shorter one it contains.
TEST(HelpClaims, SentencesThatCallAnItemMissingAreFound) {
    using A = MainAction;
    struct Case {
        const char* html;
        QList<A> unavailable;
    };
    // Traced from the expectations: a row whose cell says later marks every caption in that row. A
    // caption only named beside a claim, as Range Setup in the third case and Comments in the
    // sixth, is not marked. Lower-case sensor test and Online/Offline mark nothing. A caption
    // split over lines and wrapped in markup, as View internal data, still counts.
    const Case cases[] = {
        {"<tr><td>File</td><td>Export data, Printer setup, Options, Error Log</td>"
         "<td class=\"later\">not available in this version yet</td></tr>",
         {A::ExportData, A::PrinterSetup, A::Options, A::ErrorLog}},
        {"<tr><td>File</td><td>Print report</td><td>says <em>No data to print!</em>; reports come in a later "
         "version</td></tr>",
         {A::PrintReport}},
        {"<p>Trend and Analysis is not built yet. Trend and Analysis Range Setup edits its ranges.</p>",
         {A::TrendAndAnalysis}},
        {"<li>Trend and Analysis Range Setup is not available yet.</li>", {A::TrendAnalysisRangeSetup}},
        {"<p>The RT6000 plug-in has no sensor test yet.</p>", {}},
        {"<p>Pressure vs. Crank angle for LightSpring is not built. Comments are stored.</p>",
         {A::ViewLightSpring}},
        {"<p>Set Online/Offline opens the screen; Online/Offline lays it out.</p>", {}},
        {"<p>Units are listed. With this box the sensor test is not built.</p>", {}},
        {"<p>With the extended menus on,\n<strong>View internal\ndata</strong> is not available.</p>",
         {A::ViewInternalData}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        // keys() is compared as an ordered list, so each expected list is written in the order
        // keys() returns the actions.
        EXPECT_EQ(itemsCalledUnavailable(QString::fromUtf8(c.html)).keys(), c.unavailable);
    }
}

// Every item a user can choose is described on the page of each datalogger generation, by its caption.
TEST(HelpPages, EveryItemOfTheMainWindowIsDescribed) {
    for (const QString& file : kMainHelpFiles) {
        SCOPED_TRACE(file.toStdString());
        QSet<MainAction> named;
        // Actions named in any sentence of the page count. Each choosable item must be among them,
        // and a missing one is reported by its caption.
        for (const QString& sentence : helpSentences(pageText(platform::os::helpFilePath(file))))
            for (MainAction a : namedItems(sentence))
                named.insert(a);
        for (MainAction a : choosableItems())
            EXPECT_TRUE(named.contains(a)) << itemCaption(a).toStdString();
    }
}

} // namespace
