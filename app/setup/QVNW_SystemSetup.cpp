/*
 * A dialog that edits the general, datalogging, engine type and engine tables of TDM_QVNW.
 * Controls are bound to table fields through one DataBinderGroup per table, while SystemSetupModel
 * carries out the actions. The model calls back through onEngineTypeEntered and onEngineEntered
 * whenever its cursors enter a record. The dialog then re-derives which tabs and controls are
 * shown or enabled in showTypeState and showEngineState. Model calls made from buttons run inside
 * guarded(), which turns an exception into an error message.
 */
#include "app/setup/QVNW_SystemSetup.h"

#include "app/setup/FiringTabs.h"
#include "platform/db/Table.h"
#include "platform/dbwidgets/DataBinder.h"
#include "platform/dbwidgets/DataBinderLink.h"
#include "platform/dbwidgets/TableModel.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "ui_QVNW_SystemSetup.h"

#include <QButtonGroup>
#include <QMouseEvent>
#include <algorithm>

namespace qvnw {

using platform::db::Table;
namespace ui_ = platform::ui;

namespace {

// The number fields of a page, bound by their control's name "DBE_<field>".
template <typename W>
void bindByName(platform::db::DataBinderGroup& group, QWidget* page, const QStringList& fields) {
    // A field with no control named DBE_<field> on the page is skipped without notice.
    for (const QString& field : fields)
        if (W* w = page->findChild<W*>(QStringLiteral("DBE_") + field))
            group.bind(w, field);
}

// The engine type fields shown as line edits on the engine type pages, each found by the name
// DBE_<field>.
QStringList typeFields() {
    return {"CylDiameter",       "CylStroke",
            "ConnectingRod",     "V_Angle",
            "V_LeftBankName",    "V_RightBankName",
            "FlywheelTolrence",  "TrendRPMLimit",
            "PmaxAbs",           "PmiAbs",
            "PmaxRel",           "PmiRel",
            "PcompRel",          "PexpRel",
            "AignRel",           "CylMeasureStartLimit",
            "PmaxPcompMax",      "PCylPosMin",
            "PCylPosMax",        "ExhaustValveOpen",
            "ExhaustValveClose", "InletValveOpen",
            "InletValveClose",   "PinjMaxRel",
            "AinjMaxRel",        "FuelMeasureStartLimit",
            "MCRPower",          "MCRRpm",
            "NoOfCylinders"};
}

} // namespace

TFRM_SystemSetup::TFRM_SystemSetup(TDM_QVNW& dm, QWidget* parent, SystemSetupModel::Services services)
    : QDialog(parent), model_(std::make_unique<SystemSetupModel>(dm, std::move(services))),
      ui(std::make_unique<Ui::TFRM_SystemSetup>()) {
    ui->setupUi(this);
    // Each of the three tab widgets opens on its first page, whatever page the form was saved on.
    ui->PGC_Main->setCurrentIndex(0);
    ui->PGC_EngineType->setCurrentIndex(0);
    ui->PGC_Engine->setCurrentIndex(0);
    // The callbacks are set before create(), so records entered during it report back.
    // showTypeState returns early until types_ exists, so those early calls do nothing.
    model_->onEngineTypeEntered = [this] { showTypeState(); };
    model_->onEngineEntered = [this] { showEngineState(); };
    model_->create();

    bindGeneral();
    bindEngineTypes();
    bindEngines();
    connectButtons();
    showGeneration();
    showTypeState();
    showEngineState();
    enableEngineControls();
}

// The callbacks capture this and are cleared first. The binder groups are reset in the destructor
// body, which runs before any member is destroyed.
TFRM_SystemSetup::~TFRM_SystemSetup() {
    model_->onEngineTypeEntered = nullptr;
    model_->onEngineEntered = nullptr;
    general_.reset();
    types_.reset();
    engines_.reset();
}

// Runs work and reports any exception in an error dialog. Returns false in that case, so the
// caller can still update the display.
bool TFRM_SystemSetup::guarded(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        ui_::MessageDlg(platform::db::failureText(e), ui_::DialogType::Error, ui_::Buttons::OK);
        return false;
    }
}

