#include "app/measure/QVNW_MeasureSelect.h"

#include "app/measure/QVNW_Measure.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qvnw {

namespace {

constexpr int kHelpContext = 19;

void logFindKeyFailure(const QString& message) {
    corvel::logError(QStringLiteral("QVNW_Measure"), QStringLiteral("EnginesListBoxClick"), message,
                     corvel::errSimpleBox);
}

} // namespace

TFRM_MeasureSelect::TFRM_MeasureSelect(qvnw::TDM_QVNW& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName(QStringLiteral("FRM_MeasureSelect"));
    setWindowTitle(QStringLiteral("Measure"));

    auto* engineGroup = new QGroupBox(QStringLiteral("Engine :"), this);
    engines_ = new QListWidget(engineGroup);
    engines_->setObjectName(QStringLiteral("EnginesListBox"));
    (new QVBoxLayout(engineGroup))->addWidget(engines_);

    measureGroup_ = new QGroupBox(QStringLiteral("Measure :"), this);
    measureGroup_->setObjectName(QStringLiteral("GRP_Measure"));
    allCylinders_ = new QRadioButton(QStringLiteral("All Cylinders"), measureGroup_);
    allCylinders_->setObjectName(QStringLiteral("RB_AllCylinders"));
    oneCylinder_ = new QRadioButton(QStringLiteral("One Cylinder"), measureGroup_);
    oneCylinder_->setObjectName(QStringLiteral("RB_OneCylinder"));
    range_ = new QLineEdit(measureGroup_);
    range_->setObjectName(QStringLiteral("EDT_CylinderRange"));
    range_->setReadOnly(true);
    cylinders_ = new QComboBox(measureGroup_);
    cylinders_->setObjectName(QStringLiteral("CMB_Cylinder"));
    auto* measureLayout = new QVBoxLayout(measureGroup_);
    measureLayout->addWidget(allCylinders_);
    measureLayout->addWidget(oneCylinder_);
    measureLayout->addWidget(range_);
    measureLayout->addWidget(cylinders_);
    allCylinders_->setChecked(true);

    fuelGroup_ = new QGroupBox(QStringLiteral("Fuel injection:"), this);
    fuelGroup_->setObjectName(QStringLiteral("RadioGroup_Fuel"));
    withoutFuel_ = new QRadioButton(QStringLiteral("Measure WITHOUT fuel"), fuelGroup_);
    withoutFuel_->setObjectName(QStringLiteral("RB_WithoutFuel"));
    withFuel_ = new QRadioButton(QStringLiteral("Measure WITH fuel"), fuelGroup_);
    withFuel_->setObjectName(QStringLiteral("RB_WithFuel"));
    auto* fuelLayout = new QVBoxLayout(fuelGroup_);
    fuelLayout->addWidget(withoutFuel_);
    fuelLayout->addWidget(withFuel_);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QDialogButtonBox::Ok);
    ok_->setObjectName(QStringLiteral("BTN_OK"));
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("BTN_Cancel"));
    QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
    help->setObjectName(QStringLiteral("BTN_Help"));
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &TFRM_MeasureSelect::reject);
    connect(help, &QPushButton::clicked, this, [] {
        if (platform::ui::HelpHandler handler = platform::ui::helpHandler())
            handler(kHelpContext);
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(engineGroup);
    layout->addWidget(measureGroup_);
    layout->addWidget(fuelGroup_);
    layout->addWidget(buttons);

    ok_->setEnabled(false);
    measureGroup_->setEnabled(false);
    fuelGroup_->setEnabled(false);
    connect(allCylinders_, &QRadioButton::toggled, this, &TFRM_MeasureSelect::showMeasureMode);
    showMeasureMode();

    platform::db::Table& enginesTable = dm_.TBL_Engines;
    rememberedEngine_ = enginesTable.FieldByName(QStringLiteral("IDNumber")).AsInteger();
    rememberedType_ = dm_.TBL_EngineTypes.FieldByName(QStringLiteral("Name")).AsString();
    // Each item keeps its engine's IDNumber: numbers need not run 1, 2, 3 in table order.
    for (enginesTable.First(); !enginesTable.Eof(); enginesTable.Next()) {
        auto* item =
            new QListWidgetItem(enginesTable.FieldByName(QStringLiteral("Name")).AsString(), engines_);
        item->setData(Qt::UserRole, enginesTable.FieldByName(QStringLiteral("IDNumber")).AsInteger());
    }
    if (rememberedEngine_ != 0)
        enginesTable.FindKey({rememberedEngine_});
    // The current row, however it was reached (click or keyboard), is the engine OK measures.
    connect(engines_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            EnginesListBoxClick();
    });
    if (engines_->count() == 1)
        engines_->setCurrentRow(0);
}

