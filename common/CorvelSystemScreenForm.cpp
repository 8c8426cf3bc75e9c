/*
 * Builds and runs the dialog of a generated system screen. The model reads the lines, then
 * layOutPage and addLine turn each page, group and line into widgets at fixed pixel places. Every
 * edit, status click and OK goes through userAction to the model, and refresh then copies the
 * model's lines back into the widgets. lines_ shares its indexes with the model's lines.
 * validating_ stops a field check from starting while another check or OK runs. ShowSystemScreen
 * checks the tables and the window system, then builds the form, picks the start page and runs it
 * modally.
 */
#include "common/CorvelSystemScreenForm.h"

#include "common/CorvelConstants.h"
#include "common/CorvelDialogs.h"
#include "common/CorvelMisc.h"
#include "common/Corvel_DM.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace corvel {

namespace {

// The fixed places of the generated lines, in pixels inside their group box.
constexpr int kNotebookWidth = 600;
constexpr int kNotebookHeight = 400;
constexpr int kGroupLeft = 20;
constexpr int kFirstGroupTop = 10;
// A line's top is 30 times its slot, and a group is one line taller than its last slot; a group
// without lines gets 40.
constexpr int kLineHeight = 30;
constexpr int kEmptyGroupHeight = 40;

// Changes only the weight of a copy, so group captions turn bold and line widgets plain without
// altering the parent's font.
QFont withWeight(QFont font, bool bold) {
    font.setBold(bold);
    return font;
}

} // namespace

