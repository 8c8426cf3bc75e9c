/*
 * Tests how a help name ending in .chm is turned into the .html file of the same base name in the
 * program folder's help folder, and how that file is opened at an anchor through a replaceable
 * opener that HelpOpenerOverride swaps in. Each fixture builds a temporary program folder, makes
 * it current with ScopedProgramFolder, writes pages into its help folder and replaces the opener
 * so no real browser starts. When the opener returns false, openHelp is expected to show the page
 * in the program's own HelpViewer instead, and HelpNavigation keeps that viewer inside the help
 * folder. DesktopOpenerTest puts a scripted xdg-open on PATH to drive the real opener, including a
 * failure that shows only when the opener's process ends.
 */
#include "platform/desktop/Help.h"
#include "platform/desktop/HelpViewer.h"
#include "platform/os/Environment.h"
#include "tests/platform/os/TestEnv.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace platform::os {
namespace {

using test::ScopedProgramFolder;
using test::writeFile;

// Each test gets a fresh help folder with two pages and an opener that records each URL instead of
// starting a browser. The members are built in declaration order, so folder and capture come after
// program exists and are destroyed before it.
class HelpTest : public testing::Test {
protected:
    void SetUp() override {
        // The .chm names the tests pass are never written; only their .html counterparts exist in
        // the help folder.
        ASSERT_TRUE(QDir(program.path()).mkdir("help"));
        writeFile(program.path() + "/help/QVNG2_RT6000.html", "<html/>");
        writeFile(program.path() + "/help/qvn_help.html", "<html/>");
    }
    // The trailing slash lets a bare file name be appended to form a full path.
    QString helpDir() const { return program.path() + "/help/"; }

