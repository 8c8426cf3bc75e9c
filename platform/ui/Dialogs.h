#pragma once
// The system's message boxes, input boxes, file dialogs and modal forms. All of them go through the
// installed Responder (Responder.h), so tests answer them from a script.

#include "platform/ui/Types.h"

#include <QString>

class QDialog;

namespace platform::ui {

// A plain box with OK; the caption is the application's title.
void ShowMessage(const QString& text);

// A box with the dialog type's caption ("Warning", "Error", "Information", "Confirmation"; the application
// title for Custom) and the given buttons; returns the button chosen (Help never closes the box).
ModalResult MessageDlg(const QString& text, DialogType type, Buttons buttons, int helpContext = 0);

// The classic box: flags are MB_* (button set | icon | default button | MB_HELP); returns IDOK, IDYES ...
int MessageBox(const QString& text, const QString& caption, unsigned flags);

// Asks for a line of text. OK: value takes the text and the result is true. Cancel: value is unchanged.
bool InputQuery(const QString& caption, const QString& prompt, QString& value);
// As InputQuery, returning the text, or defaultValue when cancelled.
QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue);

// Filters are written the system's way: "ZIP Files|*.ZIP|All Files|*.*" (patterns within one entry joined
// with ";"). An empty initialDir starts where fileName is, else in the current folder.
//
// Open or save dialog. fileName is the initial name and, when true is returned, the chosen file; on save a
// name without suffix gets defaultExt (without the dot).
bool PromptForFileName(QString& fileName, const QString& filter, const QString& defaultExt,
                       const QString& title, const QString& initialDir, bool saveDialog = false);
// The chosen file, or an empty string when cancelled.
QString GetOpenFileName(const QString& title, const QString& initialDir, const QString& filter);
QString GetSaveFileName(const QString& title, const QString& initialDir, const QString& filter,
                        const QString& defaultExt = QString());
// The chosen folder (no trailing separator added), or an empty string when cancelled.
QString SelectDirectory(const QString& caption, const QString& initialDir);

// "ZIP Files|*.ZIP|All Files|*.*" -> "ZIP Files (*.ZIP);;All Files (*.*)".
QString toQtFilter(const QString& filter);

// Shows one of our forms modally. QDialog::Accepted gives mrOk, Rejected (or closing) mrCancel; a form that
// ends with done(mrYes) and the like gives that result.
ModalResult execModal(QDialog& dialog);

// May be called from any thread; off the main thread the beep happens when the main thread runs its events.
void Beep();

// Lets pending events run (repaints, clicks, timers), as long work does between steps. Main thread only:
// elsewhere it does nothing.
void ProcessMessages();

// The hourglass for its lifetime; nestable, the outermost one restores the cursor.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    // How many are alive on the main thread (others do nothing).
    static int depth();

private:
    bool active_;
};

} // namespace platform::ui
