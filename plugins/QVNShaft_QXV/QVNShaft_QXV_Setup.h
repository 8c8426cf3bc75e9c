#pragma once
// The engine's QXV settings (unit QVNShaft_QXV_Setup): the headless model of the set-up dialog, the dialog
// TFRM_ShaftSetup, SP_RunSetup and SP_NotifyEngineChange.

#include "plugins/QVNShaft_QXV/QVNShaft_QXV_DataModule.h"
#include "plugins/shaftkit/ShaftSettings.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TFRM_ShaftSetup;
}

namespace qxv {

// The engine's row as the dialog edits it: the stored row, or the defaults of a new one (LQT 1, COM1,
// 9600 baud, request mode) that is stored only by post().
class ShaftSetupModel : public ventrix::shaftkit::SettingsRow {
public:
    ShaftSetupModel(platform::db::Table& settings, const QString& engineName);
    // Values outside the dialog's ranges raise and store nothing.
    void post();
};

class TFRM_ShaftSetup : public QDialog {
public:
    explicit TFRM_ShaftSetup(ShaftSetupModel& model, QWidget* parent = nullptr);
    ~TFRM_ShaftSetup() override;

    // The controls' values into the model (after OK).
    void readControls();

private:
    ShaftSetupModel& model_;
    std::unique_ptr<Ui::TFRM_ShaftSetup> ui_;
};

// Shows the dialog for the engine's row and stores it on OK.
void runSetup(const QString& engineName);
void notifyEngineChange(const QString& oldName, const QString& newName, bool deleteIt);

} // namespace qxv
