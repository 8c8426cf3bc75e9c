#pragma once
// TFRM_DataloggerSetup: the window of the installation's set-up. Its layout is the .ui file; the grids and
// fields are bound to the plug-in's tables, and every action is the model's (QVNDLog_RT6000_Setup.h).

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Setup.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QTableView;

namespace Ui {
class TFRM_DataloggerSetup;
}
namespace platform::db {
class DataBinder;
class TableModel;
} // namespace platform::db

namespace rt6000 {

class TFRM_DataloggerSetup : public QDialog {
public:
    TFRM_DataloggerSetup(TRt6000Setup& setup, QWidget* parent = nullptr);
    ~TFRM_DataloggerSetup() override;

    // Shows the model's state again: enabling, pick lists, grids.
    void refresh();

    void reject() override;

private:
    // The construction's steps, in this order.
    void fillChoiceLists();
    void bindSerialSettings();
    void bindBoxAndEngineFields();
    void buildBoxGrids();
    void buildEngineGrids();
    void connectGridMoves();
    void connectSensorChoices();
    void connectButtons();
    void connectAutoPulseCount();
    void showForm();

    platform::db::TableModel* grid(QTableView* view, platform::db::Table& table,
                                   const QList<std::pair<QString, QString>>& columns);
    void bindEdits(platform::db::Table& table, const QList<std::pair<QLineEdit*, QString>>& edits);
    void sensorChosen(void (TRt6000Setup::*handler)(const QString&), const char* field, const QString& name);
    void action(const std::function<void()>& work);

    std::unique_ptr<Ui::TFRM_DataloggerSetup> ui;
    TRt6000Setup& setup_;
    std::vector<std::unique_ptr<platform::db::DataBinder>> binders_;
    std::vector<platform::db::TableModel*> grids_;
    platform::db::TableModel* analog_ = nullptr;
    platform::db::TableModel* counters_ = nullptr;
    platform::db::TableModel* engineChannels_ = nullptr;
};

// Datalogger_RunSetup: the full set-up, or with UserConfigOnly only the serial-port panel.
void RunSetup(bool UserConfigOnly);
// Datalogger_RunEngineSpecificSetup: the set-up opened on its engine page.
void RunEngineSpecificSetup();

} // namespace rt6000
