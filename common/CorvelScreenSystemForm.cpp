/*
 * Builds the modal dialog around an open ScreenSetupModel. A tab bar mirrors the model's tabs, and
 * a table view shows the model's rows through a TableModel. Each button, tab change and column
 * exit calls one model method through userAction, which first submits any row still being typed.
 * userAction then runs the action and turns an exception into a logged message followed by a
 * redraw of the tabs. showTabs rebuilds the bar from the model after every change and keeps
 * tabChanged quiet while it does so. ShowSystemScreenSetup checks the data module and windowing,
 * then opens the model before building the form, which reads the model in its constructor.
 */
#include "common/CorvelScreenSystemForm.h"

#include "common/CorvelDialogs.h"
#include "common/CorvelScreenSystem.h"
#include "common/Corvel_DM.h"
#include "platform/dbwidgets/DataBinderLink.h"
#include "platform/dbwidgets/TableModel.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "ui_CorvelScreenSystem.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <algorithm>
#include <type_traits>

namespace corvel {

namespace {

const QString kUnit = QStringLiteral("CorvelScreenSystem");
// The second entry of the column list below; the delegate, flags and setData all key on this
// index.
constexpr int kVariableColumn = 1;

// The grid's rows. The variable column shows the lookup VarLookup; choosing a name there sets Variable.
class ScreenRowsModel : public platform::db::TableModel {
public:
    ScreenRowsModel(ScreenSetupModel& editor, QObject* parent)
        : TableModel(editor.rows(),
                     {{QStringLiteral("Label"), QStringLiteral("Description")},
                      {QStringLiteral("VarLookup"), QStringLiteral("Variable")}},
                     parent),
          editor_(editor) {}

    // The variable column is made editable here whatever the base flags say, unless the whole
    // model is read-only.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags flags = TableModel::flags(index);
        if (index.column() == kVariableColumn && !isReadOnly())
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    // Other columns go to the base model. For the variable column the cursor moves to the edited
    // row and chooseVariable sets and posts Variable; on failure the row's edit is cancelled, so
    // it is not left half-changed, and the error is signalled for the dialog to show.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (index.column() != kVariableColumn)
            return TableModel::setData(index, value, role);
        if (!setCurrentRow(index.row()))
            return false;
        try {
            editor_.chooseVariable(value.toString());
        } catch (const std::exception& e) {
            table().Cancel();
            emit errorOccurred(platform::db::failureText(e));
            return false;
        }
        return true;
    }

private:
    ScreenSetupModel& editor_;
};

// A variable is chosen from VarConfig.DB's names.
class VariableDelegate : public QStyledItemDelegate {
public:
    VariableDelegate(ScreenSetupModel& editor, QObject* parent)
        : QStyledItemDelegate(parent), editor_(editor) {}

    // When the names cannot be read, the failure is reported and an empty combo is still returned,
    // so the cell editor opens instead of the failure leaving the event handler.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("Cmb_Variable"));
        try {
            combo->addItems(editor_.variableNames());
        } catch (const std::exception& e) {
            reportFormFailure(kUnit, "DBGridVarLookup", e, QStringLiteral("The variables cannot be listed: "),
                              QStringLiteral("Check VarConfig.DB and try again."));
        }
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* combo = static_cast<QComboBox*>(editor);
        // An unknown or empty value makes findText return -1, which is clamped to 0 and so selects
        // the leading empty entry, a heading.
        combo->setCurrentIndex(std::max(0, combo->findText(index.data(Qt::EditRole).toString())));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        // The chosen text goes back through setData, so ScreenRowsModel::setData and
        // chooseVariable do the storing.
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }

private:
    ScreenSetupModel& editor_;
};

} // namespace

TFrm_ScreenSystem::TFrm_ScreenSystem(ScreenSetupModel& model, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TFrm_ScreenSystem>()), model_(model) {
    ui_->setupUi(this);
    ui_->Lbl_Heading->setText(model_.screenName());
    grid_ = new ScreenRowsModel(model_, this);
    QTableView* view = ui_->DBGrid;
    view->setModel(grid_);
    view->setItemDelegateForColumn(kVariableColumn, new VariableDelegate(model_, this));
    view->setColumnWidth(0, 310);
    view->setColumnWidth(kVariableColumn, 137);
    view->verticalHeader()->hide();
    grid_->followSelection(view->selectionModel());
    // Lets eventFilter turn Insert and Down into new lines.
    view->installEventFilter(this);
    // Failures signalled from setData appear as an error dialog.
    connect(grid_, &platform::db::TableModel::errorOccurred, this, [](const QString& message) {
        platform::ui::MessageDlg(message, platform::ui::DialogType::Error, platform::ui::Buttons::OK);
    });
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                // Only a move between columns counts as leaving one; a move to another row in the
                // same column, or the first current index with no previous one, stamps nothing.
                if (previous.isValid() && current.isValid() && current.column() != previous.column())
                    userAction("DBGridColExit", [&] { model_.columnLeft(); });
            });
    connect(ui_->TabCtr, &QTabBar::currentChanged, this, [this](int index) { tabChanged(index); });
    connect(ui_->Cmd_New, &QPushButton::clicked, this, [this] {
        // On success the tabs are redrawn and focus moves to the grid, so the first line of the
        // new tab can be typed at once.
        if (userAction("Cmd_NewClick", [&] { return model_.newTab(); })) {
            showTabs();
            ui_->DBGrid->setFocus();
        }
    });
    connect(ui_->Cmd_Edit, &QPushButton::clicked, this, [this] {
        if (userAction("Cmd_EditClick", [&] { return model_.editTab(); }))
            showTabs();
    });
    connect(ui_->Cmd_Delete, &QPushButton::clicked, this, [this] {
        if (userAction("Cmd_DeleteClick", [&] { return model_.deleteTab(); }))
            showTabs();
    });
    connect(ui_->Cmd_OK, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(ui_->Cmd_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->Cmd_Help, &QPushButton::clicked, this, [] {
        platform::ui::ShowMessage(QStringLiteral(
            "This feature is not a part of this version. Please refer to the Installation Manual !"));
    });
    showTabs();
}

