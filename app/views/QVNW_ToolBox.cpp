/*
 * Builds the dockable tool window from two generated forms and wires each page's controls either
 * to signals the main window handles or to the shared CylinderChooser. A chart-page click changes
 * chooser_, and presentChooser then copies the chooser's state back into the controls with
 * presenting_ set, so the item-changed handlers ignore the checks it sets itself. fitWidth sizes
 * the strip from the current font and runs again on font or style changes. ShowToolBox restores
 * the saved docking until the window is next closed, and recordDocking saves each later move by
 * the user; placing_ keeps the restore itself from being saved. closeEvent refuses every close
 * until the main window has permitted one.
 */
#include "app/views/QVNW_ToolBox.h"

#include "ui_QVNW_ToolBox.h"
#include "ui_QVNW_ToolBoxTrend.h"

#include "app/measure/QVNW_Recalc.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/Table.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>

namespace qvnw {

TFRM_ToolBox::TFRM_ToolBox(QWidget* mainWindow)
    : QDockWidget(QStringLiteral("Tools"), mainWindow), ui(std::make_unique<Ui::TFRM_ToolBoxForm>()),
      trendUi(std::make_unique<Ui::TFRM_ToolBoxTrendPage>()) {
    // QMainWindow's saveState and restoreState identify dock widgets by their object name.
    setObjectName("FRM_ToolBox");
    // The form is laid out on a plain content widget, which becomes the dock's body.
    auto* contents = new QWidget(this);
    ui->setupUi(contents);
    setWidget(contents);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                QDockWidget::DockWidgetClosable);
    // The numeric page shows first, matching helpContext_'s starting value of 21, which is the
    // numeric page's value in showPage.
    ui->PageControl->setCurrentWidget(ui->TAB_Numeric);
    ui->PAN_Top->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Narrow margins: the room goes to the texts.
    for (QLayout* layout : contents->findChildren<QLayout*>())
        layout->setContentsMargins(3, 3, 3, 3);
    // The approval group stays hidden until showApproval makes it visible.
    ui->Group_Comments_Approved->hide();
    // Every radio button in the balance group sends the same signal; balanceChoice later reads
    // which one is checked.
    for (QRadioButton* rb : ui->Group_Balance_View->findChildren<QRadioButton*>())
        connect(rb, &QRadioButton::clicked, this, &TFRM_ToolBox::balanceChoiceClicked);
    connect(ui->BTN_Diagrams_ZoomOut, &QPushButton::clicked, this, &TFRM_ToolBox::zoomFullClicked);
    connect(ui->BTN_TDCAdjust_ZoomOut, &QPushButton::clicked, this, &TFRM_ToolBox::zoomFullClicked);
    connectTDCPage();
    connectTrendPage();
    connect(ui->ChkBox_RPMAngles_ShowValues, &QCheckBox::toggled, this, &TFRM_ToolBox::rpmShowValuesToggled);
    connect(ui->BTN_Help, &QPushButton::clicked, this, [this] {
        if (platform::ui::HelpHandler handler = platform::ui::helpHandler())
            handler(helpContext_);
    });
    // The chart page's controls steer the chooser; its state comes back into them.
    using Move = qvnw::CylinderChooser::Move;
    // Each step button moves the chooser and then redraws the controls from it, so the chooser
    // alone decides which buttons stay enabled.
    const auto move = [this](QToolButton* button, Move m) {
        connect(button, &QToolButton::clicked, this, [this, m] {
            chooser_.manoeuvre(m);
            presentChooser();
        });
    };
    move(ui->SBTN_Diagrams_FirstCyl, Move::First);
    move(ui->SBTN_Diagrams_PrevCyl, Move::Previous);
    move(ui->SBTN_Diagrams_NextCyl, Move::Next);
    move(ui->SBTN_Diagrams_LastCyl, Move::Last);
    connect(ui->SBTN_Diagrams_AllCyl, &QToolButton::clicked, this, [this] {
        chooser_.all();
        presentChooser();
    });
    // The clicked state is passed in, so the chooser sees the box's new value before
    // presentChooser possibly overrides it.
    connect(ui->CHECK_Diagrams_AllowCyl, &QCheckBox::clicked, this, [this](bool on) {
        chooser_.clickCyl(on);
        presentChooser();
    });
    connect(ui->CHECK_Diagrams_AllowFuel, &QCheckBox::clicked, this, [this](bool on) {
        chooser_.clickFuel(on);
        presentChooser();
    });
    // checks is captured by reference to the chooser's own list, so a click writes straight into
    // cylChecked or fuelChecked before apply recomputes the rest.
    const auto listClicked = [this](QListWidget* list, QList<bool>& checks) {
        connect(list, &QListWidget::itemChanged, this, [this, list, &checks](QListWidgetItem* item) {
            const int row = list->row(item);
            // presenting_ is true while presentChooser or fillChartLists set the checks, so those
            // changes are not taken as clicks; rows the chooser has no flag for are ignored.
            if (presenting_ || row < 0 || row >= checks.size())
                return;
            checks[row] = item->checkState() == Qt::Checked;
            chooser_.apply(referenceRows_);
            presentChooser();
        });
    };
    listClicked(ui->CheckListBox_Diagrams_Cyl, chooser_.cylChecked);
    listClicked(ui->CheckListBox_Diagrams_Fuel, chooser_.fuelChecked);
    // The two reference boxes write the chooser's flags directly, with no further rule applied
    // here.
    connect(ui->CheckBox_RefEngineMean, &QCheckBox::clicked, this, [this](bool on) {
        chooser_.engineMean = on;
        presentChooser();
    });
    connect(ui->CheckBox_RefReferenceData, &QCheckBox::clicked, this, [this](bool on) {
        chooser_.reference = on;
        presentChooser();
    });
    connect(ui->BTN_Print, &QPushButton::clicked, this, [this] {
        ui->BTN_Print->setEnabled(false);
        // The guard enables Print again when the lambda returns, even if a handler throws, so the
        // button never stays disabled after the print.
        const auto enableAgain = qScopeGuard([this] { ui->BTN_Print->setEnabled(true); });
        emit printClicked();
    });
    connect(ui->BTN_LoadTemplate, &QPushButton::clicked, this, &TFRM_ToolBox::loadTemplateClicked);
    // The filter turns double clicks on either approval image into approvalRequested.
    ui->IMG_Approved->installEventFilter(this);
    ui->IMG_NotApproved->installEventFilter(this);
    // A move to the other dock area and a change between floating and docked are both saved for
    // the next start.
    connect(this, &QDockWidget::dockLocationChanged, this, [this] { recordDocking(); });
    connect(this, &QDockWidget::topLevelChanged, this, [this] { recordDocking(); });
    // The forms are set up and connected by now, so the first fit measures the real texts.
    fitWidth();
    // Shown with a data set (ShowToolBox), never as a plain child of the main window.
    hide();
}

