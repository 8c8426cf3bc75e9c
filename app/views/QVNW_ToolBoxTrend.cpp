// The tool window's trend-and-analysis page: the variable list, the curve choice, the chart list, the
// overlays' cylinder and record combos, and "Create". It presents a TrendPageState and tells every click
// back; the main window runs them on the trend's model.

#include "app/views/QVNW_ToolBox.h"

#include "ui_QVNW_ToolBox.h"
#include "ui_QVNW_ToolBoxTrend.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QToolButton>

namespace qvnw {

namespace {

// The six record combos in index order; this index is both what trendRecordChosen reports and
// which state.combos entry presentTrend puts into the combo.
std::array<QComboBox*, 6> recordCombos(Ui::TFRM_ToolBoxTrendPage& ui) {
    return {ui.ComboBox_RecSelect1, ui.ComboBox_RecSelect2, ui.ComboBox_RecSelect3,
            ui.ComboBox_RecSelect4, ui.ComboBox_RecSelect5, ui.ComboBox_RecSelect6};
}

// The curve choices' radio buttons: True, Rel. and the three pressure curves.
std::array<std::pair<QRadioButton*, TrendCurves>, 5> curveButtons(Ui::TFRM_ToolBoxTrendPage& ui) {
    // Each button is tied to the TrendCurves value it emits when clicked and that presentTrend
    // compares with state.curves.
    return {{{ui.RB_TandA_True, TrendCurves::True},
             {ui.RB_TandA_Rel, TrendCurves::Relative},
             {ui.RB_TandA_CylAngle, TrendCurves::CylAngle},
             {ui.RB_TandA_FuelAngle, TrendCurves::FuelAngle},
             {ui.RB_TandA_CylVolume, TrendCurves::CylVolume}}};
}

// A list of check items; its checks as given.
void fillChecks(QListWidget* list, const QStringList& texts, const QList<bool>& checks) {
    // The items are rebuilt only when the count changes; with an equal count the existing items
    // are kept and only their text and checks are rewritten.
    if (list->count() != texts.size()) {
        list->clear();
        for (const QString& text : texts) {
            auto* item = new QListWidgetItem(text, list);
            // The checkable flag is set only on newly built items, which the equal-count path
            // relies on.
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        }
    }
    for (int i = 0; i < texts.size(); ++i) {
        list->item(i)->setText(texts[i]);
        // value() gives false past the end of checks, so a shorter check list leaves the remaining
        // items unchecked.
        list->item(i)->setCheckState(checks.value(i) ? Qt::Checked : Qt::Unchecked);
    }
    list->clearSelection();
}

// The combo in its set's colour, its text readable on it.
void colour(QComboBox* box, const QColor& colour) {
    QPalette pal = box->palette();
    // A lightness below 128 counts as dark: black (0) gets white text, and white (255) gets black
    // text.
    const QColor text = colour.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
    // Both roles take the colour so that the closed combo and its text area look the same.
    for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base})
        pal.setColor(role, colour);
    for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Text})
        pal.setColor(role, text);
    box->setPalette(pal);
}

} // namespace

