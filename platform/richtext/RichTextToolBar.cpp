/*
 * This file is a compact formatting bar for one QTextEdit at a time. Its combo boxes and tool
 * buttons are laid out in a grid, and each one is wired to a change made through the editor's
 * cursor. A user action goes through apply, which changes a copy of the editor's cursor, hands it
 * back and calls refresh. The editor's cursor and format signals call refresh, which reads the
 * format at the cursor and sets the controls to match it. While refresh runs, presenting_ is
 * raised so that signals fired by setting the controls are not applied back to the text. setEditor
 * swaps the editor and its connections, disables the bar when there is no editor, and follows the
 * editor's destruction.
 */
#include "platform/richtext/RichTextToolBar.h"

#include "platform/richtext/RichText.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTextEdit>
#include <QToolButton>

namespace platform::richtext {

namespace {

enum class Glyph { AlignLeft, AlignCenter, AlignRight, Bullets, TextColour, ParagraphColour };

// Icons drawn at the height of the bar's font, so they grow with it.
QIcon glyphIcon(Glyph glyph, int size, const QColor& colour = Qt::black) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor ink(Qt::black);
    // Every stroke is size/8 thick, and at least 1 pixel. Example at size 16: lineHeight 2, margin
    // 2, full 12, part 7.
    const int lineHeight = std::max(1, size / 8);
    const auto line = [&](int y, int x, int width) { p.fillRect(x, y, width, lineHeight, ink); };
    const int margin = size / 8;
    const int full = size - 2 * margin;
    const int part = full * 3 / 5;
    switch (glyph) {
    case Glyph::AlignLeft:
    case Glyph::AlignCenter:
    case Glyph::AlignRight:
        // Four bars alternate between full width and three-fifths width, and the x offset aligns
        // the short bars left, centre or right. At size 16 the bars start at y 3, 6, 9 and 12.
        for (int i = 0; i < 4; ++i) {
            const int width = i % 2 ? part : full;
            const int x = glyph == Glyph::AlignLeft     ? margin
                          : glyph == Glyph::AlignCenter ? margin + (full - width) / 2
                                                        : margin + full - width;
            line(margin + i * (full / 4) + lineHeight / 2, x, width);
        }
        break;
    case Glyph::Bullets:
        // There are three rows. Each is a square dot of 2 × lineHeight followed by a bar that
        // starts 4 × lineHeight in from the margin.
        for (int i = 0; i < 3; ++i) {
            const int y = margin + i * (full / 3) + lineHeight;
            p.fillRect(margin, y - lineHeight / 2, 2 * lineHeight, 2 * lineHeight, ink);
            line(y, margin + 4 * lineHeight, full - 4 * lineHeight);
        }
        break;
    // The colour fills only the stripe under the letter; the letter itself is always drawn in
    // black.
    case Glyph::TextColour: {
        QFont font = QApplication::font();
        font.setBold(true);
        font.setPixelSize(std::max(6, size * 2 / 3));
        p.setFont(font);
        p.setPen(ink);
        // The letter is centred in the area above the stripe, which begins 3 × lineHeight from the
        // bottom.
        p.drawText(QRect(0, 0, size, size - 3 * lineHeight), Qt::AlignCenter, QStringLiteral("A"));
        p.fillRect(margin, size - 3 * lineHeight, full, 2 * lineHeight, colour);
        break;
    }
    // A square filled with the colour is outlined in black, with three short bars drawn across it.
    case Glyph::ParagraphColour:
        p.fillRect(margin, margin, full, full, colour);
        p.setPen(ink);
        p.drawRect(margin, margin, full - 1, full - 1);
        for (int i = 1; i < 4; ++i)
            line(margin + i * (full / 4), margin + 2 * lineHeight, full - 4 * lineHeight);
        break;
    }
    return QIcon(pixmap);
}

// A colour menu entry is a square filled with rgb and outlined in grey.
QIcon swatch(QRgb rgb, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(QColor::fromRgb(rgb));
    QPainter p(&pixmap);
    p.setPen(Qt::gray);
    p.drawRect(0, 0, size - 1, size - 1);
    return QIcon(pixmap);
}

// Both newText and openFile ask this question before the current text is replaced.
const QString kReplaceQuestion = QStringLiteral("This deletes the text that is written now.\rGo on?");

} // namespace