    QTemporaryDir program;
    ScopedProgramFolder folder{program.path()};
    QList<QUrl> opened;
    // Returning true tells openHelp the page was shown, so no fallback viewer opens. Calls go to
    // the previous opener again once this override is destroyed, as
    // OverrideRestoresThePreviousOpener checks.
    HelpOpenerOverride capture{[this](const QUrl& url) {
        opened.append(url);
        return true;
    }};
};

TEST_F(HelpTest, OpensHtmlOfSameBaseNameAtAnchor) {
    // QVNG2_RT6000.chm maps to QVNG2_RT6000.html in helpDir, and the context string becomes the
    // URL fragment.
    ASSERT_TRUE(openHelp("QVNG2_RT6000.chm", "context-10"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].isLocalFile());
    EXPECT_EQ(opened[0].toLocalFile(), helpDir() + "QVNG2_RT6000.html");
    EXPECT_EQ(opened[0].fragment(), "context-10");
}

TEST_F(HelpTest, WithoutAnchorOpensTheFileItself) {
    ASSERT_TRUE(openHelp("qvn_help.chm"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toLocalFile(), helpDir() + "qvn_help.html");
    EXPECT_FALSE(opened[0].hasFragment());
}

// The upper-case QVN_HELP.CHM still finds qvn_help.html, and helpFilePath returns the spelling
// stored on disk rather than the one asked for.
TEST_F(HelpTest, NameIsMatchedIgnoringCase) {
    ASSERT_TRUE(openHelp("QVN_HELP.CHM", "views"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toLocalFile(), helpDir() + "qvn_help.html");
    EXPECT_EQ(helpFilePath("qvng2_rt6000.chm"), helpDir() + "QVNG2_RT6000.html");
}

// helpFilePath still gives an .html path for a file that does not exist, so the not-found message
// can say where it looked.
TEST_F(HelpTest, MissingFileReturnsFalseAndOpensNothing) {
    EXPECT_FALSE(helpFileExists("QVNG2_RT40.chm"));
    EXPECT_FALSE(openHelp("QVNG2_RT40.chm", "context-10"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(helpFileNotFoundText + helpFilePath("QVNG2_RT40.chm"),
              "The help file could not be found: " + helpDir() + "QVNG2_RT40.html");
}

// A directory named like the page must not count as the help file, so openHelp fails without ever
// calling the opener.
TEST_F(HelpTest, FolderOfTheHelpNameIsNoHelpFile) {
    ASSERT_TRUE(QDir(helpDir()).mkdir("QVNG2_RT40.html"));
    EXPECT_FALSE(openHelp("QVNG2_RT40.chm"));
    EXPECT_TRUE(opened.isEmpty());
}

// The fragment reads back decoded, exactly as given, while the fully encoded form escapes the
// space as %20.
TEST_F(HelpTest, AnchorWithSpacesIsEncodedInTheUrl) {
    ASSERT_TRUE(openHelp("qvn_help.chm", "Engine data"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].fragment(), "Engine data");
    EXPECT_TRUE(opened[0].toString(QUrl::FullyEncoded).endsWith("#Engine%20data"));
}

// Overrides nest: the inner one takes calls while it lives, and after it goes the fixture's
// capture takes them again, seeing only the second call.
TEST_F(HelpTest, OverrideRestoresThePreviousOpener) {
    {
        int inner = 0;
        HelpOpenerOverride counting([&inner](const QUrl&) {
            ++inner;
            return true;
        });
        ASSERT_TRUE(openHelp("qvn_help.chm"));
        EXPECT_EQ(inner, 1);
    }
    ASSERT_TRUE(openHelp("qvn_help.chm"));
    EXPECT_EQ(opened.size(), 1);
}

// A page long enough that its last section lies far below the top of any window.
QByteArray longPage(const QByteArray& title) {
    // The nav block carries id 10 at the top and four kinds of link: another page with an anchor,
    // an in-page anchor, a file outside the help folder and a web address. The 300 lines push
    // section 22 far down, and the tail adds content after it.
    QByteArray page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
        "</title></head><body><nav id=\"10\"><h1>" + title +
        "</h1><a href=\"other.html#7\">other</a> <a href=\"#22\">down</a> "
        "<a href=\"../outside.html\">outside</a> <a href=\"https://example.org/\">web</a></nav>";
    for (int i = 0; i < 300; ++i)
        page += "<p>line " + QByteArray::number(i) + "</p>";
    page += "<h2 id=\"22\">Open a data set</h2><p>last</p>";
    for (int i = 0; i < 40; ++i)
        page += "<p>tail</p>";
    return page + "</body></html>";
}

// The program's own viewer, for a machine with no browser to show the pages.
class HelpViewerTest : public testing::Test {
protected:
    // The help folder holds the long page, a second page with anchor 7 and a file that is not a
    // page. outside.html sits one level up, outside the folder, as a target that navigation must
    // refuse.
    void SetUp() override {
        ASSERT_TRUE(QDir(program.path()).mkdir("help"));
        writeFile(helpDir() + "QVNG2_RT6000.html", longPage("Ventrix help"));
        writeFile(helpDir() + "other.html",
                  "<html><head><title>Other</title></head><body><p id=\"7\">seven</p></body></html>");
        writeFile(helpDir() + "notes.txt", "not a page");
        writeFile(program.path() + "/outside.html", "<html><body>outside</body></html>");
    }
    // Deleting the viewer keeps one test's window from reaching the next test, which may expect
    // none. Deleting null does nothing.
    void TearDown() override { delete helpViewer(); }
    QString helpDir() const { return program.path() + "/help/"; }
    QUrl page(const QString& name, const QString& anchor = {}) const {
        // The canonical path makes the expected URL match the viewer's source even when the
        // temporary path holds links.
        QUrl url = QUrl::fromLocalFile(QFileInfo(helpDir() + name).canonicalFilePath());
        if (!anchor.isEmpty())
            url.setFragment(anchor);
        return url;
    }
    // The vertical scroll position in pixels, used to tell the top of the page from the section
    // far below it.
    static int scrolled(HelpViewer& viewer) { return viewer.browser()->verticalScrollBar()->value(); }

    QTemporaryDir program;
    ScopedProgramFolder folder{program.path()};
};

TEST_F(HelpViewerTest, WithoutABrowserThePageShowsInTheViewerAtTheContextsAnchor) {
    // An opener returning false stands for a machine without a browser. openHelp still returns
    // true because the viewer shows the page.
    HelpOpenerOverride noBrowser([](const QUrl&) { return false; });
    ASSERT_TRUE(openHelp("QVNG2_RT6000.chm", "22"));
    HelpViewer* viewer = helpViewer();
    ASSERT_NE(viewer, nullptr) << "a browser that cannot show the page leaves the program's own viewer";
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->browser()->source(), page("QVNG2_RT6000.html", "22"));
    EXPECT_EQ(viewer->windowTitle(), "Ventrix help");
    EXPECT_TRUE(viewer->browser()->toPlainText().contains("Open a data set"));
    // The section asked for is in view, far down the page; the page's top is not.
    const auto inView = [viewer](const QString& text) {
        // A text counts as in view when it is found in the document and its cursor rectangle
        // overlaps the visible viewport.
        const QTextCursor found = viewer->browser()->document()->find(text);
        return !found.isNull() &&
               viewer->browser()->viewport()->rect().intersects(viewer->browser()->cursorRect(found));
    };
    const int atSection = scrolled(*viewer);
    // Scrolled further than one viewport height, so the section is not merely on the first screen.
    EXPECT_GT(atSection, viewer->browser()->viewport()->height());
    EXPECT_TRUE(inView("Open a data set"));
    EXPECT_FALSE(inView("line 0"));

    // A second help call reuses the window, at the new anchor.
    ASSERT_TRUE(openHelp("QVNG2_RT6000.chm", "10"));
    // The same pointer means the existing window was reused rather than a new one created.
    EXPECT_EQ(helpViewer(), viewer);
    EXPECT_EQ(viewer->browser()->source(), page("QVNG2_RT6000.html", "10"));
    // Anchor 10 is the nav at the top of the page, so the scroll position moves back up.
    EXPECT_LT(scrolled(*viewer), atSection);
    EXPECT_TRUE(inView("line 0"));
}

TEST_F(HelpViewerTest, ABrowserThatTakesThePageLeavesTheViewerAlone) {
    int opened = 0;
    // The opener counts its calls and reports success, so the viewer is never created.
    HelpOpenerOverride browser([&opened](const QUrl&) { return ++opened > 0; });
    ASSERT_TRUE(openHelp("QVNG2_RT6000.chm", "22"));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(helpViewer(), nullptr);
}

TEST_F(HelpViewerTest, LinksGoBetweenThePagesOfTheFolderAndNowhereElse) {
    HelpOpenerOverride noBrowser([](const QUrl&) { return false; });
    ASSERT_TRUE(openHelp("QVNG2_RT6000.chm"));
    HelpViewer& viewer = *helpViewer();
    const QUrl start = page("QVNG2_RT6000.html");
    ASSERT_EQ(viewer.browser()->source(), start);
    // The buttons are found by object name, so renaming them in the viewer breaks this test.
    auto* back = viewer.findChild<QAbstractButton*>("BTN_Back");
    auto* forward = viewer.findChild<QAbstractButton*>("BTN_Forward");
    ASSERT_TRUE(back && forward);
    EXPECT_FALSE(back->isEnabled());

    // The refused links leave the folder through .., point to the web, name a file that is not a
    // page, or name a page that does not exist. After each, the viewer stays on the start page.
    for (const char* refused : {"../outside.html", "https://example.org/", "notes.txt", "missing.html"}) {
        SCOPED_TRACE(refused);
        // Emitting anchorClicked directly drives the viewer's link handling without a mouse.
        emit viewer.browser()->anchorClicked(QUrl(refused));
        EXPECT_EQ(viewer.browser()->source(), start);
    }
    emit viewer.browser()->anchorClicked(QUrl("#22"));
    EXPECT_EQ(viewer.browser()->source(), page("QVNG2_RT6000.html", "22"));
    emit viewer.browser()->anchorClicked(QUrl("other.html#7"));
    EXPECT_EQ(viewer.browser()->source(), page("other.html", "7"));
    // Moving to another page also takes that page's title as the window title.
    EXPECT_EQ(viewer.windowTitle(), "Other");
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    // Going back twice returns to the start and disables back. Going forward once re-enables
    // forward, because one entry still lies ahead.
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(viewer.browser()->source(), page("QVNG2_RT6000.html", "22"));
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(viewer.browser()->source(), start);
    EXPECT_FALSE(back->isEnabled());
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(viewer.browser()->source(), page("QVNG2_RT6000.html", "22"));
    EXPECT_TRUE(forward->isEnabled());
}

// HelpNavigation is used here without a window: go takes absolute URLs, follow takes links
// relative to the current page, and each refusal leaves the current page as it was.
TEST_F(HelpViewerTest, NavigationStaysInsideTheHelpFolder) {
    // A symbolic link inside the folder that points outside it. The test expects the link's
    // target, not where the link sits, to decide.
    ASSERT_TRUE(QFile::link(program.path() + "/outside.html", helpDir() + "linked.html"));
    HelpNavigation nav(helpDir());
    EXPECT_FALSE(nav.follow("other.html")) << "nothing to follow from before the first page";
    EXPECT_FALSE(nav.go(QUrl::fromLocalFile(program.path() + "/outside.html")));
    EXPECT_FALSE(nav.go(QUrl::fromLocalFile(helpDir() + "linked.html"))) << "a link out of the folder";
    EXPECT_FALSE(nav.go(QUrl::fromLocalFile(helpDir() + "notes.txt")));
    EXPECT_FALSE(nav.go(QUrl("https://example.org/x.html")));
    EXPECT_TRUE(nav.current().isEmpty());

    ASSERT_TRUE(nav.go(QUrl::fromLocalFile(helpDir() + "QVNG2_RT6000.html")));
    EXPECT_FALSE(nav.follow("../outside.html"));
    EXPECT_FALSE(nav.follow("file:///etc/hostname"));
    // This path goes back into help and then out again, so it ends outside and is refused. The
    // next detour ends inside and is followed.
    EXPECT_FALSE(nav.follow("../help/../outside.html"));
    EXPECT_EQ(nav.current(), page("QVNG2_RT6000.html"));
    ASSERT_TRUE(nav.follow("../help/other.html#7")) << "a detour that ends inside is inside";
    EXPECT_EQ(nav.current(), page("other.html", "7"));

    // Going somewhere new drops what lay ahead.
    ASSERT_TRUE(nav.back());
    // After going back, other.html#7 lies ahead. Following #22 from the first page drops it.
    ASSERT_TRUE(nav.canGoForward());
    ASSERT_TRUE(nav.follow("#22"));
    EXPECT_FALSE(nav.canGoForward());
    EXPECT_EQ(nav.current(), page("QVNG2_RT6000.html", "22"));
    EXPECT_FALSE(nav.forward());
}

// The desktop's opener is what starts the browser: without one, or when it fails, the page shows in the
// program's own viewer.
class DesktopOpenerTest : public HelpViewerTest {
protected:
    // A folder on PATH holding only an xdg-open that ends with exitCode (none: no xdg-open at all).
    void useOpener(std::optional<int> exitCode) {
        // The script writes its first argument to opened.txt, so the test can see the URL it
        // received, and exits with the given code. Without a code, the bin folder stays empty and
        // no xdg-open is found.
        const QString bin = program.path() + "/bin";
        ASSERT_TRUE(QDir().mkpath(bin));
        if (exitCode) {
            const QString script = bin + "/xdg-open";
            writeFile(script, "#!/bin/sh\necho \"$1\" > \"" + QFile::encodeName(program.path()) +
                                  "/opened.txt\"\nexit " + QByteArray::number(*exitCode) + "\n");
            // Owner read and execute are enough for the shell to run the script.
            ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner));
        }
        // PATH is replaced rather than extended, so no xdg-open outside bin can be found. The
        // ScopedEnv puts the old value back when the fixture is destroyed.
        path_.emplace("PATH", bin);
    }
    QString openedUrl() const {
        QFile file(program.path() + "/opened.txt");
        // The result is empty when the script never ran.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }
    std::optional<ScopedEnv> path_;
};

TEST_F(DesktopOpenerTest, NoOpenerShowsThePageInTheViewerAtOnce) {
    useOpener(std::nullopt);
    // With no opener to start, the viewer is expected before openHelp returns, without any
    // waiting.
    ASSERT_TRUE(openHelp("QVNG2_RT6000.chm", "22"));
    ASSERT_NE(helpViewer(), nullptr);
    EXPECT_EQ(helpViewer()->browser()->source(), page("QVNG2_RT6000.html", "22"));
}

TEST_F(DesktopOpenerTest, AFailingOpenerShowsThePageInTheViewerWhenItEnds) {
    useOpener(3); // what the opener says when no program can show the page
    // openHelp returns true before the opener ends. The viewer appears only once the process exits
    // with its failing code, so the test waits for it.
    ASSERT_TRUE(openHelp("QVNG2_RT6000.chm", "22"));
    // Real time: the bound of a hang of the opener's process, not a speed check.
    EXPECT_TRUE(QTest::qWaitFor([] { return helpViewer() != nullptr; }, 10000));
    ASSERT_NE(helpViewer(), nullptr);
    EXPECT_EQ(helpViewer()->browser()->source(), page("QVNG2_RT6000.html", "22"));
    // Even though it failed, the script received the page URL with its anchor.
    EXPECT_TRUE(openedUrl().endsWith("QVNG2_RT6000.html#22")) << openedUrl().toStdString();
}

TEST_F(DesktopOpenerTest, AnOpenerThatSucceedsShowsNoViewer) {
    useOpener(0);
    ASSERT_TRUE(openHelp("QVNG2_RT6000.chm", "22"));
    // Real time: the bound of a hang of the opener's process. It is gone once its end was handled.
    EXPECT_TRUE(QTest::qWaitFor([] { return qApp->findChildren<QProcess*>().isEmpty(); }, 10000));
    EXPECT_EQ(helpViewer(), nullptr);
    EXPECT_TRUE(openedUrl().endsWith("QVNG2_RT6000.html#22")) << openedUrl().toStdString();
}

} // namespace
} // namespace platform::os
