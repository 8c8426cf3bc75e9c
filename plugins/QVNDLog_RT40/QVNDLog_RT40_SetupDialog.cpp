/*
 * The chain set-up dialog, a thin view over TRt40Setup and the same chains table. Widget signals
 * write into the current row: number edits as floats, COM ports as text, and type combos through
 * the matching TRt40Setup handler. Selecting, adding and deleting chains, OK and Cancel are passed
 * to the setup. refresh re-reads every widget from the current row and the setup's flags. While it
 * runs, loading_ is set, so the widget changes it makes are not taken as user edits.
 */
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_SetupDialog.h"

#include "platform/rtl/NumberText.h"
#include "platform/ui/Dialogs.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_DataModule.h"
#include "ui_QVNDLog_RT40_SetupDialog.h"

#include <QLineEdit>

namespace rt40 {

namespace {

// Pairs a pointer to a line-edit member of the generated form with its field name. The
// constructor's connections and refresh's display both loop over the same table.
struct NumberBinding {
    QLineEdit* Ui::TFRM_DataloggerSetup::*edit;
    const char* field;
};

const NumberBinding kNumbers[] = {
    {&Ui::TFRM_DataloggerSetup::EDT_DataloggerCylMult, "DataloggerCylMult"},
    {&Ui::TFRM_DataloggerSetup::EDT_DataloggerFuelMult, "DataloggerFuelMult"},
    {&Ui::TFRM_DataloggerSetup::EDT_DataloggerScav1Mult, "DataloggerScav1Mult"},
    {&Ui::TFRM_DataloggerSetup::EDT_DataloggerScav2Mult, "DataloggerScav2Mult"},
    {&Ui::TFRM_DataloggerSetup::EDT_AmplifierCylMult, "AmplifierCylMult"},
    {&Ui::TFRM_DataloggerSetup::EDT_AmplifierFuelMult, "AmplifierFuelMult"},
    {&Ui::TFRM_DataloggerSetup::EDT_CylSensorMult, "CylSensorMult"},
    {&Ui::TFRM_DataloggerSetup::EDT_FuelSensorMult, "FuelSensorMult"},
    {&Ui::TFRM_DataloggerSetup::EDT_FuelSensorOffset, "FuelSensorOffset"},
    {&Ui::TFRM_DataloggerSetup::EDT_ScavAirSensorMult, "ScavAirSensorMult"},
    {&Ui::TFRM_DataloggerSetup::EDT_ScavAirSensorOffset, "ScavAirSensorOffset"},
};

} // namespace

TFRM_DataloggerSetup::TFRM_DataloggerSetup(platform::db::Table& chains, bool userConfigOnly, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_DataloggerSetup>()), t_(chains),
      setup_(chains, userConfigOnly) {
    ui->setupUi(this);
    ui->CMB_Baud->addItems({"300", "600", "1200", "2400", "4800", "9600", "14400", "28800"});
    ui->CMB_DataBits->addItems({"8", "7", "6", "5"});
    ui->CMB_StopBits->addItems({"2", "1", "0"});
    ui->CMB_Parity->addItems({"None", "Odd", "Even", "Mark", "Space"});
    ui->CMB_AmplifierType->addItems(kAmplifierTypes);
    ui->CMB_CylSensorType->addItems(kCylSensorTypes);
    ui->CMB_FuelSensorType->addItems(kFuelSensorTypes);
    ui->CMB_ScavAirSensorType->addItems(kScavAirSensorTypes);
    // editingFinished fires on Enter or when focus leaves, so a field is written once per finished
    // edit.
    for (const NumberBinding& b : kNumbers) {
        QLineEdit* e = (*ui).*(b.edit);
        connect(e, &QLineEdit::editingFinished, this, [this, e, field = b.field] { edit(field, e->text()); });
    }
    // The pages and the user-only panel each have a COM port spin box; both write the same field.
    for (QSpinBox* spin : {ui->SPN_COMPort, ui->SPN_UserCOMPort})
        connect(spin, &QSpinBox::valueChanged, this,
                [this](int port) { edit("DataloggerCOMPort", QString::number(port)); });
    // textActivated is emitted only for a choice made by the user, not for setCurrentText in
    // refresh, so showing a row does not re-run a handler.
    connect(ui->CMB_AmplifierType, &QComboBox::textActivated, this,
            [this](const QString& t) { typeChanged(&TRt40Setup::AmplifierTypeChange, t); });
    connect(ui->CMB_CylSensorType, &QComboBox::textActivated, this,
            [this](const QString& t) { typeChanged(&TRt40Setup::CylSensorTypeChange, t); });
    connect(ui->CMB_FuelSensorType, &QComboBox::textActivated, this,
            [this](const QString& t) { typeChanged(&TRt40Setup::FuelSensorTypeChange, t); });
    connect(ui->CMB_ScavAirSensorType, &QComboBox::textActivated, this,
            [this](const QString& t) { typeChanged(&TRt40Setup::ScavAirSensorTypeChange, t); });
    // clear() in refresh emits a row of -1; that signal and the setCurrentRow that follows are
    // ignored through loading_ and the row check.
    connect(ui->LST_Chains, &QListWidget::currentRowChanged, this, [this](int row) {
        if (loading_ || row < 0)
            return;
        setup_.moveTo(row);
        refresh();
    });
    connect(ui->BTN_AddDataloggerChain, &QPushButton::clicked, this, [this] {
        setup_.AddChain();
        refresh();
    });
    connect(ui->BTN_DeleteDataloggerChain, &QPushButton::clicked, this, [this] {
        setup_.DeleteChain();
        refresh();
    });
    // The dialog closes only when the row was saved or nothing was being edited.
    connect(ui->BTN_OK, &QPushButton::clicked, this, [this] {
        if (setup_.OK())
            accept();
    });
    connect(ui->BTN_Cancel, &QPushButton::clicked, this, [this] {
        setup_.Cancel();
        reject();
    });
    ui->PageControl_Datalogger->setCurrentIndex(0);
    refresh();
}

TFRM_DataloggerSetup::~TFRM_DataloggerSetup() = default;

// Ignored while refreshing or when there are no rows. A browsing row is put into Edit first. Text
// that is not a number leaves the field unchanged.
void TFRM_DataloggerSetup::edit(const char* field, const QString& text) {
    if (loading_ || !t_.Active() || t_.RecordCount() == 0)
        return;
    if (t_.State() == platform::db::DataSetState::Browse)
        t_.Edit();
    platform::db::Field& f = t_.FieldByName(QLatin1String(field));
    double value = 0;
    if (platform::rtl::TryStrToFloat(text, value))
        f.setAsFloat(value);
}

// Puts the row into Edit before calling the handler through the member pointer, so the handler
// sees editing() and writes its defaults. refresh then shows the new values and editor states.
void TFRM_DataloggerSetup::typeChanged(void (TRt40Setup::*handler)(const QString&), const QString& type) {
    if (loading_ || !t_.Active() || t_.RecordCount() == 0)
        return;
    if (t_.State() == platform::db::DataSetState::Browse)
        t_.Edit();
    (setup_.*handler)(type);
    refresh();
}

void TFRM_DataloggerSetup::refresh() {
    // Stays set for the whole method, since every setText, setValue and setCurrentRow below could
    // otherwise feed back as an edit.
    loading_ = true;
    const bool userOnly = !setup_.pagesVisible();
    ui->PageControl_Datalogger->setVisible(!userOnly);
    ui->Panel_UserConfig->setVisible(userOnly);
    ui->PageControl_Datalogger->setEnabled(setup_.pagesEnabled());
    ui->BTN_AddDataloggerChain->setEnabled(setup_.addEnabled());
    ui->BTN_DeleteDataloggerChain->setEnabled(setup_.deleteEnabled());
    ui->EDT_FuelSensorMult->setEnabled(setup_.fuelSensitivityEditable);
    ui->EDT_FuelSensorOffset->setEnabled(setup_.fuelOffsetEditable);
    ui->EDT_ScavAirSensorMult->setEnabled(setup_.scavSensitivityEditable);
    ui->EDT_ScavAirSensorOffset->setEnabled(setup_.scavOffsetEditable);
    ui->EDT_AmplifierFuelMult->setEnabled(setup_.amplifierFuelGainEditable);
    ui->LST_Chains->clear();
    if (t_.Active() && t_.RecordCount() > 0) {
        const QString current = t_.FieldByName(QStringLiteral("Name")).AsString();
        // The list shows every chain; a row being edited stays where it is.
        QStringList names{current};
        // The table is walked with First and Next only in Browse; an edited or inserted row is not
        // moved away from, and the list then holds its name alone.
        if (t_.State() == platform::db::DataSetState::Browse) {
            names.clear();
            for (t_.First(); !t_.Eof(); t_.Next())
                names << t_.FieldByName(QStringLiteral("Name")).AsString();
            // Returns to the row that was current before the walk, found by its name.
            t_.FindKey({current});
        }
        // Every bound number is shown with three decimals, for example 0.25 as 0.250.
        for (const NumberBinding& b : kNumbers)
            ((*ui).*(b.edit))
                ->setText(platform::rtl::FormatFloat(QStringLiteral("0.000"),
                                                     t_.FieldByName(QLatin1String(b.field)).AsFloat()));
        const auto pick = [&](QComboBox* combo, const char* field) {
            combo->setCurrentText(t_.FieldByName(QLatin1String(field)).AsString());
        };
        pick(ui->CMB_AmplifierType, "AmplifierType");
        pick(ui->CMB_CylSensorType, "CylSensorType");
        pick(ui->CMB_FuelSensorType, "FuelSensorType");
        pick(ui->CMB_ScavAirSensorType, "ScavAirSensorType");
        pick(ui->CMB_Baud, "DataloggerBaud");
        pick(ui->CMB_DataBits, "DataloggerDataBits");
        pick(ui->CMB_StopBits, "DataloggerStopBits");
        pick(ui->CMB_Parity, "DataloggerParity");
        const int port = t_.FieldByName(QStringLiteral("DataloggerCOMPort")).AsInteger();
        ui->SPN_COMPort->setValue(port);
        ui->SPN_UserCOMPort->setValue(port);
        ui->LST_Chains->addItems(names);
        // Selects the current chain's name in the rebuilt list.
        ui->LST_Chains->setCurrentRow(int(names.indexOf(current)));
    }
    loading_ = false;
}

void RunSetup(bool UserConfigOnly) {
    // Only the plug-in's datalogging table is needed. Without the data module, or with that table
    // closed, no dialog opens.
    TDM_Datalogger* dl = DM_Datalogger();
    // The set-up works on the plug-in's own table alone: it needs no copy of the main data module.
    if (!life().tablesReady("Datalogger_RunSetup", dl && dl->TBL_Datalogging.Active()))
        return;
    TFRM_DataloggerSetup dialog(dl->TBL_Datalogging, UserConfigOnly);
    platform::ui::execModal(dialog);
}

} // namespace rt40
