/*
 * Checks execModal with scripted handlers. The responder finds the step by the form's object name,
 * class name or window title, and the form is shown and passed to the handler. The handler's
 * result is returned unless it is mrNone, in which case the form's own result counts. NameForm is
 * a small QDialog with a line edit and an OK/Cancel box, and its showEvent notes that it was
 * really shown.
 */
#include "platform/ui/Dialogs.h"
#include "tests/support/ScriptedResponder.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace platform::ui {
namespace {

using ventrix::test::ScriptedResponder;

// A small form like the system's: a name edit, OK and Cancel; it notes whether it was shown.
class NameForm : public QDialog {
    Q_OBJECT
public:
    // These object names are what findChild and the first script below use to find the form and
    // its edit.
    NameForm() {
        setObjectName("FRM_EngineName");
        setWindowTitle("Engine name");
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        edit->setObjectName("EDT_Name");
        buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(edit);
        layout->addWidget(buttons);
        // OK and Cancel end the dialog through accept and reject, so a clicked button sets the
        // form's result.
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    // Sets shown before calling the base handler, so the test can tell that the form was really
    // made visible during execModal.
    void showEvent(QShowEvent* e) override {
        shown = true;
        QDialog::showEvent(e);
    }
    QLineEdit* edit;
    QDialogButtonBox* buttons;
    bool shown = false;
};

TEST(ExecModal, TheHandlerFillsTheFormAndClicksOk) {
    ScriptedResponder script;
    script.expectModal("FRM_EngineName", [](QDialog& d) {
        d.findChild<QLineEdit*>("EDT_Name")->setText("ME1");
        // Clicking OK accepts the form, and returning mrNone leaves the result to the form, which
        // gives mrOk.
        static_cast<NameForm&>(d).buttons->button(QDialogButtonBox::Ok)->click();
        return mrNone;
    });
    NameForm form;
    EXPECT_EQ(execModal(form), mrOk);
    EXPECT_EQ(form.edit->text(), "ME1");
    EXPECT_TRUE(form.shown);
    // Once execModal returns, the form is hidden again.
    EXPECT_FALSE(form.isVisible());
    const Prompt& p = script.prompts().at(0);
    EXPECT_EQ(p.kind, PromptKind::Modal);
    EXPECT_EQ(p.caption, "Engine name");
    // Scripts name a form by its class, whatever namespace holds the class.
    EXPECT_EQ(p.text, "NameForm");
    EXPECT_EQ(p.dialog, nullptr); // recorded prompts do not keep the form
}

TEST(ExecModal, ResultsFromTheHandlerOrTheForm) {
    struct Case {
        const char* name;
        std::function<ModalResult(QDialog&)> handler;
        ModalResult expected;
    };
    // mrNone hands the decision to the form: rejected or left open it yields mrCancel, and
    // done(mrAll) yields mrAll.
    const Case cases[] = {
        {"returns mrOk", [](QDialog&) { return mrOk; }, mrOk},
        {"returns mrYes", [](QDialog&) { return mrYes; }, mrYes},
        {"rejects",
         [](QDialog& d) {
             d.reject();
             return mrNone;
         },
         mrCancel},
        {"does nothing", [](QDialog&) { return mrNone; }, mrCancel},
        {"done(mrAll)",
         [](QDialog& d) {
             d.done(mrAll);
             return mrNone;
         },
         mrAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedResponder script;
        script.expectModal("NameForm", c.handler);
        NameForm form;
        EXPECT_EQ(execModal(form), c.expected);
        EXPECT_EQ(modalResultOf(form.result()), c.expected); // code reading the form's result sees the same
    }
}

TEST(ExecModal, MatchesByTitleToo) {
    ScriptedResponder script;
    // Matches by the window title set in NameForm's constructor.
    script.expectModal("Engine name", [](QDialog&) { return mrOk; });
    NameForm form;
    EXPECT_EQ(execModal(form), mrOk);
}

} // namespace
} // namespace platform::ui

#include "ModalFormTest.moc"

using platform::ui::ModalResult;
using platform::ui::Prompt;
using platform::ui::PromptKind;
