/*
 * Holds the sensor/system error box and the notice each error criticality gives. showErrorNotice
 * turns criticality 0 into a beep, 1 into the simple box and 2 into a modal TFrm_Error that
 * carries the row's variable names. Its Off-line button passes them to setVariablesOffLine, which
 * writes VarType on the module's VarConfig.DB or on a table it opens itself, then opens the
 * variable-status screen.
 */
#include "common/CorvelError.h"
#include "base/schema/TableNames.h"

#include "common/CorvelConstants.h"
#include "common/CorvelDialogs.h"
#include "common/CorvelInfoError.h"
#include "common/CorvelMisc.h"
#include "common/CorvelScreens.h"
#include "common/CorvelSession.h"
#include "common/Corvel_DM.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "ui_CorvelError.h"

namespace corvel {

TFrm_Error::TFrm_Error(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TFrm_Error>()) {
    ui_->setupUi(this);
    corvel::prepareErrorForm(*this, *ui_->Img_Error);
    connect(ui_->Cmd_OffLine, &QPushButton::clicked, this, [this] { Cmd_OffLineClick(); });
    connect(ui_->Cmd_Help, &QPushButton::clicked, this, [this] { Cmd_HelpClick(); });
}

TFrm_Error::~TFrm_Error() = default;

QLabel* TFrm_Error::Lbl_ErrMsg() const {
    return ui_->Lbl_ErrMsg;
}
QPushButton* TFrm_Error::Cmd_OffLine() const {
    return ui_->Cmd_OffLine;
}
QPushButton* TFrm_Error::Cmd_Help() const {
    return ui_->Cmd_Help;
}

void TFrm_Error::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Raised and activated after the base show so the box comes in front of other windows.
    raise();
    activateWindow();
}

void TFrm_Error::Cmd_HelpClick() {
    platform::ui::ShowMessage(
        QStringLiteral("This feature is not a part of this version. Please refer to the User Manual !"));
}

void TFrm_Error::Cmd_OffLineClick() {
    try {
        corvel::setVariablesOffLine(varNames_);
    } catch (const std::exception& e) {
        // The screen still opens: the user can set the variables there.
        corvel::logLibraryError(QStringLiteral("CorvelError"), QStringLiteral("Cmd_OffLineClick"),
                                QString::fromUtf8(e.what()), corvel::errLogOnly);
    }
    // accept() follows showSystemScreen, so the box closes once the screen call returns.
    corvel::showSystemScreen(corvel::kScreenVariableStatus, QString());
    accept();
}

using platform::db::Table;

QString sensorErrorText(const QString& message) {
    return QStringLiteral("A sensor/system error occured. \n\nThe original error was : ") + message;
}

QStringList setVariablesOffLine(Table& varConfig, const QStringList& names) {
    QStringList missing;
    // Stops at nine names, at the list's end or at the first empty name: {"T1", "", "T3"} sets
    // only T1.
    for (int i = 0; i < 9 && i < names.size() && !names[i].isEmpty(); ++i) {
        // Locate positions the cursor on the found row, which editAndPost then edits; names not
        // found are returned rather than raising.
        if (!varConfig.Locate(QStringLiteral("VarName"), names[i])) {
            missing << names[i];
            continue;
        }
        platform::db::editAndPost(varConfig, [&] {
            varConfig.FieldByName(QStringLiteral("VarType"))
                .setAsString(QString::fromLatin1(kVarTypeOffLine));
        });
    }
    return missing;
}

QStringList setVariablesOffLine(const QStringList& names) {
    // The module's table is used only while it is open; otherwise a table is opened on the data
    // alias through the default session for this one call.
    if (TDM_Corvel* dm = DM_Corvel(); dm && dm->Tab_VarConfig.Active())
        return setVariablesOffLine(dm->Tab_VarConfig, names);
    Table varConfig(&defaultSession());
    varConfig.setDatabaseName(QString::fromLatin1(ventrix::schema::kDataAlias));
    varConfig.setTableName(QString::fromLatin1(ventrix::schema::kVarConfigTable));
    varConfig.Open();
    return setVariablesOffLine(varConfig, names);
}

void showErrorNotice(int criticality, const QString& message, const QStringList& names) {
    // Only the two boxes need windows; without them the message goes to qWarning and nothing is
    // shown, while a beep still plays.
    if ((criticality == errSimpleBox || criticality == errSensorBox) && !platform::ui::canShowWindows()) {
        qWarning("Corvel: no window can be shown here; the error box is left out: %s", qPrintable(message));
        return;
    }
    switch (criticality) {
    case errBeep:
        platform::ui::Beep();
        break;
    case errSimpleBox:
        showSimpleError(message);
        break;
    case errSensorBox: {
        TFrm_Error form;
        form.Lbl_ErrMsg()->setText(platform::ui::displayText(sensorErrorText(message)));
        // Names are set before execModal so the Off-line button acts on this row's variables.
        form.setVarNames(names);
        platform::ui::execModal(form);
        break;
    }
    // Criticality 3 (errLogOnly) and any other value give no notice.
    default:
        break;
    }
}

} // namespace corvel