// The order is needed: controls must exist before they are connected. setEditor(nullptr) then
// disables the bar and calls refresh, which reads the clipboard buttons.
RichTextToolBar::RichTextToolBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RichTextToolBar"));
    buildControls();
    connectControls();
    setEditor(nullptr);
}

// Every button is parented to the bar and auto-raised. checkable decides whether clicked passes an
// on/off state worth reading.
QToolButton* RichTextToolBar::toolButton(const char* name, const QString& text, const QString& hint,
                                         bool checkable) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    return button;
}

// The button opens its menu on any click. The first entry removes the colour (nullopt), and each
// tool colour follows with a swatch. paragraph decides whether a choice sets the paragraph colour
// or the text colour.
QToolButton* RichTextToolBar::colourButton(const char* name, const QString& hint, const QString& noneText,
                                           bool paragraph) {
    QToolButton* button = toolButton(name, QString(), hint, false);
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("%1_Menu").arg(QString::fromLatin1(name)));
    // Swatches are sized to the height of the bar's font, so they grow with it.
    const int size = fontMetrics().height();
    // choose is copied into every action's slot, so it captures this and paragraph by value.
    const auto choose = [this, paragraph](std::optional<QRgb> colour) {
        apply([&](QTextCursor& c) {
            if (paragraph)
                setParagraphColour(c, colour);
            else
                setTextColour(c, colour);
        });
    };
    connect(menu->addAction(noneText), &QAction::triggered, this, [choose] { choose(std::nullopt); });
    for (const ToolColour& colour : toolColours()) {
        QAction* action = menu->addAction(swatch(colour.rgb, size), colour.name);
        connect(action, &QAction::triggered, this, [choose, rgb = colour.rgb] { choose(rgb); });
    }
    button->setMenu(menu);
    return button;
}

