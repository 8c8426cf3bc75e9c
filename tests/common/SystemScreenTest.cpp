// The generated system screens: their model built from Screen_System.DB, checking and storing the values,
// the dialog that shows it, and the tab list of the engine set-up.

#include "base/schema/TableNames.h"
#include "common/CorvelError.h"
#include "common/CorvelSystemScreen.h"
#include "common/Corvel_DM.h"
#include "platform/time/Clock.h"
#include "tests/common/UnitTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

namespace corvel::test {
namespace {

using ventrix::test::ScriptedResponder;

// Exercises the generated system screens: SystemScreenModel built from Screen_System.DB and
// VarConfig.DB, the checking and storing of typed values, the TFrm_InputSettings dialog that
// ShowSystemScreen opens, GetSystemScreenTabs, and the error box that leads to the status screen.
// The fixture seeds a kPa unit, the variables of kVars, the screen rows of kRows and the engine
// channels of kChannels. Assertions read VarConfig and EngineChannels back by SQL, and
// ScriptedResponder answers each expected message and modal in order. VarSetup is one seeded
// variable, its constant held in SI.
struct VarSetup {
    const char* name;
    const char* type;
    double constant; // SI
    const char* unit;
    int decimals;
    double instMin;
    double instMax;
};

// Pmi's zero limits mean no range, while Tcool accepts 10 to 20. Pamb is held in Pa and shown in
// kPa(a). Draught, Texh and Tair start as Calculated, On-Line and Off-Line.
const VarSetup kVars[] = {
    {"Pmi", "Manual input", 12.3456, "", 1, 0, 0}, // no range
    {"Pamb", "Manual input", 101325, "kPa", 1, 0, 0},
    {"Tcool", "Manual input", 15, "", 1, 10, 20},
    {"Draught", "Calculated", 7.5, "", 2, 0, 0},
    {"Texh", "On-Line", 400, "", 0, 0, 0},
    {"Tair", "Off-Line", 30, "", 0, 0, 0},
    {"Speed", "Manual input", 90, "", 0, 0, 0}, // neither on- nor off-line
};

// Screen, Tab, Label, Variable in the order the administrator added them.
const char* const kRows[][4] = {
    {"System Constants", "Engine", "Pressures", ""},
    {"System Constants", "Engine", "Mean pressure", "Pmi"},
    {"System Constants", "Engine", "Ghost", "NoSuchVar"},
    {"System Constants", "Engine", "Ambient", "Pamb"},
    {"System Constants", "Engine", "Cooling", ""},
    {"System Constants", "Engine", "Cooling water", "Tcool"},
    {"System Constants", "Ship", "Draught", "Draught"},
    {"Variable Status", "Sensors", "Exhaust", "Texh"},
    {"Variable Status", "Sensors", "Air", "Tair"},
    {"Variable Status", "Sensors", "Speed", "Speed"},
};

// Source, Variable, VarType of EngineChannels.DB.
const char* const kChannels[][3] = {
    {"1234", "Texh", "On-Line"},
    {"5678", "Texh", "On-Line"},
    {"1234", "Tair", "Off-Line"},
    {"9999", "Speed", "Manual input"},
};

// Speed sits on the status screen although it is a manual input, so each build of that screen
// shows this message.
const char kSpeedTypeMessage[] =
    "The variable Speed is of type Manual input.\nPlease check variable settings.";

class SystemScreenTest : public UnitEnv {
protected:
    // kPa converts with factor 0.001 and displays as kPa(a), so Pamb's 101325 becomes 101.325,
    // shown with one decimal as 101.3. Every variable starts with LastSetting 'never', so a stamp
    // written during a test can be told apart.
    void SetUp() override {
        DataFolderEnv::SetUp();
        ASSERT_TRUE(CorvelCreateDM(dmAllTables));
        run("INSERT INTO UnitsConfig (UnitName, Displayed, FactorPos, FactorNeg, \"Offset\") "
            "VALUES ('kPa', 'kPa(a)', 0.001, 0, 0)");
        for (const VarSetup& v : kVars)
            run("INSERT INTO VarConfig (VarName, VarType, ConstantValue, InstUnit, InstDecimals, InstMin, "
                "InstMax, LastSetting) VALUES (?, ?, ?, ?, ?, ?, ?, 'never')",
                {v.name, v.type, v.constant, v.unit, v.decimals, v.instMin, v.instMax});
        for (const auto& r : kRows)
            addScreenRow(r[0], r[1], r[2], r[3]);
        // Texh has the two channels 1234 and 5678, and 1234 also carries Tair, so a filter on 1234
        // leaves two rows.
        for (const auto& c : kChannels)
            run("INSERT INTO EngineChannels (Source, Variable, VarType) VALUES (?, ?, ?)",
                {c[0], c[1], c[2]});
    }

