/*
 * Shows an error message in a modal box kept above other windows. showSimpleError sets the label
 * through displayText and runs the box on the stack until it is closed.
 */
#include "common/CorvelInfoError.h"

#include "common/CorvelDialogs.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "ui_CorvelInfoError.h"

namespace corvel {

TFrm_SimpleError::TFrm_SimpleError(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TFrm_SimpleError>()) {
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    corvel::prepareErrorForm(*this, *ui_->Img_Error);
}

TFrm_SimpleError::~TFrm_SimpleError() = default;

QLabel* TFrm_SimpleError::Lbl_ErrMsg() const {
    return ui_->Lbl_ErrMsg;
}

void showSimpleError(const QString& message) {
    TFrm_SimpleError form;
    form.Lbl_ErrMsg()->setText(platform::ui::displayText(message));
    platform::ui::execModal(form);
}

} // namespace corvel