void RichTextToolBar::buildControls() {
    // Rows of at most four controls: the bar lives in a narrow strip.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    constexpr int kColumns = 4;

    fontName_ = new QFontComboBox(this);
    fontName_->setObjectName(QStringLiteral("CB_FontName"));
    fontName_->setToolTip(QStringLiteral("Font name"));
    // The list shows what the box has no room for.
    fontName_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    fontName_->setMinimumContentsLength(4);
    grid->addWidget(fontName_, 0, 0, 1, kColumns);

    fontSize_ = new QComboBox(this);
    fontSize_->setObjectName(QStringLiteral("CB_FontSize"));
    fontSize_->setToolTip(QStringLiteral("Font size"));
    // Each size item stores its point count as data. refresh finds the item with findData, and a
    // size not in the list leaves the box with no selection.
    for (int points : toolFontSizes())
        fontSize_->addItem(QString::number(points), points);
    style_ = new QComboBox(this);
    style_->setObjectName(QStringLiteral("CB_Style"));
    style_->setToolTip(QStringLiteral("Paragraph style"));
    style_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    style_->setMinimumContentsLength(4);
    // Style items carry the enum value as int data, and refresh matches them with findData in the
    // same way.
    for (TextStyle s : kTextStyles)
        style_->addItem(textStyleName(s), static_cast<int>(s));
    grid->addWidget(fontSize_, 1, 0, 1, 2);
    grid->addWidget(style_, 1, 2, 1, 2);

    bold_ = toolButton("BTN_Bold", QStringLiteral("B"), QStringLiteral("Bold"), true);
    italic_ = toolButton("BTN_Italic", QStringLiteral("I"), QStringLiteral("Italic"), true);
    underline_ = toolButton("BTN_Underline", QStringLiteral("U"), QStringLiteral("Underline"), true);
    superscript_ =
        toolButton("BTN_Superscript", QStringLiteral("x\u00B2"), QStringLiteral("Superscript"), true);
    // Each letter button is drawn in the style it sets. look is reset from the bar's font before
    // each change, so the styles do not add up.
    QFont look = font();
    look.setBold(true);
    bold_->setFont(look);
    look = font();
    look.setItalic(true);
    italic_->setFont(look);
    look = font();
    look.setUnderline(true);
    underline_->setFont(look);
    int column = 0;
    for (QToolButton* b : {bold_, italic_, underline_, superscript_})
        grid->addWidget(b, 2, column++);

    colour_ =
        colourButton("BTN_FontColour", QStringLiteral("Font colour"), QStringLiteral("Automatic"), false);
    paragraphColour_ =
        colourButton("BTN_ParagraphColour", QStringLiteral("Paragraph colour"), QStringLiteral("None"), true);
    alignLeft_ = toolButton("BTN_AlignLeft", QString(), QStringLiteral("Align left"), true);
    alignCenter_ = toolButton("BTN_AlignCenter", QString(), QStringLiteral("Center"), true);
    alignRight_ = toolButton("BTN_AlignRight", QString(), QStringLiteral("Align right"), true);
    bullets_ = toolButton("BTN_Bullets", QString(), QStringLiteral("Bullets"), true);
    const int iconSize = fontMetrics().height();
    const std::pair<QToolButton*, Glyph> glyphs[] = {{alignLeft_, Glyph::AlignLeft},
                                                     {alignCenter_, Glyph::AlignCenter},
                                                     {alignRight_, Glyph::AlignRight},
                                                     {bullets_, Glyph::Bullets}};
    for (const auto& [button, glyph] : glyphs)
        button->setIcon(glyphIcon(glyph, iconSize));
    // The colour buttons get their icons only from presentColour, once refresh runs with an
    // editor.
    for (QToolButton* b : {alignLeft_, alignCenter_, alignRight_, bullets_, colour_, paragraphColour_})
        b->setIconSize(QSize(iconSize, iconSize));
    column = 0;
    for (QToolButton* b : {alignLeft_, alignCenter_, alignRight_, bullets_})
        grid->addWidget(b, 3, column++);
    grid->addWidget(colour_, 4, 0);
    grid->addWidget(paragraphColour_, 4, 1);

    new_ = toolButton("BTN_New", QStringLiteral("New"), QStringLiteral("New text"), false);
    open_ = toolButton("BTN_Open", QStringLiteral("Open"), QStringLiteral("Open a file"), false);
    grid->addWidget(new_, 5, 0, 1, 2);
    grid->addWidget(open_, 5, 2, 1, 2);
    copy_ = toolButton("BTN_Copy", QStringLiteral("Copy"), QStringLiteral("Copy"), false);
    cut_ = toolButton("BTN_Cut", QStringLiteral("Cut"), QStringLiteral("Cut"), false);
    paste_ = toolButton("BTN_Paste", QStringLiteral("Paste"), QStringLiteral("Paste"), false);
    auto* clipboardRow = new QHBoxLayout;
    clipboardRow->setSpacing(2);
    for (QToolButton* b : {cut_, copy_, paste_})
        clipboardRow->addWidget(b);
    grid->addLayout(clipboardRow, 6, 0, 1, kColumns);
    // This covers every tool button child, including the colour and clipboard buttons. Each takes
    // the width it needs and keeps a fixed height.
    for (QToolButton* b : findChildren<QToolButton*>())
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
}