    void run(const QString& statement, const QVariantList& params = {}) const {
        // The table file is the statement's third word, so "INSERT INTO EngineChannels ..." opens
        // EngineChannels.DB.
        const QString base = statement.section(u' ', 2, 2);
        platform::db::Connection c = platform::db::Connection::open(tablePath(base + QStringLiteral(".DB")));
        c.execute(statement, params);
    }
    void addScreenRow(const QString& screen, const QString& tab, const QString& label,
                      const QString& var) const {
        // An empty variable is stored as NULL, which makes the row a heading.
        run("INSERT INTO Screen_System (Screen, Tab, Label, Variable) VALUES (?, ?, ?, ?)",
            {screen, tab, label, var.isEmpty() ? QVariant() : QVariant(var)});
    }

    // The column name is double-quoted into the query as an identifier; a missing variable gives
    // an empty string.
    QString var(const QString& name, const QString& column) const {
        return sql(ventrix::schema::kVarConfigTable,
                   QStringLiteral("SELECT \"%1\" FROM VarConfig WHERE VarName = ?").arg(column), {name})
            .value(0);
    }
    double constant(const QString& name) const {
        return sql(ventrix::schema::kVarConfigTable, "SELECT ConstantValue FROM VarConfig WHERE VarName = ?",
                   {name})
            .value(0)
            .toDouble();
    }
    // "Source:VarType" of the variable's channels, in stored order.
    QStringList channelTypes(const QString& name) const {
        return sql(ventrix::schema::kEngineChannelsTable,
                   "SELECT Source || ':' || VarType FROM EngineChannels WHERE Variable = ? ORDER BY rowid",
                   {name});
    }

    TDM_Corvel& dm() const { return *DM_Corvel(); }

