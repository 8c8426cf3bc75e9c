/*
 * Lets the user pick an engine and how its TDC offsets will be found, then prepares the data
 * module for the chosen run. The dialog follows Engines.DB through an after-scroll link. Each move
 * looks up the engine's calibration set (a negative MeasureKey in MeanData.DB), and from that
 * enables the adjust box, the two mode groups and OK. applyChoice either fills TDCOffsetList with
 * starting angles for a new run, or opens the set and reads its stored offsets. runTDCCalibrate
 * also calls applyChoice when OK came by another path, and SaveTDCOffsets writes the list back to
 * the engine row.
 */
#include "app/measure/QVNW_TDCCalibrate.h"

#include "app/calculation/QVNW_Calculate.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/SavedCursorState.h"
#include "platform/dbwidgets/DataBinderLink.h"
#include "platform/dbwidgets/TableModel.h"
#include "platform/rtl/LineText.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "ui_QVNW_TDCCalibrate.h"

#include <QButtonGroup>
#include <QHeaderView>

using platform::db::Table;

namespace qvnw {

namespace {

const QString kUnit = QStringLiteral("QVNW_TDCCalibrate");

// Filtering alone can leave the cursor anywhere. First puts it on the first matching row, so that
// IsEmpty and FieldByName read that row.
void setFilterOn(Table& table, const QString& filter) {
    table.setFilter(filter);
    table.setFiltered(true);
    table.First();
}

// No button of the group checked, which an exclusive group does not allow by itself.
void clearSelection(QButtonGroup& group) {
    // Buttons can be unchecked one by one only while exclusivity is off, because an exclusive
    // group keeps one button checked. Turning it back on restores the one-of behaviour for the
    // user's next click.
    group.setExclusive(false);
    for (QAbstractButton* button : group.buttons())
        button->setChecked(false);
    group.setExclusive(true);
}

bool hasSelection(const QButtonGroup& group) {
    // checkedId is -1 when no button is checked.
    return group.checkedId() != -1;
}

} // namespace

QString tdcCalibrationSetFilter(int engineNo) {
    // Calibration sets are told apart from ordinary data sets by a negative MeasureKey.
    return QStringLiteral("(EngineNo=%1) and (MeasureKey < 0)").arg(engineNo);
}

int32_t findTDCCalibrationSet(qvnw::TDM_QVNW& dm) {
    Table& engines = dm.TBL_Engines;
    // A null IDNumber counts as no engine, so no filter is built from it.
    if (engines.IsEmpty() || engines.FieldByName(QStringLiteral("IDNumber")).IsNull())
        return 0;
    const int engineNo = engines.FieldByName(QStringLiteral("IDNumber")).AsInteger();
    // Taken before the calibration filter replaces MeanData.DB's own, so that restore can put the
    // filter and the row back once the key is read.
    platform::db::SavedCursorState saved(dm.TBL_Mean);
    setFilterOn(dm.TBL_Mean, tdcCalibrationSetFilter(engineNo));
    const int32_t key =
        dm.TBL_Mean.IsEmpty() ? 0 : dm.TBL_Mean.FieldByName(QStringLiteral("MeasureKey")).AsInteger();
    saved.restore();
    return key;
}

bool currentEngineIsVee(qvnw::TDM_QVNW& dm) {
    Table& engines = dm.TBL_Engines;
    Table& types = dm.TBL_EngineTypes;
    if (engines.IsEmpty())
        return false;
    const QString type = engines.FieldByName(QStringLiteral("EngineType")).AsString();
    platform::db::SavedCursorState saved(types);
    // FindKey moves EngineTypes.DB onto the type's row, and the layout is read from that row.
    if (!types.FindKey({type}))
        return false;
    // Only the exact text "Vee" counts as a vee engine.
    const bool vee = types.FieldByName(QStringLiteral("Layout")).AsString() == QLatin1String("Vee");
    saved.restore();
    return vee;
}

QStringList initialTDCOffsets(int noOfCylinders, bool fuelPumpBlocked) {
    QStringList offsets;
    for (int i = 0; i < noOfCylinders; ++i)
        offsets << (fuelPumpBlocked ? QStringLiteral("0.0") : QStringLiteral("12.0"));
    return offsets;
}

QStringList tdcOffsetsOfOpenSet(qvnw::TDM_QVNW& dm) {
    Table& measure = dm.TBL_Measure;
    QStringList offsets;
    // The primary index runs MeasureKey, CylinderNo: cylinder order.
    for (measure.First(); !measure.Eof(); measure.Next())
        offsets << measure.FieldByName(QStringLiteral("TDCOffset")).AsString();
    // The loop leaves the cursor at Eof. First puts it back on the first row.
    measure.First();
    return offsets;
}

void SaveTDCOffsets(qvnw::TDM_QVNW& dm) {
    Table& mean = dm.TBL_Mean;
    // Only when a set is open and its Cylinders field reads "1" is the list completed from
    // cylinder 1 before storing. Otherwise TDCOffsetList is stored as it is.
    if (dm.OpenMeasureKey != 0 && !mean.IsEmpty() &&
        mean.FieldByName(QStringLiteral("Cylinders")).AsString() == QLatin1String("1"))
        qvnw::QVNW_Calculate(dm).CalculateTDCOffsets();
    Table& engines = dm.TBL_Engines;
    if (engines.IsEmpty())
        throw platform::db::EDatabaseError(QStringLiteral("Engines.DB has no engine to store them in."));
    // Edits and posts the current engine row, storing the list as line text.
    platform::db::editAndPost(engines, [&] {
        engines.FieldByName(QStringLiteral("TDCOffsets"))
            .setAsString(platform::rtl::lines::write(dm.TDCOffsetList));
    });
}

TFRM_TDCCalibrate::TFRM_TDCCalibrate(qvnw::TDM_QVNW& dm, QWidget* parent, bool measuringAllowed)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_TDCCalibrate>()), dm_(dm),
      measuringAllowed_(measuringAllowed) {
    ui->setupUi(this);
    // These ids give checkedId its meaning. Fuel pump id 1 becomes fuelPumpBlocked in choice(),
    // and the cylinders id passes through unchanged as cylindersModeItemIndex.
    ui->BG_FuelPumpMode->setId(ui->RB_FuelPumpNormal, 0);
    ui->BG_FuelPumpMode->setId(ui->RB_FuelPumpBlocked, 1);
    ui->BG_CylindersMode->setId(ui->RB_MeasureAllCylinders, 0);
    ui->BG_CylindersMode->setId(ui->RB_MeasureCylinder1, 1);

    // A read-only one-column list over Engines.DB. followSelection moves the table when the user
    // picks a row, and that move fires the after-scroll handler.
    engines_ = new platform::db::TableModel(dm_.TBL_Engines, {{QStringLiteral("Name"), {}, true}}, this);
    engines_->setReadOnly(true);
    ui->DBGrid_Engines->setModel(engines_);
    engines_->followSelection(ui->DBGrid_Engines->selectionModel());
    // Selects the row the table already stands on, so that the list and the table agree from the
    // start.
    if (engines_->currentRow() >= 0)
        ui->DBGrid_Engines->selectRow(engines_->currentRow());

    connect(ui->BG_FuelPumpMode, &QButtonGroup::idClicked, this, [this] { RadioGroupClick(); });
    connect(ui->BG_CylindersMode, &QButtonGroup::idClicked, this, [this] { RadioGroupClick(); });
    connect(ui->CHK_AdjustExisting, &QCheckBox::clicked, this, [this] { CHK_AdjustExistingClick(); });
    connect(ui->BTN_OK, &QPushButton::clicked, this, [this] { BTN_OKClick(); });
    // Closes with mrAbort, which runTDCCalibrate treats like any other non-OK result.
    connect(ui->BTN_Abort, &QPushButton::clicked, this, [this] { done(platform::ui::mrAbort); });
    connect(ui->BTN_Help, &QPushButton::clicked, this, [this] { BTN_HelpClick(); });

    // Hooked after the list's model, so the list has followed the move when the handler runs.
    followEngines();
}

