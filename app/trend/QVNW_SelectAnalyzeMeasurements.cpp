#include "app/trend/QVNW_SelectAnalyzeMeasurements.h"

#include "app/trend/TrendForms.h"
#include "app/trend/TrendSelection.h"
#include "platform/dbwidgets/TableModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "ui_QVNW_SelectAnalyzeMeasurements.h"

#include <QHeaderView>

namespace qvnw {

TFRM_SelectAnalyzeDataset::TFRM_SelectAnalyzeDataset(TrendSelectionModel& model, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_SelectAnalyzeDataset>()) {
    ui->setupUi(this);
    auto* grid =
        new platform::db::TableModel(model.openTickedList(),
                                     {{QStringLiteral("Cylinders"), QStringLiteral("Cylinders"), true},
                                      {QStringLiteral("MeasureDate"), QStringLiteral("Date"), true},
                                      {QStringLiteral("MeasureTime"), QStringLiteral("Time"), true},
                                      {QStringLiteral("MeanPindACC"), QStringLiteral("Power"), true},
                                      {QStringLiteral("MeanRPM"), QStringLiteral("RPM"), true},
                                      {QStringLiteral("IncludeAnalyze"), QStringLiteral("Include")}},
                                     this);
    ui->DBGrid_Datasets->setModel(grid);
    ui->DBGrid_Datasets->verticalHeader()->hide();
    grid->followSelection(ui->DBGrid_Datasets->selectionModel());
    showGridErrors(grid, this);
    connect(ui->BTN_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BTN_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BTN_Help, &QPushButton::clicked, this, [] {
        if (platform::ui::HelpHandler help = platform::ui::helpHandler())
            help(HelpContext);
    });
}

TFRM_SelectAnalyzeDataset::~TFRM_SelectAnalyzeDataset() = default;

} // namespace qvnw