// A single read-only Name column. A double-click unlocks it for editing in place, and the next
// change of current row locks it again.
platform::db::TableModel* TFRM_SystemSetup::nameGrid(QTableView* view, Table& table, const QString& caption) {
    auto* grid = new platform::db::TableModel(table, {{QStringLiteral("Name"), caption}}, this);
    grid->setReadOnly(true);
    view->setModel(grid);
    grid->followSelection(view->selectionModel());
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double-click renames in place; entering another row ends it.
    connect(view, &QAbstractItemView::doubleClicked, this, [grid, view](const QModelIndex& index) {
        grid->setReadOnly(false);
        view->edit(index);
    });
    connect(grid, &platform::db::TableModel::currentRowChanged, this, [grid] { grid->setReadOnly(true); });
    connect(grid, &platform::db::TableModel::errorOccurred, this,
            [](const QString& m) { ui_::MessageDlg(m, ui_::DialogType::Error, ui_::Buttons::OK); });
    return grid;
}

// ---- General and Datalogging ----

void TFRM_SystemSetup::bindGeneral() {
    TDM_QVNW& dm = model_->dm();
    general_ = std::make_unique<platform::db::DataBinderGroup>(dm.TBL_General, this);
    connect(general_.get(), &platform::db::DataBinderGroup::errorOccurred, this,
            [](const QString& m) { ui_::MessageDlg(m, ui_::DialogType::Error, ui_::Buttons::OK); });
    bindByName<QSpinBox>(*general_, ui->TS_General,
                         {"AcceptConnect", "StableCyl1", "StableOtherCyl", "NoOfDatasets",
                          "WaitTimeBetweenCyl", "GeneralMaxRetries", "NumRevs", "MaxLogFileSize",
                          "PointPSegMultRpmPulsePRev"});
    // Check boxes are found on the whole dialog by the name CHK_<field>.
    for (const char* field : {"IncludeRPMAngles", "DisableDisConCheck", "ActivateDatasetApproved"})
        general_->bind(findChild<QCheckBox*>(QStringLiteral("CHK_") + field), field);
    general_->bind(ui->DBE_ShipName, QStringLiteral("ShipName"));
    const std::pair<QComboBox*, TUnitKind> units[] = {{ui->CMB_UnitPressure, ukPressure},
                                                      {ui->CMB_UnitAngle, ukCrankAngle},
                                                      {ui->CMB_UnitPower, ukPower},
                                                      {ui->CMB_UnitRotSpeed, ukRotSpeed}};
    // mid(4) drops the four-character prefix of the combo's name, so CMB_UnitPressure binds the
    // field UnitPressure.
    for (const auto& [combo, kind] : units)
        general_->bind(combo, combo->objectName().mid(4)).setItems(model_->unitList(kind));

    // Modes 0 to 3 select their own button. Modes 4 and 5, and anything above 3, select the Pro
    // button (index 3). The group is disabled, so it only displays the mode.
    const int mode = int(dm.ProgramMode);
    QRadioButton* modes[] = {ui->RB_ModeNormal, ui->RB_ModeBrowse, ui->RB_ModeOffice, ui->RB_ModePro};
    modes[mode == 4 || mode == 5 ? 3 : std::min(mode, 3)]->setChecked(true);
    ui->RG_ProgramMode->setEnabled(false);

    general_->bind(ui->CMB_DataloggerType, QStringLiteral("DataloggerType"))
        .setItems(model_->dataloggerTypes());
    // activated fires only on a choice by the user. showGeneration runs even when the model call
    // failed, so the controls follow the model's actual state.
    connect(ui->CMB_DataloggerType, &QComboBox::activated, this, [this](int index) {
        guarded([&] { model_->chooseDatalogger(ui->CMB_DataloggerType->itemText(index)); });
        showGeneration();
    });
    connect(ui->BTN_DataloggerSetup, &QPushButton::clicked, this,
            [this] { guarded([&] { model_->runDataloggerSetup(); }); });
}

