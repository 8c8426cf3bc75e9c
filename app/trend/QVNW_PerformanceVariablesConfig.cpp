/*
 * Wires the performance-variables dialog to its PerformanceVariablesModel. The model's table feeds
 * an editable four-column grid, and the combo box is filled from the model's name choices. Add
 * goes through the model and Ctrl+Del goes through the grid. After each change the grid shows what
 * the table now holds.
 */
#include "app/trend/QVNW_PerformanceVariablesConfig.h"

#include "app/trend/TrendForms.h"
#include "platform/db/Table.h"
#include "platform/dbwidgets/TableModel.h"
#include "platform/ui/Dialogs.h"
#include "ui_QVNW_PerformanceVariablesConfig.h"

#include <QHeaderView>
#include <QShortcut>

namespace qvnw {

TFRM_PerformanceVariablesConfig::TFRM_PerformanceVariablesConfig(TDM_QVNW& dm, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_PerformanceVariablesConfig>()), model_(dm) {
    ui->setupUi(this);
    grid_ = new platform::db::TableModel(model_.table(),
                                         {{QStringLiteral("VarName"), QStringLiteral("Variable Name")},
                                          {QStringLiteral("Description"), QStringLiteral("Description")},
                                          {QStringLiteral("DisplayedName"), QStringLiteral("Displayed Name")},
                                          {QStringLiteral("Included"), QStringLiteral("Included")}},
                                         this);
    ui->DB_PerfVars->setModel(grid_);
    ui->DB_PerfVars->verticalHeader()->hide();
    grid_->followSelection(ui->DB_PerfVars->selectionModel());
    showGridErrors(grid_, this);
    ui->ComboBox_VarName->addItems(model_.nameChoices());
    // No variable is picked at first, so the user chooses one from the model's list before adding.
    ui->ComboBox_VarName->setCurrentIndex(-1);
    connect(ui->BTN_Add, &QPushButton::clicked, this, &TFRM_PerformanceVariablesConfig::add);
    connect(ui->Cmd_OK, &QPushButton::clicked, this, &QDialog::accept);
    // The shortcut is parented to the grid, so it is destroyed with the grid; activating it runs
    // deleteCurrentRow.
    auto* del = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), ui->DB_PerfVars);
    connect(del, &QShortcut::activated, this, &TFRM_PerformanceVariablesConfig::deleteCurrentRow);
}

TFRM_PerformanceVariablesConfig::~TFRM_PerformanceVariablesConfig() = default;

void TFRM_PerformanceVariablesConfig::add() {
    try {
        model_.add(ui->ComboBox_VarName->currentText(), ui->Edit_Description->text());
    } catch (const std::exception& e) {
        platform::ui::MessageDlg(
            QStringLiteral("The variable could not be added: %1\rClose the other programs "
                           "that use the tables and try again.")
                .arg(QString::fromUtf8(e.what())),
            platform::ui::DialogType::Error, platform::ui::Buttons::OK);
    }
    // The refresh also runs after a failed add, so the grid shows whatever the table holds,
    // whether or not the row went in.
    grid_->refresh();
}

void TFRM_PerformanceVariablesConfig::deleteCurrentRow() {
    platform::db::Table& table = model_.table();
    // An empty table has no current row, so the method returns before asking; Cancel also leaves
    // the table untouched.
    if (table.IsEmpty() ||
        platform::ui::MessageDlg(QStringLiteral("Delete record?"), platform::ui::DialogType::Confirmation,
                                 platform::ui::Buttons::OKCancel) != platform::ui::mrOk)
        return;
    // The current row is the one the grid's selection points at, because followSelection ties the
    // grid to the view's selection in the constructor.
    grid_->removeRows(grid_->currentRow(), 1);
}

} // namespace qvnw
