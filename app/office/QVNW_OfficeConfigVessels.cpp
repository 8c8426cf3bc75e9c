/*
 * Edits the office ship list through a grid bound directly to TBL_OfficeShipList, while Add,
 * Delete and Rename go through OfficeConfigVesselsModel. Every button runs through onGrid, which
 * first posts any pending grid edit and afterwards refreshes the grid and the button states.
 * Closing the form, by OK or otherwise, posts a pending edit the same way before the model's
 * FormClose. runConfigureShips shows the form and reads from the model whether the current ship
 * was deleted. It updates the main window and, in that case, asks for another ship.
 */
#include "app/office/QVNW_OfficeConfigVessels.h"

#include "app/main/QVNW_Main.h"
#include "app/office/QVNW_OfficeSelectShip.h"
#include "platform/dbwidgets/TableModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "ui_QVNW_OfficeConfigVessels.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStyledItemDelegate>

namespace qvnw {

namespace {

// The Autoimport column offers "True" and "False".
class PickListDelegate : public QStyledItemDelegate {
public:
    PickListDelegate(QStringList items, QObject* parent)
        : QStyledItemDelegate(parent), items_(std::move(items)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* box = new QComboBox(parent);
        box->addItems(items_);
        return box;
    }
    // MatchFixedString compares without regard to case, so a stored "true" selects "True". A value
    // not in the list makes findText return -1, which std::max turns into the first item.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* box = static_cast<QComboBox*>(editor);
        box->setCurrentIndex(
            std::max(0, box->findText(index.data(Qt::EditRole).toString(), Qt::MatchFixedString)));
    }
    // The combo box's text is written back as the edit value, so the cell receives one of the
    // offered strings exactly.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }

private:
    QStringList items_;
};

} // namespace

TFRM_OfficeConfigVessels::TFRM_OfficeConfigVessels(TDM_QVNW& dm, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_OfficeConfigVessels>()), model_(dm) {
    ui->setupUi(this);
    using Column = platform::db::TableModel::Column;
    // The column order here sets the grid's column numbers: 0 ShipName, 1 ShipID, 2 Autoimport, 3
    // SourceDirectory.
    grid_ = std::make_unique<platform::db::TableModel>(
        dm.TBL_OfficeShipList,
        QList<Column>{{QStringLiteral("ShipName"), QStringLiteral("Name:"), true},
                      {QStringLiteral("ShipID"), QStringLiteral("ID:"), false},
                      {QStringLiteral("Autoimport"), QStringLiteral("Autoimport"), false},
                      {QStringLiteral("SourceDirectory"), QStringLiteral("Source Directory"), false}});
    ui->Grid_Ships->setModel(grid_.get());
    grid_->followSelection(ui->Grid_Ships->selectionModel());
    // Column 2 is Autoimport in the list above. The view is the delegate's parent and owns it.
    ui->Grid_Ships->setItemDelegateForColumn(
        2, new PickListDelegate({QStringLiteral("True"), QStringLiteral("False")}, ui->Grid_Ships));
    ui->Grid_Ships->horizontalHeader()->setStretchLastSection(true);
    // Errors the table model reports are shown as error boxes rather than passed to the caller.
    connect(grid_.get(), &platform::db::TableModel::errorOccurred, this, [](const QString& message) {
        platform::ui::MessageDlg(message, platform::ui::DialogType::Error, platform::ui::Buttons::OK);
    });
    connect(ui->BTN_Add, &QPushButton::clicked, this, &TFRM_OfficeConfigVessels::BTN_AddClick);
    connect(ui->BTN_Delete, &QPushButton::clicked, this, &TFRM_OfficeConfigVessels::BTN_DeleteClick);
    connect(ui->BTN_Rename, &QPushButton::clicked, this, &TFRM_OfficeConfigVessels::BTN_RenameClick);
    connect(ui->BTN_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BTN_Help, &QPushButton::clicked, this, [] {
        if (platform::ui::HelpHandler help = platform::ui::helpHandler())
            help(HelpContext);
    });
    refresh();
}

TFRM_OfficeConfigVessels::~TFRM_OfficeConfigVessels() = default;

QString TFRM_OfficeConfigVessels::selectedShip() const {
    // The view's current index comes first. Without one, the table model's own current row is
    // used. A negative row gives an empty name, and column 0 holds ShipName.
    const int row =
        ui->Grid_Ships->currentIndex().isValid() ? ui->Grid_Ships->currentIndex().row() : grid_->currentRow();
    return row < 0 ? QString() : grid_->index(row, 0).data(Qt::EditRole).toString();
}

void TFRM_OfficeConfigVessels::refresh() {
    grid_->refresh();
    // Delete and Rename need a ship to act on, so both are disabled while the list is empty.
    ui->BTN_Delete->setEnabled(model_.hasShips());
    ui->BTN_Rename->setEnabled(model_.hasShips());
}

void TFRM_OfficeConfigVessels::BTN_AddClick() {
    onGrid([this] { model_.Add(); });
}

void TFRM_OfficeConfigVessels::BTN_DeleteClick() {
    // With no row selected, the name is empty and nothing is deleted, though the grid is still
    // refreshed.
    onGrid([this] {
        if (const QString ship = selectedShip(); !ship.isEmpty())
            model_.Delete(ship);
    });
}

void TFRM_OfficeConfigVessels::BTN_RenameClick() {
    onGrid([this] {
        if (const QString ship = selectedShip(); !ship.isEmpty())
            model_.Rename(ship);
    });
}

void TFRM_OfficeConfigVessels::onGrid(const std::function<void()>& change) {
    // An edit in the grid is posted before the list changes, and the grid shows the list afterwards.
    grid_->submit();
    change();
    refresh();
}

void TFRM_OfficeConfigVessels::done(int result) {
    // done runs for accept and reject alike, so an edit still open in a cell is posted before
    // FormClose in every case.
    grid_->submit();
    model_.FormClose();
    QDialog::done(result);
}

void runConfigureShips(TDM_QVNW& dm, TFRM_QVNMain& main) {
    // The form lives in its own scope. currentDeleted is read while it still exists, and the form
    // is destroyed before the main window updates its caption and actions.
    bool deleted = false;
    {
        TFRM_OfficeConfigVessels form(dm, &main);
        platform::ui::execModal(form);
        deleted = form.model().currentDeleted();
    }
    main.UpdateCaption();
    main.applyActionStates();
    // Only when the previously selected ship was deleted does the user get the notice and the
    // selection screen.
    if (!deleted)
        return;
    platform::ui::MessageDlg(
        QStringLiteral("The previously selected ship was deleted. Please select another."),
        platform::ui::DialogType::Information, platform::ui::Buttons::OK);
    runSelectShip(dm, main);
}

} // namespace qvnw
