#pragma once
// TFRM_SystemSetup: the thin widget of system set-up over SystemSetupModel. Controls are bound to the main
// data module's General.DB, EngineTypes.DB and Engines.DB; every decision is the model's.

#include "app/setup/SystemSetupModel.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TFRM_SystemSetup;
}
class QTableView;

namespace platform::db {
class Table;
class DataBinderGroup;
class TableModel;
class LineEditBinder;
class MemoBinder;
class ComboBoxBinder;
} // namespace platform::db

namespace qvnw {

class FiringTabs;

class TFRM_SystemSetup : public QDialog {
    Q_OBJECT
public:
    explicit TFRM_SystemSetup(TDM_QVNW& dm, QWidget* parent = nullptr,
                              SystemSetupModel::Services services = {});
    // Frees and loads the datalogger plug-in again (the model's close).
    ~TFRM_SystemSetup() override;

    SystemSetupModel& model() { return *model_; }

    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindGeneral();
    void bindEngineTypes();
    void bindEngines();
    void connectButtons();
    // A grid of the table's names, renamed in place after a double-click.
    platform::db::TableModel* nameGrid(QTableView* view, platform::db::Table& table, const QString& caption);
    void showGeneration();
    void showTypeState();
    void showEngineState();
    void showEnginesPage();
    void rebuildFiringTabs();
    void showOffsetLabels();
    void setOffsetEditing(bool on);
    bool leaveCalibration();
    void filterGroupLeft();
    void syncFilter();
    void enableEngineControls();
    // Runs work; a failure is shown, never passed on into Qt.
    bool guarded(const std::function<void()>& work);

    // Declared first: it goes last, after the binders, and then loads the datalogger plug-in again.
    std::unique_ptr<SystemSetupModel> model_;
    std::unique_ptr<Ui::TFRM_SystemSetup> ui;
    std::unique_ptr<platform::db::DataBinderGroup> general_;
    std::unique_ptr<platform::db::DataBinderGroup> types_;
    std::unique_ptr<platform::db::DataBinderGroup> engines_;
    platform::db::TableModel* typeGrid_ = nullptr;
    platform::db::TableModel* engineGrid_ = nullptr;
    platform::db::MemoBinder* offsets_ = nullptr;
    platform::db::ComboBoxBinder* engineType_ = nullptr;
    platform::db::ComboBoxBinder* chain_ = nullptr;
    FiringTabs* firingTabs_ = nullptr;
    bool editingOffsets_ = false;
    bool inFilterGroup_ = false;
    bool labelling_ = false;
};

} // namespace qvnw
