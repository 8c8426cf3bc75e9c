#pragma once
// "Select Datasets to Analyse": the engine's data sets in a grid whose "Include" column of tick boxes the
// user ticks (a click or Space; each tick is stored at once); the other columns only show. The dialog is
// as wide as its columns, so the tick boxes are in sight. The selection model filters the list; its caller
// closes it with the result.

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
    static constexpr int IncludeColumn = 5;

    explicit TFRM_SelectAnalyzeDataset(TrendSelectionModel& model, QWidget* parent = nullptr);
    ~TFRM_SelectAnalyzeDataset() override;

private:
    void fitColumns();

    std::unique_ptr<Ui::TFRM_SelectAnalyzeDataset> ui;
};

} // namespace qvnw
