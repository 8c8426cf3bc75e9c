#pragma once
// The formatting tool bar of a rich-text editor: font name, size, colour, style and paragraph colour; bold,
// italic, underline and superscript; alignment and bullets; new, open, copy, cut and paste. A thin widget
// over RichTextTools.h, laid out in rows for a narrow strip and sized from its font. New and Open ask
// through the dialog seam before they replace written text.

#include "platform/richtext/RichTextTools.h"

#include <QPointer>
#include <QTextEdit>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QComboBox;
class QFontComboBox;
class QTextCursor;
class QToolButton;

namespace platform::richtext {

class RichTextToolBar : public QWidget {
    Q_OBJECT
public:
    explicit RichTextToolBar(QWidget* parent = nullptr);

    // The editor the bar formats; none disables the bar.
    void setEditor(QTextEdit* editor);
    QTextEdit* editor() const { return editor_; }

    // The controls show the format at the editor's cursor.
    void refresh();

    // "New": after asking when there is text, an empty text.
    void newText();
    // "Open": a rich-text or text file chosen in the open dialog replaces the text (after asking when there
    // is text). A file that cannot be read, or is larger than kMaxOpenBytes, is a message naming it.
    void openFile();
    static constexpr qint64 kMaxOpenBytes = 8 * 1024 * 1024;

private:
    void buildControls();
    void connectControls();
    QToolButton* toolButton(const char* name, const QString& text, const QString& hint, bool checkable);
    QToolButton* colourButton(const char* name, const QString& hint, const QString& noneText, bool paragraph);
    // Runs a change on the editor's cursor and gives the cursor (and the format typed next) back.
    void apply(const std::function<void(QTextCursor&)>& change);
    bool askToReplace(const QString& question) const;
    void presentColour(QToolButton* button, std::optional<QRgb> colour, bool paragraph);
    void updateEditActions();

    QPointer<QTextEdit> editor_;
    QList<QMetaObject::Connection> editorConnections_;
    bool presenting_ = false;
    QString openFolder_;

    QFontComboBox* fontName_ = nullptr;
    QComboBox* fontSize_ = nullptr;
    QComboBox* style_ = nullptr;
    QToolButton* colour_ = nullptr;
    QToolButton* paragraphColour_ = nullptr;
    QToolButton* bold_ = nullptr;
    QToolButton* italic_ = nullptr;
    QToolButton* underline_ = nullptr;
    QToolButton* superscript_ = nullptr;
    QToolButton* alignLeft_ = nullptr;
    QToolButton* alignCenter_ = nullptr;
    QToolButton* alignRight_ = nullptr;
    QToolButton* bullets_ = nullptr;
    QToolButton* new_ = nullptr;
    QToolButton* open_ = nullptr;
    QToolButton* copy_ = nullptr;
    QToolButton* cut_ = nullptr;
    QToolButton* paste_ = nullptr;
};

} // namespace platform::richtext
