#pragma once
// "Select reference data": a thin form over RefDataSelectionModel with the list of candidates, whose
// current row is the selected reference.

#include "app/views/RefDataList.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TFRM_RefDataSelection;
}

namespace platform::db {
class TableModel;
}

namespace qvnw {

class TFRM_RefDataSelection : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 208;

    explicit TFRM_RefDataSelection(TDM_QVNW& dm, QWidget* parent = nullptr);
    ~TFRM_RefDataSelection() override;

    RefDataSelectionModel& model() { return model_; }

protected:
    void done(int result) override;

private:
    void choose(const QString& value);

    std::unique_ptr<Ui::TFRM_RefDataSelection> ui;
    RefDataSelectionModel model_;
    platform::db::TableModel* list_ = nullptr;
};

// The tool window's "Select": the dialog, shown modally. True when closed with OK.
bool runRefDataSelection(TDM_QVNW& dm, QWidget* parent);

} // namespace qvnw
