/*
 * Builds and edits the data behind the system screens listed in kScreens. build filters
 * Screen_System.DB to the screen and makes one page per distinct tab. buildPage then splits each
 * tab's rows into groups: a row without a variable is a heading, and a row with one adds a line
 * read from VarConfig.DB. Lines sit in one flat list, and groups hold indexes into it. typed and
 * setStatus change a line and write VarConfig's LastSetting at once. accept validates every line
 * and only then stores each value and type into VarConfig.DB, and the type into each
 * Engine_Channels row wired to the variable. build must run first, since later calls reach the
 * data module through it.
 */
#include "common/CorvelSystemScreen.h"

#include "common/CorvelConstants.h"
#include "common/CorvelMisc.h"
#include "common/CorvelUnit.h"
#include "common/CorvelVar.h"
#include "common/Corvel_DM.h"
#include "platform/db/RowReader.h"
#include "platform/db/SavedCursorState.h"
#include "platform/db/Table.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberText.h"
#include "platform/time/Clock.h"
#include "platform/ui/Dialogs.h"

#include <optional>

namespace corvel {

using platform::db::Table;
using platform::db::row::number;
using platform::db::row::text;
using platform::rtl::FloatToStr;
using platform::rtl::QuotedStr;

namespace {

const QString kUnit = QStringLiteral("CorvelInputSettings");

// One entry per screen, indexed directly by screen_.
struct ScreenInfo {
    const char* name;
    const char* caption;
    int helpContext;
};

const ScreenInfo kScreens[] = {
    {"System Constants", "Set Manual Input", 210},
    {"Variable Status", "Set Input OnLine/OffLine", 207},
};

void logScreenError(const char* routine, const QString& message) {
    logLibraryError(kUnit, QString::fromLatin1(routine), message, errLogOnly);
}

// The unit's Displayed text; empty for no unit or one UnitsConfig.DB lacks.
QString displayedUnit(TDM_Corvel& dm, const QString& instUnit) {
    // unitKey gives the key UnitsConfig.DB is searched by; an empty key skips the lookup.
    const QString key = unitKey(instUnit);
    if (key.isEmpty() || !dm.Tab_Units.FindKey({key}))
        return {};
    return text(dm.Tab_Units, "Displayed");
}

QString lastSettingNow() {
    return platform::rtl::FormatDateTime(QStringLiteral("dd/mmm/yyyy hh:nn"), platform::time::now());
}

QString statusType(LineStatus status) {
    // Any status other than OnLine, None included, gives the offline type; store returns before
    // this for None on the status screen.
    return QString::fromLatin1(status == LineStatus::OnLine ? kVarTypeOnLine : kVarTypeOffLine);
}

void warn(const QString& message) {
    platform::ui::MessageDlg(message, platform::ui::DialogType::Warning, platform::ui::Buttons::OK);
}

} // namespace

SystemScreenModel::SystemScreenModel(uint8_t screen) : screen_(screen) {
    // Rejects numbers above the variable-status screen here, so caption, helpContext and
    // screenName index kScreens without checking again.
    if (screen > kScreenVariableStatus)
        throw platform::Exception(QStringLiteral("There is no system screen %1: use 0 (manual inputs) or 1 "
                                                 "(variable status).")
                                      .arg(screen));
}

QString SystemScreenModel::caption() const {
    return QString::fromLatin1(kScreens[screen_].caption);
}

int SystemScreenModel::helpContext() const {
    return kScreens[screen_].helpContext;
}

QString SystemScreenModel::screenName() const {
    return QString::fromLatin1(kScreens[screen_].name);
}

// dm_ is set only by build, so any call that needs the data module raises until build has run.
TDM_Corvel& SystemScreenModel::dm() const {
    if (!dm_)
        throw platform::Exception(
            QStringLiteral("The system screen has not been built from the data module."));
    return *dm_;
}

// Rebuilds from scratch on each call, and a failure part-way keeps the pages and lines built so
// far. rowVariable_ holds the variable of the row being read, so the catch can tell a failure on a
// variable's line (non-empty) from one elsewhere.
void SystemScreenModel::build(TDM_Corvel& dm) {
    dm_ = &dm;
    pages_.clear();
    lines_.clear();
    Table& rows = dm.Tab_Screen_System;
    rowVariable_.clear();
    try {
        rows.setFilter(QStringLiteral("Screen = ") + QuotedStr(screenName()));
        rows.setFiltered(true);
        QStringList tabs;
        // Tabs in order of first appearance, each once; the pages follow that order.
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const QString tab = text(rows, "Tab");
            if (!tabs.contains(tab))
                tabs << tab;
        }
        for (const QString& tab : tabs)
            pages_.push_back({tab, {}});
        for (SystemScreenPage& page : pages_)
            buildPage(page);
    } catch (const std::exception& e) {
        // What was built stays on show; a failure on a variable's line points the user at the set-up.
        if (!rowVariable_.isEmpty())
            platform::ui::ShowMessage(
                QStringLiteral("An error occurred while trying to display this page. Please check that you "
                               "have entered the correct lines in the 'Setup' page."));
        logScreenError("Frm_InputSettings.OnCreate", QString::fromUtf8(e.what()));
    }
    rowVariable_.clear();
}

