/*
 * Edits and stores an engine's QXV settings row. ShaftSetupModel holds the stored row or a new one
 * with defaults, and its post refuses values out of range before the shared row stores them. The
 * dialog copies the model into its controls when built, and readControls copies them back.
 * runSetup hands both types and the module slot to the shared set-up dialog, and
 * notifyEngineChange passes a rename or a deletion to the shared settings code with the module's
 * error writer.
 */
#include "plugins/QVNShaft_QXV/QVNShaft_QXV_Setup.h"

#include "platform/db/DbErrors.h"
#include "platform/ui/Dialogs.h"
#include "plugins/shaftkit/ShaftSettings.h"
#include "ui_QVNShaft_QXV_Setup.h"

namespace qxv {

ShaftSetupModel::ShaftSetupModel(platform::db::Table& settings, const QString& engineName)
    : SettingsRow(settings, engineName,
                  {{QStringLiteral("LQTNo"), 1},
                   {QStringLiteral("ComPort"), 1},
                   {QStringLiteral("BaudRate"), 9600},
                   {QStringLiteral("AutoMode"), false}}) {}

void ShaftSetupModel::post() {
    const int lqt = value(QStringLiteral("LQTNo")).toInt();
    const int port = value(QStringLiteral("ComPort")).toInt();
    const int baud = value(QStringLiteral("BaudRate")).toInt();
    // Any single value out of range stops the whole post: an LQT number of 2, a COM port of 9, or
    // 19200 baud raises, and nothing is stored.
    if (lqt < 0 || lqt > 1 || port < 1 || port > 8 || (baud != 4800 && baud != 9600))
        throw platform::db::EDatabaseError(
            QStringLiteral(
                "The QXV settings of engine \"%1\" were not stored: LQT number %2 (0 to 1), COM port "
                "%3 (1 to 8) or baud rate %4 (4800 or 9600) is out of range.")
                .arg(value(QStringLiteral("EngineName")).toString())
                .arg(lqt)
                .arg(port)
                .arg(baud));
    // Reached only when every value passed the checks.
    SettingsRow::post();
}

TFRM_ShaftSetup::TFRM_ShaftSetup(ShaftSetupModel& model, QWidget* parent)
    : QDialog(parent), model_(model), ui_(std::make_unique<Ui::TFRM_ShaftSetup>()) {
    ui_->setupUi(this);
    ui_->DBText_EngineName->setText(model_.value(QStringLiteral("EngineName")).toString());
    ui_->DBEdit_LQTNumber->setValue(model_.value(QStringLiteral("LQTNo")).toInt());
    ui_->DBEdit_ComPort->setValue(model_.value(QStringLiteral("ComPort")).toInt());
    // The baud rate is chosen by its text, so the stored 9600 selects the "9600" item.
    ui_->DBCombo_BaudRate->setCurrentText(model_.value(QStringLiteral("BaudRate")).toString());
    (model_.value(QStringLiteral("AutoMode")).toBool() ? ui_->RB_AutoNMEA : ui_->RB_Request)
        ->setChecked(true);
    connect(ui_->BTN_Help, &QPushButton::clicked, this, [] {
        platform::ui::ShowMessage(
            QStringLiteral("Help system is not yet implemented, please refer to User's Manual"));
    });
}

TFRM_ShaftSetup::~TFRM_ShaftSetup() = default;

void TFRM_ShaftSetup::readControls() {
    // Only the model is changed here; storing is left to post.
    model_.setValue(QStringLiteral("LQTNo"), ui_->DBEdit_LQTNumber->value());
    model_.setValue(QStringLiteral("ComPort"), ui_->DBEdit_ComPort->value());
    model_.setValue(QStringLiteral("BaudRate"), ui_->DBCombo_BaudRate->currentText().toInt());
    model_.setValue(QStringLiteral("AutoMode"), ui_->RB_AutoNMEA->isChecked());
}

void runSetup(const QString& engineName) {
    ventrix::shaftkit::runSetupDialog<ShaftSetupModel, TFRM_ShaftSetup>(slot(), engineName);
}

void notifyEngineChange(const QString& oldName, const QString& newName, bool deleteIt) {
    // The settings table and the error writer are both taken from the module that call gives.
    CallModule call(slot());
    ventrix::shaftkit::notifyEngineChange(call.dm.TBL_QVNShaft, oldName, newName, deleteIt, call.dm.rows(),
                                          QString::fromLatin1(kPluginUnit));
}

} // namespace qxv
