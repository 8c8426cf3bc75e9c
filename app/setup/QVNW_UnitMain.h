#pragma once
// The unit list: a read-only grid of UnitsConfig.DB with Add, Edit, Delete, Print and Close.

#include <QDialog>
#include <memory>

namespace Ui {
class TFrm_Units;
}
namespace platform::db {
class TableModel;
}

namespace qvnw {

class TDM_QVNW;

class TFrm_Units : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Units(TDM_QVNW& dm, QWidget* parent = nullptr);
    ~TFrm_Units() override;

    std::unique_ptr<Ui::TFrm_Units> ui;

private:
    void openDetails(const QString& header);

    TDM_QVNW& dm_;
    platform::db::TableModel* grid_ = nullptr;
};

} // namespace qvnw
