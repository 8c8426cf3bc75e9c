#pragma once
// The export screen: a thin form over ExportDataModel.

#include "app/office/ExportDataModel.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TFRM_ExportData;
}

class TFRM_ExportData : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = qvnw::office::ExportDataModel::kHelpContext;

    explicit TFRM_ExportData(qvnw::TDM_QVNW& dm, QWidget* parent = nullptr);
    ~TFRM_ExportData() override;

    qvnw::office::ExportDataModel& model() { return model_; }
    // Shows the model's state.
    void refresh();

    void BTN_ExportClick();
    void BTN_BrowseTargetClick();
    void BTN_ChangeDateClick();
    void BTN_LastExportDateResetClick();

private:
    void takeChoices();

    std::unique_ptr<Ui::TFRM_ExportData> ui;
    qvnw::office::ExportDataModel model_;
    bool editingDate_ = false;
};

// The main window's "&Export data": the datalogger plug-in is loaded without its copy of the main data
// module while the screen is open, and with it again afterwards.
void runExportData(qvnw::TDM_QVNW& dm, QWidget* parent);