void TFRM_MeasureSelect::showMeasureMode() {
    range_->setVisible(allCylinders_->isChecked());
    cylinders_->setVisible(!allCylinders_->isChecked());
}

void TFRM_MeasureSelect::EnginesListBoxClick() {
    const QListWidgetItem* current = engines_->currentItem();
    if (!current)
        return;
    const int id = current->data(Qt::UserRole).toInt();
    if (!dm_.TBL_Engines.FindKey({id}))
        logFindKeyFailure(
            QStringLiteral("FindKey failed for TBL_Engines in MeasureSelect.EnginesListBoxClick (%1)")
                .arg(id));
    const QString type = dm_.TBL_Engines.FieldByName(QStringLiteral("EngineType")).AsString();
    if (!dm_.TBL_EngineTypes.FindKey({type}))
        logFindKeyFailure(
            QStringLiteral("FindKey failed for TBL_EngineTypes in MeasureSelect.EnginesListBoxClick (%1)")
                .arg(type));
    measureGroup_->setEnabled(true);
    ok_->setEnabled(true);

    const bool fuel = dm_.TBL_Engines.FieldByName(QStringLiteral("DoMeasureFuel")).AsBoolean();
    fuelGroup_->setEnabled(fuel);
    // Without fuel neither choice is selected.
    withoutFuel_->setAutoExclusive(false);
    withFuel_->setAutoExclusive(false);
    withoutFuel_->setChecked(fuel);
    withFuel_->setChecked(false);
    withoutFuel_->setAutoExclusive(true);
    withFuel_->setAutoExclusive(true);

    const int n = dm_.TBL_EngineTypes.FieldByName(QStringLiteral("NoOfCylinders")).AsInteger();
    QString first, last;
    dm_.CylNoCrankToCylDisplayID(1, first);
    dm_.CylNoCrankToCylDisplayID(n, last);
    range_->setText(QStringLiteral(" ") + first + QStringLiteral(" to ") + last + QStringLiteral(" "));
    cylinders_->clear();
    int cyl = 0;
    bool bankChange = false;
    for (int i = 0; i < n; ++i) {
        dm_.GetNextCylinder(cyl, 2, bankChange);
        QString id;
        dm_.CylNoCrankToCylDisplayID(cyl, id);
        cylinders_->addItem(id, cyl);
    }
    cylinders_->setCurrentIndex(0);
    measureGroup_->setVisible(!current->text().isEmpty());
}

void TFRM_MeasureSelect::reject() {
    dm_.TBL_Engines.FindKey({rememberedEngine_});
    dm_.TBL_EngineTypes.FindKey({rememberedType_});
    QDialog::reject();
}

MeasureChoice TFRM_MeasureSelect::choice() const {
    MeasureChoice c;
    c.WithFuel = withFuel_->isChecked();
    if (allCylinders_->isChecked()) {
        c.First = 1;
        c.Last = dm_.TBL_EngineTypes.FieldByName(QStringLiteral("NoOfCylinders")).AsInteger();
    } else {
        c.First = c.Last = cylinders_->currentData().toInt();
    }
    return c;
}

} // namespace qvnw
