/*
 * Declares the unit-details dialog. It owns its UnitEditModel by value and a binder group over
 * that model's table. The same binders are also listed for committing on OK.
 */
#pragma once
// The unit details: the current UnitsConfig.DB row in data-bound controls, over UnitEditModel.

#include "app/setup/UnitMaintenance.h"

#include <QDialog>
#include <memory>
#include <vector>

namespace Ui {
class TFrm_UnitEdit;
}
namespace platform::db {
class ComboBoxBinder;
class DataBinder;
class DataBinderGroup;
} // namespace platform::db

namespace qvnw {

class TFrm_UnitEdit : public QDialog {
    Q_OBJECT
public:
    TFrm_UnitEdit(TDM_QVNW& dm, const QString& header, QWidget* parent = nullptr);
    ~TFrm_UnitEdit() override;

    UnitEditModel& model() { return model_; }
    std::unique_ptr<Ui::TFrm_UnitEdit> ui;

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void changed();
    void showState();

    UnitEditModel model_;
    std::unique_ptr<platform::db::DataBinderGroup> binders_;
    // Binders for the five line edits and the Internal combo, in bind order; accept commits them
    // in this order.
    std::vector<platform::db::DataBinder*> edits_;
    platform::db::ComboBoxBinder* internal_ = nullptr;
};

} // namespace qvnw