TFRM_ToolBox::~TFRM_ToolBox() = default;

// Switches the page widget and records both the active page and, when that page has one, its help
// context.
void TFRM_ToolBox::showPage(qvnw::ToolPage page) {
    using P = qvnw::ToolPage;
    struct PageOf {
        QWidget* widget;
        int help; // 0: the context stays
    };
    PageOf shown{nullptr, 0};
    switch (page) {
    case P::Numeric:
        shown = {ui->TAB_Numeric, 21};
        break;
    case P::Balance:
        shown = {ui->TAB_Balance, 8};
        break;
    case P::Analysis:
        shown = {ui->TAB_Analysis, 7};
        break;
    case P::Chart:
        shown = {ui->TAB_Chart, 26};
        break;
    case P::Comments:
        shown = {ui->TAB_Comments, 2};
        break;
    case P::TDCAdjust:
        shown = {ui->TAB_TDCAdjust, 0};
        break;
    case P::TrendAndAnalysis:
        shown = {ui->TAB_TrendandAnalyzes, 37};
        break;
    case P::RPMAngles:
        shown = {ui->TAB_RPMAngles, 0};
        break;
    // Unchanged leaves the page, activePage_ and the help context as they were.
    case P::Unchanged:
        return;
    }
    ui->PageControl->setCurrentWidget(shown.widget);
    activePage_ = page;
    // A zero keeps the last context: after Chart sets 26, switching to TDCAdjust leaves the Help
    // button on 26.
    if (shown.help)
        helpContext_ = shown.help;
}

void TFRM_ToolBox::setTDCAdjustPageActive(bool active) {
    // Turning the page off clears the active page only when TDC adjust is the active one, so
    // another page's state survives.
    if (active)
        showPage(qvnw::ToolPage::TDCAdjust);
    else if (isTDCAdjustPageActive())
        clearActivePage();
}

bool TFRM_ToolBox::isSaveOffsetEnabled() const {
    return ui->BTN_TDCOffsetSave->isEnabled();
}

void TFRM_ToolBox::setSaveOffsetEnabled(bool enabled) {
    ui->BTN_TDCOffsetSave->setEnabled(enabled);
}

