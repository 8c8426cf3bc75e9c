#pragma once
// TFRM_DynamicReportEdit: "Dynamic variable reports", the list of the engines' report templates. A thin
// widget over DynamicReportEditModel.

#include "app/reports/DynamicReportEditModel.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TFRM_DynamicReportEdit;
}

namespace qvnw {

class TDM_QVNW;

class TFRM_DynamicReportEdit : public QDialog {
public:
    explicit TFRM_DynamicReportEdit(const QString& dataFolder, QWidget* parent = nullptr);
    ~TFRM_DynamicReportEdit() override;

    DynamicReportEditModel& model() { return model_; }
    void setDesignerOpener(TemplateDesignerOpener opener) { model_.setDesignerOpener(std::move(opener)); }

    std::unique_ptr<Ui::TFRM_DynamicReportEdit> ui;

private:
    void refresh();

    DynamicReportEditModel model_;
};

// The main window's "Dynamic Variables": the list of the vessel's templates, modal, freed afterwards; Edit
// and New open the designer through opener (none: they say it is not available).
void runDynamicReportEdit(TDM_QVNW& dm, QWidget* parent, TemplateDesignerOpener opener = {});

} // namespace qvnw