    // The model of a screen, built; the status screen's type message for Speed is expected.
    std::unique_ptr<SystemScreenModel> built(uint8_t screen) {
        auto model = std::make_unique<SystemScreenModel>(screen);
        ScriptedResponder responder;
        if (screen == kScreenVariableStatus)
            responder.expectMessage(kSpeedTypeMessage);
        model->build(dm());
        return model;
    }
};

template <typename T> T* child(QDialog& form, const QString& name) {
    T* widget = form.findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name.toStdString();
    return widget;
}

// selectAll first makes the typed keys replace the text instead of adding to it.
void retype(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

TEST_F(SystemScreenTest, PagesGroupsAndLinesFollowTheRowsOfTheScreen) {
    const auto model = built(kScreenSystemConstants);
    EXPECT_EQ(model->caption(), "Set Manual Input");
    EXPECT_EQ(model->helpContext(), 210);
    const auto& pages = model->pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].caption, "Engine");
    EXPECT_EQ(pages[1].caption, "Ship");
    // A heading opening the tab names the first group; a later one starts the next group.
    ASSERT_EQ(pages[0].groups.size(), 2u);
    EXPECT_EQ(pages[0].groups[0].caption, "Pressures");
    EXPECT_EQ(pages[0].groups[1].caption, "Cooling");
    QStringList firstGroup;
    for (int i : pages[0].groups[0].lines) {
        const SystemScreenLine& l = model->lines()[i];
        firstGroup << QStringLiteral("%1@%2 %3 [%4] %5")
                          .arg(l.varName)
                          .arg(l.slot)
                          .arg(l.text, l.unitText, l.lastSetting);
    }
    // The unknown variable has no line but keeps its place.
    EXPECT_EQ(firstGroup, (QStringList{"Pmi@1 12.3 [] never", "Pamb@3 101.3 [kPa(a)] never"}));
    ASSERT_EQ(pages[0].groups[1].lines.size(), 1u);
    EXPECT_EQ(model->lines()[pages[0].groups[1].lines[0]].slot, 1);
    EXPECT_EQ(model->lines()[pages[1].groups[0].lines[0]].text, "7.50");
    // FunctionName holds 25 characters.
    EXPECT_EQ(errRows(),
              QStringList{"CorvelInputSettings|Frm_InputSettings.OnCreat|Tab_Meas/Tab_VarConfig.FindKey "
                          "failed for : NoSuchVar|3"});
}

// Texh is On-Line, so its value is locked, and Tair is Off-Line and editable. Speed is neither, so
// it gets no status and a locked value.
TEST_F(SystemScreenTest, TheStatusScreenShowsEachVariablesStateAndWarnsAboutOtherTypes) {
    const auto model = built(kScreenVariableStatus);
    EXPECT_EQ(model->caption(), "Set Input OnLine/OffLine");
    EXPECT_EQ(model->helpContext(), 207);
    ASSERT_EQ(model->pages().size(), 1u);
    // The tab starts with a variable: its group has no caption.
    EXPECT_EQ(model->pages()[0].groups[0].caption, "");
    const int texh = model->lineOf("Texh"), tair = model->lineOf("Tair"), speed = model->lineOf("Speed");
    EXPECT_EQ(model->lines()[texh].status, LineStatus::OnLine);
    EXPECT_EQ(model->lines()[tair].status, LineStatus::OffLine);
    EXPECT_EQ(model->lines()[speed].status, LineStatus::None);
    EXPECT_FALSE(model->valueEnabled(texh));
    EXPECT_TRUE(model->valueEnabled(tair));
    EXPECT_FALSE(model->valueEnabled(speed));
}

// The quotes stay part of both the caption and the name that pageIndex finds, and the row forms a
// third page with one group.
TEST_F(SystemScreenTest, ATabNameWithAQuoteIsATabLikeAnyOther) {
    addScreenRow("System Constants", "Crew's 'mess'", "Draught aft", "Draught");
    const auto model = built(kScreenSystemConstants);
    ASSERT_EQ(model->pages().size(), 3u);
    const SystemScreenPage& page = model->pages()[2];
    EXPECT_EQ(page.caption, "Crew's 'mess'");
    ASSERT_EQ(page.groups.size(), 1u);
    ASSERT_EQ(page.groups[0].lines.size(), 1u);
    EXPECT_EQ(model->lines()[page.groups[0].lines[0]].caption, "Draught aft");
    EXPECT_EQ(model->pageIndex("Crew's 'mess'"), 2);
}

TEST_F(SystemScreenTest, AFailureOnALineKeepsWhatWasBuiltAndPointsAtTheSetUp) {
    // VarConfig.DB cannot be read: the first variable row fails.
    dm().Tab_VarConfig.Close();
    // Only the Pressures heading precedes the first variable row, so the Engine page keeps that
    // single group and no line exists. Both pages still appear, one message asks the user to check
    // the setup, and one ErrLog row is written.
    SystemScreenModel model(kScreenSystemConstants);
    ScriptedResponder responder;
    responder.expectMessage("An error occurred while trying to display this page. Please check that you have "
                            "entered the correct lines in the 'Setup' page.");
    model.build(dm());
    responder.verifyAllUsed();
    ASSERT_EQ(model.pages().size(), 2u);
    EXPECT_EQ(model.pages()[0].groups.size(), 1u);
    EXPECT_EQ(model.pages()[0].groups[0].caption, "Pressures");
    EXPECT_TRUE(model.lines().empty());
    const QStringList rows = errRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith("CorvelInputSettings|Frm_InputSettings.OnCreat|"))
        << rows[0].toStdString();
}

