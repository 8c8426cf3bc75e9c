#pragma once
// "Perfomance Variables Configuration": a thin form over PerformanceVariablesModel with the editable grid
// of PerformanceVariables.DB; Ctrl+Del deletes the current row after a question.

#include "app/trend/TrendSetup.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TFRM_PerformanceVariablesConfig;
}

namespace platform::db {
class TableModel;
}

namespace qvnw {

class TFRM_PerformanceVariablesConfig : public QDialog {
    Q_OBJECT
public:
    explicit TFRM_PerformanceVariablesConfig(TDM_QVNW& dm, QWidget* parent = nullptr);
    ~TFRM_PerformanceVariablesConfig() override;

    // Ctrl+Del: asks, then deletes the grid's current row.
    void deleteCurrentRow();

private:
    void add();

    std::unique_ptr<Ui::TFRM_PerformanceVariablesConfig> ui;
    PerformanceVariablesModel model_;
    platform::db::TableModel* grid_ = nullptr;
};

} // namespace qvnw
