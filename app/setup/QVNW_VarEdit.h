#pragma once
// The variable details: the current VarConfig.DB row in data-bound controls, over VarEditModel.

#include "app/setup/VarMaintenance.h"
#include "platform/db/Field.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class TFRM_VarsEdit;
}
namespace platform::db {
class DataBinder;
class DataBinderGroup;
} // namespace platform::db

namespace qvnw {

class TFRM_VarsEdit : public QDialog {
    Q_OBJECT
public:
    TFRM_VarsEdit(TDM_QVNW& dm, const QString& header, QWidget* parent = nullptr);
    ~TFRM_VarsEdit() override;

    VarEditModel& model() { return model_; }
    std::unique_ptr<Ui::TFRM_VarsEdit> ui;

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void changed();
    void navigate(void (platform::db::Table::*move)());
    // Writes what the edits hold into the row; false when a field refused it (the user was told).
    bool commitEdits();
    void showState();
    bool guarded(const std::function<void()>& step);

    VarEditModel model_;
    std::unique_ptr<platform::db::DataBinderGroup> binders_;
    std::vector<platform::db::DataBinder*> edits_;
    // The name field's change handler while the details are shown, and the one it had before.
    platform::db::Field* nameField_ = nullptr;
    platform::db::Field::ChangeHandler keptNameChange_;
};

} // namespace qvnw
