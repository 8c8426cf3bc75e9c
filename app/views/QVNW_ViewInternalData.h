#pragma once
// "Internal data": a thin form over InternalDataModel. The list chooses a cylinder of the open data set; the
// grid shows the seven columns side by side, one line a row.

#include "app/views/InternalDataModel.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TFRM_ViewInternalData;
}

namespace qvnw {

class InternalDataGrid;

class TFRM_ViewInternalData : public QDialog {
    Q_OBJECT
public:
    // Fills the index column and the cylinder list at once; a failure passes to the caller.
    TFRM_ViewInternalData(TDM_QVNW& dm, CylinderFilter& filter, QWidget* parent = nullptr);
    ~TFRM_ViewInternalData() override;

    const InternalDataModel& model() const { return model_; }

private:
    void connectControls();
    // A cylinder chosen in the list; a failure is told in the error box and kept in the error log.
    void ListBox1Click(int row);
    void fillCylinderList();
    void showModel();

    std::unique_ptr<Ui::TFRM_ViewInternalData> ui;
    InternalDataModel model_;
    InternalDataGrid* grid_ = nullptr;
};

// "&View internal data": the view of the open data set, shown modally and freed. With no data set open it
// says so and shows nothing.
void runViewInternalData(TDM_QVNW& dm, QWidget* parent, CylinderFilter& filter);

} // namespace qvnw