// The button states come from TDCAdjustModel's rules; this only mirrors them, and
// tdcCylinderButtons reads them back.
void TFRM_ToolBox::setTDCCylinderButtons(const qvnw::TDCCylinderButtons& b) {
    ui->SBTN_TDCAdjust_CylFirst->setEnabled(b.first);
    ui->SBTN_TDCAdjust_CylPrev->setEnabled(b.previous);
    ui->SBTN_TDCAdjust_CylNext->setEnabled(b.next);
    ui->SBTN_TDCAdjust_CylLast->setEnabled(b.last);
}

qvnw::TDCCylinderButtons TFRM_ToolBox::tdcCylinderButtons() const {
    return {ui->SBTN_TDCAdjust_CylFirst->isEnabled(), ui->SBTN_TDCAdjust_CylPrev->isEnabled(),
            ui->SBTN_TDCAdjust_CylNext->isEnabled(), ui->SBTN_TDCAdjust_CylLast->isEnabled()};
}

void TFRM_ToolBox::showTDCOffsets(const QString& existing, const QString& offset) {
    // The existing offset is shown with a degree sign appended.
    ui->LBL_TDCOffsetExisting->setText(existing + QChar(0xB0));
    ui->EDIT_TDCOffset->setText(offset);
    // The new texts can be wider than the old ones, so the strip is fitted again.
    fitWidth();
}

void TFRM_ToolBox::fitWidth() {
    // A list holds a vee engine's widest item ("C" or "F", bank and number) with its check box beside the
    // scroll bar.
    for (QListWidget* list : {ui->CheckListBox_Diagrams_Cyl, ui->CheckListBox_Diagrams_Fuel}) {
        // A throwaway list with the same font measures one checked item holding the widest label;
        // that width plus the scroll bar and both frame edges becomes the real list's minimum.
        QListWidget probe;
        probe.setFont(list->font());
        auto* item = new QListWidgetItem(QStringLiteral("CW88"), &probe);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        list->setMinimumWidth(probe.sizeHintForColumn(0) + list->verticalScrollBar()->sizeHint().width() +
                              2 * list->frameWidth());
    }
    // A push button holds its text and its frame, not the width a dialog's buttons get.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        QStyleOptionButton option;
        option.initFrom(button);
        // With a nominal 200-pixel rect, the style reports the button's frame as the rect's width
        // minus its contents' width.
        option.rect = QRect(0, 0, 200, 30);
        const int frame = option.rect.width() -
                          style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
        const QFontMetrics fm = button->fontMetrics();
        // The minimum is the text's advance plus the frame plus one average character of slack.
        button->setMinimumWidth(fm.horizontalAdvance(button->text()) + frame + fm.averageCharWidth());
    }
    // The trend page scrolls upright, never sideways: its strip is as wide as its controls.
    ui->SCR_TandA->setMinimumWidth(ui->SCR_TandA->widget()->minimumSizeHint().width() +
                                   ui->SCR_TandA->verticalScrollBar()->sizeHint().width());
    // The original strip ranged from 118 to 139 pixels at its font; here it starts at what this font needs.
    const int needed = minimumSizeHint().width();
    setMinimumWidth(needed);
    // The maximum keeps the ratio 139/118 to the minimum, multiplying before dividing: a needed
    // 236 pixels allows up to 278.
    setMaximumWidth(needed * 139 / 118);
}

void TFRM_ToolBox::changeEvent(QEvent* event) {
    QDockWidget::changeEvent(event);
    // Font and style changes alter text widths and frames, so the strip is fitted again after the
    // base class has handled them.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitWidth();
}

void TFRM_ToolBox::setCommentEditor(QTextEdit* editor) {
    ui->RichTextToolBar_Comments->setEditor(editor);
}

qvnw::BalanceChoice TFRM_ToolBox::balanceChoice() const {
    using C = qvnw::BalanceChoice;
    // The buttons are tried in this order and the first checked one wins.
    const std::pair<QRadioButton*, C> order[] = {
        {ui->RB_Balance_PmiRel, C::PmiRel},      {ui->RB_Balance_PmaxRel, C::PmaxRel},
        {ui->RB_Balance_PcompRel, C::PcompRel},  {ui->RB_Balance_PexpRel, C::PexpRel},
        {ui->RB_Balance_IgnRel, C::IgnRel},      {ui->RB_Balance_PmiAbs, C::PmiAbs},
        {ui->RB_Balance_PmaxAbs, C::PmaxAbs},    {ui->RB_Balance_PCylPos, C::PCylPos},
        {ui->RB_Balance_PmaxPcomp, C::PmaxPcomp}};
    for (const auto& [button, choice] : order)
        if (button->isChecked())
            return choice;
    // When no button is checked, the user is shown a message and PmiRel is returned.
    platform::ui::ShowMessage(QStringLiteral("How did you manage to select this ????"));
    return C::PmiRel;
}

