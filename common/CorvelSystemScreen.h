#pragma once
// The generated system screens: the manual-input screen (0) and the variable-status screen (1), laid out
// as rows of Screen_System.DB. SystemScreenModel holds one screen's pages, groups and lines and does
// everything the dialog does (typing, switching a variable on- or off-line, checking the values, storing
// them on OK) without any window, so the dialog only shows it.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace corvel {

class TDM_Corvel;

// The on-line / off-line choice of a line on the variable-status screen.
enum class LineStatus {
    None, // neither button: a variable of another type; OK keeps its type
    OnLine,
    OffLine,
};

struct SystemScreenLine {
    QString varName;
    QString caption;     // the row's Label
    QString text;        // the value field, in the variable's InstUnit
    QString unitText;    // the unit's Displayed text
    QString lastSetting; // shown on the manual-input screen only
    QString varType;     // VarType as read when the screen was built
    int decimals = 0;
    double instMin = 0; // SI; InstMin = InstMax = 0 means no range
    double instMax = 0;
    LineStatus status = LineStatus::None; // variable-status screen only
    int slot = 0; // the line's place in its group, from 1; a variable VarConfig.DB lacks takes one too
};

struct SystemScreenGroup {
    QString caption;        // shown bold; empty for a group that starts without a heading
    std::vector<int> lines; // indexes into SystemScreenModel::lines()
};

struct SystemScreenPage {
    QString caption; // the tab name, exactly as stored
    std::vector<SystemScreenGroup> groups;
};

class SystemScreenModel {
public:
    // Screen 0 "System Constants" or 1 "Variable Status"; another number raises.
    explicit SystemScreenModel(uint8_t screen);

    uint8_t screen() const { return screen_; }
    bool statusScreen() const { return screen_ == 1; }
    QString caption() const;    // "Set Manual Input", "Set Input OnLine/OffLine"
    int helpContext() const;    // 210, 207
    QString screenName() const; // as stored in Screen_System.DB

    // Builds the pages from the data module's Screen_System.DB, which keeps the filter for the screen's
    // last tab afterwards. Variables VarConfig.DB lacks and a failure part way are logged; what was built
    // stays. Shows the type message for a variable on the status screen that is neither on- nor off-line.
    void build(TDM_Corvel& dm);

    const std::vector<SystemScreenPage>& pages() const { return pages_; }
    const std::vector<SystemScreenLine>& lines() const { return lines_; }
    // The index of the page captioned exactly tab; 0 when none is.
    int pageIndex(const QString& tab) const;
    // The line of a variable, or -1.
    int lineOf(const QString& varName) const;

    // Whether the line's value field and unit take input: always on the manual-input screen, on the
    // status screen only while the line is off-line.
    bool valueEnabled(int line) const;

    // The user types into a value field: the text is kept and the variable's LastSetting becomes now.
    void typed(int line, const QString& text);
    // The user clicks a line's status; its LastSetting becomes now.
    void setStatus(int line, LineStatus status);

    // Checks every line as leaving a value field does: a text that is not a number is warned about and
    // gives false; a value outside the variable's range is warned about and set to the limit.
    bool validate();

    // OK: checks every line first; when one holds no number nothing is stored and false comes back (the
    // dialog stays open). Otherwise stores each line's type and value into VarConfig.DB and the type into
    // every EngineChannels.DB row of the variable (whatever filter that table has; it keeps it).
    bool accept();

private:
    TDM_Corvel& dm() const;
    void buildPage(SystemScreenPage& page);
    void addVariable(SystemScreenGroup& group, const QString& label, const QString& varName, int slot);
    bool validateLine(SystemScreenLine& line);
    void stamp(int line);
    void store(const SystemScreenLine& line);

    uint8_t screen_;
    TDM_Corvel* dm_ = nullptr;
    std::vector<SystemScreenPage> pages_;
    std::vector<SystemScreenLine> lines_;
    QString rowVariable_; // the variable of the row being built, for the message on a failure
};

// The distinct non-empty Tab values of every Screen_System.DB row, in order of first appearance, joined
// with ","; the table's filter is left as it was.
QString systemScreenTabs(TDM_Corvel& dm);

// Shows the screen modally and stores what the user confirms; startTab names the page shown first.
// Raises when the data module with its tables is not there or no window can be shown.
void ShowSystemScreen(uint8_t screen, const QString& startTab);

} // namespace corvel
