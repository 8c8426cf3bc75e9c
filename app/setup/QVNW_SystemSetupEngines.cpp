// The "Engines" page of the dialog and its buttons.
#include "app/setup/QVNW_SystemSetup.h"

#include "platform/db/SavedCursorState.h"
#include "platform/db/Table.h"
#include "platform/dbwidgets/DataBinder.h"
#include "platform/dbwidgets/DataBinderLink.h"
#include "platform/dbwidgets/TableModel.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "ui_QVNW_SystemSetup.h"

#include <QMouseEvent>
#include <QScopedValueRollback>

namespace qvnw {

using platform::db::Table;
namespace ui_ = platform::ui;

namespace {

// Collects the field's value from every row, walking a cursor from openCompanionCursor rather than
// stepping `like` itself. An empty table gives an empty list.
QStringList rowsOf(const Table& like, const QString& field) {
    QStringList values;
    std::unique_ptr<Table> rows = platform::db::openCompanionCursor(like, true);
    for (rows->First(); !rows->Eof(); rows->Next())
        values << rows->FieldByName(field).AsString();
    return values;
}

} // namespace

// Binds Engines.DB fields to the Engines page through one DataBinderGroup. It keeps the type,
// chain and offsets binders so later code can refill or lock them. It also wires the two tab
// widgets so that offset editing must be closed before leaving it.
void TFRM_SystemSetup::bindEngines() {
    TDM_QVNW& dm = model_->dm();
    Table& engines = dm.TBL_Engines;
    engines_ = std::make_unique<platform::db::DataBinderGroup>(engines, this);
    connect(engines_.get(), &platform::db::DataBinderGroup::errorOccurred, this,
            [](const QString& m) { ui_::MessageDlg(m, ui_::DialogType::Error, ui_::Buttons::OK); });
    // Each widget is looked up by name, "DBE_" or "CHK_" plus the field name. The form's object
    // names must therefore match the field names exactly.
    for (const char* field : {"DataloggerMuxNo", "FilterFromDeg", "FilterToDeg"})
        engines_->bind(findChild<QLineEdit*>(QStringLiteral("DBE_") + field), field);
    for (const char* field : {"DoMeasureFuel", "ISOCorrectionActivated"})
        engines_->bind(findChild<QCheckBox*>(QStringLiteral("CHK_") + field), field);
    engineType_ = &engines_->bind(ui->CMB_EngineType, QStringLiteral("EngineType"));
    chain_ = &engines_->bind(ui->CMB_DataloggerChain, QStringLiteral("DataloggerChain"));
    engines_->bind(ui->CMB_ShaftPowerInputDriver, QStringLiteral("ShaftPowerInputDriver"))
        .setItems(model_->shaftDrivers());
    // The ISO and scavenge-air combos list VarConfig variable names only when that table is
    // active. Otherwise they get an empty item list.
    const QStringList variables =
        dm.TBL_VarConfig.Active() ? rowsOf(dm.TBL_VarConfig, QStringLiteral("VarName")) : QStringList();
    for (QComboBox* combo : {ui->CMB_ISOAirInletTemp, ui->CMB_ISOWaterInletTemp, ui->CMB_ScavAirVariable})
        engines_->bind(combo, combo->objectName().mid(4)).setItems(variables);
    offsets_ = &engines_->bind(ui->MEM_TDCOffsets, QStringLiteral("TDCOffsets"));
    // Offsets start read-only. Only a Ctrl+left click, caught by eventFilter, unlocks them.
    offsets_->setReadOnly(true);
    // The filter sits on the viewport because a QPlainTextEdit receives its mouse presses there.
    ui->MEM_TDCOffsets->viewport()->installEventFilter(this);
    connect(ui->MEM_TDCOffsets, &QPlainTextEdit::textChanged, this, [this] { showOffsetLabels(); });

    for (QComboBox* combo : {ui->CMB_EngineType, ui->CMB_DataloggerChain})
        connect(combo, &QComboBox::activated, this, [this] {
            // If fuelSelectable throws, the failure is shown and fuel stays false, so the checkbox
            // ends up disabled.
            bool fuel = false;
            guarded([&] { fuel = model_->fuelSelectable(); });
            ui->CHK_DoMeasureFuel->setEnabled(fuel);
        });
    connect(ui->CMB_ShaftPowerInputDriver, &QComboBox::activated, this, [this] { showEngineState(); });
    connect(ui->CHK_ISOCorrectionActivated, &QCheckBox::clicked, this,
            [this](bool on) { ui->GRP_ISO->setEnabled(on); });

    engineGrid_ = nameGrid(ui->GRD_Engines, engines, QStringLiteral("Engine"));

    // Leaving the engine-types page closes the filter group. Leaving the Engines page while
    // offsets are being edited needs leaveCalibration to succeed; if it refuses, the page snaps
    // back and the handler stops. The snap-back re-enters this handler with the Engines page,
    // which refreshes that page.
    connect(ui->PGC_Main, &QTabWidget::currentChanged, this, [this](int index) {
        QWidget* page = ui->PGC_Main->widget(index);
        if (inFilterGroup_ && page != ui->TS_EngineTypes)
            filterGroupLeft();
        if (editingOffsets_ && page != ui->TS_Engines && !leaveCalibration()) {
            ui->PGC_Main->setCurrentWidget(ui->TS_Engines);
            return;
        }
        if (page == ui->TS_Engines)
            showEnginesPage();
        if (page == ui->TS_EngineTypes)
            syncFilter();
    });
    // This is the same guard one level down: while editing, the Calibration tab cannot be left
    // until leaveCalibration succeeds.
    connect(ui->PGC_Engine, &QTabWidget::currentChanged, this, [this](int index) {
        if (editingOffsets_ && ui->PGC_Engine->widget(index) != ui->TS_Calibration && !leaveCalibration()) {
            ui->PGC_Engine->setCurrentWidget(ui->TS_Calibration);
            return;
        }
        if (ui->PGC_Engine->widget(index) == ui->TS_Calibration)
            showOffsetLabels();
    });
}

// Refills the engine-type combo from EngineTypes names and the chain combo from the model. Mux
// number and chain are editable only for a first-generation datalogger. Engines.DB is refreshed
// while the model's quietly() guard lives, and then the grid and the dependent controls follow.
void TFRM_SystemSetup::showEnginesPage() {
    TDM_QVNW& dm = model_->dm();
    guarded([&] {
        engineType_->setItems(rowsOf(dm.TBL_EngineTypes, QStringLiteral("Name")));
        chain_->setItems(model_->dataloggerChains());
    });
    const bool second = !model_->firstGenDatalogger();
    ui->DBE_DataloggerMuxNo->setEnabled(!second);
    ui->CMB_DataloggerChain->setEnabled(!second);
    guarded([&] {
        const auto quiet = model_->quietly();
        dm.TBL_Engines.Refresh();
    });
    engineGrid_->refresh();
    showEngineState();
}

void TFRM_SystemSetup::showEngineState() {
    // It can be reached from signals before the UI or the Engines binders exist, and then it does
    // nothing.
    if (!ui || !engines_)
        return;
    const bool any = model_->hasEngines();
    const QString driver =
        any ? model_->dm().TBL_Engines.FieldByName(QStringLiteral("ShaftPowerInputDriver")).AsString()
            : QString();
    // Shaft setup needs a current engine whose driver is neither empty nor "None".
    ui->BTN_ShaftSetup->setEnabled(any && !driver.isEmpty() && driver != QLatin1String("None"));
    const std::optional<QString> missing = model_->missingShaftDriverText();
    ui->LBL_ShaftMissing->setText(missing.value_or(QString()));
    // The missing-driver label shows only when the model returns a text.
    ui->LBL_ShaftMissing->setVisible(missing.has_value());
    bool fuel = false;
    guarded([&] { fuel = model_->fuelSelectable(); });
    ui->CHK_DoMeasureFuel->setEnabled(fuel);
    ui->GRP_ISO->setEnabled(ui->CHK_ISOCorrectionActivated->isChecked());
    showOffsetLabels();
    enableEngineControls();
}

// With no engines, every engine sub-tab and Delete are disabled. The filter tab also needs at
// least one engine type, and sorting needs at least two engines.
void TFRM_SystemSetup::enableEngineControls() {
    const bool any = model_->hasEngines();
    ui->BTN_DeleteEngine->setEnabled(any);
    for (int i = 0; i < ui->PGC_Engine->count(); ++i)
        ui->PGC_Engine->widget(i)->setEnabled(any);
    ui->TS_Filter->setEnabled(any && model_->hasEngineTypes());
    ui->BTN_SortUp->setEnabled(model_->engineCount() > 1);
    ui->BTN_SortDown->setEnabled(model_->engineCount() > 1);
}

// ---- TDC offsets ----

void TFRM_SystemSetup::showOffsetLabels() {
    // Labelling moves the type cursor, whose followers may show the offsets again.
    if (labelling_)
        return;
    // The rollback clears labelling_ when the scope ends, so a later call can label again.
    const QScopedValueRollback busy(labelling_, true);
    QStringList labels;
    guarded([&] { labels = model_->offsetLabels(); });
    ui->MEM_CylLabels->setPlainText(labels.join(u'\n'));
}

// Switches between the locked grey view and direct editing, and shows the decimal-point hint and
// Clear only while editing. Upgrade is unavailable while editing; switching off also closes any
// open upgrade group.
void TFRM_SystemSetup::setOffsetEditing(bool on) {
    editingOffsets_ = on;
    offsets_->setReadOnly(!on);
    ui->MEM_TDCOffsets->setStyleSheet(on ? QStringLiteral("background: white;")
                                         : QStringLiteral("background: #d4d0c8;"));
    ui->LBL_DecimalPoint->setVisible(on);
    ui->BTN_ClearOffsets->setVisible(on);
    ui->BTN_Upgrade->setEnabled(!on);
    if (!on) {
        ui->GRP_Upgrade->setVisible(false);
        ui->BTN_Upgrade->setVisible(true);
    }
}

// Returns false, and so keeps editing on, when finishOffsetEditing throws (guarded shows it) or
// returns an error text (shown as a warning). Only on success does editing end and the binders
// refresh.
bool TFRM_SystemSetup::leaveCalibration() {
    std::optional<QString> error;
    if (!guarded([&] { error = model_->finishOffsetEditing(); }))
        return false;
    if (error) {
        ui_::MessageDlg(*error, ui_::DialogType::Warning, ui_::Buttons::OK);
        return false;
    }
    setOffsetEditing(false);
    engines_->refresh();
    return true;
}

bool TFRM_SystemSetup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->MEM_TDCOffsets->viewport() && event->type() == QEvent::MouseButtonPress &&
        !editingOffsets_) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // A Ctrl+left press on the locked offsets warns the user and unlocks them. Returning true
        // consumes the click so the editor does not act on it.
        if (press->button() == Qt::LeftButton && (press->modifiers() & Qt::ControlModifier)) {
            ui_::ShowMessage(
                QStringLiteral("This allows direct editing of the TDC offsets, so use with great care !\r\r"
                               "Editing mode is disabled when you shift from the \"Calibration\" tab"));
            setOffsetEditing(true);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- buttons ----

void TFRM_SystemSetup::connectButtons() {
    // Starts in the locked state so the widgets match editingOffsets_ from the start.
    setOffsetEditing(false);
    connect(ui->BTN_AddType, &QPushButton::clicked, this, [this] {
        // The grid refresh and the jump to the engine-data page happen only if the add succeeded;
        // the type state is refreshed either way.
        if (guarded([&] { model_->askAddEngineType(); })) {
            typeGrid_->refresh();
            ui->PGC_EngineType->setCurrentWidget(ui->TS_EngineData);
        }
        showTypeState();
    });
    connect(ui->BTN_DeleteType, &QPushButton::clicked, this, [this] {
        guarded([&] { model_->deleteEngineType(); });
        typeGrid_->refresh();
        showTypeState();
    });
    connect(ui->BTN_AddEngine, &QPushButton::clicked, this, [this] {
        guarded([&] {
            if (model_->askAddEngine())
                ui->CHK_DoMeasureFuel->setEnabled(false);
        });
        engineGrid_->refresh();
        showEngineState();
        // Forced off after showEngineState, which may have enabled it for the new row.
        ui->BTN_ShaftSetup->setEnabled(false);
    });
    connect(ui->BTN_DeleteEngine, &QPushButton::clicked, this, [this] {
        guarded([&] { model_->deleteEngine(); });
        engineGrid_->refresh();
        showEngineState();
    });
    // One loop wires both sort buttons; each lambda captures its own direction.
    for (auto [button, up] : {std::pair{ui->BTN_SortUp, true}, std::pair{ui->BTN_SortDown, false}})
        connect(button, &QToolButton::clicked, this, [this, up] {
            guarded([&] { model_->sortEngine(up); });
            engineGrid_->refresh();
            showEngineState();
        });
    connect(ui->BTN_ShaftSetup, &QPushButton::clicked, this,
            [this] { guarded([&] { model_->runShaftSetup(); }); });
    connect(ui->BTN_EngineDataloggerSetup, &QPushButton::clicked, this,
            [this] { guarded([&] { model_->runEngineSpecificSetup(); }); });
    connect(ui->BTN_ClearOffsets, &QPushButton::clicked, this, [this] {
        guarded([&] { model_->clearOffsets(); });
        engines_->refresh();
    });
    connect(ui->BTN_Upgrade, &QPushButton::clicked, this, [this] {
        ui->BTN_Upgrade->setVisible(false);
        // The DOS offset input is cleared every time the upgrade group opens.
        ui->EDT_DosOffset->clear();
        ui->GRP_Upgrade->setVisible(true);
    });
    connect(ui->BTN_UpgradeOK, &QPushButton::clicked, this, [this] {
        // The group closes and the binders refresh even when the upgrade fails; that failure has
        // already been shown by guarded.
        guarded([&] { model_->upgradeOffsets(ui->EDT_DosOffset->text()); });
        ui->GRP_Upgrade->setVisible(false);
        ui->BTN_Upgrade->setVisible(true);
        engines_->refresh();
    });
    connect(ui->BTN_UpgradeCancel, &QPushButton::clicked, this, [this] {
        ui->GRP_Upgrade->setVisible(false);
        ui->BTN_Upgrade->setVisible(true);
    });
    connect(ui->BTN_OK, &QPushButton::clicked, this, &TFRM_SystemSetup::accept);
    connect(ui->BTN_Cancel, &QPushButton::clicked, this, &TFRM_SystemSetup::reject);
    connect(ui->BTN_Help, &QPushButton::clicked, this, [] {
        ui_::ShowMessage(QStringLiteral("Help system is not yet implemented, please refer to User's Manual"));
    });
    connect(ui->BTN_Print, &QPushButton::clicked, this, [this] {
        guarded([&] {
            // The model gets a callback that posts all three groups; && stops at the first post
            // that fails.
            model_->print(this, [this] { return general_->post() && engines_->post() && types_->post(); });
        });
    });
}

// Order matters. The filter group is closed and calibration left (aborting if refused) before any
// post. stopConfirming runs before the three posts, and model ok runs last; the dialog closes only
// if every step succeeds.
void TFRM_SystemSetup::accept() {
    if (inFilterGroup_)
        filterGroupLeft();
    if (editingOffsets_ && !leaveCalibration())
        return;
    model_->stopConfirming();
    if (!(general_->post() && engines_->post() && types_->post()))
        return;
    if (!guarded([&] { model_->ok(); }))
        return;
    QDialog::accept();
}

void TFRM_SystemSetup::reject() {
    // Cancel always closes, whatever the model does.
    model_->cancel();
    QDialog::reject();
}

} // namespace qvnw
