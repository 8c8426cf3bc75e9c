#pragma once
// "Trend and Analysis setup": a thin form over RangeSetupModel, a tab per engine above the editable grid
// of the shown engine's load ranges.

#include "app/trend/TrendSetup.h"

#include <QDialog>
#include <memory>

class QTabBar;

namespace Ui {
class TFRM_TrendandAnalyzeSetup;
}

namespace platform::db {
class TableModel;
}

namespace qvnw {

class TFRM_TrendandAnalyzeSetup : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 0;

    explicit TFRM_TrendandAnalyzeSetup(TDM_QVNW& dm, QWidget* parent = nullptr);
    ~TFRM_TrendandAnalyzeSetup() override;

    RangeSetupModel& model() { return model_; }

private:
    void showEngine(int index);
    void autoFill();
    void showError(const char* routine, const std::exception& e);

    std::unique_ptr<Ui::TFRM_TrendandAnalyzeSetup> ui;
    RangeSetupModel model_;
    QTabBar* tabs_ = nullptr;
    platform::db::TableModel* grid_ = nullptr;
};

} // namespace qvnw
