#pragma once
// TFRM_Report: the report dialog. It shows a ReportDialogModel and forwards the buttons to it.

#include "app/reports/ReportDialogModel.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TFRM_Report;
}

namespace qvnw {

class TFRM_Report : public QDialog {
public:
    TFRM_Report(TDM_QVNW& dm, bool dataSetOpen, CompositeSources sources = {}, QWidget* parent = nullptr);
    ~TFRM_Report() override;

    ReportDialogModel& model() { return model_; }
    std::unique_ptr<Ui::TFRM_Report> ui;

private:
    void refresh();
    void printerSetup();

    ReportDialogModel model_;
};

// "&Print report": the dialog, modal, for the open data set (or without one from the extended menus);
// the curves show the engine mean and the reference data as the tool window's check boxes say.
void runReportDialog(TDM_QVNW& dm, QWidget* parent, bool showMean, bool showReference);

} // namespace qvnw
