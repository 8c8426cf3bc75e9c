/*
 * Lists the ship names from OfficeSelectShipModel with the current ship preselected. On OK or a
 * double click, the chosen name goes to the model's Select once the optional beforeSelect hook
 * agrees. done calls the model's FormClose before the dialog closes. runSelectShip first opens the
 * vessel configuration when the ship list is open but empty, then shows the selection, then brings
 * the main window's caption and actions up to date.
 */
#include "app/office/QVNW_OfficeSelectShip.h"

#include "app/main/QVNW_Main.h"
#include "app/office/QVNW_OfficeConfigVessels.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "ui_QVNW_OfficeSelectShip.h"

namespace qvnw {

TFRM_OfficeSelectShip::TFRM_OfficeSelectShip(TDM_QVNW& dm, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_OfficeSelectShip>()), model_(dm) {
    ui->setupUi(this);
    ui->LB_Ships->addItems(model_.shipNames());
    const auto current = ui->LB_Ships->findItems(model_.currentShip(), Qt::MatchExactly);
    // When the current ship is not in the list, row 0 is selected. On an empty list nothing is
    // selected, and selectedShip returns an empty name.
    ui->LB_Ships->setCurrentRow(current.isEmpty() ? 0 : ui->LB_Ships->row(current.first()));
    connect(ui->BTN_OK, &QPushButton::clicked, this, &TFRM_OfficeSelectShip::BTN_OKClick);
    connect(ui->LB_Ships, &QListWidget::itemDoubleClicked, this, &TFRM_OfficeSelectShip::BTN_OKClick);
    connect(ui->BTN_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BTN_Help, &QPushButton::clicked, this, [] {
        if (platform::ui::HelpHandler help = platform::ui::helpHandler())
            help(HelpContext);
    });
}

TFRM_OfficeSelectShip::~TFRM_OfficeSelectShip() = default;

QString TFRM_OfficeSelectShip::selectedShip() const {
    const QListWidgetItem* item = ui->LB_Ships->currentItem();
    return item ? item->text() : QString();
}

void TFRM_OfficeSelectShip::BTN_OKClick() {
    const QString ship = selectedShip();
    // With nothing selected, OK does nothing and the form stays open.
    if (ship.isEmpty())
        return;
    const platform::ui::WaitCursor wait;
    hide();
    // accept is reached even when beforeSelect returns false, so a refusal closes the form without
    // switching ships.
    if (!beforeSelect || beforeSelect())
        model_.Select(ship);
    accept();
}

void TFRM_OfficeSelectShip::done(int result) {
    model_.FormClose();
    QDialog::done(result);
}

void runSelectShip(TDM_QVNW& dm, TFRM_QVNMain& main) {
    platform::db::Table& ships = dm.TBL_OfficeShipList;
    // An inactive ship table skips this check, and the selection opens directly.
    if (ships.Active() && ships.RecordCount() == 0) {
        platform::ui::MessageDlg(
            QStringLiteral("No vessels have been defined in the ship list.\rPlease add vessels."),
            platform::ui::DialogType::Information, platform::ui::Buttons::OK);
        TFRM_OfficeConfigVessels vessels(dm, &main);
        platform::ui::execModal(vessels);
    }
    {
        TFRM_OfficeSelectShip form(dm, &main);
        // Without an open measurement (OpenMeasureKey 0), the switch goes ahead. Otherwise it
        // proceeds only if ACT_CloseExecute returns true.
        form.beforeSelect = [&dm, &main] { return dm.OpenMeasureKey == 0 || main.ACT_CloseExecute(); };
        platform::ui::execModal(form);
    }
    main.UpdateCaption();
    main.applyActionStates();
}

} // namespace qvnw