void SystemScreenModel::buildPage(SystemScreenPage& page) {
    Table& rows = dm().Tab_Screen_System;
    // Replaces build's screen filter, whose loop has already collected the tabs.
    rows.setFilter(
        QStringLiteral("Screen = %1 and Tab = %2").arg(QuotedStr(screenName()), QuotedStr(page.caption)));
    rows.setFiltered(true);
    // Every page starts with one uncaptioned group, so variable rows before any heading have a
    // group to go into.
    page.groups.push_back({});
    int slot = 0;
    bool firstRow = true;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString label = text(rows, "Label");
        rowVariable_ = text(rows, "Variable");
        if (rowVariable_.isEmpty()) {
            // A heading names the group already there when it opens the tab, else starts a new one.
            if (firstRow) {
                page.groups.back().caption = label;
            } else {
                page.groups.push_back({label, {}});
                slot = 0;
            }
        } else {
            // slot counts lines from 1 within a group, and a heading resets it: heading, A, B,
            // heading, C gives A=1, B=2, C=1.
            addVariable(page.groups.back(), label, rowVariable_, ++slot);
        }
        rowVariable_.clear();
        firstRow = false;
    }
}

void SystemScreenModel::addVariable(SystemScreenGroup& group, const QString& label, const QString& varName,
                                    int slot) {
    TDM_Corvel& module = dm();
    Table& vars = module.Tab_VarConfig;
    if (!vars.FindKey({varName})) {
        // The line's place stays empty.
        logScreenError("Frm_InputSettings.OnCreate",
                       QStringLiteral("Tab_Meas/Tab_VarConfig.FindKey failed for : ") + varName);
        return;
    }
    SystemScreenLine line;
    line.varName = varName;
    line.caption = label;
    line.slot = slot;
    line.varType = text(vars, "VarType");
    line.lastSetting = text(vars, "LastSetting");
    line.decimals = vars.FieldByName(QStringLiteral("InstDecimals")).AsInteger();
    line.instMin = number(vars, "InstMin");
    line.instMax = number(vars, "InstMax");
    const QString instUnit = text(vars, "InstUnit");
    const double constant = number(vars, "ConstantValue");
    // A unit that cannot convert has been reported; the stored value is shown as it is.
    const double shown = ConvertFromSI(instUnit, constant).value_or(constant);
    // The value is formatted with the variable's InstDecimals, in the instrument unit.
    line.text = platform::rtl::FormatFloat(varNumberFormat(line.decimals), shown);
    line.unitText = displayedUnit(module, instUnit);
    // On the status screen, a type that is neither online nor offline shows a message and leaves
    // status None, but the line is still added.
    if (statusScreen()) {
        if (line.varType == QLatin1String(kVarTypeOnLine))
            line.status = LineStatus::OnLine;
        else if (line.varType == QLatin1String(kVarTypeOffLine))
            line.status = LineStatus::OffLine;
        else
            platform::ui::ShowMessage(QStringLiteral("The variable ") + varName +
                                      QStringLiteral(" is of type ") + line.varType +
                                      QStringLiteral(".\nPlease check variable settings."));
    }
    // The group stores the line's index in lines_, which is its size before the push.
    group.lines.push_back(int(lines_.size()));
    lines_.push_back(line);
}

// An unknown tab gives 0, the first page, rather than an error.
int SystemScreenModel::pageIndex(const QString& tab) const {
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i].caption == tab)
            return int(i);
    return 0;
}

int SystemScreenModel::lineOf(const QString& varName) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].varName == varName)
            return int(i);
    return -1;
}

// On the manual-input screen every value is editable; on the status screen only OffLine lines are.
bool SystemScreenModel::valueEnabled(int line) const {
    return !statusScreen() || lines_.at(line).status == LineStatus::OffLine;
}

void SystemScreenModel::typed(int line, const QString& value) {
    lines_.at(line).text = value;
    stamp(line);
}

void SystemScreenModel::setStatus(int line, LineStatus status) {
    lines_.at(line).status = status;
    stamp(line);
}

// Writes LastSetting to VarConfig.DB immediately, before OK. When the variable is missing the
// failure is logged and the line's lastSetting stays as it was.
void SystemScreenModel::stamp(int index) {
    SystemScreenLine& line = lines_.at(index);
    Table& vars = dm().Tab_VarConfig;
    if (!vars.FindKey({line.varName})) {
        logScreenError("Frm_InputSettings.LastSetting",
                       QStringLiteral("Tab_VarConfig.FindKey failed for : ") + line.varName);
        return;
    }
    // The same text goes into the table and onto the line, so the two match.
    const QString now = lastSettingNow();
    platform::db::editAndPost(vars,
                              [&] { vars.FieldByName(QStringLiteral("LastSetting")).setAsString(now); });
    line.lastSetting = now;
}

