// The set-up editor of the system screens: its model over Screen_System.DB, the dialog that shows it, the
// entry point, and a screen laid out in the editor as the generated screen shows it.

#include "base/schema/TableNames.h"
#include "common/CorvelScreenSystem.h"
#include "common/CorvelSystemScreen.h"
#include "common/Corvel_DM.h"
#include "tests/common/UnitTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <functional>

namespace corvel::test {
namespace {

using platform::ui::mrNo;
using platform::ui::mrNone;
using platform::ui::mrYes;
using ventrix::test::ScriptedResponder;

// Exercises the set-up editor of the system screens through ScreenSetupModel and through the
// TFrm_ScreenSystem dialog that ShowSystemScreenSetup opens. Each step is judged by the rows left
// in Screen_System.DB. Each test starts from a fresh data module over all tables, a cleared
// screenSetupState and three manual-input variables, then seeds screen rows with addRow or
// twoTabs. A ScriptedResponder answers prompts, messages and modal dialogs in the order they are
// expected, and verifyAllUsed checks that every scripted answer was consumed. Two tests then build
// SystemScreenModel from the stored rows, to see the editor's layout as the generated screen sees
// it.
const char kEmptyName[] = "A Tab group name can not be empty!";

// run opens its own connection to a table file by its path. Rows it inserts or deletes reach the
// editor's open table only after that table is read again, as the Refresh in the column test
// shows.
class ScreenSetupTest : public UnitEnv {
protected:
    // screenSetupState keeps the last screen name and tab across editor openings, so it is cleared
    // here; without that, opening a screen number that has no name would inherit a name from
    // earlier work. Pmi, Draught and Tair give the variable combo its names.
    void SetUp() override {
        DataFolderEnv::SetUp();
        ASSERT_TRUE(CorvelCreateDM(dmAllTables));
        screenSetupState() = {};
        for (const char* name : {"Pmi", "Draught", "Tair"})
            run("INSERT INTO VarConfig (VarName, VarType, ConstantValue, InstDecimals) "
                "VALUES (?, 'Manual input', 1, 0)",
                {name});
    }

    void run(const QString& statement, const QVariantList& params = {}) const {
        // The table file is the statement's third space-separated word. "INSERT INTO VarConfig
        // ..." opens VarConfig.DB and "DELETE FROM Screen_System" opens Screen_System.DB, so every
        // statement passed here must keep that word order.
        const QString base = statement.section(u' ', 2, 2);
        platform::db::Connection c = platform::db::Connection::open(tablePath(base + QStringLiteral(".DB")));
        c.execute(statement, params);
    }
    void addRow(const QString& screen, const QString& tab, const QString& label,
                const QString& var = {}) const {
        // An empty variable goes in as NULL, the form a heading row takes; screenRows prints NULL
        // and empty text alike as an empty last field.
        run("INSERT INTO Screen_System (Screen, Tab, Label, Variable) VALUES (?, ?, ?, ?)",
            {screen, tab, label, var.isEmpty() ? QVariant() : QVariant(var)});
    }
    // Every row as "Screen|Tab|Label|Variable", in stored order.
    QStringList screenRows() const {
        // COALESCE stops one NULL field from making the whole concatenation NULL, so a heading row
        // still reads "System Constants|Engine|Pressures|".
        return sql(ventrix::schema::kScreenSystemTable,
                   "SELECT COALESCE(Screen, '') || '|' || COALESCE(Tab, '') || '|' || COALESCE(Label, '') "
                   "|| '|' || COALESCE(Variable, '') FROM Screen_System ORDER BY rowid");
    }
    // The labels of the grid's rows, as the cursor under the editor's filter walks them.
    QStringList gridLabels(ScreenSetupModel& model) const {
        // Walking the rows leaves the editor's cursor on Eof, so each call here moves the model's
        // own position.
        QStringList labels;
        platform::db::Table& rows = model.rows();
        for (rows.First(); !rows.Eof(); rows.Next())
            labels << rows.FieldByName("Label").AsString();
        return labels;
    }

    // Valid only between a successful CorvelCreateDM and the next CorvelFreeDM.
    TDM_Corvel& dm() const { return *DM_Corvel(); }