TEST_F(SystemScreenTest, AValueShownWithFewerDecimalsIsStoredAsShown) {
    const auto model = built(kScreenSystemConstants);
    EXPECT_TRUE(model->accept());
    EXPECT_EQ(constant("Pmi"), 12.3);
    // Back from the shown kPa to SI.
    EXPECT_DOUBLE_EQ(constant("Pamb"), 101300);
    EXPECT_EQ(var("Draught", "VarType"), "Manual input");
}

// Tcool's range is 10 to 20. 25 is set to 20 and 9.5 to 10, each with its warning, while 20 and 10
// pass with no message. validate still returns true after a correction, and accept stores the
// corrected value.
TEST_F(SystemScreenTest, AValueOutsideTheRangeIsWarnedAboutAndSetToTheLimit) {
    struct Case {
        const char* typed;
        const char* message;
        const char* corrected;
    };
    const Case cases[] = {
        {"25",
         "The value 25 you entered is above accepted range.\nThe value is set to allowed maximum value.\n"
         "Minimum : 10.   Maximum : 20",
         "20"},
        {"9.5",
         "The value 9.5 you entered is below accepted range.\nThe value is set to alloved minimum value.\n"
         "Minimum : 10.   Maximum : 20",
         "10"},
        {"20", nullptr, "20"},
        {"10", nullptr, "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto model = built(kScreenSystemConstants);
        const int line = model->lineOf("Tcool");
        model->typed(line, QString::fromLatin1(c.typed));
        ScriptedResponder responder;
        if (c.message)
            responder.expectMessage(QString::fromLatin1(c.message));
        // validate makes the correction in the line's text before accept reads it.
        EXPECT_TRUE(model->validate());
        EXPECT_EQ(model->lines()[line].text, c.corrected);
        ASSERT_TRUE(model->accept());
        EXPECT_EQ(constant("Tcool"), QString::fromLatin1(c.corrected).toDouble());
    }
}

TEST_F(SystemScreenTest, WithoutARangeATypedValueIsKept) {
    // Pmi's limits are both zero, so -123.4 is neither warned about nor changed.
    const auto model = built(kScreenSystemConstants);
    const int line = model->lineOf("Pmi");
    model->typed(line, "-123.4");
    ScriptedResponder responder; // any warning fails the test
    ASSERT_TRUE(model->accept());
    EXPECT_EQ(model->lines()[line].text, "-123.4");
    EXPECT_EQ(constant("Pmi"), -123.4);
}

// Tcool's 1,5 is not a number, so accept fails before storing anything. Pmi keeps 12.3456 although
// 7 was typed, and Draught stays Calculated.
TEST_F(SystemScreenTest, OkWithALineThatHoldsNoNumberStoresNothing) {
    const auto model = built(kScreenSystemConstants);
    model->typed(model->lineOf("Pmi"), "7");
    model->typed(model->lineOf("Tcool"), "1,5");
    ScriptedResponder responder;
    responder.expectMessage("The value 1,5 you entered is not a valid number.\nPlease try again.");
    EXPECT_FALSE(model->accept());
    EXPECT_EQ(constant("Pmi"), 12.3456);
    EXPECT_EQ(constant("Tcool"), 15);
    EXPECT_EQ(var("Draught", "VarType"), "Calculated");
}

TEST_F(SystemScreenTest, TypingStampsLastSettingAtOnce) {
    // FixedClock fixes the time that the stamps use while it is in scope.
    platform::time::FixedClock clock(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 3)));
    const auto model = built(kScreenSystemConstants);
    // typed writes LastSetting to VarConfig at once, before any accept, as day, short month name,
    // year, hours and minutes. The model's line shows the same stamp, and Tcool, left untouched,
    // keeps never.
    model->typed(model->lineOf("Pmi"), "8");
    EXPECT_EQ(var("Pmi", "LastSetting"), "07/Mar/2026 09:05");
    EXPECT_EQ(model->lines()[model->lineOf("Pmi")].lastSetting, "07/Mar/2026 09:05");
    EXPECT_EQ(var("Tcool", "LastSetting"), "never");
}