void TFRM_ToolBox::connectTrendPage() {
    // The page's controls in a form of their own, scrolling upright in the page.
    auto* contents = new QWidget;
    // The form is built on a separate widget, which the scroll area then holds, so the page's
    // controls scroll as one block.
    trendUi->setupUi(contents);
    for (QLayout* layout : contents->findChildren<QLayout*>())
        layout->setContentsMargins(3, 3, 3, 3);
    ui->SCR_TandA->setWidget(contents);
    // True, Rel., and the three pressure curves: one choice among the two groups.
    auto* curves = new QButtonGroup(this);
    const auto choices = curveButtons(*trendUi);
    for (const auto& [button, choice] : choices) {
        curves->addButton(button);
        // clicked is not sent by setChecked, so presentTrend's setChecked calls emit no
        // trendCurvesChosen.
        connect(button, &QRadioButton::clicked, this,
                [this, choice = choice] { emit trendCurvesChosen(choice); });
    }
    connect(trendUi->CheckListBox_TandA_VarsNumeric, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) {
                // While presentTrend fills the list, fillChecks's text and check changes also send
                // itemChanged; the flag keeps them from being reported as the user's checks.
                if (!presentingTrend_)
                    emit trendVariableChecked(trendUi->CheckListBox_TandA_VarsNumeric->row(item),
                                              item->checkState() == Qt::Checked);
            });
    // A click only removes the highlight.
    connect(trendUi->CheckListBox_TandA_VarsNumeric, &QListWidget::itemClicked,
            trendUi->CheckListBox_TandA_VarsNumeric, &QListWidget::clearSelection);
    // The reported row is the item's position in state.chartItems, guarded the same way as the
    // variable list.
    connect(trendUi->CheckListBox_TandA_VarsChart, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) {
                if (!presentingTrend_)
                    emit trendChartItemChecked(trendUi->CheckListBox_TandA_VarsChart->row(item),
                                               item->checkState() == Qt::Checked);
            });
    connect(trendUi->BTN_TandA_AllCharts, &QPushButton::clicked, this, &TFRM_ToolBox::trendAllChartsClicked);
    // Only a step of +1 or -1 is reported; the number shown changes only when presentTrend
    // receives a new state.cylinder.
    connect(trendUi->SpeedButton_Toobox_TandA_Up, &QToolButton::clicked, this,
            [this] { emit trendCylinderStepped(1); });
    connect(trendUi->SpeedButton_Toobox_TandA_Down, &QToolButton::clicked, this,
            [this] { emit trendCylinderStepped(-1); });
    const std::array<QComboBox*, 6> combos = recordCombos(*trendUi);
    // i is captured by value so each combo reports its own index; activated comes only from the
    // user, not from setCurrentIndex.
    for (int i = 0; i < 6; ++i)
        connect(combos[std::size_t(i)], &QComboBox::activated, this,
                [this, i](int item) { emit trendRecordChosen(i, item); });
    connect(trendUi->BTN_PDF, &QPushButton::clicked, this, &TFRM_ToolBox::pdfClicked);
    // Hidden until presentTrend shows it for a state with overlays.
    trendUi->Panel_TandA_CylSelect->hide();
    QFont bold = trendUi->GroupBox_TandA_Numeric->font();
    bold.setBold(true);
    for (QWidget* w :
         std::initializer_list<QWidget*>{trendUi->Lbl_Main_TandA_VariableName,
                                         trendUi->GroupBox_TandA_TrueRel, trendUi->GroupBox_TandA_CylFuel})
        w->setFont(bold);
}

void TFRM_ToolBox::presentTrend(const TrendPageState& state) {
    // Sets presentingTrend_ for the whole call and restores the earlier value on return, on every
    // exit path.
    const QScopedValueRollback<bool> presenting(presentingTrend_, true);
    trendUi->Lbl_Main_TandA_VariableName->setText(state.variableLabel);
    QList<bool> current;
    // Only the current variable is checked: currentVariable 2 of 4 gives false, false, true,
    // false, and an index outside the list checks none.
    for (int i = 0; i < state.variables.size(); ++i)
        current << (i == state.currentVariable);
    fillChecks(trendUi->CheckListBox_TandA_VarsNumeric, state.variables, current);
    fillChecks(trendUi->CheckListBox_TandA_VarsChart, state.chartItems, state.chartChecks);
    const auto choices = curveButtons(*trendUi);
    // Only the matching button is checked, and the shared button group unchecks the others; when
    // no button matches, the earlier choice stays.
    for (const auto& [button, choice] : choices)
        if (choice == state.curves)
            button->setChecked(true);
    trendUi->Panel_TandA_CylSelect->setVisible(state.overlays);
    trendUi->Lbl_Toobox_TandA_CylNo->setText(QString::number(state.cylinder));
    trendUi->GroupBox_CylFuel->setEnabled(state.overlays);
    const std::array<QComboBox*, 6> combos = recordCombos(*trendUi);
    for (int i = 0; i < 6; ++i) {
        QComboBox* box = combos[std::size_t(i)];
        const TrendPageState::Combo& shown = state.combos[std::size_t(i)];
        // The blocker keeps the refill from sending any of the combo's signals until the end of
        // the loop pass.
        const QSignalBlocker quiet(box);
        box->clear();
        box->addItems(shown.items);
        box->setCurrentIndex(shown.current);
        // An invalid colour falls back to black, which colour() pairs with white text.
        colour(box, shown.colour.isValid() ? shown.colour : QColor(Qt::black));
    }
}

} // namespace qvnw
