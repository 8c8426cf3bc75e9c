/*
 * Checks the file and folder prompts. toQtFilter turns pipe-separated description|pattern filters
 * into Qt filter strings. PromptForFileName, GetOpenFileName, GetSaveFileName and SelectDirectory
 * send their prompt through the ScriptedResponder, which records each prompt and returns the
 * scripted path; an empty path means cancel. The tests check the recorded kind, caption, filter
 * and initial folder, and when a chosen save name gains the default extension.
 */
#include "platform/ui/Dialogs.h"
#include "tests/support/ScriptedResponder.h"

#include <gtest/gtest.h>

using platform::ui::Prompt;
using platform::ui::PromptKind;

namespace platform::ui {
namespace {

using ventrix::test::ScriptedResponder;

TEST(ToQtFilter, SystemFiltersBecomeQtFilters) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Each description|pattern pair becomes "description (patterns)", and pairs are joined by
    // ";;". Semicolons inside a pattern become spaces with blanks trimmed, a trailing pipe is
    // dropped, a lone pattern serves as its own description, and an empty filter stays empty.
    for (const Case& c : {
             Case{"ZIP Files|*.ZIP|All Files|*.*", "ZIP Files (*.ZIP);;All Files (*.*)"},
             Case{"Excel (.xls)|*.xls", "Excel (.xls) (*.xls)"},
             Case{"Tables|*.db;*.DB", "Tables (*.db *.DB)"},
             Case{"Reports|*.QR2; *.qr2 |", "Reports (*.QR2 *.qr2)"},
             Case{"*.txt", "*.txt (*.txt)"},
             Case{"", ""},
         }) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(toQtFilter(c.in), c.out);
    }
}

TEST(PromptForFileName, OpenReturnsTheChosenFile) {
    ScriptedResponder script;
    // Matches an open-file prompt containing "Import" and answers it with the given path.
    script.expectFile(PromptKind::OpenFile, "Import", "/data/in/QVN_Data_Ship.ZIP");
    QString name = "/data/in/old.ZIP";
    // With no sixth argument the prompt is an open dialog, and since no initial folder is passed,
    // it comes from the current name.
    EXPECT_TRUE(PromptForFileName(name, "ZIP Files|*.ZIP|All Files|*.*", "ZIP", "Import", QString()));
    EXPECT_EQ(name, "/data/in/QVN_Data_Ship.ZIP");
    const Prompt& p = script.prompts().at(0);
    EXPECT_EQ(p.kind, PromptKind::OpenFile);
    EXPECT_EQ(p.filter, "ZIP Files (*.ZIP);;All Files (*.*)");
    EXPECT_EQ(p.initialDir, "/data/in"); // from the initial name when no folder is given
    EXPECT_EQ(p.value, "/data/in/old.ZIP");
}

TEST(PromptForFileName, CancelLeavesTheName) {
    ScriptedResponder script;
    // An empty scripted path answers the save dialog as cancelled.
    script.expectFile(PromptKind::SaveFile, "", QString());
    QString name = "report.pdf";
    // true asks for a save dialog, and the explicit /tmp is used as the initial folder.
    EXPECT_FALSE(PromptForFileName(name, "Adobe PDF (.pdf)|*.pdf", "pdf", "Save PDF document", "/tmp", true));
    EXPECT_EQ(name, "report.pdf");
    EXPECT_EQ(script.prompts().at(0).initialDir, "/tmp");
}

TEST(PromptForFileName, SaveAddsTheDefaultExtensionOnlyWhenMissing) {
    struct Case {
        const char* chosen;
        const char* defaultExt;
        const char* result;
    };
    // Any existing extension, in either case, stops the default from being added. A leading dot in
    // the default is not doubled, and an empty default adds nothing.
    for (const Case& c :
         {Case{"/tmp/report", "pdf", "/tmp/report.pdf"}, Case{"/tmp/report", ".pdf", "/tmp/report.pdf"},
          Case{"/tmp/report.PDF", "pdf", "/tmp/report.PDF"}, Case{"/tmp/data.xls", "pdf", "/tmp/data.xls"},
          Case{"/tmp/report", "", "/tmp/report"}}) {
        SCOPED_TRACE(c.chosen);
        ScriptedResponder script;
        script.expectFile(PromptKind::SaveFile, "Save", c.chosen);
        QString name;
        ASSERT_TRUE(PromptForFileName(name, "", c.defaultExt, "", "/tmp", true));
        EXPECT_EQ(name, c.result);
        // An empty caption on a save dialog is recorded as "Save As".
        EXPECT_EQ(script.prompts().at(0).caption, "Save As");
    }
}

TEST(PromptForFileName, OpenKeepsTheNameAsChosen) {
    ScriptedResponder script;
    script.expectFile(PromptKind::OpenFile, "Open", "/tmp/noext");
    QString name;
    ASSERT_TRUE(PromptForFileName(name, "", "pdf", "", "/tmp", false));
    EXPECT_EQ(name, "/tmp/noext");
}

TEST(FileDialogs, OpenSaveAndFolderHelpers) {
    ScriptedResponder script;
    // Steps are consumed in order; the last folder step returns an empty path, which is a cancel.
    script.expectFile(PromptKind::OpenFile, "Pick", "/a/b.zip")
        .expectFile(PromptKind::SaveFile, "Export", "/a/out")
        .expectFile(PromptKind::Folder, "Target", "/backup")
        .expectFile(PromptKind::Folder, "Target", QString());
    EXPECT_EQ(GetOpenFileName("Pick", "/a", "ZIP Files|*.ZIP"), "/a/b.zip");
    // The chosen "/a/out" has no extension, so the "xls" default is appended.
    EXPECT_EQ(GetSaveFileName("Export", "/a", "Excel (.xls)|*.xls", "xls"), "/a/out.xls");
    EXPECT_EQ(SelectDirectory("Target path:", "/media"), "/backup");
    EXPECT_EQ(SelectDirectory("Target path:", "/media"), "");
    // Prompt 2 is the first folder prompt, and its initial folder is the one passed to
    // SelectDirectory.
    EXPECT_EQ(script.prompts().at(2).initialDir, "/media");
}

} // namespace
} // namespace platform::ui