void TFRM_TDCCalibrate::followEngines() {
    // The link replaces the table's after-scroll handler. The direct call then sets the dialog up
    // for the current engine without waiting for a move.
    enginesScrolled_ =
        platform::db::EventLink::afterScroll(dm_.TBL_Engines, [this](Table&) { TBL_EnginesAfterScroll(); });
    TBL_EnginesAfterScroll();
}

TFRM_TDCCalibrate::~TFRM_TDCCalibrate() {
    // Before the list's model lets go of the table, so Engines.DB ends with the handler it had before.
    enginesScrolled_.reset();
}

TDCCalibrationChoice TFRM_TDCCalibrate::choice() const {
    // With no fuel pump button checked, id -1 gives false. With no cylinders button checked, the
    // index is -1.
    return {ui->CHK_AdjustExisting->isChecked(), ui->BG_CylindersMode->checkedId(),
            ui->BG_FuelPumpMode->checkedId() == 1};
}

void TFRM_TDCCalibrate::setModeGroupsEnabled(bool enabled) {
    ui->RadioGroup_FuelPumpMode->setEnabled(enabled);
    ui->RadioGroup_CylindersMode->setEnabled(enabled);
    // Both groups are cleared whenever they are enabled or disabled, so a new measurement always
    // needs fresh picks before RadioGroupClick enables OK.
    clearSelection(*ui->BG_FuelPumpMode);
    clearSelection(*ui->BG_CylindersMode);
}

