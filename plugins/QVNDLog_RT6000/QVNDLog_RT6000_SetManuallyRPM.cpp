/*
 * A small dialog for typing a speed by hand: its field takes digits only, and askForManualRpm runs
 * it modally, giving nothing on cancel and the value manualRpm makes of the text on OK.
 */
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SetManuallyRPM.h"

#include "platform/ui/Dialogs.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTestData.h"
#include "ui_QVNDLog_RT6000_SetManuallyRPM.h"

#include <QKeyEvent>

namespace rt6000 {

TFrm_SetManuallyRPM::TFrm_SetManuallyRPM(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrm_SetManuallyRPM>()) {
    ui->setupUi(this);
    ui->Txt_RPM->installEventFilter(this);
    ui->Txt_RPM->setFocus();
    connect(ui->BTN_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BTN_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_SetManuallyRPM::~TFrm_SetManuallyRPM() = default;

QLineEdit* TFrm_SetManuallyRPM::Txt_RPM() const {
    return ui->Txt_RPM;
}

bool TFrm_SetManuallyRPM::eventFilter(QObject* watched, QEvent* event) {
    // Txt_RPMKeyPress: digits only; any other character, the erase key too, beeps and is dropped.
    if (watched == ui->Txt_RPM && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys without text, such as arrows and Delete, are neither digit nor typed and pass
        // through.
        const bool digit = text.size() == 1 && text[0] >= u'0' && text[0] <= u'9';
        const bool typed = !text.isEmpty() && text[0].isPrint();
        // Backspace is refused along with printable non-digits.
        if (!digit && (typed || key->key() == Qt::Key_Backspace)) {
            platform::ui::Beep();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<int> askForManualRpm() {
    TFrm_SetManuallyRPM dialog;
    // Anything but OK, Cancel or closing included, gives no value.
    if (platform::ui::execModal(dialog) != platform::ui::mrOk)
        return std::nullopt;
    return manualRpm(dialog.Txt_RPM()->text());
}

} // namespace rt6000