// For a first-generation datalogger, the general revolutions and points-per-segment fields are
// shown but kept disabled, and the same fields on the engine types are enabled only for later
// generations. The retry, log size and RPM-angle settings are enabled only for later generations
// as well.
void TFRM_SystemSetup::showGeneration() {
    const bool first = model_->firstGenDatalogger();
    ui->DBE_GeneralMaxRetries->setEnabled(!first);
    ui->DBE_MaxLogFileSize->setEnabled(!first);
    ui->CHK_IncludeRPMAngles->setEnabled(!first);
    for (QWidget* w :
         {static_cast<QWidget*>(ui->DBE_NumRevs), static_cast<QWidget*>(ui->DBE_PointPSegMultRpmPulsePRev)}) {
        w->setEnabled(false);
        w->setVisible(first);
    }
    ui->LBL_NumRevs->setVisible(first);
    ui->LBL_PointsPerRev->setVisible(first);
    ui->DBE_TypeNumRevs->setEnabled(!first);
    ui->DBE_TypePointPSegMultRpmPulsePRev->setEnabled(!first);
    ui->LBL_SetOnTypes1->setVisible(!first);
    ui->LBL_SetOnTypes2->setVisible(!first);
    // The MCR fields and their labels can be edited only in Pro mode.
    const bool pro = model_->dm().ProgramMode == ProgramMode::Pro;
    for (QWidget* w : {static_cast<QWidget*>(ui->DBE_MCRPower), static_cast<QWidget*>(ui->DBE_MCRRpm),
                       static_cast<QWidget*>(ui->LBL_MCRPowerUnit), static_cast<QWidget*>(ui->LBL_MCRRpmUnit),
                       static_cast<QWidget*>(ui->LBL_MCR)})
        w->setEnabled(pro);
    // The label appears only when the model reports a missing-datalogger text.
    const std::optional<QString> missing = model_->missingDataloggerText();
    ui->LBL_DataloggerMissing->setText(missing.value_or(QString()));
    ui->LBL_DataloggerMissing->setVisible(missing.has_value());
    QString power, speed;
    model_->dm().GetUnitDisplayString(ukPower, power);
    model_->dm().GetUnitDisplayString(ukRotSpeed, speed);
    ui->LBL_MCRPowerUnit->setText(power);
    ui->LBL_MCRRpmUnit->setText(speed);
}

// ---- engine types ----

