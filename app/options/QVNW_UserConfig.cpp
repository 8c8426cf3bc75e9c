/*
 * Builds the Options dialog's widgets from an OptionsModel and routes every edit into the model,
 * so the tables are written only when OK calls store. The constructor fills the ship name, the
 * unit combos and a grid of smoothing boxes, then connects them. OK stores first and recalculates
 * the clicked types second. runOptions shows the dialog modally and reports a failure to build it.
 */
#include "app/options/QVNW_UserConfig.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "ui_QVNW_UserConfig.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>

namespace qvnw {

namespace {

// Smoothing panels per grid row: panel 4 lands in row 1, column 1.
constexpr int kPanelsPerRow = 3;

} // namespace

TFRM_Options::TFRM_Options(TDM_QVNW& dm, QWidget* parent, OptionsModel::Services services)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_Options>()), model_(dm, std::move(services)) {
    ui->setupUi(this);
    ui->PageControl->setCurrentIndex(0);
    ui->DBE_ShipName->setMaxLength(kShipNameMax);
    ui->DBE_ShipName->setText(model_.shipName());
    // textEdited fires on typing only, not on the setText above, so the model sees user edits
    // alone.
    connect(ui->DBE_ShipName, &QLineEdit::textEdited, this,
            [this](const QString& name) { model_.setShipName(name); });
    const std::pair<QComboBox*, TUnitKind> units[] = {{ui->CMB_UnitPressure, ukPressure},
                                                      {ui->CMB_UnitAngle, ukCrankAngle},
                                                      {ui->CMB_UnitPower, ukPower},
                                                      {ui->CMB_UnitRotSpeed, ukRotSpeed}};
    // Each combo is filled and set before it is connected, so the filling does not pass through
    // setUnit; the choices include the stored text, so findText finds it.
    for (const auto& [combo, kind] : units) {
        combo->addItems(model_.unitChoices(kind));
        combo->setCurrentIndex(combo->findText(model_.unit(kind)));
        connect(combo, &QComboBox::currentTextChanged, this,
                [this, kind = kind](const QString& unit) { model_.setUnit(kind, unit); });
    }
    fillSmoothingGrid();
    ui->GRP_SerialPorts->setEnabled(model_.serialSetupEnabled());
    connect(ui->BTN_Configuration, &QPushButton::clicked, this, [this] { model_.runSerialSetup(); });
    connect(ui->BTN_OK, &QPushButton::clicked, this, &TFRM_Options::okClicked);
    connect(ui->BTN_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BTN_Help, &QPushButton::clicked, this, [] {
        platform::ui::ShowMessage(
            QStringLiteral("Help system is not yet implemented, please refer to User's Manual"));
    });
}

TFRM_Options::~TFRM_Options() = default;

void TFRM_Options::fillSmoothingGrid() {
    const std::vector<SmoothingRow>& rows = model_.smoothing();
    ui->SmoothingGrid->setVisible(!rows.empty());
    ui->LBL_NoFourStroke->setVisible(rows.empty());
    // The layout belongs to SmoothingGrid and the panels to it, so Qt frees them with the dialog.
    auto* grid = new QGridLayout(ui->SmoothingGrid);
    for (int i = 0; i < int(rows.size()); ++i) {
        auto* panel = new QFrame(ui->SmoothingGrid);
        panel->setObjectName(QStringLiteral("PNL_Smoothing_%1").arg(i));
        panel->setFrameShape(QFrame::StyledPanel);
        auto* line = new QHBoxLayout(panel);
        line->addWidget(new QLabel(rows[std::size_t(i)].type, panel));
        auto* box = new QCheckBox(panel);
        box->setObjectName(QStringLiteral("CHK_Smoothing_%1").arg(i));
        box->setChecked(rows[std::size_t(i)].on);
        line->addWidget(box);
        // clicked is emitted by user clicks only, not by setChecked, so the model's clicked list
        // records real clicks; i is the row in model_.smoothing().
        connect(box, &QCheckBox::clicked, this, [this, i] { model_.clickSmoothing(i); });
        grid->addWidget(panel, i / kPanelsPerRow, i % kPanelsPerRow);
    }
}

void TFRM_Options::okClicked() {
    using namespace platform::ui;
    try {
        // A false store has already shown its refusal; the dialog stays open so the value can be
        // corrected.
        if (!model_.store())
            return;
    } catch (const std::exception& e) {
        MessageDlg(QStringLiteral("The options could not be saved:\r%1\r\rClose other programs that use the "
                                  "vessel's tables and press OK again, or Cancel to leave them as they were.")
                       .arg(QString::fromUtf8(e.what())),
                   DialogType::Error, Buttons::OK);
        return;
    }
    try {
        model_.recalculateClicked();
    } catch (const std::exception& e) {
        MessageDlg(
            QStringLiteral("The options were saved, but the data sets could not all be recalculated:\r%1\r\r"
                           "Recalculate the engines of the changed types with \"Recalculate data\".")
                .arg(QString::fromUtf8(e.what())),
            DialogType::Error, Buttons::OK);
    }
    // Reached also after a failed recalculation, because the values were already stored.
    accept();
}

void TFRM_Options::keyPressEvent(QKeyEvent* event) {
    // F1 opens help on HelpContext; any other key keeps QDialog's handling.
    if (!platform::ui::helpOnF1(*event, HelpContext))
        QDialog::keyPressEvent(event);
}

void runOptions(TDM_QVNW& dm, QWidget* parent) {
    try {
        // A table that fails while the constructor reads it throws here and is reported instead of
        // the dialog; the dialog lives on the stack and is freed when execModal returns.
        TFRM_Options options(dm, parent);
        platform::ui::execModal(options);
    } catch (const std::exception& e) {
        platform::ui::MessageDlg(
            QStringLiteral("Options could not be opened:\r%1\r\rVerify the vessel's tables "
                           "(Verify tables), then open Options again.")
                .arg(QString::fromUtf8(e.what())),
            platform::ui::DialogType::Error, platform::ui::Buttons::OK);
    }
}

} // namespace qvnw