bool SystemScreenModel::validate() {
    bool valid = true;
    // validateLine runs on the left of &&, so every line is checked and warned about even after an
    // earlier one fails.
    for (SystemScreenLine& line : lines_)
        valid = validateLine(line) && valid;
    return valid;
}

// A non-number returns false. Otherwise the SI value is checked against the reloaded SI range, and
// an out-of-range value is replaced by the bound in the instrument unit and still returns true.
// For example, with range 0 to 100 and no conversion, 150 warns and becomes 100. A missing
// variable or an unconvertible unit also passes.
bool SystemScreenModel::validateLine(SystemScreenLine& line) {
    double value = 0;
    if (!platform::rtl::TryStrToFloat(line.text, value)) {
        warn(QStringLiteral("The value ") + line.text +
             QStringLiteral(" you entered is not a valid number.\nPlease try again."));
        return false;
    }
    Table& vars = dm().Tab_VarConfig;
    if (!vars.FindKey({line.varName})) {
        logScreenError("Frm_InputSettings.EditExit",
                       QStringLiteral("Tab_VarConfig.FindKey failed for : ") + line.varName);
        return true;
    }
    // The range as it is now, in case the variable was changed meanwhile.
    line.instMin = number(vars, "InstMin");
    line.instMax = number(vars, "InstMax");
    const QString instUnit = text(vars, "InstUnit");
    const std::optional<double> si = ConvertToSI(instUnit, value);
    if (!si || !outsideRange(*si, line.instMin, line.instMax))
        return true;
    const double min = ConvertFromSI(instUnit, line.instMin).value_or(line.instMin);
    const double max = ConvertFromSI(instUnit, line.instMax).value_or(line.instMax);
    const QString range = QStringLiteral("Minimum : ") + FloatToStr(min) + QStringLiteral(".   ") +
                          QStringLiteral("Maximum : ") + FloatToStr(max);
    // Below the minimum clamps to min; any other out-of-range value is above and clamps to max.
    if (*si < line.instMin) {
        warn(QStringLiteral("The value ") + FloatToStr(value) +
             QStringLiteral(" you entered is below accepted range.\nThe value is set to alloved minimum "
                            "value.\n") +
             range);
        line.text = FloatToStr(min);
    } else {
        warn(QStringLiteral("The value ") + FloatToStr(value) +
             QStringLiteral(" you entered is above accepted range.\nThe value is set to allowed maximum "
                            "value.\n") +
             range);
        line.text = FloatToStr(max);
    }
    return true;
}

bool SystemScreenModel::accept() {
    // Nothing is stored unless every line holds a number.
    if (!validate())
        return false;
    for (const SystemScreenLine& line : lines_)
        store(line);
    return true;
}

// On the manual screen the type is always manual input; on the status screen it follows the line's
// OnLine or OffLine status.
void SystemScreenModel::store(const SystemScreenLine& line) {
    // A line with neither status keeps its type (and its value) in both tables.
    if (statusScreen() && line.status == LineStatus::None)
        return;
    TDM_Corvel& module = dm();
    Table& vars = module.Tab_VarConfig;
    if (!vars.FindKey({line.varName})) {
        logScreenError("Frm_InputSettings.Cmd_OKClick",
                       QStringLiteral("Tab_VarConfig.FindKey failed for : ") + line.varName);
        return;
    }
    const QString type = statusScreen() ? statusType(line.status) : QString::fromLatin1(kVarTypeManualInput);
    // A unit that cannot convert has been reported; the stored value then stays.
    const std::optional<double> si =
        ConvertToSI(text(vars, "InstUnit"), platform::rtl::StrToFloat(line.text));
    platform::db::editAndPost(vars, [&] {
        vars.FieldByName(QStringLiteral("VarType")).setAsString(type);
        // Without an SI value only the type changes, and ConstantValue keeps what it held.
        if (si)
            vars.FieldByName(QStringLiteral("ConstantValue")).setAsFloat(*si);
    });
    // Every channel wired to the variable, whatever filter the next caller left on the table.
    Table& channels = module.Tab_Engine_Channels;
    // Restored after the loop, so the caller finds its filter and position again.
    platform::db::SavedCursorState saved(channels);
    channels.setFiltered(false);
    for (channels.First(); !channels.Eof(); channels.Next())
        if (text(channels, "Variable") == line.varName)
            platform::db::editAndPost(
                channels, [&] { channels.FieldByName(QStringLiteral("VarType")).setAsString(type); });
    saved.restore();
}

// Joins with commas every non-empty Tab across all screens, in order of first appearance: tabs
// Main, empty, Aux, Main give "Main,Aux". The table's filter and cursor are put back afterwards.
QString systemScreenTabs(TDM_Corvel& dm) {
    Table& rows = dm.Tab_Screen_System;
    platform::db::SavedCursorState saved(rows);
    rows.setFiltered(false);
    QStringList tabs;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString tab = text(rows, "Tab");
        if (!tab.isEmpty() && !tabs.contains(tab))
            tabs << tab;
    }
    saved.restore();
    return tabs.join(u',');
}

} // namespace corvel