void RichTextToolBar::connectControls() {
    // currentFontChanged also fires when refresh sets the font, so this slot checks presenting_.
    // The other boxes use activated, which Qt emits only for a user's choice.
    connect(fontName_, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        if (!presenting_)
            apply([&](QTextCursor& c) { setFontFamily(c, f.family()); });
    });
    connect(fontSize_, &QComboBox::activated, this, [this](int index) {
        const double points = fontSize_->itemData(index).toDouble();
        apply([&](QTextCursor& c) { setFontPoints(c, points); });
    });
    connect(style_, &QComboBox::activated, this, [this](int index) {
        const auto s = static_cast<TextStyle>(style_->itemData(index).toInt());
        apply([&](QTextCursor& c) { applyTextStyle(c, s); });
    });
    // Each toggle passes the button's new checked state to a plain function that takes a cursor
    // and a flag.
    const std::pair<QToolButton*, void (*)(QTextCursor&, bool)> toggles[] = {{bold_, &setBold},
                                                                             {italic_, &setItalic},
                                                                             {underline_, &setUnderline},
                                                                             {superscript_, &setSuperscript},
                                                                             {bullets_, &setBullets}};
    for (const auto& [button, set] : toggles)
        connect(button, &QToolButton::clicked, this,
                [this, set](bool on) { apply([&](QTextCursor& c) { set(c, on); }); });
    // The alignment buttons are checkable, but a click always sets that alignment. A click on an
    // already checked button unchecks it, and the refresh inside apply checks it again.
    const std::pair<QToolButton*, Qt::Alignment> alignments[] = {
        {alignLeft_, Qt::AlignLeft}, {alignCenter_, Qt::AlignHCenter}, {alignRight_, Qt::AlignRight}};
    for (const auto& [button, alignment] : alignments)
        connect(button, &QToolButton::clicked, this,
                [this, a = alignment] { apply([&](QTextCursor& c) { setAlignment(c, a); }); });
    connect(new_, &QToolButton::clicked, this, &RichTextToolBar::newText);
    connect(open_, &QToolButton::clicked, this, &RichTextToolBar::openFile);
    connect(copy_, &QToolButton::clicked, this, [this] {
        if (editor_)
            editor_->copy();
    });
    connect(cut_, &QToolButton::clicked, this, [this] {
        if (editor_)
            editor_->cut();
    });
    connect(paste_, &QToolButton::clicked, this, [this] {
        if (editor_)
            editor_->paste();
    });
    // There may be no clipboard. When there is one, a change to its content updates the enabled
    // state of the edit buttons, Paste included.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &RichTextToolBar::updateEditActions);
}

// The old editor's connections are dropped first, so a former editor's signals no longer reach the
// bar.
void RichTextToolBar::setEditor(QTextEdit* editor) {
    for (const QMetaObject::Connection& c : editorConnections_)
        disconnect(c);
    editorConnections_.clear();
    editor_ = editor;
    // With no editor the bar is disabled, and with it every child control.
    setEnabled(editor != nullptr);
    if (editor) {
        // When the editor is destroyed it is cleared through setEditor(nullptr), so editor_ is not
        // left pointing at the deleted widget.
        editorConnections_
            << connect(editor, &QTextEdit::cursorPositionChanged, this, &RichTextToolBar::refresh)
            << connect(editor, &QTextEdit::currentCharFormatChanged, this, &RichTextToolBar::refresh)
            << connect(editor, &QTextEdit::selectionChanged, this, &RichTextToolBar::updateEditActions)
            << connect(editor, &QObject::destroyed, this, [this] { setEditor(nullptr); });
    }
    // refresh always runs here, so the controls show the new editor's format, or the edit buttons
    // are disabled when there is none.
    refresh();
}

void RichTextToolBar::refresh() {
    // This runs before the editor check, so the clipboard buttons are also updated when there is
    // no editor.
    updateEditActions();
    if (!editor_)
        return;
    // presenting_ stays raised until this call returns, then goes back to its previous value. The
    // setters below may emit signals, and those signals must not write back into the text.
    const QScopedValueRollback<bool> presenting(presenting_, true);
    const FormatState state = formatAt(editor_->textCursor());
    fontName_->setCurrentFont(QFont(state.family));
    // findData returns -1 when no item matches, which clears the box's selection.
    fontSize_->setCurrentIndex(fontSize_->findData(state.points));
    // When state has no style, the box is cleared with index -1.
    style_->setCurrentIndex(state.style ? style_->findData(static_cast<int>(*state.style)) : -1);
    bold_->setChecked(state.bold);
    italic_->setChecked(state.italic);
    underline_->setChecked(state.underline);
    superscript_->setChecked(state.superscript);
    bullets_->setChecked(state.bullets);
    // These compare whole flags. Any other alignment, such as justified, leaves all three buttons
    // unchecked.
    alignLeft_->setChecked(state.alignment == Qt::AlignLeft);
    alignCenter_->setChecked(state.alignment == Qt::AlignHCenter);
    alignRight_->setChecked(state.alignment == Qt::AlignRight);
    presentColour(colour_, state.colour, false);
    presentColour(paragraphColour_, state.paragraphColour, true);
}

void RichTextToolBar::presentColour(QToolButton* button, std::optional<QRgb> colour, bool paragraph) {
    const int size = fontMetrics().height();
    // No colour is shown as white for a paragraph and as black for text.
    const QColor shown =
        colour ? QColor::fromRgb(*colour) : (paragraph ? QColor(Qt::white) : QColor(Qt::black));
    button->setIcon(glyphIcon(paragraph ? Glyph::ParagraphColour : Glyph::TextColour, size, shown));
}

