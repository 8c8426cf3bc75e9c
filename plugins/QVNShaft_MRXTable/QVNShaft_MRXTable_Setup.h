#pragma once
// The engine's MRX settings (unit QVNShaft_MRXTable_Setup): the headless model of the set-up dialog, the
// dialog TFRM_ShaftSetup, SP_RunSetup and SP_NotifyEngineChange.

#include "plugins/QVNShaft_MRXTable/QVNShaft_MRXTable_DataModule.h"
#include "plugins/shaftkit/ShaftSettings.h"

#include <QDialog>
#include <QStringList>
#include <memory>

namespace Ui {
class TFRM_ShaftSetup;
}

namespace mrx {

// The engine's row as the dialog edits it; a new row (only EngineName) is stored only by post() (OK).
class MrxSetupModel : public ventrix::shaftkit::SettingsRow {
public:
    MrxSetupModel(platform::db::Table& settings, const QString& engineName);

    // The database aliases of the configuration.
    QStringList aliasNames() const;
    // The table files of the alias's folder, with their extensions; empty for no or an unknown alias.
    QStringList tableNames(const QString& alias) const;

    // An LQT outside 0 to 2 raises and stores nothing.
    void post();

private:
    platform::db::Table& settings_;
};

class TFRM_ShaftSetup : public QDialog {
public:
    explicit TFRM_ShaftSetup(MrxSetupModel& model, QWidget* parent = nullptr);
    ~TFRM_ShaftSetup() override;
    void readControls();

private:
    void fillTables();

    MrxSetupModel& model_;
    std::unique_ptr<Ui::TFRM_ShaftSetup> ui_;
};

void runSetup(const QString& engineName);
void notifyEngineChange(const QString& oldName, const QString& newName, bool deleteIt);

} // namespace mrx