void TFRM_SystemSetup::bindEngineTypes() {
    TDM_QVNW& dm = model_->dm();
    Table& types = dm.TBL_EngineTypes;
    types_ = std::make_unique<platform::db::DataBinderGroup>(types, this);
    connect(types_.get(), &platform::db::DataBinderGroup::errorOccurred, this,
            [](const QString& m) { ui_::MessageDlg(m, ui_::DialogType::Error, ui_::Buttons::OK); });
    bindByName<QLineEdit>(*types_, ui->PGC_EngineType, typeFields());
    types_->bind(ui->DBE_TypeNumRevs, QStringLiteral("NumRevs"));
    types_->bind(ui->DBE_TypePointPSegMultRpmPulsePRev, QStringLiteral("PointPSegMultRpmPulsePRev"));
    types_->bind(ui->DBE_LoadMCRPower, QStringLiteral("MCRPower"));
    types_->bind(ui->DBE_LoadMCRRpm, QStringLiteral("MCRRpm"));
    for (int i = 1; i <= 5; ++i)
        for (const QString& field :
             {QStringLiteral("LoadDiagPower%1").arg(i), QStringLiteral("LoadDiagRpm%1").arg(i)})
            types_->bind(findChild<QLineEdit*>(QStringLiteral("DBE_") + field), field);
    types_->bind(ui->DBE_RefDataRange, QStringLiteral("RefDataRange"));
    for (const char* field : {"V_TwoCylSamePos", "V_TwoScavAirSensors", "CheckIndPower", "CurveSmoothing",
                              "EarlyIgnPoint", "LateIgnPoint", "ExtenedDiagnostics", "IncludeLoadDiagram"})
        types_->bind(findChild<QCheckBox*>(QStringLiteral("CHK_") + field), field);
    for (QComboBox* combo : {ui->CMB_Layout, ui->CMB_Stroke, ui->CMB_Rotation, ui->CMB_CBoxMeasMode}) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        // The combo's items come from the list defined in the form. The field name is the object
        // name without its CMB_ prefix.
        types_->bind(combo, combo->objectName().mid(4)).setItems(items);
    }
    // Each radio group stores its button's string in the field, for example "SepBank" in
    // V_NumberScheme.
    auto* schemes = new QButtonGroup(this);
    types_->bind(
        schemes, QStringLiteral("V_NumberScheme"),
        {{ui->RB_ContCrank, "ContCrank"}, {ui->RB_ContBank, "ContBank"}, {ui->RB_SepBank, "SepBank"}});
    auto* banks = new QButtonGroup(this);
    types_->bind(banks, QStringLiteral("V_Cyl1Bank"),
                 {{ui->RB_LeftBank, "Left"}, {ui->RB_RightBank, "Right"}});
    // Layout, stroke, numbering scheme and load-diagram choices change which tabs and groups
    // apply, so each re-runs showTypeState.
    for (QComboBox* combo : {ui->CMB_Layout, ui->CMB_Stroke})
        connect(combo, &QComboBox::activated, this, [this] { showTypeState(); });
    connect(schemes, &QButtonGroup::buttonClicked, this, [this] { showTypeState(); });
    connect(ui->CHK_IncludeLoadDiagram, &QCheckBox::clicked, this, [this] { showTypeState(); });
    // Checking one ignition point unchecks the other.
    auto exclusive = [this, &types](QCheckBox* box, const char* other) {
        connect(box, &QCheckBox::clicked, this, [this, &types, other](bool on) {
            if (on)
                guarded([&] { types.FieldByName(QLatin1String(other)).setAsBoolean(false); });
            types_->refresh();
        });
    };
    exclusive(ui->CHK_EarlyIgnPoint, "LateIgnPoint");
    exclusive(ui->CHK_LateIgnPoint, "EarlyIgnPoint");

    typeGrid_ = nameGrid(ui->GRD_EngineTypes, types, QStringLiteral("Engine Type"));
    // Only the user's click: the dialog's own moves of the type cursor must not move the engines.
    connect(ui->GRD_EngineTypes, &QAbstractItemView::clicked, this, [this] { syncFilter(); });

    // The strip is created without a parent and handed to the scroll area, which takes ownership
    // through setWidget. Its fixed height plus 24 pixels leaves room for the scroll area's frame
    // and scroll bar.
    firingTabs_ = new FiringTabs;
    firingTabs_->setObjectName(QStringLiteral("TAB_Firing"));
    ui->SCB_Firing->setWidget(firingTabs_);
    ui->SCB_Firing->setWidgetResizable(false);
    ui->SCB_Firing->setFixedHeight(firingTabs_->sizeHint().height() + 24);
    // When the model refuses a firing tab, no tab stays selected and the focus goes to the
    // cylinder count.
    connect(firingTabs_, &FiringTabs::tabClicked, this, [this](int) {
        if (!model_->firingTabClickAllowed()) {
            firingTabs_->setCurrentIndex(-1);
            ui->DBE_NoOfCylinders->setFocus();
        }
    });
    // The index is read before the rebuild, because setLabels deselects every tab. The selection
    // follows the moved tab: index 3 becomes 2, while indexes 0 and 1 stay as they are. The tabs
    // are rebuilt even when the move failed.
    connect(ui->BTN_FiringLeft, &QToolButton::clicked, this, [this] {
        const int index = firingTabs_->currentIndex();
        guarded([&] { model_->moveFiring(index, true); });
        rebuildFiringTabs();
        firingTabs_->setCurrentIndex(index >= 2 ? index - 1 : index);
    });
    // Moving right selects index + 1, except on the last tab or when no tab is selected (-1),
    // where the index stays.
    connect(ui->BTN_FiringRight, &QToolButton::clicked, this, [this] {
        const int index = firingTabs_->currentIndex();
        guarded([&] { model_->moveFiring(index, false); });
        rebuildFiringTabs();
        firingTabs_->setCurrentIndex(index >= 0 && index < firingTabs_->count() - 1 ? index + 1 : index);
    });
    // A new cylinder count changes both the bound fields and the firing order, so both are
    // redrawn.
    for (auto [button, up] : {std::pair{ui->BTN_CylUp, true}, std::pair{ui->BTN_CylDown, false}})
        connect(button, &QToolButton::clicked, this, [this, up] {
            guarded([&] { model_->stepCylinderCount(up); });
            types_->refresh();
            rebuildFiringTabs();
        });
    // Leaving the filter page commits the filter state through filterGroupLeft. Entering it loads
    // that state from the model. The firing tabs are rebuilt whenever the engine data page is
    // shown.
    connect(ui->PGC_EngineType, &QTabWidget::currentChanged, this, [this](int index) {
        if (inFilterGroup_ && ui->PGC_EngineType->widget(index) != ui->TS_Filter)
            filterGroupLeft();
        if (ui->PGC_EngineType->widget(index) == ui->TS_Filter) {
            syncFilter();
            inFilterGroup_ = true;
        }
        if (ui->PGC_EngineType->widget(index) == ui->TS_EngineData)
            rebuildFiringTabs();
    });
    // The check box keeps its old state if the filter setup fails, since shown is then left
    // unchanged.
    connect(ui->BTN_QVNFilterSetup, &QPushButton::clicked, this, [this] {
        bool shown = ui->CHK_FilterActivated->isChecked();
        guarded([&] { shown = model_->runFilterSetup(shown); });
        ui->CHK_FilterActivated->setChecked(shown);
        engines_->refresh();
    });
}