void TFRM_TDCCalibrate::TBL_EnginesAfterScroll() {
    calibrationSetKey_ = findTDCCalibrationSet(dm_);
    const bool hasSet = calibrationSetKey_ != 0;
    // Without measuring, adjusting is the only choice: the box stays checked where there is a set.
    ui->CHK_AdjustExisting->setEnabled(hasSet && measuringAllowed_);
    // An engine with a calibration set starts in adjust mode with OK enabled. Without a set, OK
    // stays off until both groups have a choice.
    ui->CHK_AdjustExisting->setChecked(hasSet);
    ui->CHK_AdjustExisting->setToolTip(measuringAllowed_
                                           ? QString()
                                           : QStringLiteral("No datalogger can measure here: only "
                                                            "an existing TDC offset can be adjusted"));
    // The mode groups are usable only for a new measurement: there is no set yet and measuring is
    // allowed.
    setModeGroupsEnabled(!hasSet && measuringAllowed_);
    ui->BTN_OK->setEnabled(hasSet);
    applyVeeRule();
}

// A vee engine is always calibrated on all of its cylinders.
void TFRM_TDCCalibrate::applyVeeRule() {
    // Acts only while the group would be usable. For example, a vee engine without a set, with
    // measuring allowed, gets the cylinders group disabled and "all" checked, and OK then waits
    // only for the fuel pump pick.
    if (ui->RadioGroup_CylindersMode->isEnabledTo(this) && currentEngineIsVee(dm_)) {
        ui->RadioGroup_CylindersMode->setEnabled(false);
        ui->RB_MeasureAllCylinders->setChecked(true);
    }
}

void TFRM_TDCCalibrate::RadioGroupClick() {
    // OK needs a checked button in both groups.
    ui->BTN_OK->setEnabled(hasSelection(*ui->BG_FuelPumpMode) && hasSelection(*ui->BG_CylindersMode));
}

void TFRM_TDCCalibrate::CHK_AdjustExistingClick() {
    const bool adjust = ui->CHK_AdjustExisting->isChecked();
    // Checking the box disables and clears the groups and enables OK. Unchecking it re-enables the
    // groups, but OK waits for both picks.
    setModeGroupsEnabled(!adjust);
    ui->BTN_OK->setEnabled(adjust);
    applyVeeRule();
}

void TFRM_TDCCalibrate::BTN_OKClick() {
    // accept is called only after the choice is applied, so the dialog stays open when the choice
    // cannot run.
    if (applyChoice())
        accept();
}

bool TFRM_TDCCalibrate::applyChoice() {
    // Without measuring, only adjusting an existing set can run.
    if (!measuringAllowed_ && !ui->CHK_AdjustExisting->isChecked())
        return false;
    Table& engines = dm_.TBL_Engines;
    const QString type =
        engines.IsEmpty() ? QString() : engines.FieldByName(QStringLiteral("EngineType")).AsString();
    // Without its engine type the offsets would be made for another engine's cylinders: the user picks
    // another engine or aborts.
    if (!dm_.TBL_EngineTypes.FindKey({type})) {
        platform::ui::ShowMessage(
            QStringLiteral("FindKey failed for TBL_EngineTypes in TDCCalibrate.BTN_OKClick (%1)").arg(type));
        return false;
    }
    applied_ = true;
    // Stops following Engines.DB, so later moves no longer reset the key or the controls.
    enginesScrolled_.reset();
    const TDCCalibrationChoice chosen = choice();
    if (!chosen.adjustExisting) {
        // The run closes the set: only its key is remembered.
        dm_.OpenMeasureKey = calibrationSetKey_;
        // One starting angle for each cylinder of the engine type.
        dm_.TDCOffsetList =
            initialTDCOffsets(dm_.TBL_EngineTypes.FieldByName(QStringLiteral("NoOfCylinders")).AsInteger(),
                              chosen.fuelPumpBlocked);
        return true;
    }
    // The TDC-adjust view shows the calibration set.
    if (dm_.OpenDataSet(calibrationSetKey_) != qvnw::TDM_QVNW::DataSetOpening::Opened) {
        applied_ = false;
        platform::ui::ShowMessage(
            QStringLiteral("The TDC calibration set of engine \"%1\" cannot be opened: it is gone, or its "
                           "engine type is. Pick the engine again, or calibrate it anew.")
                .arg(engines.FieldByName(QStringLiteral("Name")).AsString()));
        followEngines();
        return false;
    }
    // Adjusting starts from the offsets stored in the set's cylinder rows.
    dm_.TDCOffsetList = tdcOffsetsOfOpenSet(dm_);
    return true;
}

void TFRM_TDCCalibrate::BTN_HelpClick() {
    platform::ui::ShowMessage(QStringLiteral("Help system is not yet implemented for this feature"));
}

std::optional<TDCCalibrationChoice> runTDCCalibrate(qvnw::TDM_QVNW& dm, QWidget* parent,
                                                    bool measuringAllowed) {
    TFRM_TDCCalibrate dialog(dm, parent, measuringAllowed);
    // Any result other than mrOk yields no choice.
    if (platform::ui::execModal(dialog) != platform::ui::mrOk)
        return std::nullopt;
    // An OK that did not come through the button (a script's answer) must set the run up as the button
    // does: a calibration without its angle lines fails at its first cylinder.
    if (!dialog.isApplied() && !dialog.applyChoice())
        return std::nullopt;
    return dialog.choice();
}

} // namespace qvnw