// GetSystemScreenTabs gathers every screen's tabs in order of first appearance, skips repeats and
// the empty tab, joins them with commas and cuts the text to capacity. 255 gives A,B,C; 3 gives
// A,B; 1 gives A; 0 gives empty text in place of "unset".
TEST_F(SystemScreenTest, GetSystemScreenTabsListsEveryTabWhateverTheFilterAndKeepsIt) {
    run("DELETE FROM Screen_System");
    addScreenRow("System Constants", "A", "x", "");
    addScreenRow("Variable Status", "B", "x", "");
    addScreenRow("System Constants", "A", "y", "");
    addScreenRow("System Constants", "", "z", "");
    addScreenRow("Instant Values", "C", "x", "");
    platform::db::Table& rows = dm().Tab_Screen_System;
    rows.setFilter("Screen = 'Variable Status'");
    rows.setFiltered(true);
    const std::pair<int, const char*> cases[] = {{255, "A,B,C"}, {3, "A,B"}, {1, "A"}, {0, ""}};
    for (const auto& [capacity, expected] : cases) {
        ShortString tabs = toShortString("unset");
        GetSystemScreenTabs(&tabs, uint8_t(capacity));
        EXPECT_EQ(fromShortString(tabs), expected) << capacity;
    }
    // The filter on Variable Status is back afterwards, still showing its one row.
    EXPECT_EQ(rows.Filter(), "Screen = 'Variable Status'");
    EXPECT_TRUE(rows.Filtered());
    EXPECT_EQ(rows.RecordCount(), 1);
}

// A module with only the error log and units cannot read the screen table, so the result is empty
// and one ErrLog row is written.
TEST_F(SystemScreenTest, GetSystemScreenTabsWithoutTheTablesGivesNothingAndLogs) {
    CorvelFreeDM();
    ASSERT_TRUE(CorvelCreateDM(dmErrorLogAndUnits));
    ShortString tabs = toShortString("unset");
    GetSystemScreenTabs(&tabs, 255);
    EXPECT_EQ(fromShortString(tabs), "");
    ASSERT_EQ(errRows().size(), 1);
    EXPECT_TRUE(
        errRows()[0].startsWith("CorvelInputSettings|GetSystemScreenTabs|The screen tabs cannot be read"));
}

