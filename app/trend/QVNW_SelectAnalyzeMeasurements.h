#pragma once
// "Select Datasets to Analyse": the engine's data sets in a grid whose "Include" column the user ticks;
// the other columns only show. The selection model filters the list; its caller closes it with the result.

#include <QDialog>
#include <memory>

namespace Ui {
class TFRM_SelectAnalyzeDataset;
}

namespace qvnw {

class TrendSelectionModel;

class TFRM_SelectAnalyzeDataset : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 39;

    explicit TFRM_SelectAnalyzeDataset(TrendSelectionModel& model, QWidget* parent = nullptr);
    ~TFRM_SelectAnalyzeDataset() override;

private:
    std::unique_ptr<Ui::TFRM_SelectAnalyzeDataset> ui;
};

} // namespace qvnw