void RichTextToolBar::updateEditActions() {
    // The check on editor_ comes first, so the later calls never dereference a null editor. Copy
    // needs a selection, Cut also needs a writable editor, and Paste asks the editor whether it
    // can take the clipboard's content.
    const bool selection = editor_ && editor_->textCursor().hasSelection();
    copy_->setEnabled(selection);
    cut_->setEnabled(selection && !editor_->isReadOnly());
    paste_->setEnabled(editor_ && editor_->canPaste());
}

// This does nothing without an editor or while refresh is setting the controls. change edits the
// document through a copy of the cursor; setTextCursor then hands back its new position and
// selection, and refresh shows the result.
void RichTextToolBar::apply(const std::function<void(QTextCursor&)>& change) {
    if (!editor_ || presenting_)
        return;
    QTextCursor cursor = editor_->textCursor();
    change(cursor);
    editor_->setTextCursor(cursor);
    editor_->setFocus();
    refresh();
}

// Without an editor, or with an empty document, no question is asked and the answer is true.
// Otherwise only a Yes allows the text to be replaced.
bool RichTextToolBar::askToReplace(const QString& question) const {
    if (!editor_ || editor_->document()->isEmpty())
        return true;
    return platform::ui::MessageDlg(question, platform::ui::DialogType::Warning,
                                    platform::ui::Buttons::YesNo) == platform::ui::mrYes;
}

// After the text is cleared, the document is marked modified, so the emptied text counts as a
// change.
void RichTextToolBar::newText() {
    if (!editor_ || !askToReplace(kReplaceQuestion))
        return;
    apply([](QTextCursor& c) { clearText(c); });
    editor_->document()->setModified(true);
}

void RichTextToolBar::openFile() {
    if (!editor_)
        return;
    QString name;
    if (!platform::ui::PromptForFileName(name, QStringLiteral("Rich text (*.rtf)|*.rtf|Text (*.txt)|*.txt"),
                                         QStringLiteral("rtf"), QStringLiteral("Open"), openFolder_))
        return;
    // The chosen file's folder is kept for the next prompt, even when reading the file fails after
    // this.
    openFolder_ = QFileInfo(name).absolutePath();
    const QString shown = QDir::toNativeSeparators(name);
    const auto fail = [&](const QString& why) {
        platform::ui::MessageDlg(QStringLiteral("The file %1 could not be opened: %2").arg(shown, why),
                                 platform::ui::DialogType::Error, platform::ui::Buttons::OK);
    };
    QFile file(name);
    // This is checked before opening, so a folder or a missing path gets its own message.
    if (!QFileInfo(name).isFile())
        return fail(QStringLiteral("it is not a file.\rChoose a rich-text or text file."));
    // kMaxOpenBytes >> 20 states the limit in whole MiB; a limit of 8388608 bytes would print 8.
    if (file.size() > kMaxOpenBytes)
        return fail(
            QStringLiteral("it is larger than %1 MiB.\rChoose a smaller file.").arg(kMaxOpenBytes >> 20));
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString() + QStringLiteral("\rCheck that the file can be read."));
    // Read within the bound even when the file grew since it was measured.
    const QByteArray content = file.read(kMaxOpenBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString() + QStringLiteral("\rCheck that the file can be read."));
    // One byte past the limit is read, which tells a file that grew beyond it apart from one
    // exactly at the limit.
    if (content.size() > kMaxOpenBytes)
        return fail(
            QStringLiteral("it is larger than %1 MiB.\rChoose a smaller file.").arg(kMaxOpenBytes >> 20));
    // The question is asked only after the file has been read, so a file that cannot be read never
    // replaces the text or asks about it.
    if (!askToReplace(kReplaceQuestion))
        return;
    // The bytes overload is used, so 8-bit characters outside escapes are read in the document's
    // code page. This bypasses apply, which is why the document is marked modified and refresh is
    // called here directly.
    readRtf(content, *editor_->document());
    editor_->document()->setModified(true);
    editor_->moveCursor(QTextCursor::Start);
    editor_->setFocus();
    refresh();
}

} // namespace platform::richtext
