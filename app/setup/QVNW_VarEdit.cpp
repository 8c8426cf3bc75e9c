/*
 * Shows the current row of VarEditModel's table in data-bound controls and turns the user's
 * actions into model calls. The constructor binds each control to a field through one
 * DataBinderGroup and keeps the line edits and the unit box in edits_, so they can be written back
 * before a move or OK. Every change goes to changed(), which tells the model and then calls
 * showState() to read back which controls the model allows. Model calls that may throw run through
 * guarded(). The name field's change handler is replaced while the dialog lives and put back by
 * the destructor.
 */
#include "app/setup/QVNW_VarEdit.h"

#include "platform/dbwidgets/DataBinder.h"
#include "platform/dbwidgets/DataBinderLink.h"
#include "platform/ui/Dialogs.h"
#include "ui_QVNW_VarEdit.h"

namespace qvnw {

namespace ui_ = platform::ui;
using platform::db::Table;

TFRM_VarsEdit::TFRM_VarsEdit(TDM_QVNW& dm, const QString& header, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_VarsEdit>()), model_(dm, header) {
    ui->setupUi(this);
    ui->LBL_Header->setText(header);
    Table& vars = model_.table();
    // The group reads and writes the model's table; a failure it reports arrives as errorOccurred
    // and is shown as an error box.
    binders_ = std::make_unique<platform::db::DataBinderGroup>(vars, this);
    connect(binders_.get(), &platform::db::DataBinderGroup::errorOccurred, this,
            [](const QString& m) { ui_::MessageDlg(m, ui_::DialogType::Error, ui_::Buttons::OK); });
    // Each line edit joins edits_ so commitEdits() writes it. textEdited fires only for the user's
    // own typing, so a refresh from the row does not count as a change.
    for (const auto& [edit, field] : {std::pair{ui->DBE_VarName, "VarName"},
                                      {ui->DBE_InstDecimals, "InstDecimals"},
                                      {ui->DBE_InstMin, "InstMin"},
                                      {ui->DBE_InstMax, "InstMax"},
                                      {ui->DBE_JQDRefVar, "JQDRefVar"}}) {
        edits_.push_back(&binders_->bind(edit, QString::fromLatin1(field)));
        connect(edit, &QLineEdit::textEdited, this, &TFRM_VarsEdit::changed);
    }
    // The variable type and MRX boxes are bound but not added to edits_, so commitEdits() never
    // writes them.
    binders_->bind(ui->DBCB_VarType, QStringLiteral("VarType")).setItems(variableTypes());
    // The unit binder is pushed after all the line edits, so edits_.back() in the unit handler
    // below is this binder; pushing another binder after it would break that handler.
    auto& unit = binders_->bind(ui->DBLCB_InstUnit, QStringLiteral("InstUnit"));
    unit.setItems(model_.unitNames());
    edits_.push_back(&unit);
    binders_->bind(ui->DBCB_MRXRefVar, QStringLiteral("MRXRefVar"));
    // A change of the name enables OK however it is made: typed, pasted or set by a script.
    if (platform::db::Field* name = vars.FindField(QStringLiteral("VarName"))) {
        nameField_ = name;
        // The earlier handler is kept so it still runs before changed(), and so the destructor can
        // put it back.
        keptNameChange_ = name->OnChange();
        name->setOnChange([this](platform::db::Field& f) {
            if (keptNameChange_)
                keptNameChange_(f);
            changed();
        });
    }
    for (QComboBox* combo : {ui->DBCB_VarType, ui->DBLCB_InstUnit, ui->DBCB_MRXRefVar})
        connect(combo, &QComboBox::activated, this, &TFRM_VarsEdit::changed);
    // Picking a unit writes it into the row at once, so refreshUnit() sees the new unit and the
    // Min/Max unit labels follow it. This runs after the changed() connection made just above.
    connect(ui->DBLCB_InstUnit, &QComboBox::activated, this, [this] {
        edits_.back()->commit();
        model_.refreshUnit();
        showState();
    });
    connect(ui->Nav_First, &QPushButton::clicked, this, [this] { navigate(&Table::First); });
    connect(ui->Nav_Prior, &QPushButton::clicked, this, [this] { navigate(&Table::Prior); });
    connect(ui->Nav_Next, &QPushButton::clicked, this, [this] { navigate(&Table::Next); });
    connect(ui->Nav_Last, &QPushButton::clicked, this, [this] { navigate(&Table::Last); });
    // The controls are refreshed and the states re-read whether or not the rename threw.
    connect(ui->Btn_EditVarName, &QPushButton::clicked, this, [this] {
        guarded([this] { model_.rename(); });
        binders_->refresh();
        showState();
    });
    connect(ui->BTN_OK, &QPushButton::clicked, this, &TFRM_VarsEdit::accept);
    connect(ui->BTN_Cancel, &QPushButton::clicked, this, &TFRM_VarsEdit::reject);
    connect(ui->BTN_Help, &QPushButton::clicked, this, [] {
        ui_::ShowMessage(
            QStringLiteral("This feature is not a part of this version. Please refer to user manual!"));
    });
}

// Gives the field back its earlier handler, so the lambda that captures this is not called once
// the dialog is gone.
TFRM_VarsEdit::~TFRM_VarsEdit() {
    if (nameField_)
        nameField_->setOnChange(keptNameChange_);
}

// The model is activated on every show, and then the controls re-read the row before focus and
// button states are set.
void TFRM_VarsEdit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    model_.activate();
    binders_->refresh();
    ui->DBE_VarName->setFocus();
    showState();
}

