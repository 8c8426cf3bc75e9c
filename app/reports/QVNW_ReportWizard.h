#pragma once
// TFRM_ReportWizard: "Report Wizard", a thin widget over ReportWizardModel. Only Back and Next move between
// the tabs; the close box and Esc cancel, as Cancel does.

#include "app/reports/ReportWizardModel.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TFRM_ReportWizard;
}

namespace qvnw {

class TFRM_ReportWizard : public QDialog {
public:
    explicit TFRM_ReportWizard(ReportWizardModel& model, QWidget* parent = nullptr);
    ~TFRM_ReportWizard() override;

    std::unique_ptr<Ui::TFRM_ReportWizard> ui;

private:
    void connectButtons();
    void connectChecks();
    void connectChoices();
    void connectTexts();
    void refresh();
    void refreshChoices();

    ReportWizardModel& model_;
};

// The wizard on the model, modal, freed afterwards.
void runReportWizard(ReportWizardModel& model, QWidget* parent);

} // namespace qvnw