// Does nothing until the strip exists; with no engine types it empties the strip.
void TFRM_SystemSetup::rebuildFiringTabs() {
    if (!firingTabs_)
        return;
    QStringList labels;
    if (model_->hasEngineTypes())
        for (int crank : model_->firing().cylinders())
            labels << model_->cylinderLabel(crank);
    firingTabs_->setLabels(labels);
}

// Called from the model's callback during create(), before the controls are bound; it returns
// until then.
void TFRM_SystemSetup::showTypeState() {
    if (!ui || !types_)
        return;
    const bool any = model_->hasEngineTypes();
    ui->BTN_DeleteType->setEnabled(any);
    for (int i = 0; i < ui->PGC_EngineType->count(); ++i)
        ui->PGC_EngineType->widget(i)->setEnabled(any);
    const Table& types = model_->dm().TBL_EngineTypes;
    const QString stroke = any ? types.FieldByName(QStringLiteral("Stroke")).AsString() : QString();
    const int fuelTab = ui->PGC_EngineType->indexOf(ui->TS_FuelLimits);
    // The fuel limits tab is hidden for four-stroke types. Stroke values other than "2" and "4"
    // leave the smoothing and measuring-mode controls as they were.
    ui->PGC_EngineType->setTabVisible(fuelTab, stroke != QLatin1String("4"));
    if (stroke == QLatin1String("2")) {
        ui->CHK_CurveSmoothing->setEnabled(false);
        ui->CHK_CurveSmoothing->setChecked(false);
        ui->LBL_CurveSmoothingNote->setEnabled(false);
        ui->CMB_CBoxMeasMode->setEnabled(true);
    } else if (stroke == QLatin1String("4")) {
        ui->CHK_CurveSmoothing->setEnabled(true);
        ui->LBL_CurveSmoothingNote->setEnabled(true);
        ui->CMB_CBoxMeasMode->setEnabled(false);
        ui->CMB_CBoxMeasMode->setCurrentText(QStringLiteral("STA"));
    }
    const bool vee = any && types.FieldByName(QStringLiteral("Layout")).AsString() == QLatin1String("Vee");
    ui->PGC_EngineType->setTabVisible(ui->PGC_EngineType->indexOf(ui->TS_VEngine), vee);
    // Checks types.Active(), not any, before reading the scheme, so an open but empty table still
    // reads the field.
    const bool sepBank = types.Active() && types.FieldByName(QStringLiteral("V_NumberScheme")).AsString() ==
                                               QLatin1String("SepBank");
    ui->RG_Cyl1Bank->setEnabled(sepBank);
    ui->GRP_BankNames->setEnabled(sepBank);
    // The load diagram group follows the check box's current state, not the stored field.
    ui->GRP_LoadDiagram->setEnabled(ui->CHK_IncludeLoadDiagram->isChecked());
    rebuildFiringTabs();
}

// ---- filter ----

void TFRM_SystemSetup::syncFilter() {
    // Does nothing before the engines are bound. A filter state the model does not report shows as
    // unchecked.
    if (!engines_)
        return;
    const std::optional<bool> state = model_->syncFilter();
    ui->CHK_FilterActivated->setChecked(state.value_or(false));
    engines_->refresh();
}

// The model decides the final state from the check box. If the call fails, the box keeps what it
// showed.
void TFRM_SystemSetup::filterGroupLeft() {
    inFilterGroup_ = false;
    bool shown = ui->CHK_FilterActivated->isChecked();
    guarded([&] { shown = model_->leaveFilter(shown); });
    ui->CHK_FilterActivated->setChecked(shown);
    engines_->refresh();
}

} // namespace qvnw
