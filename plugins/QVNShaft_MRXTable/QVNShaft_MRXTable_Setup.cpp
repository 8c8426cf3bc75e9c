/*
 * Edits one engine's MRX settings row. MrxSetupModel wraps the row and lists the aliases of the
 * settings table's session and the .db files in an alias's folder. TFRM_ShaftSetup fills its
 * controls from the model, refills both table combos whenever the alias changes, and readControls
 * writes the controls back into the model. post checks the LQT range before storing. runSetup and
 * notifyEngineChange both work on the slot's module.
 */
#include "plugins/QVNShaft_MRXTable/QVNShaft_MRXTable_Setup.h"

#include "common/CorvelInterface.h"
#include "platform/db/DbErrors.h"
#include "platform/ui/Dialogs.h"
#include "plugins/shaftkit/ShaftSettings.h"
#include "ui_QVNShaft_MRXTable_Setup.h"

#include <QDir>

namespace mrx {

MrxSetupModel::MrxSetupModel(platform::db::Table& settings, const QString& engineName)
    : SettingsRow(settings, engineName, {}), settings_(settings) {}

QStringList MrxSetupModel::aliasNames() const {
    return settings_.session() ? settings_.session()->GetAliasNames() : QStringList();
}

// An empty alias, a table with no session, or an alias with no or an empty path gives an empty
// list. Otherwise the list holds the folder's .db files, sorted by name without regard to case.
QStringList MrxSetupModel::tableNames(const QString& alias) const {
    if (alias.isEmpty() || !settings_.session())
        return {};
    const std::optional<QString> path = settings_.session()->aliasPath(alias);
    if (!path || path->isEmpty())
        return {};
    return QDir(*path).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

void MrxSetupModel::post() {
    const int lqt = value(QStringLiteral("LQT")).toInt();
    // For example, LQT 3 raises and names the engine, and the row is not stored; 0, 1 and 2 go on
    // to SettingsRow::post.
    if (lqt < 0 || lqt > 2)
        throw platform::db::EDatabaseError(
            QStringLiteral("The MRX settings of engine \"%1\" were not stored: LQT number %2 is not 0 to 2.")
                .arg(value(QStringLiteral("EngineName")).toString())
                .arg(lqt));
    SettingsRow::post();
}

TFRM_ShaftSetup::TFRM_ShaftSetup(MrxSetupModel& model, QWidget* parent)
    : QDialog(parent), model_(model), ui_(std::make_unique<Ui::TFRM_ShaftSetup>()) {
    ui_->setupUi(this);
    const auto text = [this](const char* field) { return model_.value(QLatin1String(field)).toString(); };
    ui_->DBText_EngineName->setText(text("EngineName"));
    ui_->DBCombo_Alias->addItems(model_.aliasNames());
    ui_->DBCombo_Alias->setCurrentText(text("MRXAlias"));
    // The table combos are filled for the stored alias before their stored names are set, so each
    // name can match an entry in the list.
    fillTables();
    ui_->DBCombo_DataTableName->setCurrentText(text("MRXInstantTableName"));
    // DBCombo_InstantTableName carries MRXOptionsTableName, and readControls keeps the same
    // pairing.
    ui_->DBCombo_InstantTableName->setCurrentText(text("MRXOptionsTableName"));
    ui_->DBEdit_LQTNumber->setValue(model_.value(QStringLiteral("LQT")).toInt());
    ui_->DBEdit_LQTNumber->setFocus();
    // This is connected after the alias text is set, so the constructor fills the tables only
    // once.
    connect(ui_->DBCombo_Alias, &QComboBox::currentTextChanged, this, [this] { fillTables(); });
    connect(ui_->BTN_Help, &QPushButton::clicked, this, [] {
        platform::ui::ShowMessage(
            QStringLiteral("Help system is not yet implemented, please refer to User's Manual"));
    });
}

TFRM_ShaftSetup::~TFRM_ShaftSetup() = default;

void TFRM_ShaftSetup::fillTables() {
    const QStringList tables = model_.tableNames(ui_->DBCombo_Alias->currentText());
    for (QComboBox* combo : {ui_->DBCombo_DataTableName, ui_->DBCombo_InstantTableName}) {
        // Each combo's text is kept across clear and refill, so a chosen table name survives an
        // alias change when the new list still has it.
        const QString text = combo->currentText();
        combo->clear();
        combo->addItems(tables);
        combo->setCurrentText(text);
    }
}

void TFRM_ShaftSetup::readControls() {
    model_.setValue(QStringLiteral("MRXAlias"), ui_->DBCombo_Alias->currentText());
    model_.setValue(QStringLiteral("MRXInstantTableName"), ui_->DBCombo_DataTableName->currentText());
    model_.setValue(QStringLiteral("MRXOptionsTableName"), ui_->DBCombo_InstantTableName->currentText());
    model_.setValue(QStringLiteral("LQT"), ui_->DBEdit_LQTNumber->value());
}

void runSetup(const QString& engineName) {
    ventrix::shaftkit::runSetupDialog<MrxSetupModel, TFRM_ShaftSetup>(slot(), engineName);
}

void notifyEngineChange(const QString& oldName, const QString& newName, bool deleteIt) {
    // CallModule gives access to the slot's module through call.dm, and its settings table is the
    // one changed.
    CallModule call(slot());
    corvel::CorvelErrorSink rows;
    ventrix::shaftkit::notifyEngineChange(call.dm.TBL_QVNShaft, oldName, newName, deleteIt, rows,
                                          QString::fromLatin1(kPluginUnit));
}

} // namespace mrx
