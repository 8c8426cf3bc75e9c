#pragma once
// The import screen: a thin form over ImportDataModel.

#include "app/office/ImportDataModel.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TFRM_ImportData;
}

class TFRM_ImportData : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = qvnw::office::ImportDataModel::kHelpContext;

    TFRM_ImportData(qvnw::TDM_QVNW& dm, const QString& shipName, QWidget* parent = nullptr);
    ~TFRM_ImportData() override;

    qvnw::office::ImportDataModel& model() { return model_; }
    void refresh();

    void BTN_ImportClick();
    void BTN_BrowseClick();

private:
    std::unique_ptr<Ui::TFRM_ImportData> ui;
    qvnw::office::ImportDataModel model_;
};

// The main window's "&Import data", for the vessel whose folder is the data folder.
void runImportData(qvnw::TDM_QVNW& dm, QWidget* parent);
