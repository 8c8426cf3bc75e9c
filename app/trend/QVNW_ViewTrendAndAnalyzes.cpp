/*
 * Drives TrendSelectionModel from the selection dialog. Each control writes its value into the
 * model, then the form reads back what the model now allows: date ranges, range types, conditions,
 * the enabled state of the margin and criteria, the picked count and OK's state. filling_ is set
 * while showPeriod loads controls from the model, so their change signals write nothing back part
 * way. The ticked list opens in its own modal dialog, and the model is then told whether that
 * dialog ended with OK.
 */
#include "app/trend/QVNW_ViewTrendAndAnalyzes.h"

#include "app/trend/QVNW_SelectAnalyzeMeasurements.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "ui_QVNW_ViewTrendAndAnalyzes.h"

namespace qvnw {

TFRM_ViewTrendAndAnalyzes::TFRM_ViewTrendAndAnalyzes(TDM_QVNW& dm, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_ViewTrendAndAnalyzes>()), model_(dm) {
    ui->setupUi(this);
    ui->ComboBox_SelectEngines->addItems(model_.engineNames());
    ui->ComboBox_SelectEngines->setCurrentIndex(-1);
    // The margin choices are 1 to 5, and 3 is preset.
    for (int margin = 1; margin <= 5; ++margin)
        ui->ComboBox_TandA_PlusMinus->addItem(QString::number(margin));
    ui->ComboBox_TandA_PlusMinus->setCurrentText(QStringLiteral("3"));
    // Before any engine is chosen, the radio buttons and group boxes follow the model's starting
    // criteria.
    showCriteria();

    // activated fires only when the user picks an item, not when items are added or the index is
    // set in code.
    connect(ui->ComboBox_SelectEngines, &QComboBox::activated, this,
            &TFRM_ViewTrendAndAnalyzes::chooseEngine);
    connect(ui->RadioButton_TimePeriodandPowerRpm, &QRadioButton::clicked, this, [this] {
        model_.choosePeriod();
        showPeriod();
    });
    connect(ui->RadioButton_ViewSpesific, &QRadioButton::clicked, this, [this] {
        model_.chooseTicked();
        showCriteria();
    });
    connect(ui->DateTimePicker_FromDate, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (filling_)
            return;
        model_.setFrom(d);
        // Moving From raises the earliest allowed To, so To cannot fall before From.
        ui->DateTimePicker_ToDate->setMinimumDate(model_.earliestTo());
        showCount();
    });
    connect(ui->DateTimePicker_ToDate, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (filling_)
            return;
        model_.setTo(d);
        showCount();
    });
    // A change in any of the three boxes re-sends all three values, because rangeChanged reads
    // every box.
    for (QComboBox* box :
         {ui->ComboBox_PowerRPM, ui->ComboBox_SelectedRangeArea, ui->ComboBox_TandA_PlusMinus})
        connect(box, &QComboBox::currentTextChanged, this, &TFRM_ViewTrendAndAnalyzes::rangeChanged);
    connect(ui->Btn_SelectDataset, &QPushButton::clicked, this, [this] {
        bool ok = false;
        {
            TFRM_SelectAnalyzeDataset list(model_, this);
            ok = platform::ui::execModal(list) == platform::ui::mrOk;
        }
        model_.closeTickedList(ok);
        showCount();
    });
    connect(ui->Cmd_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->Cmd_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Cmd_Help, &QPushButton::clicked, this, [] {
        if (platform::ui::HelpHandler help = platform::ui::helpHandler())
            help(HelpContext);
    });
}

TFRM_ViewTrendAndAnalyzes::~TFRM_ViewTrendAndAnalyzes() = default;

void TFRM_ViewTrendAndAnalyzes::chooseEngine(int index) {
    // A false return means the engine has no measurements; the period is still shown, so the
    // controls follow the model's new state.
    if (!model_.chooseEngine(ui->ComboBox_SelectEngines->itemText(index)))
        platform::ui::MessageDlg(QStringLiteral("There are no measurements for this engine\rPlease select a "
                                                "different engine or perform some measurements"),
                                 platform::ui::DialogType::Information, platform::ui::Buttons::OK);
    showPeriod();
}

void TFRM_ViewTrendAndAnalyzes::showCriteria() {
    const bool enabled = model_.criteriaEnabled();
    const auto criteria = model_.criteria();
    ui->RadioButton_ViewSpesific->setEnabled(enabled);
    ui->RadioButton_TimePeriodandPowerRpm->setEnabled(enabled);
    ui->RadioButton_ViewSpesific->setChecked(criteria == TrendSelectionModel::Criteria::Ticked);
    ui->RadioButton_TimePeriodandPowerRpm->setChecked(criteria == TrendSelectionModel::Criteria::Period);
    ui->GroupBox_ViewSpesific->setEnabled(criteria == TrendSelectionModel::Criteria::Ticked);
    ui->GroupBox_TimePeriodandPowerRpm->setEnabled(criteria == TrendSelectionModel::Criteria::Period);
    showCount();
}

void TFRM_ViewTrendAndAnalyzes::showPeriod() {
    filling_ = true;
    ui->DateTimePicker_FromDate->setDateRange(model_.earliestFrom(), model_.latest());
    ui->DateTimePicker_FromDate->setDate(model_.from());
    ui->DateTimePicker_ToDate->setDateRange(model_.earliestTo(), model_.latest());
    ui->DateTimePicker_ToDate->setDate(model_.to());
    ui->ComboBox_PowerRPM->clear();
    ui->ComboBox_PowerRPM->addItems(model_.rangeTypes());
    // findText gives -1 when the model's range type is not in the list, which leaves no pick.
    ui->ComboBox_PowerRPM->setCurrentIndex(ui->ComboBox_PowerRPM->findText(model_.rangeType()));
    ui->ComboBox_SelectedRangeArea->clear();
    for (int condition : model_.conditions())
        ui->ComboBox_SelectedRangeArea->addItem(QString::number(condition));
    // No condition is picked, so rangeChanged will pass std::nullopt until the user picks one.
    ui->ComboBox_SelectedRangeArea->setCurrentIndex(-1);
    // clear() and addItems above emit currentTextChanged, which rangeChanged ignores while
    // filling_ is set. The count is shown once, through showCriteria.
    filling_ = false;
    showCriteria();
}

void TFRM_ViewTrendAndAnalyzes::rangeChanged() {
    if (filling_)
        return;
    model_.setMargin(ui->ComboBox_TandA_PlusMinus->currentText().toInt());
    model_.setRangeType(ui->ComboBox_PowerRPM->currentText());
    const QString condition = ui->ComboBox_SelectedRangeArea->currentText();
    // Empty text means no condition (std::nullopt); "2" becomes 2.
    model_.setCondition(condition.isEmpty() ? std::nullopt : std::optional<int>(condition.toInt()));
    const bool margin = model_.marginEnabled();
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui->ComboBox_TandA_PlusMinus, ui->LBL_PlusMinus, ui->LBL_Percent})
        w->setEnabled(margin);
    showCount();
}

void TFRM_ViewTrendAndAnalyzes::showCount() {
    const std::optional<int> count = model_.count();
    // A model with no count yet shows "--" rather than 0.
    ui->LBL_NoSelected->setText(count ? QString::number(*count) : QStringLiteral("--"));
    ui->Cmd_OK->setEnabled(model_.okEnabled());
}

} // namespace qvnw