    // System Constants gets the tabs Engine, Ship, Engine, with a Variable Status row between
    // them. Tab order by first appearance and filtering by screen can then both be seen: the
    // System Constants editor shows Engine then Ship, and the Engine grid skips the Sensors row.
    void twoTabs() const {
        addRow("System Constants", "Engine", "Pressures");
        addRow("System Constants", "Ship", "Draught", "Draught");
        addRow("Variable Status", "Sensors", "Air", "Tair");
        addRow("System Constants", "Engine", "Mean pressure", "Pmi");
    }
};

// The row with an empty tab forms a third tab "" after Engine and Ship. Trim joins Draught under
// Ship although other rows lie between them.
TEST_F(ScreenSetupTest, OpeningShowsTheScreensTabsInOrderOfFirstAppearance) {
    twoTabs();
    addRow("System Constants", "", "No tab");
    addRow("System Constants", "Ship", "Trim");
    ScreenSetupModel model(dm());
    model.open(kScreenSystemConstants);
    EXPECT_EQ(model.screenName(), "System Constants");
    EXPECT_EQ(model.tabs(), (QStringList{"Engine", "Ship", ""}));
    EXPECT_EQ(model.selectedTab(), 0);
    EXPECT_EQ(model.currentTab(), "Engine");
    EXPECT_EQ(gridLabels(model), (QStringList{"Pressures", "Mean pressure"}));
    // selectTab refilters the grid and records the tab's name in the shared state.
    model.selectTab(1);
    EXPECT_EQ(screenSetupState().tabName, "Ship");
    EXPECT_EQ(gridLabels(model), (QStringList{"Draught", "Trim"}));
}

// The cases run in order on one shared state. 1 gives Variable Status and 9 keeps that last name;
// 2 and 3 give their own names; 255 keeps Accumulated Values from 3; 0 gives System Constants.
TEST_F(ScreenSetupTest, TheScreenNumberNamesTheScreenAndAnotherKeepsTheLastName) {
    const std::pair<int, const char*> cases[] = {{1, "Variable Status"},      {9, "Variable Status"},
                                                 {2, "Instant Values"},       {3, "Accumulated Values"},
                                                 {255, "Accumulated Values"}, {0, "System Constants"}};
    for (const auto& [number, name] : cases) {
        ScreenSetupModel model(dm());
        model.open(uint8_t(number));
        EXPECT_EQ(model.screenName(), name) << number;
    }
    // With the state cleared there is no last name to keep, so opening 4 throws.
    screenSetupState() = {};
    ScreenSetupModel model(dm());
    EXPECT_THROW(model.open(4), std::exception) << "no screen named yet";
}

// newTab asks for a name, appends one row holding only the screen and the tab, and makes that tab
// current. The generated screen shows it as a third page with one uncaptioned group and no lines.
TEST_F(ScreenSetupTest, ANewTabHoldsOneEmptyRowAndShowsAsAnUntitledGroup) {
    twoTabs();
    const QStringList before = screenRows();
    ScreenSetupModel model(dm());
    model.open(kScreenSystemConstants);
    {
        // Scoped so that verifyAllUsed checks only the name prompt.
        ScriptedResponder responder;
        responder.expectInput("Please enter a new tabgroup name.", QString("Cams"));
        EXPECT_TRUE(model.newTab());
        responder.verifyAllUsed();
    }
    EXPECT_EQ(model.tabs(), (QStringList{"Engine", "Ship", "Cams"}));
    EXPECT_EQ(model.currentTab(), "Cams");
    // Label and Variable of the new row are empty, so it prints as "System Constants|Cams||".
    EXPECT_EQ(screenRows(), before + QStringList{"System Constants|Cams||"});
    EXPECT_EQ(gridLabels(model), QStringList{""});

    SystemScreenModel screen(kScreenSystemConstants);
    screen.build(dm());
    ASSERT_EQ(screen.pages().size(), 3u);
    EXPECT_EQ(screen.pages()[2].caption, "Cams");
    ASSERT_EQ(screen.pages()[2].groups.size(), 1u);
    EXPECT_EQ(screen.pages()[2].groups[0].caption, "");
    EXPECT_TRUE(screen.pages()[2].groups[0].lines.empty());
}

// newTab and editTab both refuse an empty string and a cancelled prompt (nullopt) with kEmptyName.
// The table, the tab list and the current tab Ship stay untouched.
TEST_F(ScreenSetupTest, AnEmptyOrCancelledNameChangesNothing) {
    twoTabs();
    const QStringList before = screenRows();
    ScreenSetupModel model(dm());
    model.open(kScreenSystemConstants);
    model.selectTab(1);
    const std::optional<QString> answers[] = {QString(""), std::nullopt};
    // One responder per answer, scripting the prompt and the refusal for each of the two calls in
    // turn.
    for (const std::optional<QString>& answer : answers) {
        ScriptedResponder responder;
        responder.expectInput("New tab group name", answer).expectMessage(kEmptyName);
        EXPECT_FALSE(model.newTab());
        responder.expectInput("Edit tab group name", answer).expectMessage(kEmptyName);
        EXPECT_FALSE(model.editTab());
        responder.verifyAllUsed();
    }
    EXPECT_EQ(screenRows(), before);
    EXPECT_EQ(model.tabs(), (QStringList{"Engine", "Ship"}));
    EXPECT_EQ(model.currentTab(), "Ship");
}

// editTab rewrites the Tab of the current tab's rows, here the one Draught row, from Ship to
// Engine. A fresh model then gathers a single Engine tab holding Pressures, Draught and Mean
// pressure in rowid order.
TEST_F(ScreenSetupTest, RenamingOntoAnExistingTabMergesItsRows) {
    twoTabs();
    ScreenSetupModel model(dm());
    model.open(kScreenSystemConstants);
    model.selectTab(1);
    ScriptedResponder responder;
    responder.expectInput("Please enter the new tabgroup name.", QString("Engine"));
    EXPECT_TRUE(model.editTab());
    responder.verifyAllUsed();
    // The tab control shows the name twice until the editor opens again.
    EXPECT_EQ(model.tabs(), (QStringList{"Engine", "Engine"}));
    EXPECT_EQ(model.currentTab(), "Engine");
    EXPECT_EQ(screenRows(),
              (QStringList{"System Constants|Engine|Pressures|", "System Constants|Engine|Draught|Draught",
                           "Variable Status|Sensors|Air|Tair", "System Constants|Engine|Mean pressure|Pmi"}));
    ScreenSetupModel again(dm());
    again.open(kScreenSystemConstants);
    EXPECT_EQ(again.tabs(), QStringList{"Engine"});
    EXPECT_EQ(gridLabels(again), (QStringList{"Pressures", "Draught", "Mean pressure"}));
}

// Variable Status has the single tab Sensors. Answering No keeps all four rows; Yes deletes the
// tab's rows and leaves no current tab, whose name then reads as empty.
TEST_F(ScreenSetupTest, DeletingTheOnlyTabLeavesNoCurrentTabAndOkStampsNothing) {
    twoTabs();
    ScreenSetupModel model(dm());
    model.open(kScreenVariableStatus);
    ScriptedResponder responder;
    // The question shows the tab name in capitals.
    responder.expectMessage("Are you sure you want to delete the tab SENSORS and all its lines?", mrNo);
    EXPECT_FALSE(model.deleteTab());
    EXPECT_EQ(screenRows().size(), 4);
    responder.expectMessage("Are you sure you want to delete the tab SENSORS and all its lines?", mrYes);
    EXPECT_TRUE(model.deleteTab());
    EXPECT_TRUE(model.tabs().isEmpty());
    EXPECT_FALSE(model.hasCurrentTab());
    EXPECT_EQ(model.currentTab(), "");
    const QStringList left = screenRows();
    EXPECT_EQ(left,
              (QStringList{"System Constants|Engine|Pressures|", "System Constants|Ship|Draught|Draught",
                           "System Constants|Engine|Mean pressure|Pmi"}));
    // With no current tab, neither accept nor columnLeft adds a row, so the table still equals
    // left.
    model.accept();
    model.columnLeft();
    EXPECT_EQ(screenRows(), left);
    // A further delete is refused with a message instead of a question.
    responder.expectMessage("There is no tab to delete!");
    EXPECT_FALSE(model.deleteTab());
    responder.verifyAllUsed();
}

// Once Engine is gone, Ship, the first remaining tab, becomes current and fills the grid. Only the
// Engine rows of this screen are removed; the Variable Status row stays.
TEST_F(ScreenSetupTest, DeletingATabShowsTheFirstOfTheOthers) {
    twoTabs();
    ScreenSetupModel model(dm());
    model.open(kScreenSystemConstants);
    ScriptedResponder responder;
    responder.expectMessage("Are you sure you want to delete the tab ENGINE and all its lines?", mrYes);
    EXPECT_TRUE(model.deleteTab());
    EXPECT_EQ(model.tabs(), QStringList{"Ship"});
    EXPECT_EQ(model.currentTab(), "Ship");
    EXPECT_EQ(gridLabels(model), QStringList{"Draught"});
    EXPECT_EQ(screenRows(),
              (QStringList{"System Constants|Ship|Draught|Draught", "Variable Status|Sensors|Air|Tair"}));
}

// Engine and engine are two tabs, each filtering only its own row. Deleting the selected engine
// removes only that row, even though the question shows the name as ENGINE.
TEST_F(ScreenSetupTest, TabNamesAreComparedExactlyLetterCaseIncluded) {
    addRow("System Constants", "Engine", "upper");
    addRow("System Constants", "engine", "lower");
    ScreenSetupModel model(dm());
    model.open(kScreenSystemConstants);
    EXPECT_EQ(model.tabs(), (QStringList{"Engine", "engine"}));
    EXPECT_EQ(gridLabels(model), QStringList{"upper"});
    model.selectTab(1);
    EXPECT_EQ(gridLabels(model), QStringList{"lower"});
    ScriptedResponder responder;
    responder.expectMessage("delete the tab ENGINE and all its lines?", mrYes);
    EXPECT_TRUE(model.deleteTab());
    EXPECT_EQ(screenRows(), QStringList{"System Constants|Engine|upper|"});
}

// While the tab still has its row, columnLeft leaves the table as it is. Once the rows are gone,
// it inserts one row for the current screen and tab with an empty label and variable.
TEST_F(ScreenSetupTest, LeavingAColumnStampsTheRowAndMakesOneOnAnEmptyTab) {
    addRow("System Constants", "Engine", "Pressures");
    ScreenSetupModel model(dm());
    model.open(kScreenSystemConstants);
    model.columnLeft();
    EXPECT_EQ(screenRows(), QStringList{"System Constants|Engine|Pressures|"});
    // The tab's rows went meanwhile: leaving a column makes the tab's row again.
    run("DELETE FROM Screen_System");
    // The delete went through another connection; Refresh lets the editor's table see that the tab
    // is now empty.
    model.rows().Refresh();
    model.columnLeft();
    EXPECT_EQ(screenRows(), QStringList{"System Constants|Engine||"});
}

// Records a failure naming any widget that is not found, and returns null in that case.
template <typename T> T* child(QDialog& form, const QString& name) {
    T* widget = form.findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name.toStdString();
    return widget;
}

// After the tab bar switches to Ship, the grid shows Ship's single row, Draught. A row inserted
// there is stored under Ship, the tab on show, not under Engine.
TEST_F(ScreenSetupTest, RowsTypedIntoTheGridBelongToTheTabOnShow) {
    twoTabs();
    ScriptedResponder responder;
    responder.expectModal("TFrm_ScreenSystem", [](QDialog& form) {
        EXPECT_EQ(form.windowTitle(), "System screen setup");
        EXPECT_EQ(child<QLabel>(form, "Lbl_Heading")->text(), "System Constants");
        QTabBar* tabs = child<QTabBar>(form, "TabCtr");
        EXPECT_EQ(tabs->count(), 2);
        tabs->setCurrentIndex(1);
        QTableView* view = child<QTableView>(form, "DBGrid");
        QAbstractItemModel* grid = view->model();
        EXPECT_EQ(grid->headerData(0, Qt::Horizontal).toString(), "Description");
        EXPECT_EQ(grid->headerData(1, Qt::Horizontal).toString(), "Variable");
        EXPECT_EQ(grid->rowCount(), 1);
        EXPECT_EQ(grid->index(0, 1).data().toString(), "Draught");
        const int row = grid->rowCount();
        // Inserting at rowCount appends after Draught; the description goes in column 0 and the
        // variable in column 1.
        EXPECT_TRUE(grid->insertRows(row, 1));
        EXPECT_TRUE(grid->setData(grid->index(row, 0), "Air temperature"));
        // The variable is chosen from VarConfig.DB's names, an empty one first for a heading.
        const QModelIndex variable = grid->index(row, 1);
        view->setCurrentIndex(variable);
        view->edit(variable);
        auto* combo = view->findChild<QComboBox*>("Cmb_Variable");
        EXPECT_NE(combo, nullptr);
        if (combo) {
            QStringList names;
            for (int i = 0; i < combo->count(); ++i)
                names << combo->itemText(i);
            // The names come sorted, not in their insertion order Pmi, Draught, Tair, with the
            // empty entry first.
            EXPECT_EQ(names, (QStringList{"", "Draught", "Pmi", "Tair"}));
            combo->setCurrentText("Tair");
            // setModelData writes the combo's choice into the grid, as the delegate does when the
            // editor closes.
            view->itemDelegateForColumn(1)->setModelData(combo, grid, variable);
        }
        child<QPushButton>(form, "Cmd_Cancel")->click();
        return mrNone;
    });
    ::ShowSystemScreenSetup(kScreenSystemConstants);
    responder.verifyAllUsed();
    // Cancel keeps what was posted.
    EXPECT_EQ(screenRows().value(4), "System Constants|Ship|Air temperature|Tair");
    EXPECT_EQ(screenRows().size(), 5);
}

// Down on Ship's only row appends a waiting row and moves to it. A second Down there adds no
// other, so the grid has 2 rows with the second one current.
TEST_F(ScreenSetupTest, DownOnTheLastLineStartsANewOneOnTheTabOnShow) {
    twoTabs();
    ScriptedResponder responder;
    responder.expectModal("TFrm_ScreenSystem", [](QDialog& form) {
        child<QTabBar>(form, "TabCtr")->setCurrentIndex(1);
        QTableView* view = child<QTableView>(form, "DBGrid");
        view->setCurrentIndex(view->model()->index(0, 0));
        QTest::keyClick(view, Qt::Key_Down);
        // A second Down on the waiting line makes no other.
        QTest::keyClick(view, Qt::Key_Down);
        EXPECT_EQ(view->model()->rowCount(), 2);
        EXPECT_EQ(view->currentIndex().row(), 1);
        EXPECT_TRUE(view->model()->setData(view->currentIndex(), "Trim"));
        // OK stores the waiting row under Ship with only its label, as "System
        // Constants|Ship|Trim|".
        child<QPushButton>(form, "Cmd_OK")->click();
        return mrNone;
    });
    ::ShowSystemScreenSetup(kScreenSystemConstants);
    responder.verifyAllUsed();
    EXPECT_EQ(screenRows().value(4), "System Constants|Ship|Trim|");
    EXPECT_EQ(screenRows().size(), 5);
}

// The screen starts with no rows, so the tab bar is empty. Engine gets Pressures as its opening
// heading, then a Pmi line, a Cooling heading and a Draught line. Ship gets a single row with a
// variable, which yields a group without a caption. Each group numbers its lines from 1, so both
// Engine lines sit at slot 1.
TEST_F(ScreenSetupTest, AScreenLaidOutInTheEditorShowsOnTheGeneratedScreen) {
    ScriptedResponder responder;
    responder.expectModal("TFrm_ScreenSystem", [&responder](QDialog& form) {
        EXPECT_EQ(child<QTabBar>(form, "TabCtr")->count(), 0);
        responder.expectInput("New tab group name", QString("Engine"));
        child<QPushButton>(form, "Cmd_New")->click();
        QAbstractItemModel* grid = child<QTableView>(form, "DBGrid")->model();
        // The new tab's empty row becomes its heading; the lines follow.
        EXPECT_EQ(grid->rowCount(), 1);
        EXPECT_TRUE(grid->setData(grid->index(0, 0), "Pressures"));
        // A row with an empty variable is a heading and opens a new group.
        const QStringList lines[] = {{"Mean pressure", "Pmi"}, {"Cooling", ""}, {"Draught aft", "Draught"}};
        for (const QStringList& line : lines) {
            const int row = grid->rowCount();
            EXPECT_TRUE(grid->insertRows(row, 1));
            EXPECT_TRUE(grid->setData(grid->index(row, 0), line[0]));
            if (!line[1].isEmpty()) {
                EXPECT_TRUE(grid->setData(grid->index(row, 1), line[1]));
            }
        }
        responder.expectInput("New tab group name", QString("Ship"));
        child<QPushButton>(form, "Cmd_New")->click();
        // After the second newTab the grid shows Ship's empty row at index 0, which takes Tair and
        // then the label Air.
        EXPECT_TRUE(grid->setData(grid->index(0, 1), "Tair"));
        EXPECT_TRUE(grid->setData(grid->index(0, 0), "Air"));
        child<QPushButton>(form, "Cmd_OK")->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        return mrNone;
    });
    ::ShowSystemScreenSetup(kScreenSystemConstants);
    responder.verifyAllUsed();

    SystemScreenModel screen(kScreenSystemConstants);
    screen.build(dm());
    QStringList shown;
    for (const SystemScreenPage& page : screen.pages())
        for (const SystemScreenGroup& group : page.groups) {
            shown << page.caption + QStringLiteral(" / ") + group.caption;
            for (int i : group.lines)
                shown << QStringLiteral("  %1 %2@%3")
                             .arg(screen.lines()[i].caption, screen.lines()[i].varName)
                             .arg(screen.lines()[i].slot);
        }
    // Each group prints as "page / caption", followed by its lines as caption, variable and slot.
    EXPECT_EQ(shown, (QStringList{"Engine / Pressures", "  Mean pressure Pmi@1", "Engine / Cooling",
                                  "  Draught aft Draught@1", "Ship / ", "  Air Tair@1"}));
}

// Each case rebuilds the data module, clears the state and ErrLog, then removes one precondition:
// the screen table is closed, screen 4 has no name, or there is no module at all. The box must
// begin with the common prefix and the reason. ErrLog must gain exactly one row holding the unit,
// the function, that same text and the level 1.
TEST_F(ScreenSetupTest, AnEditorThatCannotOpenSaysWhyAndLogsIt) {
    struct Case {
        const char* what;
        std::function<void(TDM_Corvel&)> arrange;
        uint8_t screen;
        const char* reason;
    };
    const Case cases[] = {
        {"table closed", [](TDM_Corvel& dm) { dm.Tab_Screen_System.Close(); }, kScreenSystemConstants,
         "Screen_System.DB is not open in the Corvel data module."},
        {"no screen named yet", [](TDM_Corvel&) {}, 4, "There is no system screen 4 to set up"},
        {"no data module", [](TDM_Corvel&) { CorvelFreeDM(); }, kScreenVariableStatus,
         "The Corvel data module does not exist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case may leave the module freed or its table closed, so each pass starts from a new
        // one.
        ASSERT_TRUE(CorvelCreateDM(dmAllTables));
        screenSetupState() = {};
        run("DELETE FROM ErrLog");
        c.arrange(dm());
        ScriptedResponder responder;
        QString shown;
        // shown receives the text of the box that the responder answers.
        expectSimpleBox(responder, shown);
        ::ShowSystemScreenSetup(c.screen);
        responder.verifyAllUsed();
        const QString message = QStringLiteral("The system screen setup could not be opened: ");
        EXPECT_TRUE(shown.startsWith(message + QString::fromLatin1(c.reason))) << shown.toStdString();
        // Written to the fallback log when there is no module: read it back through a new one.
        if (!DM_Corvel()) {
            ASSERT_TRUE(CorvelCreateDM(dmAllTables));
        }
        const QStringList rows = errRows();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0],
                  QStringLiteral("CorvelScreenSystem|ShowSystemScreenSetup|") + shown + QStringLiteral("|1"));
    }
}

// The Help button answers with a fixed message, and the modal then returns mrCancel.
TEST_F(ScreenSetupTest, HelpPointsAtTheInstallationManual) {
    ScriptedResponder responder;
    responder.expectModal("TFrm_ScreenSystem", [&responder](QDialog& form) {
        responder.expectMessage(
            "This feature is not a part of this version. Please refer to the Installation Manual !");
        child<QPushButton>(form, "Cmd_Help")->click();
        return platform::ui::mrCancel;
    });
    ::ShowSystemScreenSetup(kScreenVariableStatus);
    responder.verifyAllUsed();
}

} // namespace
} // namespace corvel::test
