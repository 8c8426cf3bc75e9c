/*
 * Shows the reference-data candidates of TBL_TempRefData in a read-only grid and lets the user
 * switch between this engine only and all engines of its type. Every switch, including the one
 * that loads the stored choice, goes through choose. choose stores the choice in
 * RefDataSelectionModel, refreshes the grid, and takes the OK state, the Cancel caption and
 * whether the grid or the "no data" label shows from the model. done tells the model whether the
 * dialog was accepted before the dialog closes.
 */
#include "app/views/QVNW_RefDataSelection.h"

#include "platform/dbwidgets/TableModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "ui_QVNW_RefDataSelection.h"

#include <QHeaderView>

namespace qvnw {

TFRM_RefDataSelection::TFRM_RefDataSelection(TDM_QVNW& dm, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_RefDataSelection>()), model_(dm) {
    ui->setupUi(this);
    list_ =
        new platform::db::TableModel(dm.TBL_TempRefData,
                                     {{QStringLiteral("EngineName"), QStringLiteral("Engine"), true},
                                      {QStringLiteral("MeasureDate"), QStringLiteral("Date"), true},
                                      {QStringLiteral("MeasureTime"), QStringLiteral("Time"), true},
                                      {QStringLiteral("MeanPInd"), QStringLiteral("Mean Pind per cyl"), true},
                                      {QStringLiteral("Relevance"), QStringLiteral("Relevance"), true}},
                                     this);
    list_->setReadOnly(true);
    ui->DBGrid_Refdatasets->setModel(list_);
    ui->DBGrid_Refdatasets->verticalHeader()->hide();
    // From here on the table follows the grid's selection, so a clicked row becomes the table's
    // current row, which the header names as the selected reference.
    list_->followSelection(ui->DBGrid_Refdatasets->selectionModel());

    connect(ui->RB_ThisEngineOnly, &QRadioButton::clicked, this, [this] { choose(kRefThisEngine); });
    connect(ui->RB_AllEnginesOfType, &QRadioButton::clicked, this, [this] { choose(kRefAllEnginesOfType); });
    connect(ui->BTN_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BTN_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BTN_Help, &QPushButton::clicked, this, [] {
        if (platform::ui::HelpHandler help = platform::ui::helpHandler())
            help(HelpContext);
    });
    // A double click accepts only while OK is enabled, so it cannot get past what the model
    // allows.
    connect(ui->DBGrid_Refdatasets, &QTableView::doubleClicked, this, [this] {
        if (ui->BTN_OK->isEnabled())
            accept();
    });
    // Loading the stored choice builds the list as a change of it does.
    choose(model_.choice());
}

TFRM_RefDataSelection::~TFRM_RefDataSelection() = default;

void TFRM_RefDataSelection::choose(const QString& value) {
    // Any value other than kRefAllEnginesOfType, including an unrecognised stored choice, is
    // treated as this engine only.
    const bool all = value == kRefAllEnginesOfType;
    (all ? ui->RB_AllEnginesOfType : ui->RB_ThisEngineOnly)->setChecked(true);
    model_.setChoice(all ? kRefAllEnginesOfType : kRefThisEngine);
    // The refresh comes before hasRows and okEnabled are read, so the checks below see the list
    // for the new choice.
    list_->refresh();
    const bool rows = model_.hasRows();
    ui->BTN_OK->setEnabled(model_.okEnabled());
    ui->BTN_Cancel->setText(model_.cancelCaption());
    ui->DBGrid_Refdatasets->setVisible(rows);
    ui->LBL_NoRefData->setVisible(!rows);
    // The grid highlights the table's current row, so what the user sees selected is the reference
    // that will be taken.
    if (rows)
        ui->DBGrid_Refdatasets->selectRow(list_->currentRow());
}

void TFRM_RefDataSelection::done(int result) {
    // OK, Cancel, a double click and Escape all end here, and the model learns which outcome
    // closed the dialog before the base class ends it.
    model_.close(result == QDialog::Accepted);
    QDialog::done(result);
}

bool runRefDataSelection(TDM_QVNW& dm, QWidget* parent) {
    TFRM_RefDataSelection form(dm, parent);
    return platform::ui::execModal(form) == platform::ui::mrOk;
}

} // namespace qvnw
