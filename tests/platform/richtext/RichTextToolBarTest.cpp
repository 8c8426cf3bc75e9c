// The formatting tool bar on an editor, offscreen: its controls format the editor's text and show the
// format at the cursor; copy, cut and paste follow the selection; New and Open ask before they replace text.

#include "platform/richtext/RichTextToolBar.h"
#include "platform/richtext/RichText.h"
#include "tests/support/ScriptedResponder.h"

#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

namespace rt = platform::richtext;
using ventrix::test::ScriptedResponder;

namespace {

// Fixture with one editor holding two paragraphs in 10-point Arial and a tool bar attached to it;
// the bar's controls are looked up by object name.
class RichTextToolBarTest : public testing::Test {
protected:
    void SetUp() override {
        // The default font is set before the text, so the plain text is 10 points and the size box
        // is expected to show "10" for it.
        editor.document()->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
        editor.setPlainText(QStringLiteral("Scavenging air is low\nExhaust valve leaks"));
        bar.setEditor(&editor);
        editor.show();
        bar.show();
    }
    // Looks up a child of the bar by object name; a missing name is recorded as a failure naming
    // it, and null is returned.
    template <class T> T* control(const char* name) {
        T* found = bar.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QToolButton* button(const char* name) { return control<QToolButton>(name); }
    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    // The anchor goes at from and the position at to, as a mouse drag from from to to would set
    // them.
    void select(int from, int to) {
        QTextCursor c = editor.textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        editor.setTextCursor(c);
    }
    void placeCursor(int position) { select(position, position); }
    // Plain-text offsets equal document positions, because each paragraph separator is one
    // character in both.
    int indexOf(const QString& text) const { return editor.toPlainText().indexOf(text); }
    // Uses a fresh cursor on the document rather than the editor's, so reading a format never
    // moves the editor's cursor and never changes what the controls show.
    rt::FormatState stateAt(int position) const {
        QTextCursor c(editor.document());
        c.setPosition(position);
        return rt::formatAt(c);
    }
    // Triggers the first action whose text matches exactly; the ASSERT and FAIL end this helper
    // only, and the test goes on.
    void chooseFromMenu(const char* buttonName, const QString& entry) {
        QMenu* menu = button(buttonName)->menu();
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            if (action->text() == entry)
                return action->trigger();
        FAIL() << "no menu entry " << entry.toStdString();
    }
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so it is
    // emitted by hand, as a user's pick would be.
    void activate(const char* comboName, const QString& text) {
        auto* combo = control<QComboBox>(comboName);
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    // Members are destroyed in reverse order, so the bar goes before the editor it points to.
    QTextEdit editor;
    rt::RichTextToolBar bar;
};

TEST_F(RichTextToolBarTest, ControlsFormatTheSelectionAndShowTheFormatAtTheCursor) {
    // "air" starts at 11 in "Scavenging air is low", so the selection is 11 to 14.
    const int air = indexOf("air");
    select(air, air + 3);
    click("BTN_Bold");
    click("BTN_Underline");
    activate("CB_FontSize", "14");
    chooseFromMenu("BTN_FontColour", "Red");
    const rt::FormatState formatted = stateAt(air + 1);
    EXPECT_TRUE(formatted.bold);
    EXPECT_TRUE(formatted.underline);
    EXPECT_FALSE(formatted.italic);
    EXPECT_EQ(formatted.points, 14);
    EXPECT_EQ(formatted.colour, qRgb(255, 0, 0));
    // Position 9 lies inside "Scavenging", which the selection does not reach.
    EXPECT_FALSE(stateAt(air - 2).bold) << "the word before is untouched";

    // The controls follow the cursor.
    placeCursor(2);
    EXPECT_FALSE(button("BTN_Bold")->isChecked());
    EXPECT_EQ(control<QComboBox>("CB_FontSize")->currentText(), "10");
    EXPECT_EQ(control<QComboBox>("CB_Style")->currentText(), "Normal");
    placeCursor(air + 2);
    EXPECT_TRUE(button("BTN_Bold")->isChecked());
    EXPECT_TRUE(button("BTN_Underline")->isChecked());
    EXPECT_FALSE(button("BTN_Italic")->isChecked());
    EXPECT_EQ(control<QComboBox>("CB_FontSize")->currentText(), "14");
    EXPECT_EQ(control<QComboBox>("CB_Style")->currentText(), "Heading 2") << "14 point bold is that style";
    select(air, air + 3);
    click("BTN_Italic");
    EXPECT_TRUE(stateAt(air + 1).italic);
    EXPECT_TRUE(button("BTN_Italic")->isChecked());
    click("BTN_Bold");
    EXPECT_FALSE(stateAt(air + 1).bold);
    // An index of -1 means the box shows no entry.
    EXPECT_EQ(control<QComboBox>("CB_Style")->currentIndex(), -1) << "14 point regular is no style";

    // Paragraph controls act on the cursor's paragraph.
    const int exhaust = indexOf("Exhaust");
    // "Exhaust" starts at 22, after the 21 characters of the first paragraph and its separator; no
    // text is selected, so the paragraph controls act on the cursor's paragraph.
    placeCursor(exhaust + 3);
    click("BTN_AlignCenter");
    click("BTN_Bullets");
    chooseFromMenu("BTN_ParagraphColour", "Yellow");
    activate("CB_Style", "Heading 2");
    const rt::FormatState second = stateAt(exhaust + 1);
    EXPECT_EQ(second.alignment, Qt::AlignHCenter);
    EXPECT_TRUE(second.bullets);
    EXPECT_EQ(second.paragraphColour, qRgb(255, 255, 0));
    EXPECT_EQ(second.style, rt::TextStyle::Heading2);
    // Position 1 is in the first paragraph, which the paragraph controls must leave alone.
    EXPECT_EQ(stateAt(1).alignment, Qt::AlignLeft);
    EXPECT_FALSE(stateAt(1).bullets);
    EXPECT_TRUE(button("BTN_AlignCenter")->isChecked());
    EXPECT_FALSE(button("BTN_AlignLeft")->isChecked());
    EXPECT_TRUE(button("BTN_Bullets")->isChecked());
    // Superscript and the font name, typed at the cursor.
    placeCursor(editor.document()->characterCount() - 1);
    // With no selection, superscript goes into the cursor's format for typing, and insertPlainText
    // then uses that format.
    click("BTN_Superscript");
    editor.insertPlainText(QStringLiteral("2"));
    EXPECT_TRUE(stateAt(editor.document()->characterCount() - 1).superscript);
    EXPECT_TRUE(button("BTN_Superscript")->isChecked());
}

TEST_F(RichTextToolBarTest, SizesStartAtEight) {
    auto* sizes = control<QComboBox>("CB_FontSize");
    ASSERT_GT(sizes->count(), 0);
    EXPECT_EQ(sizes->itemText(0), "8");
    // toInt() returns 0 for text that is not a number, so any such entry fails this check too.
    for (int i = 0; i < sizes->count(); ++i)
        EXPECT_GE(sizes->itemText(i).toInt(), 8);
}

TEST_F(RichTextToolBarTest, CopyCutAndPasteFollowTheSelection) {
    // With no selection, copy and cut are disabled.
    placeCursor(0);
    EXPECT_FALSE(button("BTN_Copy")->isEnabled());
    EXPECT_FALSE(button("BTN_Cut")->isEnabled());
    // "air " is 11 to 15, and cutting it leaves "Scavenging is low".
    const int air = indexOf("air ");
    select(air, air + 4);
    EXPECT_TRUE(button("BTN_Copy")->isEnabled());
    EXPECT_TRUE(button("BTN_Cut")->isEnabled());
    click("BTN_Cut");
    EXPECT_EQ(editor.toPlainText().split('\n').first(), "Scavenging is low");
    // Paste becomes available once the cut text is on the clipboard.
    EXPECT_TRUE(button("BTN_Paste")->isEnabled());
    placeCursor(0);
    click("BTN_Paste");
    EXPECT_TRUE(editor.toPlainText().startsWith("air Scavenging is low"));
    select(0, 3);
    click("BTN_Copy");
    // "low" + 3 is the end of the first paragraph, so the copied "air" is appended there.
    placeCursor(indexOf("low") + 3);
    click("BTN_Paste");
    EXPECT_EQ(editor.toPlainText().split('\n').first(), "air Scavenging is lowair");
}

TEST_F(RichTextToolBarTest, NewAsksBeforeItDeletesTheText) {
    ScriptedResponder responder;
    // Starting unmodified lets the test see that answering No changes nothing, not even the
    // modified flag.
    editor.document()->setModified(false);
    responder.expectMessage("deletes the text", platform::ui::mrNo);
    click("BTN_New");
    EXPECT_FALSE(editor.document()->isEmpty());
    EXPECT_FALSE(editor.document()->isModified());
    responder.expectMessage("deletes the text", platform::ui::mrYes);
    click("BTN_New");
    EXPECT_TRUE(editor.document()->isEmpty());
    EXPECT_TRUE(editor.document()->isModified()) << "the empty text is stored like any change";
    editor.document()->undo();
    EXPECT_FALSE(editor.document()->isEmpty()) << "New can be undone";
    // An empty text is replaced without a question.
    editor.clear();
    click("BTN_New");
}

TEST_F(RichTextToolBarTest, OpenReadsARichTextFileAndRefusesWhatItCannotTake) {
    QTemporaryDir dir;
    const QString rtf = dir.filePath("findings.rtf");
    {
        QFile file(rtf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A centred (\qc) paragraph with "Turbocharger" in bold; the space after \b0 only ends the
        // control word, so one space is left before "cleaned".
        file.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\qc\\b Turbocharger\\b0  cleaned\\par}");
    }
    const QString big = dir.filePath("big.rtf");
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Resizing pads the file with zero bytes, one byte past the largest size Open accepts.
        ASSERT_TRUE(file.resize(rt::RichTextToolBar::kMaxOpenBytes + 1));
    }
    ScriptedResponder responder;
    // Three Open clicks answered in turn: the oversized file is refused with a message naming it,
    // the directory is refused as "not a file", and an empty path opens nothing.
    responder.expectFile(platform::ui::PromptKind::OpenFile, "", big);
    responder.expectMessage("big.rtf");
    responder.expectFile(platform::ui::PromptKind::OpenFile, "", dir.path());
    responder.expectMessage("not a file");
    responder.expectFile(platform::ui::PromptKind::OpenFile, "", "");
    for (int i = 0; i < 3; ++i)
        click("BTN_Open");
    EXPECT_TRUE(editor.toPlainText().startsWith("Scavenging")) << "nothing refused replaced the text";

    responder.expectFile(platform::ui::PromptKind::OpenFile, "", rtf);
    // Replacing the current text asks first, just as New does.
    responder.expectMessage("deletes the text", platform::ui::mrYes);
    click("BTN_Open");
    EXPECT_EQ(editor.toPlainText(), "Turbocharger cleaned");
    // Position 2 is inside the bold "Turbocharger" and 15 is inside "cleaned", which follows \b0.
    EXPECT_TRUE(stateAt(2).bold);
    EXPECT_EQ(stateAt(2).alignment, Qt::AlignHCenter);
    EXPECT_FALSE(stateAt(15).bold);
    // Text that has been opened counts as a change.
    EXPECT_TRUE(editor.document()->isModified());
}

// Needs no fixture: the bar is built with no editor at all.
TEST(RichTextToolBar, WithoutAnEditorTheBarIsDisabled) {
    rt::RichTextToolBar bar;
    EXPECT_FALSE(bar.isEnabled());
    auto editor = std::make_unique<QTextEdit>();
    bar.setEditor(editor.get());
    EXPECT_TRUE(bar.isEnabled());
    // The bar notices the editor being destroyed: it disables itself and editor() returns null.
    editor.reset();
    EXPECT_FALSE(bar.isEnabled()) << "an editor that is gone leaves nothing to format";
    EXPECT_EQ(bar.editor(), nullptr);
}

} // namespace
