#pragma once
// "Select ship": a thin form over OfficeSelectShipModel with the list of ship names.

#include "app/office/OfficeSelectShipModel.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TFRM_OfficeSelectShip;
}

namespace qvnw {

class TFRM_QVNMain;

class TFRM_OfficeSelectShip : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 43;

    TFRM_OfficeSelectShip(TDM_QVNW& dm, QWidget* parent = nullptr);
    ~TFRM_OfficeSelectShip() override;

    office::OfficeSelectShipModel& model() { return model_; }
    // Runs before the switch (the main window closes its open data set); false stops the selection.
    std::function<bool()> beforeSelect;

    QString selectedShip() const;
    void BTN_OKClick();

protected:
    void done(int result) override;

private:
    std::unique_ptr<Ui::TFRM_OfficeSelectShip> ui;
    office::OfficeSelectShipModel model_;
};

// The main window's "Se&lect ship" (also at the start of the office modes): the vessel list first while it
// is empty, then the selection; afterwards the caption and the actions follow the vessel.
void runSelectShip(TDM_QVNW& dm, TFRM_QVNMain& main);

} // namespace qvnw