// The channel filter shows only Source 1234, yet going off-line rewrites Texh on both of its
// channels, 1234 and 5678. Afterwards the filter is back with its two rows, the Texh and Tair
// channels of 1234. Clicking Off-Line unlocks Texh's value and makes it bold, and OK stores 450
// together with the new type.
TEST_F(SystemScreenTest, OffLineReachesEveryChannelOfTheVariableAndTheChannelFilterStays) {
    platform::db::Table& channels = dm().Tab_Engine_Channels;
    channels.setFilter("Source = '1234'");
    channels.setFiltered(true);
    ScriptedResponder responder;
    responder.expectMessage(kSpeedTypeMessage);
    responder.expectModal("TFrm_InputSettings", [](QDialog& form) {
        EXPECT_EQ(form.windowTitle(), "Set Input OnLine/OffLine");
        QLineEdit* value = child<QLineEdit>(form, "Edt_Value_Texh");
        EXPECT_FALSE(value->isEnabled());
        child<QRadioButton>(form, "Rb_OffLine_Texh")->click();
        EXPECT_TRUE(value->isEnabled());
        EXPECT_TRUE(value->font().bold());
        retype(value, "450");
        child<QPushButton>(form, "Cmd_OK")->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        return platform::ui::mrNone;
    });
    ::ShowSystemScreen(kScreenVariableStatus, nullptr);
    responder.verifyAllUsed();
    EXPECT_EQ(var("Texh", "VarType"), "Off-Line");
    EXPECT_EQ(constant("Texh"), 450);
    EXPECT_EQ(channelTypes("Texh"), (QStringList{"1234:Off-Line", "5678:Off-Line"}));
    // Lines the user left alone keep their state; the one with neither button keeps its type everywhere.
    EXPECT_EQ(var("Tair", "VarType"), "Off-Line");
    EXPECT_EQ(var("Speed", "VarType"), "Manual input");
    EXPECT_EQ(channelTypes("Speed"), QStringList{"9999:Manual input"});
    EXPECT_EQ(channels.Filter(), "Source = '1234'");
    EXPECT_TRUE(channels.Filtered());
    EXPECT_EQ(channels.RecordCount(), 2);
}

// Typing stamps LastSetting on the spot, so Cancel leaves the stamp behind while the value 15 and
// the type stay as they were.
TEST_F(SystemScreenTest, CancelKeepsTheValueButNotTheLastSetting) {
    platform::time::FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(18, 30)));
    ScriptedResponder responder;
    responder.expectModal("TFrm_InputSettings", [](QDialog& form) {
        retype(child<QLineEdit>(form, "Edt_Value_Tcool"), "12");
        // The label already shows the stamp written when the value was typed.
        EXPECT_EQ(child<QLabel>(form, "Lbl_LastSetting_Tcool")->text(), "14/Dec/2026 18:30");
        child<QPushButton>(form, "Cmd_Cancel")->click();
        return platform::ui::mrNone;
    });
    ::ShowSystemScreen(kScreenSystemConstants, "Engine");
    responder.verifyAllUsed();
    EXPECT_EQ(constant("Tcool"), 15);
    EXPECT_EQ(var("Tcool", "VarType"), "Manual input");
    EXPECT_EQ(var("Tcool", "LastSetting"), "14/Dec/2026 18:30");
}

// OK with Pmi holding abc shows the message and leaves the dialog open and Rejected, with nothing
// stored, not even Tcool's valid 11. Once Pmi is mended, a second OK stores both values.
TEST_F(SystemScreenTest, AnInvalidLineOnOkKeepsTheDialogOpenUntilItIsMended) {
    ScriptedResponder responder;
    responder.expectModal("TFrm_InputSettings", [this, &responder](QDialog& form) {
        QLineEdit* pmi = child<QLineEdit>(form, "Edt_Value_Pmi");
        retype(child<QLineEdit>(form, "Edt_Value_Tcool"), "11");
        retype(pmi, "abc");
        responder.expectMessage("The value abc you entered is not a valid number.");
        QPushButton* ok = child<QPushButton>(form, "Cmd_OK");
        ok->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_EQ(constant("Tcool"), 15);
        retype(pmi, "3.25");
        ok->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        return platform::ui::mrNone;
    });
    ::ShowSystemScreen(kScreenSystemConstants, nullptr);
    responder.verifyAllUsed();
    EXPECT_EQ(constant("Tcool"), 11);
    EXPECT_EQ(constant("Pmi"), 3.25);
}

