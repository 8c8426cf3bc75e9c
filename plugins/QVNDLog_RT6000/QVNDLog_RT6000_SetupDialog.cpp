/*
 * Builds and runs the datalogger set-up window over a TRt6000Setup model. The constructor fills
 * the fixed choice lists and binds line edits and combo boxes to fields of the datalogger and main
 * data-module tables. It also builds grid models over those tables with pick-list delegates, then
 * connects grid moves, sensor choices and buttons to the model's methods. Each user action goes
 * through action(), which runs the model call, reports a thrown std::exception, and then calls
 * refresh() so that grids, binders, enabling and captions show the model's new state. OK commits
 * every binder before asking the model's OK. RunSetup and RunEngineSpecificSetup create the model
 * and the window on the stack and show the window modally.
 */
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SetupDialog.h"

#include "common/CorvelConstants.h"
#include "platform/dbwidgets/DataBinder.h"
#include "platform/dbwidgets/TableModel.h"
#include "platform/ui/Dialogs.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_DataModule.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "shared/general/QVNW_General.h"
#include "ui_QVNDLog_RT6000_SetupDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <functional>
#include <map>

namespace rt6000 {

using platform::db::Table;
using platform::db::TableModel;

namespace {

// A grid column whose cell is chosen from a list that the model keeps up to date.
class PickListDelegate : public QStyledItemDelegate {
public:
    // Maps a grid column to a function that returns its choices; the function runs each time an
    // editor opens, so the list reflects the tables at that moment.
    PickListDelegate(std::map<int, std::function<QStringList()>> lists, QObject* parent)
        : QStyledItemDelegate(parent), lists_(std::move(lists)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // Columns that have no entry in the map get the default editor and the default data
        // transfer.
        const auto it = lists_.find(index.column());
        if (it == lists_.end())
            return QStyledItemDelegate::createEditor(parent, option, index);
        // Qt's item view owns the editor it receives from createEditor and destroys it when
        // editing ends.
        auto* combo = new QComboBox(parent);
        combo->addItems(it->second());
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // The qobject_cast and the column check together keep default editors on the base class
        // path.
        if (auto* combo = qobject_cast<QComboBox*>(editor); combo && lists_.count(index.column()))
            combo->setCurrentText(index.data(Qt::EditRole).toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    // Writes the shown text rather than the index, so the field stores the chosen name.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor); combo && lists_.count(index.column()))
            model->setData(index, combo->currentText());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    std::map<int, std::function<QStringList()>> lists_;
};

// True while the table holds an unposted edited or inserted row; this lets an empty table still be
// written to during an insert.
bool tableEditing(const Table& t) {
    return t.State() == platform::db::DataSetState::Edit || t.State() == platform::db::DataSetState::Insert;
}

} // namespace

// The steps run in the order the header lists. showForm comes last because it calls refresh(),
// which walks every grid and binder and dereferences engineChannels_; that pointer is set only in
// buildEngineGrids.
TFRM_DataloggerSetup::TFRM_DataloggerSetup(TRt6000Setup& setup, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_DataloggerSetup>()), setup_(setup) {
    ui->setupUi(this);
    // Items are added before any binder is attached, so the combos already hold their choices when
    // the binders start.
    fillChoiceLists();
    bindSerialSettings();
    bindBoxAndEngineFields();
    buildBoxGrids();
    buildEngineGrids();
    connectGridMoves();
    connectSensorChoices();
    connectButtons();
    connectAutoPulseCount();
    showForm();
}

// The fixed choices of the serial settings, the connection and the sensor types.
void TFRM_DataloggerSetup::fillChoiceLists() {
    const QStringList parity{"None", "Odd", "Even", "Mark", "Space"};
    // The page's combo and the User panel's combo get the same list, because bindSerialSettings
    // binds both to the same fields.
    for (QComboBox* c : {ui->CMB_Parity, ui->UserCMB_Parity})
        c->addItems(parity);
    for (QComboBox* c : {ui->CMB_DataBits, ui->UserCMB_DataBits})
        c->addItems({"8", "7", "6", "5"});
    for (QComboBox* c : {ui->CMB_StopBits, ui->UserCMB_StopBits})
        c->addItems({"2", "1", "0"});
    ui->CMB_Baud->addItems({"9600", "57600", "115200"});
    // The reduced panel offers only 57600 and 115200, so a stored 9600 has no matching item there.
    ui->UserCMB_Baud->addItems({"57600", "115200"});
    ui->DBCombo_PCConnType->addItems({"RS-232", "USB"});
    // The sensor type lists are read from the model once, at construction.
    ui->DBCombo_CylSensorType->addItems(setup_.cylSensorTypes);
    ui->DBCombo_FuelSensorType->addItems(setup_.fuelSensorTypes);
    ui->DBCombo_CylTempSensorType->addItems(setup_.cylTempSensorTypes);
}

// The communication boxes' serial settings and networks.
void TFRM_DataloggerSetup::bindSerialSettings() {
    TDM_Datalogger& dl = setup_.dl;
    // The serial settings of the communication box, on the page and on the reduced panel alike.
    for (const char* prefix : {"", "User"}) {
        // With the prefix "" the name looked up is "SPN_COMPort", and with "User" it is
        // "UserSPN_COMPort". findChild finds widgets by object name, so the layout's names must
        // follow this pattern.
        const QString p = QString::fromLatin1(prefix);
        binders_.push_back(std::make_unique<platform::db::SpinBoxBinder>(
            dl.TBL_ABoxes, "SerialCOMPort", findChild<QSpinBox*>(p + "SPN_COMPort")));
        // Each pair gives a widget name suffix and the TBL_ABoxes field it edits.
        for (const auto& [name, field] : {std::pair{"CMB_Baud", "SerialBaudRate"},
                                          {"CMB_Parity", "SerialParity"},
                                          {"CMB_DataBits", "SerialDataBits"},
                                          {"CMB_StopBits", "SerialStopBits"}})
            binders_.push_back(std::make_unique<platform::db::ComboBoxBinder>(
                dl.TBL_ABoxes, field, findChild<QComboBox*>(p + name)));
    }
    binders_.push_back(std::make_unique<platform::db::ComboBoxBinder>(dl.TBL_ABoxes, "PCConnectionType",
                                                                      ui->DBCombo_PCConnType));
    // The engine box's NetworkID combo takes its choices from the NetworkID column of TBL_ABoxes.
    auto network = std::make_unique<platform::db::ComboBoxBinder>(dl.TBL_BBoxes, "NetworkID",
                                                                  ui->DBLookupCombo_EngineDLNetworkID);
    network->setLookup(dl.TBL_ABoxes, "NetworkID", "NetworkID");
    binders_.push_back(std::move(network));
    // Edits the NetworkID of the communication box row in view.
    bindEdits(dl.TBL_ABoxes, {{ui->EDT_NetworkID, "NetworkID"}});
}

// The engine boxes', the dataloggers' and the engine's fields.
void TFRM_DataloggerSetup::bindBoxAndEngineFields() {
    TDM_Datalogger& dl = setup_.dl;
    qvnw::TDM_QVNW& dm = setup_.dm;
    bindEdits(dl.TBL_BBoxes, {{ui->EDT_MaxRetries, "MaxRetries"},
                              {ui->EDT_LoadResistor, "LoadResistor"},
                              {ui->EDT_Location, "Location"},
                              {ui->EDT_SerialNo, "SerialNo"}});
    bindEdits(dl.TBL_CBoxes, {{ui->EDT_CBoxSerialNo, "SerialNo"}});
    // Each field name is also its widget's suffix: for example, "CylSensorOffset" binds to
    // EDT_CylSensorOffset.
    for (const char* field :
         {"CylSensorSensitivity", "CylSensorOffset", "CylSensorSignalConv", "CylSensorFloatingZero",
          "CylSensorStabilizedVolt", "CylTSensorSensitivity", "CylTSensorOffset", "CylTSensorSignalConv",
          "CylTSensorLimitValue", "FuelSensorSensitivity", "FuelSensorOffset", "FuelSensorSignalConv"})
        bindEdits(dl.TBL_CBoxes, {{findChild<QLineEdit*>(QStringLiteral("EDT_") + field), field}});
    // These fields belong to the current engine row of the main data module, not to a box.
    bindEdits(dm.TBL_Engines, {{ui->EDT_RpmPulsesPerRev, "RpmPulsesPerRev"},
                               {ui->EDT_RpmIndexPulsePos, "RpmIndexPulsePos"},
                               {ui->EDT_RpmPotMeter, "RpmPotMeter"},
                               {ui->EDT_RPMTriggerLevel, "RPMTriggerLevel"}});
    auto tabs = std::make_unique<platform::db::ComboBoxBinder>(dm.TBL_Engines, "ScreenSystemTabName",
                                                               ui->DBComboBox_EngineSetup_ScreenSystem);
    tabs->setItems(setup_.screenTabs);
    binders_.push_back(std::move(tabs));
    auto scav = std::make_unique<platform::db::ComboBoxBinder>(dm.TBL_Engines, "ScavAirVariable",
                                                               ui->DBLookupComboBox_ScavAir);
    // The scavenge air variable is chosen from the VarName column of TBL_VarConfig.
    scav->setLookup(dm.TBL_VarConfig, "VarName", "VarName");
    binders_.push_back(std::move(scav));
    // The floating zero is written by the sensor type choice (sensorTypeChange sets
    // CylSensorFloatingZero), so the user cannot type it.
    ui->EDT_CylSensorFloatingZero->setEnabled(false);
}

// The grids of the networks, the boxes and their channels, with their pick lists.
void TFRM_DataloggerSetup::buildBoxGrids() {
    TDM_Datalogger& dl = setup_.dl;
    // The same TBL_ABoxes table appears both on the page and on the reduced panel.
    grid(ui->DBGrid_Networks, dl.TBL_ABoxes, {{"NetworkID", "Network ID"}});
    grid(ui->DBGrid_UserNetworks, dl.TBL_ABoxes, {{"NetworkID", "Network ID"}});
    grid(ui->DBGrid_EngineDataloggers, dl.TBL_BBoxes, {{"SerialNo", "Serial number"}});
    // Column indexes used below: 0 Channel, 3 RangeUnit, 4 Type.
    analog_ = grid(ui->DBGrid_Analog, dl.TBL_Analog,
                   {{"Channel", "Ch"},
                    {"MinRange", "Min"},
                    {"MaxRange", "Max"},
                    {"RangeUnit", "Unit"},
                    {"Type", "Type"},
                    {"Error", "Err"},
                    {"Slope", "Slope"},
                    {"Offset", "Offset"}});
    analog_->setColumnReadOnly(0, true);
    // Units are chosen from UnitsConfig.DB.
    const auto units = [&dl] {
        QStringList names;
        Table& u = dl.TBL_Units;
        for (u.First(); u.Active() && !u.Eof(); u.Next())
            names << u.FieldByName("UnitName").AsString();
        return names;
    };
    ui->DBGrid_Analog->setItemDelegate(
        new PickListDelegate({{3, units}, {4, [this] { return setup_.analogTypes; }}}, ui->DBGrid_Analog));
    // Column indexes used below: 0 Counter, 2 Unit, 4 InstUnit.
    counters_ = grid(ui->DBGrid_Counter, dl.TBL_Counters,
                     {{"Counter", "Cntr"},
                      {"Pulses/Unit", "Pulses/Unit"},
                      {"Unit", "Unit"},
                      {"MaxInst", "Max inst."},
                      {"InstUnit", "Inst. unit"}});
    counters_->setColumnReadOnly(0, true);
    // Both unit columns share the one units list.
    ui->DBGrid_Counter->setItemDelegate(new PickListDelegate({{2, units}, {4, units}}, ui->DBGrid_Counter));
    grid(ui->DBGrid_Dataloggers, dl.TBL_CBoxes, {{"SerialNo", "Serial number"}});
}

// The engines and the channels of the engine in view, with their pick lists.
void TFRM_DataloggerSetup::buildEngineGrids() {
    qvnw::TDM_QVNW& dm = setup_.dm;
    // The engine grid only selects; a row change reaches the model through engineCellClick, which
    // is connected in connectGridMoves.
    TableModel* engines = grid(ui->DBGrid_Engines, dm.TBL_Engines, {{"Name", "Engine"}});
    engines->setReadOnly(true);
    engineChannels_ = grid(ui->DBGrid_EngineChannels, dm.TBL_EngineChannels,
                           {{"Description", "Description"},
                            {"Variable", "Variable"},
                            {"Display", "Display"},
                            {"VarType", "VarType"},
                            {"Source", "Source"},
                            {"Channel", "Channel"},
                            {"Cylinder", "Cyl."}});
    // VarType (column 3) is filled by engineChannelsColExit from TBL_VarConfig, not typed.
    engineChannels_->setColumnReadOnly(3, true);
    // Pick lists: 1 Variable, 2 Display, 4 Source, 5 Channel, 6 Cylinder.
    ui->DBGrid_EngineChannels->setItemDelegate(
        new PickListDelegate({{1,
                               [&dm] {
                                   QStringList names;
                                   Table& v = dm.TBL_VarConfig;
                                   for (v.First(); !v.Eof(); v.Next())
                                       names << v.FieldByName("VarName").AsString();
                                   return names;
                               }},
                              {2, [this] { return setup_.displayTypes; }},
                              {4, [this] { return setup_.sourcePickList; }},
                              {5, [this] { return setup_.channelPickList; }},
                              {6, [this] { return setup_.cylinderPickList; }}},
                             ui->DBGrid_EngineChannels));
}

// What a move or click in a grid and a change of page tell the model.
void TFRM_DataloggerSetup::connectGridMoves() {
    // The channel grids follow the engine box in view, by click and by arrow key alike.
    connect(ui->DBGrid_EngineDataloggers->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { action([this] { setup_.followEngineBox(); }); });
    // clicked fires only on a mouse click, not on a move by keyboard.
    connect(ui->DBGrid_Analog, &QTableView::clicked, this,
            [this] { action([this] { setup_.analogCellClick(); }); });
    connect(ui->DBGrid_Counter, &QTableView::clicked, this,
            [this] { action([this] { setup_.counterCellClick(); }); });
    for (QTableView* v : {ui->DBGrid_Analog, ui->DBGrid_Counter})
        connect(v->selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
                [this] { action([this] { setup_.channelColEnter(); }); });
    // Any page index other than PageEngineDataloggers tells the model the page was left.
    connect(ui->PageControl_DataloggerSetup, &QTabWidget::currentChanged, this, [this](int page) {
        if (page != PageEngineDataloggers)
            action([this] { setup_.leaveEngineDataloggersPage(); });
    });
    // currentRowChanged covers both clicks and arrow keys.
    connect(ui->DBGrid_Engines->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { action([this] { setup_.engineCellClick(); }); });
    connect(ui->DBGrid_EngineChannels, &QTableView::clicked, this,
            [this] { action([this] { setup_.engineChannelsCellClick(); }); });
    connect(ui->DBGrid_EngineChannels->selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            [this] { action([this] { setup_.engineChannelsColExit(); }); });
    // currentIndexChanged also fires when code sets the index, such as a binder showing another
    // row, not only on a choice by the user.
    connect(ui->DBCombo_PCConnType, &QComboBox::currentIndexChanged, this,
            [this] { action([this] { setup_.PCConnTypeChange(); }); });
}

// A sensor type chosen fills the sensor's fields.
void TFRM_DataloggerSetup::connectSensorChoices() {
    // textActivated fires only on a user's choice. The setCurrentText calls in refresh() therefore
    // do not rerun sensorChosen or overwrite the sensor fields.
    connect(ui->DBCombo_CylSensorType, &QComboBox::textActivated, this, [this](const QString& t) {
        sensorChosen(&TRt6000Setup::CylSensorTypeChange, "CylSensorType", t);
    });
    connect(ui->DBCombo_FuelSensorType, &QComboBox::textActivated, this, [this](const QString& t) {
        sensorChosen(&TRt6000Setup::FuelSensorTypeChange, "FuelSensorType", t);
    });
    connect(ui->DBCombo_CylTempSensorType, &QComboBox::textActivated, this, [this](const QString& t) {
        // The stored field is "CylTSensorType", matching the "CylT" prefix sensorTypeChange uses.
        sensorChosen(&TRt6000Setup::CylTempSensorTypeChange, "CylTSensorType", t);
    });
}

// The buttons of the pages, OK and Cancel.
void TFRM_DataloggerSetup::connectButtons() {
    // Each button is paired with the model method it runs through action().
    const std::pair<QPushButton*, void (TRt6000Setup::*)()> buttons[] = {
        {ui->BTN_AddNetwork, &TRt6000Setup::AddNetwork},
        {ui->BTN_DeleteNetwork, &TRt6000Setup::DeleteNetwork},
        {ui->BTN_AddEngineDatalogger, &TRt6000Setup::AddEngineDatalogger},
        {ui->BTN_DeleteEngineDatalogger, &TRt6000Setup::DeleteEngineDatalogger},
        {ui->BTN_BBoxEditSerialNo, &TRt6000Setup::EditSerialNo},
        {ui->BTN_BBoxAutoSerialNo, &TRt6000Setup::AutoSerialNo},
        {ui->BTN_BBoxesClearChannel, &TRt6000Setup::ClearChannel},
        {ui->BTN_AddDatalogger, &TRt6000Setup::AddDatalogger},
        {ui->BTN_DeleteDatalogger, &TRt6000Setup::DeleteDatalogger},
        {ui->BTN_BrowseDynamicReport, &TRt6000Setup::BrowseDynamicReport},
    };
    // The handler is copied into the lambda because the loop binding refers into this local array,
    // which is gone once the function returns.
    for (const auto& [button, handler] : buttons)
        connect(button, &QPushButton::clicked, this,
                [this, h = handler] { action([this, h] { (setup_.*h)(); }); });
    // Binders commit first, so values still in the edits reach the tables before the model checks.
    // If OK() returns false, the window stays open.
    connect(ui->BTN_OK, &QPushButton::clicked, this, [this] {
        for (const auto& b : binders_)
            b->commit();
        if (setup_.OK())
            accept();
    });
    // Cancel goes through the reject override, like Escape does.
    connect(ui->BTN_Cancel, &QPushButton::clicked, this, &TFRM_DataloggerSetup::reject);
}

// "Auto" pulse count, which runs with the rest of the window locked.
void TFRM_DataloggerSetup::connectAutoPulseCount() {
    connect(ui->BTN_BBoxAutoPulseCount, &QPushButton::clicked, this, [this] {
        // While a count is running, a second click calls AutoPulseCount again without touching the
        // lock, cursor or caption; the click that started the count restores them after its call
        // returns.
        const bool starting = !setup_.pulseCountRunning();
        // While the detection runs only its own button (now "Cancel") may act: closing the window or
        // changing rows under it would pull the tables from under the running count.
        const QList<QWidget*> locked{ui->BTN_OK, ui->BTN_Cancel, ui->DBGrid_Engines,
                                     ui->GROUP_EngineChannels};
        if (starting) {
            ui->BTN_BBoxAutoPulseCount->setText(QStringLiteral("Cancel"));
            for (QWidget* w : locked)
                w->setEnabled(false);
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        // action() catches the model's exceptions, so the unlock below still runs when the count
        // throws.
        action([this] { setup_.AutoPulseCount(); });
        if (starting) {
            QApplication::restoreOverrideCursor();
            for (QWidget* w : locked)
                w->setEnabled(true);
            // The caption comes from the model, not from a fixed text.
            ui->BTN_BBoxAutoPulseCount->setText(setup_.pulseCountCaption());
        }
    });
}

// The whole set-up on its first page, or only the serial-port panel.
void TFRM_DataloggerSetup::showForm() {
    // UserConfigOnly shows only Panel_UserConfig; every other form shows the page control.
    const bool userOnly = setup_.form() == SetupForm::UserConfigOnly;
    ui->Panel_UserConfig->setVisible(userOnly);
    ui->PageControl_DataloggerSetup->setVisible(!userOnly);
    ui->PageControl_DataloggerSetup->setCurrentIndex(setup_.firstPage());
    refresh();
}

TFRM_DataloggerSetup::~TFRM_DataloggerSetup() = default;

// Builds a TableModel over the given (field, caption) columns, sets it on the view, and records it
// in grids_ so that refresh() reloads it.
TableModel* TFRM_DataloggerSetup::grid(QTableView* view, Table& table,
                                       const QList<std::pair<QString, QString>>& columns) {
    QList<TableModel::Column> cols;
    for (const auto& [field, caption] : columns)
        cols << TableModel::Column{field, caption, false};
    // The view is the model's parent and frees it; grids_ keeps plain pointers only.
    auto* model = new TableModel(table, cols, view);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->horizontalHeader()->setStretchLastSection(true);
    model->followSelection(view->selectionModel());
    // Model errors are shown directly, not through action(), so no refresh follows them.
    connect(model, &TableModel::errorOccurred, this, [](const QString& m) { platform::ui::ShowMessage(m); });
    grids_.push_back(model);
    return model;
}

// Each edit gets its own LineEditBinder, owned by binders_ for the window's lifetime.
void TFRM_DataloggerSetup::bindEdits(Table& table, const QList<std::pair<QLineEdit*, QString>>& edits) {
    for (const auto& [edit, field] : edits) {
        auto binder = std::make_unique<platform::db::LineEditBinder>(table, field, edit);
        connect(binder.get(), &platform::db::DataBinder::errorOccurred, this,
                [](const QString& m) { platform::ui::ShowMessage(m); });
        binders_.push_back(std::move(binder));
    }
}

// Writes the chosen type into the current datalogger row, then calls the model's handler for that
// sensor.
void TFRM_DataloggerSetup::sensorChosen(void (TRt6000Setup::*handler)(const QString&), const char* field,
                                        const QString& name) {
    // Capturing by reference is sound because action() runs the work before it returns.
    action([&] {
        Table& c = setup_.dl.TBL_CBoxes;
        // With no active table, or an empty table and no pending insert, there is no row to write
        // to.
        if (!c.Active() || (c.IsEmpty() && !tableEditing(c)))
            return;
        // The row is put into edit first because sensorTypeChange writes the catalogue values only
        // while TBL_CBoxes is editing.
        if (!tableEditing(c))
            c.Edit();
        c.FieldByName(QLatin1String(field)).setAsString(name);
        (setup_.*handler)(name);
    });
}

// Only exceptions derived from std::exception are caught; anything else propagates. refresh() runs
// after success and failure alike, so the view shows what the tables really hold.
void TFRM_DataloggerSetup::action(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        // A table that refuses a change must not close the set-up: the user can correct and try again.
        setupRow("TFRM_DataloggerSetup", QString::fromUtf8(e.what()), corvel::errLogOnly);
        platform::ui::MessageDlg(QStringLiteral("The change could not be made: ") +
                                     QString::fromUtf8(e.what()) +
                                     QStringLiteral("\rCorrect the values and try again."),
                                 platform::ui::DialogType::Error, platform::ui::Buttons::OK);
    }
    refresh();
}

void TFRM_DataloggerSetup::refresh() {
    for (TableModel* m : grids_)
        m->refresh();
    for (const auto& b : binders_)
        b->refresh();
    // A negative page hides the communication details altogether; 0 or more selects that page.
    const int page = setup_.commDetailsPage();
    ui->PageControl_CommDetails->setVisible(page >= 0);
    if (page >= 0)
        ui->PageControl_CommDetails->setCurrentIndex(page);
    ui->BTN_BBoxesClearChannel->setVisible(setup_.clearVisible());
    ui->BTN_BBoxesClearChannel->setEnabled(setup_.clearEnabled());
    ui->BTN_BBoxesClearChannel->setText(setup_.clearCaption());
    const Table& c = setup_.dl.TBL_CBoxes;
    // For the field "CylSensorOffset" this touches LBL_CylSensorOffset, EDT_CylSensorOffset and
    // LBL_CylSensorOffsetUnit; names that do not exist are skipped.
    const auto enable = [this](const QString& field, bool on) {
        for (const QString& name : {QStringLiteral("LBL_") + field, QStringLiteral("EDT_") + field,
                                    QStringLiteral("LBL_") + field + QStringLiteral("Unit")})
            if (QWidget* w = findChild<QWidget*>(name))
                w->setEnabled(on);
    };
    for (const auto& [prefix, e] : {std::pair{QStringLiteral("CylSensor"), setup_.cylEnabling()},
                                    {QStringLiteral("FuelSensor"), setup_.fuelEnabling()},
                                    {QStringLiteral("CylTSensor"), setup_.cylTempEnabling()}}) {
        enable(prefix + "Sensitivity", e.sensitivity);
        enable(prefix + "Offset", e.offset);
        enable(prefix + "SignalConv", e.signalConv);
        // For the prefix "CylSensor" and the unit "OffsetUnit", the label is
        // LBL_CylSensorOffsetUnitUnit and it shows the field CylSensorOffsetUnit.
        for (const char* unit : {"SensitivityUnit", "OffsetUnit", "SignalConvUnit"})
            if (QLabel* l = findChild<QLabel*>(QStringLiteral("LBL_") + prefix + QLatin1String(unit) +
                                               QStringLiteral("Unit"))) {
                const platform::db::Field* f = c.FindField(prefix + QLatin1String(unit));
                // The label is blank when the field is missing or the table is inactive.
                l->setText(f && c.Active() ? f->AsString() : QString());
            }
    }
    enable(QStringLiteral("CylSensorStabilizedVolt"), setup_.cylEnabling().stabilized);
    // The temperature limit follows the temperature sensor's sensitivity flag.
    enable(QStringLiteral("CylTSensorLimitValue"), setup_.cylTempEnabling().sensitivity);
    ui->EDT_CylSensorFloatingZero->setEnabled(false);
    qvnw::EnableControlTree(ui->GROUP_CylTempSensorInfo, setup_.cylTempGroupEnabled());
    // The sensor combos show the stored types only when there is a row; setCurrentText does not
    // emit textActivated.
    if (c.Active() && (!c.IsEmpty() || tableEditing(c))) {
        ui->DBCombo_CylSensorType->setCurrentText(c.FieldByName("CylSensorType").AsString());
        ui->DBCombo_FuelSensorType->setCurrentText(c.FieldByName("FuelSensorType").AsString());
        ui->DBCombo_CylTempSensorType->setCurrentText(c.FieldByName("CylTSensorType").AsString());
    }
    // The writability of Source and Channel comes from flags that engineChannelsCellClick sets.
    engineChannels_->setColumnReadOnly(4, setup_.sourceReadOnly());
    engineChannels_->setColumnReadOnly(5, setup_.channelReadOnly());
    const Table& engines = setup_.dm.TBL_Engines;
    // The engine labels are blank when there is no engine row.
    const QString engine =
        engines.Active() && !engines.IsEmpty() ? engines.FieldByName("Name").AsString() : QString();
    ui->LBL_ScreenSystemEngine->setText(engine);
    ui->LBL_ScavAirEngine->setText(engine);
    ui->LBL_DynamicReportFileName->setText(engines.Active() && !engines.IsEmpty()
                                               ? engines.FieldByName("DynamicReportFileName").AsString()
                                               : QString());
    ui->BTN_BBoxAutoPulseCount->setText(setup_.pulseCountCaption());
}

// QDialog sends Escape and the window's close to reject(), so both reach this check.
void TFRM_DataloggerSetup::reject() {
    if (setup_.pulseCountRunning()) {
        // Escape or the title bar's close while counting: the count ends first, the window stays.
        setup_.AutoPulseCount();
        return;
    }
    // The binders are not committed, so pending edits go only through the model's Cancel.
    setup_.Cancel();
    QDialog::reject();
}

namespace {

// No window opens when the main data module is not ready. The dialog is declared after the model,
// so it is destroyed first; it holds a reference to the model.
void runSetup(SetupForm form, const char* entryPoint) {
    if (!life().mainDataModuleReady(entryPoint, QStringLiteral("show its setup")))
        return;
    TRt6000Setup setup(*DM_Datalogger(), *mainDataModule(), form);
    TFRM_DataloggerSetup dialog(setup);
    platform::ui::execModal(dialog);
}

} // namespace

void RunSetup(bool UserConfigOnly) {
    // The entry point name is passed to the readiness check along with the action text.
    runSetup(UserConfigOnly ? SetupForm::UserConfigOnly : SetupForm::Full, "Datalogger_RunSetup");
}

void RunEngineSpecificSetup() {
    runSetup(SetupForm::EnginePage, "Datalogger_RunEngineSpecificSetup");
}

} // namespace rt6000
