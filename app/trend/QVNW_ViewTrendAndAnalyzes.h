#pragma once
// "Trend and Analysis Selections": a thin form over TrendSelectionModel. The engine first, then the
// criteria; the count of the picked sets shows below and enables OK from two sets on.

#include "app/trend/TrendSelection.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TFRM_ViewTrendAndAnalyzes;
}

namespace qvnw {

class TFRM_ViewTrendAndAnalyzes : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 38;

    explicit TFRM_ViewTrendAndAnalyzes(TDM_QVNW& dm, QWidget* parent = nullptr);
    ~TFRM_ViewTrendAndAnalyzes() override;

    TrendSelectionModel& model() { return model_; }

private:
    void chooseEngine(int index);
    void showCriteria();
    void showPeriod();
    void rangeChanged();
    void showCount();

    std::unique_ptr<Ui::TFRM_ViewTrendAndAnalyzes> ui;
    TrendSelectionModel model_;
    bool filling_ = false; // the form sets its own controls: no recount per control
};

} // namespace qvnw