// Returns true only when step finished; any std::exception becomes an error box and false.
bool TFRM_VarsEdit::guarded(const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        ui_::MessageDlg(platform::db::failureText(e), ui_::DialogType::Error, ui_::Buttons::OK);
        return false;
    }
}

void TFRM_VarsEdit::changed() {
    model_.changed();
    showState();
}

// move is a Table member such as &Table::Next, applied inside the callable handed to the model.
// When a binder refuses its text, no move is made, but the controls are still refreshed.
void TFRM_VarsEdit::navigate(void (Table::*move)()) {
    // A change not yet written (text still being typed) is part of what the move stores, under OK's check.
    if (commitEdits())
        guarded([&] { model_.navigate([move](Table& t) { (t.*move)(); }); });
    binders_->refresh();
    showState();
}

// Stops at the first binder that refuses, so the edits after it stay unwritten.
bool TFRM_VarsEdit::commitEdits() {
    for (platform::db::DataBinder* b : edits_)
        if (!b->commit())
            return false;
    return true;
}

void TFRM_VarsEdit::showState() {
    ui->BTN_OK->setEnabled(model_.okEnabled());
    ui->DBE_VarName->setEnabled(model_.nameEnabled());
    ui->Btn_EditVarName->setEnabled(model_.renameEnabled());
    ui->LBL_MinUnit->setText(model_.unitText());
    ui->LBL_MaxUnit->setText(model_.unitText());
}

// Once the details close, what the edits still hold is never written (an edit finishes as it loses focus,
// after the row was stored or dropped).
void TFRM_VarsEdit::accept() {
    if (!commitEdits())
        return;
    bool close = false;
    // Closes only when ok() ran without throwing and returned true. The binders go read-only
    // before the base accept, so nothing left in the edits is written afterwards.
    if (guarded([&] { close = model_.ok(); }) && close) {
        binders_->setReadOnly(true);
        QDialog::accept();
    }
}

void TFRM_VarsEdit::reject() {
    // A failing cancel is shown, but the dialog still closes.
    guarded([this] { model_.cancel(); });
    binders_->setReadOnly(true);
    QDialog::reject();
}

} // namespace qvnw
