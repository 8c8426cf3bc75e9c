#pragma once
// The set-up editor of the system screens: the administrator arranges one screen's rows of
// Screen_System.DB into named tabs, each row a heading (no variable) or a labelled variable. The model
// does everything the editor does on the library's table (tabs, the grid's rows, New, Edit, Delete, OK)
// without any window; TFrm_ScreenSystem only shows it.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace platform::db {
class Table;
}

namespace corvel {

class TDM_Corvel;

// The name stored in Screen_System.DB's Screen for screens 0 to 3; empty for another number.
QString systemScreenName(uint8_t screen);

// The editor's screen and tab, kept from one opening to the next.
struct ScreenSetupState {
    QString screenName;
    QString tabName;
};
ScreenSetupState& screenSetupState();

class ScreenSetupModel {
public:
    // Hooks the table: while the model lives, every post of a grid row puts it on the screen and tab on
    // show, so a row typed into the grid never leaves it.
    explicit ScreenSetupModel(TDM_Corvel& dm);
    ~ScreenSetupModel();
    ScreenSetupModel(const ScreenSetupModel&) = delete;
    ScreenSetupModel& operator=(const ScreenSetupModel&) = delete;

    // Takes the screen by its number (another number keeps the last one's name; raises when there was
    // none), collects its tabs in order of first appearance and shows the first.
    void open(uint8_t screen);

    QString screenName() const;
    // The tab control's names; after a rename onto another tab a name can stand twice.
    const QStringList& tabs() const { return tabs_; }
    int selectedTab() const { return selected_; }
    bool hasCurrentTab() const { return selected_ >= 0; }
    QString currentTab() const;
    void selectTab(int index);

    // The grid's rows: the library's Screen_System.DB, filtered to the screen and the current tab.
    platform::db::Table& rows() const;

    // Ask for a name (Cancel or an empty answer: a message, nothing changes); true when something changed.
    bool newTab();
    bool editTab();
    // Asks first; true when the tab went.
    bool deleteTab();

    // Leaving a grid column: the current row (a new one when the tab has none) takes the screen and tab.
    void columnLeft();
    // OK: the same stamp when a tab is on show.
    void accept();

    // The grid's variable column: VarConfig.DB's names, an empty one first for a heading.
    QStringList variableNames() const;
    // Sets the current row's Variable (empty: none) and posts it.
    void chooseVariable(const QString& varName);

private:
    class Quiet;
    void filterTo(const QString& tab);
    void makeCurrent(int index);
    void stamp(platform::db::Table& table) const;
    void stampCurrentRow();
    QString rowTab() const;
    // False, and the message, when no tab is on show.
    bool tabOnShow(const QString& missing) const;
    bool askName(const QString& caption, const QString& prompt, QString& name) const;
    void forEachRowOf(const QString& tab, const std::function<void(platform::db::Table&)>& change);

    TDM_Corvel& dm_;
    QStringList tabs_;
    int selected_ = -1;
    bool quiet_ = false; // the model's own posts: the grid's stamp stays out
    std::function<void(platform::db::Table&)> previousBeforePost_;
};

// Opens the editor modally on the screen. Raises (nothing opens) when the data module with its tables is
// not there, the screen has no name yet, the rows cannot be read or no window can be shown.
void ShowSystemScreenSetup(uint8_t screen);

} // namespace corvel