// Only the exact name Ship selects Ship. A different letter case, an empty name or an unknown name
// falls back to the first page, Engine, and there are 2 pages each time.
TEST_F(SystemScreenTest, TheStartTabChoosesThePageByItsExactName) {
    const std::pair<const char*, const char*> cases[] = {
        {"Ship", "Ship"}, {"ship", "Engine"}, {"", "Engine"}, {"Nowhere", "Engine"}};
    for (const auto& [start, shown] : cases) {
        ScriptedResponder responder;
        QString current;
        int pages = 0;
        responder.expectModal("TFrm_InputSettings", [&](QDialog& form) {
            QTabWidget* notebook = child<QTabWidget>(form, "Notebook");
            current = notebook->tabText(notebook->currentIndex());
            pages = notebook->count();
            return platform::ui::mrCancel;
        });
        ::ShowSystemScreen(kScreenSystemConstants, start);
        EXPECT_EQ(current, shown) << start;
        EXPECT_EQ(pages, 2);
    }
}

// With no rows for the status screen, the notebook holds only the placeholder page "&First".
TEST_F(SystemScreenTest, AScreenWithoutRowsShowsOnlyThePlaceholderPage) {
    run("DELETE FROM Screen_System WHERE Screen = 'Variable Status'");
    ScriptedResponder responder;
    QStringList tabs;
    responder.expectModal("TFrm_InputSettings", [&](QDialog& form) {
        QTabWidget* notebook = child<QTabWidget>(form, "Notebook");
        for (int i = 0; i < notebook->count(); ++i)
            tabs << notebook->tabText(i);
        return platform::ui::mrCancel;
    });
    ::ShowSystemScreen(kScreenVariableStatus, nullptr);
    EXPECT_EQ(tabs, QStringList{"&First"});
}

// Screen 7 is refused and logged with the valid numbers, and a module lacking the screen tables is
// logged as well. Neither case shows a prompt, and both rows end with level 3.
TEST_F(SystemScreenTest, AScreenThatCannotBeShownIsLoggedAndNothingOpens) {
    ScriptedResponder responder; // any prompt fails the test
    ::ShowSystemScreen(7, nullptr);
    CorvelFreeDM();
    ASSERT_TRUE(CorvelCreateDM(dmErrorLogAndUnits));
    ::ShowSystemScreen(kScreenSystemConstants, nullptr);
    const QStringList rows = errRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0],
              "CorvelInputSettings|ShowSystemScreen|There is no system screen 7: use 0 (manual inputs) "
              "or 1 (variable status).|3");
    EXPECT_TRUE(
        rows[1].startsWith("CorvelInputSettings|ShowSystemScreen|The system screen cannot be shown: the "
                           "Corvel data module"));
    EXPECT_TRUE(rows[1].endsWith("|3"));
}

// The error box's Off-Line button sets Texh off-line and then opens the status screen, whose radio
// button already shows that state. Cancelling the screen keeps the off-line type the box wrote.
TEST_F(SystemScreenTest, TheErrorBoxOpensTheVariableStatusScreen) {
    ScriptedResponder responder;
    responder.expectModal("TFrm_Error", [&responder](QDialog& form) {
        responder.expectMessage(kSpeedTypeMessage);
        responder.expectModal("TFrm_InputSettings", [](QDialog& screen) {
            EXPECT_EQ(screen.windowTitle(), "Set Input OnLine/OffLine");
            // The box set the variable off-line before the screen was built.
            EXPECT_TRUE(child<QRadioButton>(screen, "Rb_OffLine_Texh")->isChecked());
            child<QPushButton>(screen, "Cmd_Cancel")->click();
            return platform::ui::mrNone;
        });
        form.findChild<QPushButton*>("Cmd_OffLine")->click();
        return platform::ui::mrNone;
    });
    // errSensorBox with Texh as its variable raises the box that the scripted modal above answers.
    writeError("QVNW_Measure", "CheckSensor", "Sensor lost", errSensorBox, {"Texh"});
    responder.verifyAllUsed();
    EXPECT_EQ(var("Texh", "VarType"), "Off-Line");
}

} // namespace
} // namespace corvel::test
