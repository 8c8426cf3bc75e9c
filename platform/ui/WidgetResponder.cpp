// The widget responder: the prompts as Qt shows them.
#include "platform/ui/Responder.h"
#include "platform/ui/ZOrder.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <map>

namespace platform::ui {

namespace {

// Custom gives no icon.
QMessageBox::Icon iconOf(DialogType t) {
    switch (t) {
    case DialogType::Warning:
        return QMessageBox::Warning;
    case DialogType::Error:
        return QMessageBox::Critical;
    case DialogType::Information:
        return QMessageBox::Information;
    case DialogType::Confirmation:
        return QMessageBox::Question;
    case DialogType::Custom:
        break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonLook {
    const char* text;
    QMessageBox::ButtonRole role;
};

// The role tells QMessageBox where to place the button and how it treats it; "&" marks the
// keyboard accelerator.
ButtonLook lookOf(Button b) {
    switch (b) {
    case Button::Yes:
        return {"&Yes", QMessageBox::YesRole};
    case Button::No:
        return {"&No", QMessageBox::NoRole};
    case Button::OK:
        return {"OK", QMessageBox::AcceptRole};
    case Button::Cancel:
        return {"Cancel", QMessageBox::RejectRole};
    case Button::Abort:
        return {"&Abort", QMessageBox::RejectRole};
    case Button::Retry:
        return {"&Retry", QMessageBox::AcceptRole};
    case Button::Ignore:
        return {"&Ignore", QMessageBox::AcceptRole};
    case Button::All:
        return {"&All", QMessageBox::YesRole};
    case Button::NoToAll:
        return {"N&o to All", QMessageBox::NoRole};
    case Button::YesToAll:
        return {"Yes to &All", QMessageBox::YesRole};
    case Button::Help:
        return {"&Help", QMessageBox::HelpRole};
    case Button::Close:
        return {"&Close", QMessageBox::RejectRole};
    }
    return {"?", QMessageBox::InvalidRole};
}

// Buttons are added in AllButtons order, and the map turns the clicked button back into a Button.
// The escape button is the one whose result equals dismissResult, so Escape gives what an
// unanswered box would give.
Answer showMessage(const Prompt& p) {
    QMessageBox box(iconOf(p.type), p.caption, QString(), QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Plain text always: a "<" in a message would otherwise turn it into rich text, which ignores line
    // breaks.
    box.setTextFormat(Qt::PlainText);
    keepAboveStayOnTopWindows(box);
    box.setText(displayText(p.text));
    // Keys are the QPushButtons the box owns; they live as long as box.
    std::map<QAbstractButton*, Button> buttons;
    const ModalResult dismissed = dismissResult(p.buttons);
    for (Button b : AllButtons) {
        if (!p.buttons.contains(b))
            continue;
        const ButtonLook look = lookOf(b);
        QPushButton* qb = box.addButton(QString::fromLatin1(look.text), look.role);
        buttons[qb] = b;
        if (p.defaultButton == b)
            box.setDefaultButton(qb);
        if (resultOf(b) == dismissed)
            box.setEscapeButton(qb);
    }
    // exec returns after every click, Help included. Help calls the handler and reopens the box
    // unless endPrompts has run, in which case the dismiss result ends the loop. A closed box with
    // no clicked button misses the map and also gives the dismiss result.
    for (;;) {
        box.exec();
        const auto it = buttons.find(box.clickedButton());
        if (it == buttons.end())
            return {dismissed, {}};
        if (it->second != Button::Help)
            return {resultOf(it->second), {}};
        if (promptsEnded())
            return {dismissed, {}};
        // Help shows help and leaves the question open.
        if (HelpHandler help = helpHandler())
            help(p.helpContext);
    }
}

// Only OK returns the typed text; Cancel or closing gives mrCancel with an empty value.
Answer askText(const Prompt& p) {
    QInputDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(p.caption);
    dlg.setLabelText(displayText(p.text));
    dlg.setTextValue(p.value);
    keepAboveStayOnTopWindows(dlg);
    if (dlg.exec() != QDialog::Accepted)
        return {mrCancel, {}};
    return {mrOk, dlg.textValue()};
}

// Kinds other than save and folder take the open branch. p.value preselects a file name, and an
// accept that selected nothing counts as a cancel.
Answer askFile(const Prompt& p) {
    QFileDialog dlg(QApplication::activeWindow(), p.caption, p.initialDir, p.filter);
    keepAboveStayOnTopWindows(dlg);
    switch (p.kind) {
    case PromptKind::SaveFile:
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        break;
    case PromptKind::Folder:
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
        break;
    default:
        dlg.setFileMode(QFileDialog::ExistingFile);
        break;
    }
    if (!p.value.isEmpty())
        dlg.selectFile(p.value);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {mrCancel, {}};
    return {mrOk, dlg.selectedFiles().constFirst()};
}

} // namespace

// Throws when there is no widget application instead of showing nothing. A Modal prompt must carry
// its dialog, which runs its own exec; its code becomes a result through modalResultOf. The line
// after the switch is reached only by a value outside PromptKind.
Answer WidgetResponder::respond(const Prompt& p) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw UiError(QStringLiteral("Cannot show the %1 \"%2\": this program runs without windows.")
                          .arg(promptKindName(p.kind), p.text));
    switch (p.kind) {
    case PromptKind::Message:
        return showMessage(p);
    case PromptKind::Input:
        return askText(p);
    case PromptKind::OpenFile:
    case PromptKind::SaveFile:
    case PromptKind::Folder:
        return askFile(p);
    case PromptKind::Modal:
        if (!p.dialog)
            throw UiError(QStringLiteral("A modal form was requested without its dialog."));
        keepAboveStayOnTopWindows(*p.dialog);
        return {modalResultOf(p.dialog->exec()), {}};
    }
    return {mrCancel, {}};
}

// One label window serves every notice. QPointer reads null once the label is deleted, so an empty
// text deletes it and the next notice builds a new one.
void WidgetResponder::notice(const QString& text) {
    static QPointer<QLabel> window;
    if (text.isEmpty()) {
        delete window.data();
        return;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (!window) {
        window = new QLabel;
        // Qt::Dialog makes the label a window of its own, and the stay-on-top hint keeps it above
        // other windows during the wait.
        window->setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
        window->setWindowTitle(QGuiApplication::applicationDisplayName());
        window->setTextFormat(Qt::PlainText);
        window->setMargin(16);
    }
    window->setText(displayText(text));
    window->adjustSize();
    window->show();
    window->raise();
    // The wait that follows may run no events: the text is painted now.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WidgetResponder::beep() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

} // namespace platform::ui