void TFRM_ToolBox::showRpmPulses(int expected, int actual, const QString& meanRpm) {
    ui->EDIT_RPMAngles_RPM->setText(meanRpm);
    ui->EDIT_RPMAngles_Expected->setText(QString::number(expected));
    ui->EDIT_RPMAngles_Actual->setText(QString::number(actual));
    QPalette pal = ui->EDIT_RPMAngles_Actual->palette();
    // The actual count's field turns red when it differs from the expected count and takes the
    // window's button colour when the two match.
    pal.setColor(QPalette::Base, expected == actual ? palette().color(QPalette::Button) : QColor(Qt::red));
    ui->EDIT_RPMAngles_Actual->setPalette(pal);
}

bool TFRM_ToolBox::rpmShowValues() const {
    return ui->ChkBox_RPMAngles_ShowValues->isChecked();
}

void TFRM_ToolBox::presentChooser() {
    // The rollback restores presenting_ on return, so the itemChanged handlers skip every check
    // set below.
    const QScopedValueRollback<bool> presenting(presenting_, true);
    const qvnw::CylinderChooser& c = chooser_;
    const auto fill = [](QListWidget* list, const QList<bool>& checked, bool enabled) {
        // Only rows that exist in both the list and the chooser's flags are set, so a size
        // mismatch leaves the extra rows as they are.
        for (int i = 0; i < list->count() && i < checked.size(); ++i)
            list->item(i)->setCheckState(checked[i] ? Qt::Checked : Qt::Unchecked);
        list->setEnabled(enabled);
        list->clearSelection();
    };
    fill(ui->CheckListBox_Diagrams_Cyl, c.cylChecked, c.cylListEnabled);
    fill(ui->CheckListBox_Diagrams_Fuel, c.fuelChecked, c.fuelListEnabled);
    ui->CHECK_Diagrams_AllowCyl->setChecked(c.cyl);
    ui->CHECK_Diagrams_AllowCyl->setEnabled(c.cylEnabled);
    ui->CHECK_Diagrams_AllowFuel->setChecked(c.fuel);
    ui->CHECK_Diagrams_AllowFuel->setEnabled(c.fuelEnabled);
    // The fuel check box and its list show and hide together.
    ui->CHECK_Diagrams_AllowFuel->setVisible(c.fuelVisible);
    ui->CheckListBox_Diagrams_Fuel->setVisible(c.fuelVisible);
    ui->SBTN_Diagrams_AllCyl->setEnabled(c.allEnabled);
    ui->SBTN_Diagrams_FirstCyl->setEnabled(c.firstEnabled);
    ui->SBTN_Diagrams_PrevCyl->setEnabled(c.previousEnabled);
    ui->SBTN_Diagrams_NextCyl->setEnabled(c.nextEnabled);
    ui->SBTN_Diagrams_LastCyl->setEnabled(c.lastEnabled);
    ui->CheckBox_RefEngineMean->setEnabled(c.engineMeanEnabled);
    ui->CheckBox_RefEngineMean->setChecked(c.engineMean);
    ui->CheckBox_RefReferenceData->setEnabled(c.referenceEnabled);
    ui->CheckBox_RefReferenceData->setChecked(c.reference);
    // Every click on the page and every fill ends here, so the charts hear of each change once.
    emit chooserChanged();
}

void TFRM_ToolBox::fillChartLists(const qvnw::PressureSeriesLists& lists, bool fuelShown, bool volumeView) {
    // The lists are kept so that chartLists can hand them out.
    lists_ = lists;
    {
        // The guard ends with this block, and presentChooser below sets its own.
        const QScopedValueRollback<bool> presenting(presenting_, true);
        const auto fill = [](QListWidget* list, const QList<qvnw::ChartListItem>& items) {
            // Both lists are rebuilt from scratch with every item unchecked; the checks come from
            // the chooser afterwards.
            list->clear();
            for (const qvnw::ChartListItem& item : items) {
                auto* row = new QListWidgetItem(item.text, list);
                row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
                row->setCheckState(Qt::Unchecked);
            }
        };
        fill(ui->CheckListBox_Diagrams_Cyl, lists.cylinders);
        fill(ui->CheckListBox_Diagrams_Fuel, lists.fuel);
    }
    // Order matters: new flags are made from the item counts and the chooser's index, fuel follows
    // the view, then apply and the Cyl check adjust them, and presentChooser finally copies the
    // result into the new rows.
    chooser_.setItems(qvnw::itemChecks(int(lists.cylinders.size()), chooser_.index),
                      qvnw::itemChecks(int(lists.fuel.size()), chooser_.index), fuelShown);
    chooser_.fuel = !volumeView;
    chooser_.apply(referenceRows_);
    chooser_.clickCyl(chooser_.cyl);
    presentChooser();
}

