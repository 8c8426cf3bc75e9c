#pragma once
// "Configure Ships": a thin form over OfficeConfigVesselsModel with a grid on the ship list.

#include "app/office/OfficeConfigVesselsModel.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TFRM_OfficeConfigVessels;
}
namespace platform::db {
class TableModel;
}

namespace qvnw {

class TFRM_QVNMain;

class TFRM_OfficeConfigVessels : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 42;

    TFRM_OfficeConfigVessels(TDM_QVNW& dm, QWidget* parent = nullptr);
    ~TFRM_OfficeConfigVessels() override;

    office::OfficeConfigVesselsModel& model() { return model_; }
    // The ship name of the grid's current row; empty for none.
    QString selectedShip() const;

    void BTN_AddClick();
    void BTN_DeleteClick();
    void BTN_RenameClick();

protected:
    void done(int result) override;

private:
    void refresh();
    void onGrid(const std::function<void()>& change);

    std::unique_ptr<Ui::TFRM_OfficeConfigVessels> ui;
    office::OfficeConfigVesselsModel model_;
    std::unique_ptr<platform::db::TableModel> grid_;
};

// The main window's "Confi&gure ships": the vessel list, then the caption and actions; when the current
// vessel was deleted, the ship selection.
void runConfigureShips(TDM_QVNW& dm, TFRM_QVNMain& main);

} // namespace qvnw
