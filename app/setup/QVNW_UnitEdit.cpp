/*
 * Edits one UnitsConfig row through line edits and an Internal combo, all bound by a
 * DataBinderGroup to the model's table. Each user edit calls the model's changed() and then
 * refreshes the button state. Navigation buttons move the table cursor and tell the model. Showing
 * the dialog activates the model and loads the internal-unit list. OK commits every binder before
 * the model's ok, while Cancel always closes.
 */
#include "app/setup/QVNW_UnitEdit.h"

#include "platform/dbwidgets/DataBinder.h"
#include "platform/dbwidgets/DataBinderLink.h"
#include "platform/ui/Dialogs.h"
#include "ui_QVNW_UnitEdit.h"

namespace qvnw {

namespace ui_ = platform::ui;
using platform::db::Table;

namespace {

// Reports a database or model exception as an error dialog, using failureText.
void showFailure(const std::exception& e) {
    ui_::MessageDlg(platform::db::failureText(e), ui_::DialogType::Error, ui_::Buttons::OK);
}

} // namespace

TFrm_UnitEdit::TFrm_UnitEdit(TDM_QVNW& dm, const QString& header, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrm_UnitEdit>()), model_(dm, header) {
    ui->setupUi(this);
    ui->LBL_Header->setText(header);
    binders_ = std::make_unique<platform::db::DataBinderGroup>(model_.table(), this);
    connect(binders_.get(), &platform::db::DataBinderGroup::errorOccurred, this,
            [](const QString& m) { ui_::MessageDlg(m, ui_::DialogType::Error, ui_::Buttons::OK); });
    for (const auto& [edit, field] : {std::pair{ui->DBE_UnitName, "UnitName"},
                                      {ui->DBE_Displayed, "Displayed"},
                                      {ui->DBE_FactorPos, "FactorPos"},
                                      {ui->DBE_FactorNeg, "FactorNeg"},
                                      {ui->DBE_Offset, "Offset"}}) {
        // edits_ keeps each binder in bind order so accept can commit them all.
        edits_.push_back(&binders_->bind(edit, QString::fromLatin1(field)));
        connect(edit, &QLineEdit::textEdited, this, &TFrm_UnitEdit::changed);
    }
    internal_ = &binders_->bind(ui->DBCB_Internal, QStringLiteral("Internal"));
    edits_.push_back(internal_);
    connect(ui->DBCB_Internal, &QComboBox::activated, this, &TFrm_UnitEdit::changed);
    // Moves the cursor with the given Table step; a failure is shown. navigated and showState run
    // even after a failed move.
    const auto move = [this](void (Table::*step)()) {
        try {
            (model_.table().*step)();
        } catch (const std::exception& e) {
            showFailure(e);
        }
        model_.navigated();
        showState();
    };
    connect(ui->Nav_First, &QPushButton::clicked, this, [move] { move(&Table::First); });
    connect(ui->Nav_Prior, &QPushButton::clicked, this, [move] { move(&Table::Prior); });
    connect(ui->Nav_Next, &QPushButton::clicked, this, [move] { move(&Table::Next); });
    connect(ui->Nav_Last, &QPushButton::clicked, this, [move] { move(&Table::Last); });
    connect(ui->BTN_OK, &QPushButton::clicked, this, &TFrm_UnitEdit::accept);
    connect(ui->BTN_Cancel, &QPushButton::clicked, this, &TFrm_UnitEdit::reject);
    connect(ui->BTN_Help, &QPushButton::clicked, this, [] {
        ui_::ShowMessage(QStringLiteral(
            "This feature is not a part of this version. Please refer to installations manual!"));
    });
}

TFrm_UnitEdit::~TFrm_UnitEdit() = default;

void TFrm_UnitEdit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Activation failures are shown, and the combo items, refresh and focus are still set
    // afterwards.
    try {
        model_.activate();
    } catch (const std::exception& e) {
        showFailure(e);
    }
    internal_->setItems(model_.internalUnits());
    binders_->refresh();
    ui->DBE_UnitName->setFocus();
    showState();
}

void TFrm_UnitEdit::changed() {
    model_.changed();
    showState();
}

void TFrm_UnitEdit::showState() {
    // The OK button follows the model's okEnabled state.
    ui->BTN_OK->setEnabled(model_.okEnabled());
    // No change waits unchecked behind a move.
    for (QPushButton* b : {ui->Nav_First, ui->Nav_Prior, ui->Nav_Next, ui->Nav_Last})
        b->setEnabled(!model_.okEnabled() && !model_.adding());
}

void TFrm_UnitEdit::accept() {
    // Stops at the first binder that fails to commit, leaving the dialog open.
    for (platform::db::DataBinder* b : edits_)
        if (!b->commit())
            return;
    try {
        // Closes only when the model's ok returns true.
        if (model_.ok())
            QDialog::accept();
    } catch (const std::exception& e) {
        showFailure(e);
    }
}

void TFrm_UnitEdit::reject() {
    try {
        // A failed cancel is shown, but the dialog still closes.
        model_.cancel();
    } catch (const std::exception& e) {
        showFailure(e);
    }
    QDialog::reject();
}

} // namespace qvnw
