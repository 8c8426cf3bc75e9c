#include "platform/desktop/Help.h"
#include "tests/platform/os/TestEnv.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace platform::os {
namespace {

using test::ScopedProgramFolder;
using test::writeFile;

class HelpTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(program.path()).mkdir("help"));
        writeFile(program.path() + "/help/QVNG2_RT6000.html", "<html/>");
        writeFile(program.path() + "/help/qvn_help.html", "<html/>");
    }
    QString helpDir() const { return program.path() + "/help/"; }

    QTemporaryDir program;
    ScopedProgramFolder folder{program.path()};
    QList<QUrl> opened;
    HelpOpenerOverride capture{[this](const QUrl& url) {
        opened.append(url);
        return true;
    }};
};

TEST_F(HelpTest, OpensHtmlOfSameBaseNameAtAnchor) {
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

TEST_F(HelpTest, NameIsMatchedIgnoringCase) {
    ASSERT_TRUE(openHelp("QVN_HELP.CHM", "views"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toLocalFile(), helpDir() + "qvn_help.html");
    EXPECT_EQ(helpFilePath("qvng2_rt6000.chm"), helpDir() + "QVNG2_RT6000.html");
}

TEST_F(HelpTest, MissingFileReturnsFalseAndOpensNothing) {
    EXPECT_FALSE(helpFileExists("QVNG2_RT40.chm"));
    EXPECT_FALSE(openHelp("QVNG2_RT40.chm", "context-10"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(helpFileNotFoundText + helpFilePath("QVNG2_RT40.chm"),
              "The help file could not be found: " + helpDir() + "QVNG2_RT40.html");
}

TEST_F(HelpTest, FolderOfTheHelpNameIsNoHelpFile) {
    ASSERT_TRUE(QDir(helpDir()).mkdir("QVNG2_RT40.html"));
    EXPECT_FALSE(openHelp("QVNG2_RT40.chm"));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(HelpTest, AnchorWithSpacesIsEncodedInTheUrl) {
    ASSERT_TRUE(openHelp("qvn_help.chm", "Engine data"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].fragment(), "Engine data");
    EXPECT_TRUE(opened[0].toString(QUrl::FullyEncoded).endsWith("#Engine%20data"));
}

TEST_F(HelpTest, BrowserThatCannotStartRaises) {
    HelpOpenerOverride failing([](const QUrl&) { return false; });
    try {
        openHelp("qvn_help.chm");
        FAIL() << "no exception";
    } catch (const HelpError& e) {
        EXPECT_TRUE(e.message().contains(helpDir() + "qvn_help.html")) << e.what();
    }
}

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

} // namespace
} // namespace platform::os