void TFRM_ToolBox::UpdateRefCurveHint(const std::optional<qvnw::ReferenceRow>& row) {
    // The chooser's apply receives this flag on later clicks and fills.
    referenceRows_ = row.has_value();
    ui->CheckBox_RefReferenceData->setEnabled(row.has_value());
    // Without a reference row the box is unchecked as well as disabled.
    if (!row)
        ui->CheckBox_RefReferenceData->setChecked(false);
    ui->CheckBox_RefReferenceData->setToolTip(qvnw::refCurveHint(row));
}

void TFRM_ToolBox::showApproval(bool approvalActive, bool approved) {
    // The top panel takes the height its buttons and the group need in this font.
    ui->Group_Comments_Approved->setVisible(approvalActive);
    ui->IMG_Approved->setVisible(approved);
    ui->IMG_NotApproved->setVisible(!approved);
}

bool TFRM_ToolBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == ui->IMG_Approved || watched == ui->IMG_NotApproved)) {
        // The argument is true for the not-approved image, which asks for approval, and false for
        // the approved one; the double click is consumed.
        emit approvalRequested(watched == ui->IMG_NotApproved);
        return true;
    }
    // Every other event goes on to the base class.
    return QDockWidget::eventFilter(watched, event);
}

void TFRM_ToolBox::showIsoLabels(bool isoCorrection) {
    ui->LBL_ISOCorrected->setVisible(isoCorrection);
    ui->LBL_ISOStar->setVisible(isoCorrection);
}

void TFRM_ToolBox::ShowToolBox(QMainWindow& main) {
    // Each show withdraws any earlier close permission, so the main window must grant it again
    // before it can close the window.
    closeAllowed_ = false;
    // Shown already: where the user put it, it stays.
    if (placed_) {
        show();
        return;
    }
    const qvnw::ToolBoxDock dock = qvnw::ReadToolBoxDocking();
    {
        // Placing it is not the user's docking: nothing is recorded meanwhile.
        const QScopedValueRollback<bool> placing(placing_, true);
        // A floating window is first added to the left area and then floated, so it still belongs
        // to the main window's docks.
        if (dock == qvnw::ToolBoxDock::Floating) {
            if (!isFloating()) {
                main.addDockWidget(Qt::LeftDockWidgetArea, this);
                setFloating(true);
            }
        } else {
            const Qt::DockWidgetArea area =
                dock == qvnw::ToolBoxDock::Right ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea;
            setFloating(false);
            // The window is added again only when it is not already in the wanted area.
            if (main.dockWidgetArea(this) != area)
                main.addDockWidget(area, this);
        }
    }
    // placed_ stays true until closeEvent, so later shows keep wherever the user put the window.
    placed_ = true;
    show();
}

void TFRM_ToolBox::recordDocking() {
    // Moves made by ShowToolBox are not saved.
    if (placing_)
        return;
    auto* main = qobject_cast<QMainWindow*>(parentWidget());
    qvnw::ToolBoxDock dock = qvnw::ToolBoxDock::Floating;
    // Floating is saved when the window floats or its parent is not a main window; otherwise Right
    // is saved for the right area and Left for any other.
    if (!isFloating() && main)
        dock = main->dockWidgetArea(this) == Qt::RightDockWidgetArea ? qvnw::ToolBoxDock::Right
                                                                     : qvnw::ToolBoxDock::Left;
    qvnw::SaveToolBoxDocking(dock);
}

void TFRM_ToolBox::closeEvent(QCloseEvent* event) {
    // Only the main window closes it, with the data set.
    if (!closeAllowed_) {
        // The ignored event keeps the dock open; a close goes through only after
        // setClosePermission(true).
        event->ignore();
        return;
    }
    // After a close, the next ShowToolBox restores the saved docking again.
    placed_ = false;
    QDockWidget::closeEvent(event);
}

} // namespace qvnw
