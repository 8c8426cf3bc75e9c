/*
 * Runs the measurement dialog. The constructor fills the engine list from Engines.DB, each item
 * carrying the engine's IDNumber, and remembers the engine and type rows the tables stood on.
 * Choosing a row calls EnginesListBoxClick, which moves Engines.DB and EngineTypes.DB to that
 * engine and rebuilds the fuel choice, the cylinder range text and the single-cylinder combo.
 * choice() reads those widgets into a MeasureChoice, and reject() puts the remembered rows back.
 */
#include "app/measure/QVNW_MeasureSelect.h"

#include "app/measure/QVNW_Measure.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "ui_QVNW_MeasureSelect.h"

namespace qvnw {

namespace {

constexpr int kHelpContext = 19;

void logFindKeyFailure(const QString& message) {
    corvel::logError(QStringLiteral("QVNW_Measure"), QStringLiteral("EnginesListBoxClick"), message,
                     corvel::errSimpleBox);
}

} // namespace

TFRM_MeasureSelect::TFRM_MeasureSelect(qvnw::TDM_QVNW& dm, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_MeasureSelect>()), dm_(dm) {
    ui->setupUi(this);
    connect(ui->BTN_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BTN_Cancel, &QPushButton::clicked, this, &TFRM_MeasureSelect::reject);
    connect(ui->BTN_Help, &QPushButton::clicked, this, [] {
        if (platform::ui::HelpHandler handler = platform::ui::helpHandler())
            handler(kHelpContext);
    });
    connect(ui->RB_AllCylinders, &QRadioButton::toggled, this, &TFRM_MeasureSelect::showMeasureMode);
    showMeasureMode();

    platform::db::Table& enginesTable = dm_.TBL_Engines;
    // Read before the loop below moves the cursor, so reject() can return both tables to these
    // rows.
    rememberedEngine_ = enginesTable.FieldByName(QStringLiteral("IDNumber")).AsInteger();
    rememberedType_ = dm_.TBL_EngineTypes.FieldByName(QStringLiteral("Name")).AsString();
    // Each item keeps its engine's IDNumber: numbers need not run 1, 2, 3 in table order.
    for (enginesTable.First(); !enginesTable.Eof(); enginesTable.Next()) {
        auto* item = new QListWidgetItem(enginesTable.FieldByName(QStringLiteral("Name")).AsString(),
                                         ui->EnginesListBox);
        item->setData(Qt::UserRole, enginesTable.FieldByName(QStringLiteral("IDNumber")).AsInteger());
    }
    // The loop leaves the cursor past the last row; this puts it back on the remembered engine
    // when one was remembered.
    if (rememberedEngine_ != 0)
        enginesTable.FindKey({rememberedEngine_});
    // The current row, however it was reached (click or keyboard), is the engine OK measures.
    connect(ui->EnginesListBox, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            EnginesListBoxClick();
    });
    // Connected first, so selecting the only engine runs EnginesListBoxClick at once and enables
    // OK without a click.
    if (ui->EnginesListBox->count() == 1)
        ui->EnginesListBox->setCurrentRow(0);
}

TFRM_MeasureSelect::~TFRM_MeasureSelect() = default;

void TFRM_MeasureSelect::showMeasureMode() {
    ui->EDT_CylinderRange->setVisible(ui->RB_AllCylinders->isChecked());
    ui->CMB_Cylinder->setVisible(!ui->RB_AllCylinders->isChecked());
}

void TFRM_MeasureSelect::EnginesListBoxClick() {
    const QListWidgetItem* current = ui->EnginesListBox->currentItem();
    if (!current)
        return;
    const int id = current->data(Qt::UserRole).toInt();
    // A failed lookup is only logged; the fields below are then read from whatever row the table
    // stands on.
    if (!dm_.TBL_Engines.FindKey({id}))
        logFindKeyFailure(
            QStringLiteral("FindKey failed for TBL_Engines in MeasureSelect.EnginesListBoxClick (%1)")
                .arg(id));
    const QString type = dm_.TBL_Engines.FieldByName(QStringLiteral("EngineType")).AsString();
    if (!dm_.TBL_EngineTypes.FindKey({type}))
        logFindKeyFailure(
            QStringLiteral("FindKey failed for TBL_EngineTypes in MeasureSelect.EnginesListBoxClick (%1)")
                .arg(type));
    ui->GRP_Measure->setEnabled(true);
    ui->BTN_OK->setEnabled(true);

    const bool fuel = dm_.TBL_Engines.FieldByName(QStringLiteral("DoMeasureFuel")).AsBoolean();
    ui->RadioGroup_Fuel->setEnabled(fuel);
    // Without fuel neither choice is selected.
    ui->RB_WithoutFuel->setAutoExclusive(false);
    ui->RB_WithFuel->setAutoExclusive(false);
    ui->RB_WithoutFuel->setChecked(fuel);
    ui->RB_WithFuel->setChecked(false);
    ui->RB_WithoutFuel->setAutoExclusive(true);
    ui->RB_WithFuel->setAutoExclusive(true);

    const int n = dm_.TBL_EngineTypes.FieldByName(QStringLiteral("NoOfCylinders")).AsInteger();
    QString first, last;
    dm_.CylNoCrankToCylDisplayID(1, first);
    dm_.CylNoCrankToCylDisplayID(n, last);
    // E.g. for six cylinders: the display IDs of crank cylinders 1 and 6, as " first to last "
    // with padding spaces.
    ui->EDT_CylinderRange->setText(QStringLiteral(" ") + first + QStringLiteral(" to ") + last +
                                   QStringLiteral(" "));
    ui->CMB_Cylinder->clear();
    int cyl = 0;
    bool bankChange = false;
    // Lists n cylinders in the order GetNextCylinder yields from 0; each item's data is the crank
    // number that choice() returns.
    for (int i = 0; i < n; ++i) {
        dm_.GetNextCylinder(cyl, 2, bankChange);
        QString id;
        dm_.CylNoCrankToCylDisplayID(cyl, id);
        ui->CMB_Cylinder->addItem(id, cyl);
    }
    ui->CMB_Cylinder->setCurrentIndex(0);
    // An engine with an empty name gets no measurement options shown.
    ui->GRP_Measure->setVisible(!current->text().isEmpty());
}

void TFRM_MeasureSelect::reject() {
    dm_.TBL_Engines.FindKey({rememberedEngine_});
    dm_.TBL_EngineTypes.FindKey({rememberedType_});
    QDialog::reject();
}

MeasureChoice TFRM_MeasureSelect::choice() const {
    MeasureChoice c;
    c.WithFuel = ui->RB_WithFuel->isChecked();
    // All cylinders means crank 1 to NoOfCylinders of the EngineTypes row the click selected;
    // otherwise First and Last are both the chosen combo item's crank number.
    if (ui->RB_AllCylinders->isChecked()) {
        c.First = 1;
        c.Last = dm_.TBL_EngineTypes.FieldByName(QStringLiteral("NoOfCylinders")).AsInteger();
    } else {
        c.First = c.Last = ui->CMB_Cylinder->currentData().toInt();
    }
    return c;
}

} // namespace qvnw