TFrm_ScreenSystem::~TFrm_ScreenSystem() = default;

// if constexpr picks by the action's return type: a void action counts as success once it returns,
// and a bool action's own result is passed on.
template <typename Action> bool TFrm_ScreenSystem::userAction(const char* routine, Action action) {
    // A line still being typed is posted first, so the action sees it.
    try {
        grid_->submit();
        if constexpr (std::is_void_v<decltype(action())>) {
            action();
            return true;
        } else {
            return action();
        }
    } catch (const std::exception& e) {
        reportFormFailure(kUnit, routine, e, QStringLiteral("The system screen setup could not do this: "),
                          QStringLiteral("Check Screen_System.DB and try again."));
        // Redrawing after a failure brings the tab bar and grid back in line with whatever the
        // model holds after a partial change.
        showTabs();
        return false;
    }
}

bool TFrm_ScreenSystem::eventFilter(QObject* watched, QEvent* event) {
    QTableView* view = ui_->DBGrid;
    // Only key presses on an enabled grid are handled, so a disabled grid (no tab) gets no new
    // lines.
    if (watched != view || event->type() != QEvent::KeyPress || !view->isEnabled())
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int last = grid_->rowCount() - 1;
    // An empty grid (last is -1) counts as being at the end; with 3 rows, the cursor on row 2 is
    // at the end.
    const bool atEnd = view->currentIndex().row() == last || last < 0;
    if (key != Qt::Key_Insert && !(key == Qt::Key_Down && atEnd))
        return QDialog::eventFilter(watched, event);
    // A line already waiting at the end is used, not another one.
    if (last < 0 || grid_->bookmark(last).isValid())
        grid_->insertRows(last + 1, 1);
    // The cursor goes to column 0 of the last row, new or already waiting, and returning true
    // consumes the key so the view does not move the cursor again.
    view->setCurrentIndex(grid_->index(grid_->rowCount() - 1, 0));
    return true;
}

void TFrm_ScreenSystem::showTabs() {
    // Stays true while tabs are removed and added, since each change moves the bar's current index
    // and would otherwise reach selectTab through tabChanged.
    showingTabs_ = true;
    QTabBar* tabs = ui_->TabCtr;
    while (tabs->count() > 0)
        tabs->removeTab(tabs->count() - 1);
    for (const QString& tab : model_.tabs())
        tabs->addTab(tab);
    tabs->setCurrentIndex(model_.selectedTab());
    showingTabs_ = false;
    // Without a tab a typed row would belong nowhere.
    ui_->DBGrid->setEnabled(model_.hasCurrentTab());
    // The grid re-reads the table, whose filter the model may have changed.
    grid_->refresh();
}

void TFrm_ScreenSystem::tabChanged(int index) {
    // An index of -1 arrives when the bar has no tabs left.
    if (showingTabs_ || index < 0)
        return;
    userAction("TabCtrChange", [&] { model_.selectTab(index); });
    // Refreshed even when the selection failed, so the grid shows what the table's current filter
    // holds.
    grid_->refresh();
}

void TFrm_ScreenSystem::okClicked() {
    // A failure keeps the editor open: the user sees it and may cancel.
    if (userAction("Cmd_OKClick", [&] { model_.accept(); }))
        accept();
}

QLabel* TFrm_ScreenSystem::Lbl_Heading() const {
    return ui_->Lbl_Heading;
}
QTabBar* TFrm_ScreenSystem::TabCtr() const {
    return ui_->TabCtr;
}
QTableView* TFrm_ScreenSystem::DBGrid() const {
    return ui_->DBGrid;
}
QPushButton* TFrm_ScreenSystem::Cmd_New() const {
    return ui_->Cmd_New;
}
QPushButton* TFrm_ScreenSystem::Cmd_Edit() const {
    return ui_->Cmd_Edit;
}
QPushButton* TFrm_ScreenSystem::Cmd_Delete() const {
    return ui_->Cmd_Delete;
}
QPushButton* TFrm_ScreenSystem::Cmd_OK() const {
    return ui_->Cmd_OK;
}
QPushButton* TFrm_ScreenSystem::Cmd_Cancel() const {
    return ui_->Cmd_Cancel;
}
QPushButton* TFrm_ScreenSystem::Cmd_Help() const {
    return ui_->Cmd_Help;
}

// The checks run before anything is built, so a failure raises with nothing shown. The model lives
// on this frame through the whole modal run and outlives the form declared after it; its
// destructor then gives the table back its previous hook.
void ShowSystemScreenSetup(uint8_t screen) {
    TDM_Corvel* dm = DM_Corvel();
    if (!dm)
        throw platform::Exception(
            QStringLiteral("The Corvel data module does not exist. Create it with all its "
                           "tables first (CorvelCreateDM with 2)."));
    if (!platform::ui::canShowWindows())
        throw platform::Exception(QStringLiteral("No window can be shown here (no widget application, or not "
                                                 "its thread)."));
    ScreenSetupModel model(*dm);
    // Opened before the form is built, because the form's constructor reads the screen name and
    // tabs.
    model.open(screen);
    TFrm_ScreenSystem form(model);
    platform::ui::execModal(form);
}

} // namespace corvel