TFrm_InputSettings::TFrm_InputSettings(uint8_t screen, QWidget* parent)
    : QDialog(parent), model_(screen), notebook_(new QTabWidget(this)),
      ok_(new QPushButton(QStringLiteral("&OK"), this)),
      cancel_(new QPushButton(QStringLiteral("&Cancel"), this)),
      help_(new QPushButton(QStringLiteral("&Help"), this)) {
    setObjectName(QStringLiteral("Frm_InputSettings"));
    setWindowTitle(model_.caption());
    notebook_->setObjectName(QStringLiteral("Notebook"));
    notebook_->setGeometry(8, 8, kNotebookWidth, kNotebookHeight);
    // A placeholder page keeps the notebook from being empty until build deletes it.
    notebook_->addTab(new QWidget, QStringLiteral("&First"));
    ok_->setObjectName(QStringLiteral("Cmd_OK"));
    cancel_->setObjectName(QStringLiteral("Cmd_Cancel"));
    help_->setObjectName(QStringLiteral("Cmd_Help"));
    const int buttonTop = kNotebookHeight + 18;
    // The buttons step 90 pixels from the notebook's right edge: OK at x 338, Cancel 428, Help
    // 518, all at y 418, in a dialog fixed at 616 by 453.
    ok_->setGeometry(kNotebookWidth - 3 * 90 + 8, buttonTop, 80, 25);
    cancel_->setGeometry(kNotebookWidth - 2 * 90 + 8, buttonTop, 80, 25);
    help_->setGeometry(kNotebookWidth - 90 + 8, buttonTop, 80, 25);
    ok_->setDefault(true);
    setFixedSize(kNotebookWidth + 16, buttonTop + 35);
    connect(ok_, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(help_, &QPushButton::clicked, this, [] {
        platform::ui::ShowMessage(
            QStringLiteral("This feature is not a part of this version. Please refer to the User Manual !"));
    });
}

TFrm_InputSettings::~TFrm_InputSettings() = default;

// Only std::exception and its subclasses are caught; the routine name goes into the report.
template <typename Action> void TFrm_InputSettings::userAction(const char* routine, Action action) {
    try {
        action();
    } catch (const std::exception& e) {
        reportFormFailure(QStringLiteral("CorvelInputSettings"), routine, e,
                          QStringLiteral("The system screen could not do this: "),
                          QStringLiteral("Check the variable tables and try again."));
    }
}

// With no pages the placeholder stays. Pages are appended after it, so deleting it moves them to
// indexes 0 onward, matching the model's page indexes that showPage uses.
void TFrm_InputSettings::build(corvel::TDM_Corvel& dm) {
    model_.build(dm);
    if (model_.pages().empty())
        return;
    for (const corvel::SystemScreenPage& page : model_.pages())
        layOutPage(page);
    // The placeholder goes once there are pages of the screen's own.
    delete notebook_->widget(0);
    // addLine sets only texts; the enabled state, bold value and checked buttons come from this
    // first refresh.
    refresh();
}

void TFrm_InputSettings::showPage(const QString& tab) {
    if (!model_.pages().empty())
        notebook_->setCurrentIndex(model_.pageIndex(tab));
}

// Groups stack downward from y 10: groups whose last slots are 2 and 4 get y 10 with height 90 and
// y 100 with height 150, each 560 wide.
void TFrm_InputSettings::layOutPage(const corvel::SystemScreenPage& page) {
    auto* sheet = new QWidget;
    notebook_->addTab(sheet, page.caption);
    int top = kFirstGroupTop;
    for (const corvel::SystemScreenGroup& group : page.groups) {
        auto* box = new QGroupBox(group.caption, sheet);
        box->setFont(withWeight(box->font(), true));
        int height = kEmptyGroupHeight;
        if (!group.lines.empty())
            height = kLineHeight * model_.lines().at(group.lines.back()).slot + kLineHeight;
        box->setGeometry(kGroupLeft, top, kNotebookWidth - 2 * kGroupLeft, height);
        for (int index : group.lines)
            addLine(box, index);
        top += height;
    }
}

void TFrm_InputSettings::addLine(QWidget* group, int index) {
    const corvel::SystemScreenLine& line = model_.lines().at(index);
    const bool status = model_.statusScreen();
    const QFont normal = withWeight(group->font(), false);
    const int top = kLineHeight * line.slot;
    // lines_ grows to fit the index; entries without widgets keep null pointers, which refresh
    // skips.
    if (lines_.size() <= size_t(index))
        lines_.resize(index + 1);
    LineWidgets& w = lines_[index];
    w.caption = new QLabel(line.caption, group);
    w.caption->setFont(normal);
    w.caption->setGeometry(20, top, 165, 21);
    if (status) {
        auto* choice = new QWidget(group);
        // The container starts 10 pixels above the line and the buttons 10 pixels inside it, so
        // they align with the line's top.
        choice->setGeometry(190, top - 10, 150, 30);
        w.onLine = new QRadioButton(QString::fromLatin1(corvel::kVarTypeOnLine), choice);
        w.offLine = new QRadioButton(QString::fromLatin1(corvel::kVarTypeOffLine), choice);
        w.onLine->setObjectName(QStringLiteral("Rb_OnLine_") + line.varName);
        w.offLine->setObjectName(QStringLiteral("Rb_OffLine_") + line.varName);
        w.onLine->setGeometry(0, 10, 75, 21);
        w.offLine->setGeometry(75, 10, 75, 21);
        for (QRadioButton* b : {w.onLine, w.offLine})
            b->setFont(normal);
        // The buttons of one line exclude each other, and none is selected for a variable of another type.
        auto* buttons = new QButtonGroup(choice);
        buttons->addButton(w.onLine);
        buttons->addButton(w.offLine);
        connect(w.onLine, &QRadioButton::clicked, this,
                [this, index] { statusClicked(index, LineStatus::OnLine); });
        connect(w.offLine, &QRadioButton::clicked, this,
                [this, index] { statusClicked(index, LineStatus::OffLine); });
    }
    w.value = new QLineEdit(line.text, group);
    w.value->setObjectName(QStringLiteral("Edt_Value_") + line.varName);
    w.value->setFont(normal);
    // The status screen moves value and unit right, to x 360 and 430, to make room for the
    // buttons.
    w.value->setGeometry(status ? 360 : 190, top, 50, 21);
    // textEdited fires only on the user's typing, not on setText, so refresh does not come back
    // here; the last-setting label is updated directly because typed stamps the line.
    connect(w.value, &QLineEdit::textEdited, this, [this, index](const QString& text) {
        userAction("EditChange", [&] { model_.typed(index, text); });
        if (QLabel* label = lines_[index].lastSetting)
            label->setText(model_.lines().at(index).lastSetting);
    });
    connect(w.value, &QLineEdit::editingFinished, this, [this] { valueLeft(); });
    w.unit = new QLabel(line.unitText, group);
    w.unit->setObjectName(QStringLiteral("Lbl_Unit_") + line.varName);
    w.unit->setFont(normal);
    w.unit->setGeometry(status ? 430 : 260, top, 75, 21);
    if (!status) {
        w.lastSetting = new QLabel(line.lastSetting, group);
        w.lastSetting->setObjectName(QStringLiteral("Lbl_LastSetting_") + line.varName);
        w.lastSetting->setFont(normal);
        w.lastSetting->setGeometry(355, top, 125, 21);
    }
}

// A field is rewritten only when its text differs, so an unchanged field keeps the user's cursor;
// on the status screen an enabled value is bold.
void TFrm_InputSettings::refresh() {
    for (size_t i = 0; i < lines_.size(); ++i) {
        LineWidgets& w = lines_[i];
        if (!w.value)
            continue;
        const corvel::SystemScreenLine& line = model_.lines().at(i);
        const bool enabled = model_.valueEnabled(int(i));
        if (w.value->text() != line.text)
            w.value->setText(line.text);
        w.value->setEnabled(enabled);
        w.unit->setEnabled(enabled);
        if (model_.statusScreen()) {
            w.value->setFont(withWeight(w.value->font(), enabled));
            w.onLine->setChecked(line.status == LineStatus::OnLine);
            w.offLine->setChecked(line.status == LineStatus::OffLine);
        }
        if (w.lastSetting)
            w.lastSetting->setText(line.lastSetting);
    }
}

void TFrm_InputSettings::statusClicked(int index, LineStatus status) {
    // refresh runs even when setStatus fails, so the buttons show the model's status again.
    userAction("RadioGroupClick", [&] { model_.setStatus(index, status); });
    refresh();
}

void TFrm_InputSettings::valueLeft() {
    // OK checks the lines itself; leaving a field for it must not warn twice.
    if (validating_ || QApplication::focusWidget() == ok_)
        return;
    // userAction catches std::exception, so the flag is cleared even after a failing check.
    validating_ = true;
    userAction("EditExit", [&] { model_.validate(); });
    validating_ = false;
    // validate can set an out-of-range value to its limit; refresh shows it.
    refresh();
}

void TFrm_InputSettings::okClicked() {
    // Disabled OK and the flag stop a second click or a field losing focus from starting another
    // check while the model stores.
    ok_->setEnabled(false);
    validating_ = true;
    bool stored = false;
    userAction("Cmd_OKClick", [&] { stored = model_.accept(); });
    validating_ = false;
    if (stored) {
        // The dialog's own accept closes it as accepted.
        accept();
        return;
    }
    // A line that holds no number (or a failure) keeps the dialog open for the user to mend it.
    ok_->setEnabled(true);
    refresh();
}

void ShowSystemScreen(uint8_t screen, const QString& startTab) {
    TDM_Corvel* dm = DM_Corvel();
    if (!dm || !dm->Tab_Screen_System.Active() || !dm->Tab_VarConfig.Active())
        throw platform::Exception(
            QStringLiteral("The system screen cannot be shown: the Corvel data module with all its tables is "
                           "not open. Create it first (CorvelCreateDM with 2)."));
    if (!platform::ui::canShowWindows())
        throw platform::Exception(QStringLiteral("The system screen cannot be shown: no window can be shown "
                                                 "here (no widget application, or not its thread)."));
    // The form lives on the stack for the modal run; a screen other than 0 or 1 raises here,
    // before any window appears.
    TFrm_InputSettings form(screen);
    form.build(*dm);
    form.showPage(startTab);
    platform::ui::execModal(form);
}

} // namespace corvel
