#pragma once
// The variable list: a read-only grid of VarConfig.DB with Add, Edit, Delete, Print and Close, over
// VarListModel.

#include "app/setup/VarMaintenance.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TFRM_Vars;
}
namespace platform::db {
class TableModel;
}

namespace qvnw {

class TFRM_Vars : public QDialog {
    Q_OBJECT
public:
    explicit TFRM_Vars(TDM_QVNW& dm, QWidget* parent = nullptr);
    ~TFRM_Vars() override;

    VarListModel& model() { return model_; }
    std::unique_ptr<Ui::TFRM_Vars> ui;

private:
    void openDetails(const QString& header);
    void run(const std::function<void()>& step);

    TDM_QVNW& dm_;
    VarListModel model_;
    platform::db::TableModel* grid_ = nullptr;
};

// "Variables ...": the list shown modally, then the data tables brought in step with the variables.
void runVariableMaintenance(TDM_QVNW& dm, QWidget* parent);

} // namespace qvnw
