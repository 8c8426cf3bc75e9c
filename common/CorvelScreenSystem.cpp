/*
 * Edits one system screen's rows of Screen_System.DB for the set-up editor, with no window
 * involved. open filters the table to the screen, collects its distinct Tab values into tabs_ and
 * shows the first one. After that, every filter narrows the table to that screen and the selected
 * tab. The screen and tab names live in one process-wide ScreenSetupState, so a later open with an
 * unknown number reuses the last screen. The constructor chains a before-post hook that writes
 * Screen and Tab onto any posted row while a tab is selected, and the Quiet guard turns that hook
 * off for the model's own posts, which set both fields themselves.
 */
#include "common/CorvelScreenSystem.h"

#include "common/Corvel_DM.h"
#include "platform/db/SavedCursorState.h"
#include "platform/db/Table.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/Dialogs.h"

#include <QList>
#include <iterator>

namespace corvel {

using platform::db::Table;
using platform::rtl::QuotedStr;

namespace {

// Indexed by screen number, 0 to 3, in systemScreenName; these strings are the Screen values that
// the filters compare against.
const char* const kScreenNames[] = {"System Constants", "Variable Status", "Instant Values",
                                    "Accumulated Values"};

// Screen_System.DB's Tab holds this many characters; a longer name is kept as the table keeps it.
constexpr int kTabNameSize = 30;

const QString kEmptyName = QStringLiteral("A Tab group name can not be empty!");

// Every table access passes through here, so an inactive table raises a message telling the caller
// to build the data module, instead of the code reading a closed table.
Table& rowsOf(TDM_Corvel& dm) {
    Table& table = dm.Tab_Screen_System;
    if (!table.Active())
        throw platform::Exception(
            QStringLiteral("Screen_System.DB is not open in the Corvel data module. Create the module with "
                           "all its tables first (CorvelCreateDM with 2)."));
    return table;
}

// Sets the text and then switches filtering on, so the table is left filtered to exactly this text
// whatever its state was before.
void filter(Table& table, const QString& text) {
    table.setFilter(text);
    table.setFiltered(true);
}

// The current row into edit state; a new row when the grid shows none.
void editOrAppend(Table& table) {
    // A row already in edit or insert state is left as it is, so a pending edit is not restarted
    // and a half-typed new row is not replaced by a second Append.
    if (table.State() != platform::db::DataSetState::Browse)
        return;
    if (table.IsEmpty())
        table.Append();
    else
        table.Edit();
}

} // namespace

// Numbers past the array give an empty string, which open reads as "keep the last screen"; for
// example 2 gives "Instant Values" and 7 gives an empty name.
QString systemScreenName(uint8_t screen) {
    return screen < std::size(kScreenNames) ? QString::fromLatin1(kScreenNames[screen]) : QString();
}

// A function-local static, so every model in the process shares one state and it survives from one
// editor opening to the next.
ScreenSetupState& screenSetupState() {
    static ScreenSetupState state;
    return state;
}

// The model's own changes name their screen and tab themselves.
class ScreenSetupModel::Quiet {
public:
    // Saves the previous flag and puts it back in the destructor, so nested guards leave the hook
    // off until the outermost one ends, and a post that throws still restores the flag.
    explicit Quiet(ScreenSetupModel& model) : model_(model), was_(model.quiet_) { model.quiet_ = true; }
    ~Quiet() { model_.quiet_ = was_; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    ScreenSetupModel& model_;
    bool was_;
};

ScreenSetupModel::ScreenSetupModel(TDM_Corvel& dm) : dm_(dm) {
    Table& table = dm_.Tab_Screen_System;
    // Any hook the table already had is kept and called first, and the destructor reinstalls it,
    // so the model only adds to the table's behaviour while it lives.
    previousBeforePost_ = table.BeforePost();
    table.setBeforePost([this](Table& posted) {
        if (previousBeforePost_)
            previousBeforePost_(posted);
        // Skipped during the model's own posts and while no tab is selected, so a row is never
        // stamped with an empty tab name.
        if (!quiet_ && hasCurrentTab())
            stamp(posted);
    });
}

ScreenSetupModel::~ScreenSetupModel() {
    // Puts back the hook saved at construction; the installed lambda captures this and must not
    // run after the model is gone.
    dm_.Tab_Screen_System.setBeforePost(previousBeforePost_);
}

// For example, open(1) sets "Variable Status"; a later open(9) keeps "Variable Status", while
// open(9) with no name stored yet throws.
void ScreenSetupModel::open(uint8_t screen) {
    ScreenSetupState& state = screenSetupState();
    if (const QString name = systemScreenName(screen); !name.isEmpty())
        state.screenName = name;
    else if (state.screenName.isEmpty())
        throw platform::Exception(QStringLiteral("There is no system screen %1 to set up: use 0 (manual "
                                                 "inputs), 1 (variable status), 2 (instant values) or 3 "
                                                 "(accumulated values).")
                                      .arg(screen));
    Table& table = rows();
    // Filtered by screen only, so the loop below sees every tab of the screen.
    filter(table, QStringLiteral("Screen = ") + QuotedStr(state.screenName));
    tabs_.clear();
    // Tabs are listed in the order the cursor first meets them; a repeated Tab value is added
    // once.
    for (table.First(); !table.Eof(); table.Next()) {
        const QString tab = table.FieldByName(QStringLiteral("Tab")).AsString();
        if (!tabs_.contains(tab))
            tabs_ << tab;
    }
    // The selection is cleared first so that, with no tabs, nothing still points at the previous
    // screen's tab.
    selected_ = -1;
    state.tabName.clear();
    // With no tabs the grid is filtered to an empty Tab name, so no other tab's rows show.
    if (tabs_.isEmpty())
        filterTo(QString());
    else
        makeCurrent(0);
}

QString ScreenSetupModel::screenName() const {
    return screenSetupState().screenName;
}

QString ScreenSetupModel::currentTab() const {
    return screenSetupState().tabName;
}

Table& ScreenSetupModel::rows() const {
    return rowsOf(dm_);
}

void ScreenSetupModel::filterTo(const QString& tab) {
    // Both the screen and the tab pass through QuotedStr before they go into the filter text.
    filter(rows(), QStringLiteral("Screen = %1 and Tab = %2").arg(QuotedStr(screenName()), QuotedStr(tab)));
}

// Keeps selected_, the shared tabName and the table filter in step; callers pass an index already
// known to lie inside tabs_.
void ScreenSetupModel::makeCurrent(int index) {
    selected_ = index;
    screenSetupState().tabName = tabs_.at(index);
    filterTo(tabs_.at(index));
}

void ScreenSetupModel::selectTab(int index) {
    // The message counts from 1, so index 2 reports "tab 3".
    if (index < 0 || index >= tabs_.size())
        throw platform::Exception(QStringLiteral("There is no tab %1 on the screen.").arg(index + 1));
    makeCurrent(index);
}

void ScreenSetupModel::stamp(Table& table) const {
    table.FieldByName(QStringLiteral("Screen")).setAsString(screenName());
    table.FieldByName(QStringLiteral("Tab")).setAsString(currentTab());
}

// Runs on column exit and on OK: the grid's current row goes into edit (or a row is appended when
// the filtered view is empty), is stamped and posted, with Quiet on so the hook does not stamp it
// a second time.
void ScreenSetupModel::stampCurrentRow() {
    Table& table = rows();
    Quiet quiet(*this);
    editOrAppend(table);
    stamp(table);
    platform::db::postOrRaise(table);
}

// In browse mode with a row, the tab comes from the row itself; for an empty grid or a row in edit
// it falls back to the selected tab's name.
QString ScreenSetupModel::rowTab() const {
    Table& table = rows();
    if (table.State() == platform::db::DataSetState::Browse && !table.IsEmpty())
        return table.FieldByName(QStringLiteral("Tab")).AsString();
    return currentTab();
}

// name is cleared so the dialog opens blank, and Cancel and an empty answer give the same message
// and false. A longer answer is cut to kTabNameSize, so 35 characters keep the first 30.
bool ScreenSetupModel::askName(const QString& caption, const QString& prompt, QString& name) const {
    name.clear();
    if (!platform::ui::InputQuery(caption, prompt, name) || name.isEmpty()) {
        platform::ui::ShowMessage(kEmptyName);
        return false;
    }
    name = name.left(kTabNameSize);
    return true;
}

// Bookmarks are collected first and the change is applied afterwards, because renaming or deleting
// a row alters the filtered set the cursor would still be walking.
void ScreenSetupModel::forEachRowOf(const QString& tab, const std::function<void(Table&)>& change) {
    Table& table = rows();
    filterTo(tab);
    QList<platform::db::Bookmark> marks;
    for (table.First(); !table.Eof(); table.Next())
        marks << table.GetBookmark();
    for (const platform::db::Bookmark& mark : marks) {
        table.GotoBookmark(mark);
        change(table);
    }
}

// One row carrying the new name is appended, so the tab exists in the table before any line is
// typed; tabs_ takes the name without checking for a duplicate.
bool ScreenSetupModel::newTab() {
    Table& table = rows();
    QString name;
    if (!askName(QStringLiteral("New tab group name"), QStringLiteral("Please enter a new tabgroup name."),
                 name))
        return false;
    Quiet quiet(*this);
    // Filtering to the new name first keeps the appended row inside the view.
    filterTo(name);
    platform::db::appendAndPost(table, [&] {
        table.FieldByName(QStringLiteral("Screen")).setAsString(screenName());
        table.FieldByName(QStringLiteral("Tab")).setAsString(name);
    });
    tabs_ << name;
    // Selects the tab just added, which sits at the last index.
    makeCurrent(int(tabs_.size()) - 1);
    return true;
}

bool ScreenSetupModel::tabOnShow(const QString& missing) const {
    if (hasCurrentTab())
        return true;
    platform::ui::ShowMessage(missing);
    return false;
}

bool ScreenSetupModel::editTab() {
    if (!tabOnShow(QStringLiteral("There is no tab to edit!")))
        return false;
    // The old name is read from the grid's row before the dialog opens.
    const QString old = rowTab();
    QString name;
    if (!askName(QStringLiteral("Edit tab group name"), QStringLiteral("Please enter the new tabgroup name."),
                 name))
        return false;
    Quiet quiet(*this);
    // filterTo includes the screen, so only this screen's rows of the old name are renamed.
    forEachRowOf(old, [&](Table& table) {
        platform::db::editAndPost(table, [&] { table.FieldByName(QStringLiteral("Tab")).setAsString(name); });
    });
    // The renamed tab stays on show, so lines typed next belong to its new name.
    tabs_[selected_] = name;
    makeCurrent(selected_);
    return true;
}

bool ScreenSetupModel::deleteTab() {
    if (!tabOnShow(QStringLiteral("There is no tab to delete!")))
        return false;
    const QString tab = rowTab();
    using namespace platform::ui;
    // Any answer other than Yes leaves the table and tabs unchanged.
    if (MessageDlg(QStringLiteral("Are you sure you want to delete the tab ") + tab.toUpper() +
                       QStringLiteral(" and all its lines?"),
                   DialogType::Confirmation, Buttons::YesNo) != mrYes)
        return false;
    Quiet quiet(*this);
    forEachRowOf(tab, [](Table& table) { platform::db::deleteOrRaise(table); });
    // After deleting the only tab, selection and shared name are cleared, but the table stays
    // filtered to the deleted tab, so the grid shows no rows.
    tabs_.removeAt(selected_);
    if (tabs_.isEmpty()) {
        selected_ = -1;
        screenSetupState().tabName.clear();
    } else {
        makeCurrent(0);
    }
    return true;
}

void ScreenSetupModel::columnLeft() {
    // Without a tab a row would belong nowhere.
    if (hasCurrentTab())
        stampCurrentRow();
}

void ScreenSetupModel::accept() {
    if (hasCurrentTab())
        stampCurrentRow();
}

// VarConfig.DB is read unfiltered, and its cursor and filter are put back afterwards. The list
// starts with an empty entry, so variables A and B give "", "A", "B".
QStringList ScreenSetupModel::variableNames() const {
    Table& vars = dm_.Tab_VarConfig;
    if (!vars.Active())
        throw platform::Exception(
            QStringLiteral("VarConfig.DB is not open in the Corvel data module. Create the module with all "
                           "its tables first (CorvelCreateDM with 2)."));
    platform::db::SavedCursorState saved(vars);
    vars.setFiltered(false);
    QStringList names{QString()};
    for (vars.First(); !vars.Eof(); vars.Next())
        names << vars.FieldByName(QStringLiteral("VarName")).AsString();
    saved.restore();
    return names;
}

void ScreenSetupModel::chooseVariable(const QString& varName) {
    // With no tab selected the hook would not stamp, so the row would be posted with no screen or
    // tab; the call refuses instead.
    if (!hasCurrentTab())
        throw platform::Exception(QStringLiteral("A line belongs to a tab: make a tab with New first."));
    Table& table = rows();
    editOrAppend(table);
    platform::db::Field& variable = table.FieldByName(QStringLiteral("Variable"));
    // An empty name clears Variable, which turns the row into a heading.
    if (varName.isEmpty())
        variable.Clear();
    else
        variable.setAsString(varName);
    // The hook names the screen and tab.
    platform::db::postOrRaise(table);
}

} // namespace corvel
