// The report wizard: the page estimate on the definition's parts, the tabs it opens and the buttons under
// them, what it may change, and that only Finish writes Reports.DB; its form offscreen, and the report
// dialog's New, Edit and View through it.

#include "app/reports/QVNW_Report.h"
#include "app/reports/QVNW_ReportWizard.h"
#include "app/reports/ReportDialogModel.h"
#include "app/reports/ReportWizardModel.h"
#include "base/schema/FieldBuilders.h"
#include "platform/db/Restructure.h"
#include "platform/desktop/Printers.h"
#include "tests/app/VesselTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace qvnw::apptest {
namespace {

using Mode = ReportWizardModel::Mode;
using ventrix::test::ScriptedResponder;

// Tests the report wizard's model, its form and the report dialog's use of it, against a vessel
// test environment. The page-estimate tests build ReportOptions with parts and checkKinds and
// check both pageEstimateSum and the text that pageEstimateText makes of the sum. ReportWizardTest
// seeds Reports with one ordinary and one system definition. Its tests drive ReportWizardModel
// through next, back, setName, setChecked and choose, then compare Reports.DB before and after
// finish, either by its rows or by its raw bytes. The form and dialog tests find controls by
// object name and click them, and ScriptedResponder scripts each message and modal wizard they
// expect.
TEST(PageEstimate, WholePagesOfTheSumFollowedByABlank) {
    // Any fraction rounds up to the next whole page, so 11.0001 already gives "12 ". Whole sums
    // such as 2.0 and 3.0 stay as they are, and a zero sum gives "0 " rather than a page.
    const std::pair<float, const char*> cases[] = {
        {1.0f, "1 "}, {4.25f, "5 "}, {0.0f, "0 "}, {1.5f, "2 "},        {8.0f / 3.0f, "3 "}, {0.25f, "1 "},
        {2.0f, "2 "}, {1.75f, "2 "}, {3.0f, "3 "}, {1.0f / 3.0f, "1 "}, {11.0001f, "12 "},
    };
    // Streaming the sum names the failing case in the message.
    for (const auto& [sum, text] : cases)
        EXPECT_EQ(pageEstimateText(sum), QString::fromLatin1(text)) << sum;
}

// Builds ReportOptions with only the listed flags set to true, reached through pointers to
// members. Every other field keeps its default-constructed value, so parts({&O::includeTable})
// turns on the table alone.
ReportOptions parts(std::initializer_list<bool ReportOptions::*> on) {
    ReportOptions o;
    for (bool ReportOptions::*flag : on)
        o.*flag = true;
    return o;
}

// Turns on the first count balance kinds. count must stay within balanceKinds' size, and the cases
// here go up to nine.
void checkKinds(ReportOptions& o, int count) {
    for (int i = 0; i < count; ++i)
        o.balanceKinds[std::size_t(i)] = true;
}

// The sums worked by hand from the parts: table and analysis half a page each, comments a quarter, a
// diagram kind's rows over the columns, each row a page divided by the columns.
TEST(PageEstimate, SumOfTheDefinitionsParts) {
    using O = ReportOptions;
    // One hand-worked case: a label for the failure message, the options, the expected float sum
    // and the expected rounded text.
    struct Case {
        const char* what;
        ReportOptions options;
        float sum;
        const char* text;
    };
    std::vector<Case> cases;
    // The table's 0.5 plus the analysis's 0.5 make exactly one page, which shows as "1 " with no
    // rounding up.
    cases.push_back({"table and analysis", parts({&O::includeTable, &O::includeAnalysis}), 1.0f, "1 "});
    {
        // 0.5 + 0.5 + 0.25, ceil(4 / 2) / 2 = 1, p-V and cylinder pressure in one column: 2.
        ReportOptions o = parts({&O::includeTable, &O::includeAnalysis, &O::includeComments,
                                 &O::includeBalance, &O::includeCurves, &O::curvesPV, &O::curvesPA});
        checkKinds(o, 4);
        o.balanceColumns = 2;
        o.curvesColumns = 1;
        // The 4.25 from the sum above rounds up to five pages.
        cases.push_back({"the example of four balance kinds", o, 4.25f, "5 "});
    }
    // Default options include no part, so they add nothing and the text is "0 ".
    cases.push_back({"nothing", {}, 0.0f, "0 "});
    {
        // One kind in one column makes one row of a full page; with the table's 0.5 that gives
        // 1.5, shown as "2 ".
        ReportOptions o = parts({&O::includeTable, &O::includeBalance});
        checkKinds(o, 1);
        o.balanceColumns = 1;
        cases.push_back({"table and one balance kind", o, 1.5f, "2 "});
    }
    {
        // One diagram per cylinder: 6 p-V, 6 light spring, 12 of both pressures apart = 24 in 3 columns.
        ReportOptions o = parts({&O::includeCurves, &O::curvesPV, &O::curvesLS, &O::curvesPA});
        o.curvesDiagramStyle = 1;
        o.curvesPAStyle = 2;
        o.curvesColumns = 3;
        // 24 diagrams in 3 columns make 8 rows, each a third of a page: 8/3 is about 2.67, which
        // rounds up to "3 ".
        cases.push_back({"every curve of every cylinder", o, 8.0f / 3.0f, "3 "});
    }
    {
        // The kind and curve flags and the column count are set, but includeBalance and
        // includeCurves are not, so none of them counts.
        ReportOptions o = parts({&O::curvesPV, &O::curvesPA});
        checkKinds(o, 9);
        o.balanceColumns = 1;
        cases.push_back({"kinds and curves without their parts", o, 0.0f, "0 "});
    }
    {
        ReportOptions o = parts({&O::includeBalance});
        checkKinds(o, 5);
        o.balanceColumns = 2;
        cases.push_back({"five kinds in two columns", o, 1.5f, "2 "}); // ceil(2.5) / 2
    }
    {
        // Nine kinds fill three rows of three exactly, each row a third of a page: 3 × 1/3 = 1.0.
        ReportOptions o = parts({&O::includeBalance});
        checkKinds(o, 9);
        o.balanceColumns = 3;
        cases.push_back({"nine kinds in three columns", o, 1.0f, "1 "});
    }
    {
        // Six fuel-pressure diagrams in two columns make three rows of half a page each.
        ReportOptions o = parts({&O::includeCurves, &O::curvesPA});
        o.curvesDiagramStyle = 1;
        o.curvesPAStyle = 1;
        o.curvesColumns = 2;
        cases.push_back({"fuel pressure of each cylinder in two columns", o, 1.5f, "2 "}); // ceil(3) / 2
    }
    {
        ReportOptions o = parts({&O::includeCurves, &O::curvesPA});
        o.curvesPAStyle = 3;
        o.curvesColumns = 0; // none chosen counts as one column
        cases.push_back({"both pressures in one diagram", o, 1.0f, "1 "});
    }
    // EXPECT_FLOAT_EQ allows for the rounding of 8/3. The text is checked on the same computed
    // sum, so a sum that drifts past a whole number shows up in both checks.
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(pageEstimateSum(c.options), c.sum) << c.what;
        EXPECT_EQ(pageEstimateText(pageEstimateSum(c.options)), QString::fromLatin1(c.text)) << c.what;
    }
}

class ReportWizardTest : public VesselEnv {
protected:
    // VesselEnv::SetUp and create() run before any row is added. The two rows give every test, in
    // rowid order, an ordinary definition ("Ship's own") and a system one ("Yard report").
    void SetUp() override {
        VesselEnv::SetUp();
        create();
        addDefinition("Ship's own", false);
        addDefinition("Yard report", true);
    }

    // Appends and posts one row with balance on, curves off, no balance column choice stored (0),
    // three curve columns and PA style 1. The fields left unset keep what the table gives them,
    // which is why the edit test later reads IncludeTable 1 and DefaultPrinter NULL.
    void addDefinition(const QString& name, bool system) {
        platform::db::Table& r = dm().TBL_Reports;
        platform::db::appendAndPost(r, [&] {
            r.FieldByName("Name").setAsString(name);
            r.FieldByName("Description").setAsString(name + " description");
            r.FieldByName("SystemReport").setAsBoolean(system);
            r.FieldByName("IncludeBalance").setAsBoolean(true);
            r.FieldByName("IncludeCurves").setAsBoolean(false);
            r.FieldByName("BalanceNumColumns").setAsInteger(0);
            r.FieldByName("CurvesNumColumns").setAsInteger(3);
            r.FieldByName("CurvesPAStyle").setAsInteger(1);
        });
    }
    // The Edit and View models read the row under the cursor, so goTo must come before they are
    // constructed.
    void goTo(const QString& name) { ASSERT_TRUE(dm().TBL_Reports.Locate("Name", name)); }

    // Returns the raw bytes of the file, so a test can demand that it stays byte for byte the
    // same, which is stricter than comparing rows.
    QByteArray reportsFile() const {
        QFile f(tablePath("Reports.DB"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // Gives one string per row in rowid order, with the fields joined by '|'. quote() puts text in
    // single quotes, leaves integers bare and writes NULL as NULL, so a blank text field ('') and
    // a missing value (NULL) can be told apart.
    QStringList rows() const {
        return sql("Reports.DB",
                   "SELECT quote(Name) || '|' || quote(Description) || '|' || quote(SystemReport) "
                   "|| '|' || quote(IncludeTable) || '|' || quote(IncludeBalance) || '|' || "
                   "quote(BalanceNumColumns) || '|' || quote(CurvesPAStyle) || '|' || "
                   "quote(DefaultPrinter) || '|' || quote(BalanceIncludeIgnAbs) FROM Reports "
                   "ORDER BY rowid");
    }

    // Records the current tab and then each tab that Next reaches while it is still shown. It
    // stops on the last tab, where Finish takes the place of Next.
    static QList<WizardTab> forwards(ReportWizardModel& w) {
        QList<WizardTab> seen{w.currentTab()};
        while (w.nextVisible()) {
            w.next();
            seen << w.currentTab();
        }
        return seen;
    }
    // Records the current tab and each tab Back reaches until Back is disabled on the first tab.
    static QList<WizardTab> backwards(ReportWizardModel& w) {
        QList<WizardTab> seen{w.currentTab()};
        while (w.backEnabled()) {
            w.back();
            seen << w.currentTab();
        }
        return seen;
    }
};

// Next and Back go only to the tabs the included parts open; Next gives way to Finish on the last tab and
// comes back when Back leaves it.
TEST_F(ReportWizardTest, NavigationSkipsDisabledTabsAndSwapsNextAndFinish) {
    using T = WizardTab;
    // Which of the balance and curves parts are included, and the whole tab path expected from
    // Welcome to Finish.
    struct Case {
        bool balance, curves;
        QList<WizardTab> tabs;
    };
    const Case cases[] = {
        {false, false, {T::Welcome, T::GeneralInfo, T::IncludedParts, T::Finish}},
        {true,
         false,
         {T::Welcome, T::GeneralInfo, T::IncludedParts, T::Balance, T::BalanceLayout, T::Finish}},
        {false, true, {T::Welcome, T::GeneralInfo, T::IncludedParts, T::Curves, T::CurvesLayout, T::Finish}},
        {true,
         true,
         {T::Welcome, T::GeneralInfo, T::IncludedParts, T::Balance, T::BalanceLayout, T::Curves,
          T::CurvesLayout, T::Finish}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "balance " << c.balance << ", curves " << c.curves);
        // The arguments are the table, the mode, and then the second-generation and extended-menus
        // flags, in the order the template test uses them.
        ReportWizardModel w(dm().TBL_Reports, Mode::New, true, false);
        EXPECT_FALSE(w.backEnabled());
        EXPECT_TRUE(w.nextVisible());
        EXPECT_FALSE(w.finishVisible());
        w.next();
        // Without a name, Next would stay on GeneralInfo (see the empty-name test below).
        w.setName("Report");
        w.next();
        ASSERT_EQ(w.currentTab(), T::IncludedParts);
        w.setChecked(WizardCheck::IncludeBalance, c.balance);
        w.setChecked(WizardCheck::IncludeCurves, c.curves);
        // The first two tabs are dropped because the walk forwards starts on IncludedParts.
        QList<WizardTab> expected = c.tabs.mid(2);
        EXPECT_EQ(forwards(w), expected);
        EXPECT_FALSE(w.nextVisible());
        EXPECT_TRUE(w.finishVisible());
        EXPECT_FALSE(w.nextEnabled());
        w.next(); // nothing beyond the last tab
        EXPECT_EQ(w.currentTab(), T::Finish);
        // Stepping Back and then Next again returns to Finish, so the walk backwards starts from
        // the last tab.
        w.back();
        EXPECT_TRUE(w.nextVisible());
        EXPECT_FALSE(w.finishVisible());
        w.next();
        // The walk backwards is the forward path reversed, plus the two tabs the forward walk
        // skipped.
        std::reverse(expected.begin(), expected.end());
        expected << T::GeneralInfo << T::Welcome;
        EXPECT_EQ(backwards(w), expected);
        EXPECT_FALSE(w.backEnabled());
    }
}

TEST_F(ReportWizardTest, AnEmptyNameKeepsNextDisabledOnGeneralInfo) {
    ReportWizardModel w(dm().TBL_Reports, Mode::New, true, false);
    EXPECT_FALSE(w.nameWantsFocus());
    w.next();
    ASSERT_EQ(w.currentTab(), WizardTab::GeneralInfo);
    EXPECT_TRUE(w.nameWantsFocus());
    // A name made only of blanks counts as empty, just like "".
    for (const char* name : {"", "   "}) {
        w.setName(name);
        EXPECT_FALSE(w.nextEnabled()) << '"' << name << '"';
        w.next();
        EXPECT_EQ(w.currentTab(), WizardTab::GeneralInfo) << '"' << name << '"';
    }
    w.setName("Weekly");
    EXPECT_TRUE(w.nextEnabled());
    EXPECT_FALSE(w.nameWantsFocus());
    w.next();
    EXPECT_EQ(w.currentTab(), WizardTab::IncludedParts);
    // A name longer than the field is cut to it.
    w.setName(QString(60, u'x'));
    EXPECT_EQ(w.name().size(), ReportWizardModel::kNameMax);
}

TEST_F(ReportWizardTest, TheEnginesTemplateOnlyForTheSecondGenerationSystemReportOnlyWithExtendedMenus) {
    struct Case {
        bool secondGeneration, extendedMenus;
    };
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message()
                     << "second generation " << c.secondGeneration << ", extended menus " << c.extendedMenus);
        // The four cases cover both flags in every combination.
        ReportWizardModel w(dm().TBL_Reports, Mode::New, c.secondGeneration, c.extendedMenus);
        EXPECT_EQ(w.checkEnabled(WizardCheck::IncludeTableDynamic), c.secondGeneration);
        EXPECT_EQ(w.checkEnabled(WizardCheck::SystemReport), c.extendedMenus);
        // Setting a disabled check is ignored, so afterwards each check is on exactly when it was
        // enabled.
        w.setChecked(WizardCheck::IncludeTableDynamic, true);
        w.setChecked(WizardCheck::SystemReport, true);
        EXPECT_EQ(w.checked(WizardCheck::IncludeTableDynamic), c.secondGeneration);
        EXPECT_EQ(w.checked(WizardCheck::SystemReport), c.extendedMenus);
        // The plain table check is enabled in every case.
        EXPECT_TRUE(w.checkEnabled(WizardCheck::IncludeTable));
    }
}

TEST_F(ReportWizardTest, CrankAngleStylesOnlyWithPressureAgainstCrankAngle) {
    ReportWizardModel w(dm().TBL_Reports, Mode::New, true, false);
    EXPECT_FALSE(w.choiceEnabled(WizardChoice::CurvesPAStyle));
    // A choice made while its group is disabled is dropped, so the style stays 0.
    w.choose(WizardChoice::CurvesPAStyle, 2);
    EXPECT_EQ(w.choice(WizardChoice::CurvesPAStyle), 0);
    w.setChecked(WizardCheck::CurvesPA, true);
    EXPECT_TRUE(w.choiceEnabled(WizardChoice::CurvesPAStyle));
    w.choose(WizardChoice::CurvesPAStyle, 2);
    EXPECT_EQ(w.choice(WizardChoice::CurvesPAStyle), 2);
    // Only the values the groups offer.
    for (const auto& [group, value] :
         {std::pair{WizardChoice::CurvesPAStyle, 4}, std::pair{WizardChoice::CurvesDiagramStyle, 2},
          std::pair{WizardChoice::BalanceColumns, 0}, std::pair{WizardChoice::CurvesColumns, 4}}) {
        const int before = w.choice(group);
        w.choose(group, value);
        EXPECT_EQ(w.choice(group), before) << value;
    }
}

// A layout tab with no choice stored shows and takes one column; a stored choice stays.
TEST_F(ReportWizardTest, ALayoutTabWithoutAChoiceTakesOneColumn) {
    goTo("Ship's own"); // balance columns 0, curves columns 3
    ReportWizardModel w(dm().TBL_Reports, Mode::Edit, true, false);
    w.setChecked(WizardCheck::IncludeCurves, true);
    // Before the layout tab is visited, the stored 0 is reported as it is.
    EXPECT_EQ(w.choice(WizardChoice::BalanceColumns), 0);
    while (w.currentTab() != WizardTab::BalanceLayout)
        w.next();
    // Reaching BalanceLayout with no stored choice turns the value into one column.
    EXPECT_EQ(w.choice(WizardChoice::BalanceColumns), 1);
    while (w.currentTab() != WizardTab::CurvesLayout)
        w.next();
    // A stored 3 is kept and not reset to one column.
    EXPECT_EQ(w.choice(WizardChoice::CurvesColumns), 3);
    EXPECT_EQ(columnsExplanation(1),
              "One column gives the most detail, but uses most paper and is slowest to print");
    EXPECT_EQ(columnsExplanation(3),
              "Three columns gives the least detail, but uses least paper and is quickest to print");
}

// Cancel, the close box and Esc end the wizard without Finish: Reports.DB stays byte for byte as it was,
// whatever was changed in the wizard.
TEST_F(ReportWizardTest, WithoutFinishReportsDbStaysAsItWas) {
    const QByteArray before = reportsFile();
    // Both modes start from the same row. Extended menus are on, so SystemReport can be changed
    // here too.
    for (Mode mode : {Mode::New, Mode::Edit}) {
        goTo("Ship's own");
        ReportWizardModel w(dm().TBL_Reports, mode, true, true);
        w.next();
        w.setName("Changed");
        w.setDescription("Changed description");
        w.setChecked(WizardCheck::SystemReport, true);
        w.setChecked(WizardCheck::IncludeTable, true);
        // The walk goes all the way to Finish, but finish() is never called.
        while (w.nextVisible())
            w.next();
        EXPECT_EQ(w.currentTab(), WizardTab::Finish);
    }
    EXPECT_EQ(reportsFile(), before);
}

TEST_F(ReportWizardTest, FinishAppendsANewDefinitionWithTheKindsDefaults) {
    const QStringList before = rows();
    ReportWizardModel w(dm().TBL_Reports, Mode::New, true, false);
    w.next();
    w.setName("Weekly");
    w.setDescription("For the office");
    w.next();
    w.setChecked(WizardCheck::IncludeBalance, true);
    w.next();
    // A kind's check lands in a field of its own, as the checks after finish show.
    w.setChecked(WizardCheck::BalancePmaxRel, true);
    w.next();
    w.choose(WizardChoice::BalanceColumns, 2);
    w.next();
    ASSERT_TRUE(w.finishVisible());
    // One kind in two columns makes one row of half a page, with no table included, which rounds
    // up to "1 ".
    EXPECT_EQ(w.estimateText(), "1 "); // ceil(1 / 2) / 2
    ASSERT_TRUE(w.finish());
    // The table's own default of IncludeTable (True) gives way to False, as for every boolean; the fields
    // the wizard does not show are blank or False.
    EXPECT_EQ(rows(), before + QStringList{"'Weekly'|'For the office'|0|0|1|2|0|''|0"});
    // The checked kind is stored True and an unchecked one False.
    EXPECT_TRUE(dm().TBL_Reports.FieldByName("BalanceIncludePmaxRel").AsBoolean());
    EXPECT_FALSE(dm().TBL_Reports.FieldByName("BalanceIncludePmiRel").AsBoolean());
    EXPECT_EQ(dm().TBL_Reports.FieldByName("Name").AsString(), "Weekly") << "the cursor on the new row";
}

TEST_F(ReportWizardTest, FinishOfAnEditChangesOnlyItsRow) {
    goTo("Yard report");
    const QStringList before = rows();
    ReportWizardModel w(dm().TBL_Reports, Mode::Edit, true, true);
    EXPECT_EQ(w.name(), "Yard report");
    EXPECT_EQ(w.description(), "Yard report description");
    EXPECT_TRUE(w.checked(WizardCheck::SystemReport));
    EXPECT_EQ(w.choice(WizardChoice::CurvesPAStyle), 1);
    w.next();
    w.setName("Yard report 2");
    w.setChecked(WizardCheck::SystemReport, false);
    // The cursor may stand elsewhere meanwhile.
    dm().TBL_Reports.First();
    while (w.nextVisible())
        w.next();
    ASSERT_TRUE(w.finish());
    // BalanceNumColumns went from 0 to 1 because the walk passed BalanceLayout. The fields that no
    // one ever wrote stay NULL.
    EXPECT_EQ(rows(),
              (QStringList{before[0], "'Yard report 2'|'Yard report description'|0|1|1|1|1|NULL|NULL"}));
}

// A system report viewed while the extended menus are hidden can be looked at on every tab, but nothing
// can be changed and Finish stores nothing: its row and the whole file stay as they were.
TEST_F(ReportWizardTest, ViewingASystemReportLeavesItsRowByteIdentical) {
    goTo("Yard report");
    const QByteArray file = reportsFile();
    const QStringList before = rows();
    // A system definition, viewed while the extended menus are hidden.
    ReportWizardModel w(dm().TBL_Reports, Mode::View, true, false);
    EXPECT_TRUE(w.readOnly());
    EXPECT_FALSE(w.textEditable());
    w.setName("Changed");
    w.setDescription("Changed");
    // Walks every check from the first enumerator up to CurvesLS. For each one it tries to flip
    // the check and expects the value to stay as it was.
    for (int c = 0; c <= static_cast<int>(WizardCheck::CurvesLS); ++c) {
        const auto check = static_cast<WizardCheck>(c);
        EXPECT_FALSE(w.checkEnabled(check)) << c;
        const bool was = w.checked(check);
        w.setChecked(check, !was);
        EXPECT_EQ(w.checked(check), was) << c;
    }
    for (WizardChoice group : {WizardChoice::BalanceColumns, WizardChoice::CurvesColumns,
                               WizardChoice::CurvesDiagramStyle, WizardChoice::CurvesPAStyle})
        EXPECT_FALSE(w.choiceEnabled(group));
    EXPECT_EQ(w.name(), "Yard report");
    while (w.nextVisible())
        w.next();
    // finish succeeds even though it writes nothing.
    EXPECT_TRUE(w.finish());
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(reportsFile(), file);
}

// A field of a kind the new row has no default for (in a file of another layout, read as the file has it)
// is told, and left as the table sets it.
TEST_F(ReportWizardTest, NewTellsOfAFieldWithoutADefault) {
    // The shared table is closed before the column is added, and a separate Table is opened on the
    // changed file, so the model sees the new layout.
    dm().TBL_Reports.Close();
    platform::db::addColumn(dataDir(), "Reports.DB", ventrix::schema::decl::number("PaperWeight"));
    platform::db::Table reports;
    reports.setDatabaseName(dataDir());
    reports.setTableName("Reports.DB");
    reports.Open();
    ScriptedResponder responder;
    responder.expectMessage("Field \"PaperWeight\" is of a type which is not defined in the report append "
                            "routine. Default value for this field cannot be set.");
    // The message comes from the constructor in New mode, which is why verifyAllUsed is called
    // right after it.
    ReportWizardModel w(reports, Mode::New, true, false);
    responder.verifyAllUsed();
    w.next();
    w.setName("With weight");
    while (w.nextVisible())
        w.next();
    ASSERT_TRUE(w.finish());
    // The field without a default is left NULL in the new row.
    EXPECT_EQ(sql("Reports.DB", "SELECT quote(PaperWeight) FROM Reports WHERE Name = 'With weight'"),
              QStringList{"NULL"});
}

TEST_F(ReportWizardTest, HelpSaysThatThereIsNone) {
    ScriptedResponder responder;
    responder.expectMessage("Help system is not yet implemented, please refer to User's Manual");
    // help only shows a message and needs no model.
    ReportWizardModel::help();
}

// ---- the form ----

class ReportWizardFormTest : public ReportWizardTest {
protected:
    static QPushButton* button(QDialog& d, const char* name) { return child<QPushButton>(d, name); }
    // The form's control of this name; the test ends when there is none.
    template <class T> static T* child(QWidget& form, const char* name) {
        T* found = form.findChild<T*>(QLatin1String(name));
        if (!found)
            throw std::runtime_error(std::string("the form has no ") + name);
        return found;
    }
    static QCheckBox* box(QWidget& form, const char* name) { return child<QCheckBox>(form, name); }
};

TEST_F(ReportWizardFormTest, TheFormShowsTheModelsTabsAndButtons) {
    // A first-generation datalogger with the extended menus hidden.
    ReportWizardModel model(dm().TBL_Reports, Mode::New, false, false);
    TFRM_ReportWizard form(model);
    form.show();
    auto* tabs = child<QTabWidget>(form, "PageControl");
    EXPECT_FALSE(tabs->tabBar()->isVisible()) << "the tabs are passed only by Back and Next";
    EXPECT_EQ(form.windowTitle(), "Report Wizard");
    EXPECT_FALSE(button(form, "BTN_Back")->isEnabled());
    EXPECT_FALSE(button(form, "BTN_Finish")->isVisible());
    button(form, "BTN_Next")->click();
    EXPECT_EQ(tabs->currentWidget()->objectName(), "TS_GeneralInfo");
    EXPECT_EQ(child<QLabel>(form, "LBL_TabTitle")->text(), "General info");
    EXPECT_FALSE(button(form, "BTN_Next")->isEnabled());
    // SystemReport is disabled because the extended menus are hidden.
    EXPECT_FALSE(box(form, "DBCB_SystemReport")->isEnabled());
    QTest::keyClicks(child<QLineEdit>(form, "DBEdit_Name"), "Daily");
    EXPECT_TRUE(button(form, "BTN_Next")->isEnabled());
    button(form, "BTN_Next")->click();
    EXPECT_FALSE(box(form, "DBCB_IncludeTableDynamic")->isEnabled()) << "a first-generation datalogger";
    // Tab indices come from casting WizardTab, so the page order must match the enum.
    EXPECT_FALSE(tabs->isTabEnabled(int(WizardTab::Balance)));
    box(form, "DBCB_IncludeBalance")->click();
    EXPECT_TRUE(tabs->isTabEnabled(int(WizardTab::Balance)));
    EXPECT_TRUE(tabs->isTabEnabled(int(WizardTab::BalanceLayout)));
    // Turns the table part on, which adds 0.5 to the estimate checked at the end.
    box(form, "DBCB_IncludeTable")->click();
    button(form, "BTN_Next")->click();
    EXPECT_EQ(tabs->currentWidget()->objectName(), "TS_Balance");
    // Two kinds in two columns make one row of half a page.
    box(form, "DBCB_BalancePmiRel")->click();
    box(form, "DBCB_BalancePexpRel")->click();
    button(form, "BTN_Next")->click();
    // With no choice stored, the form shows one column on arrival.
    EXPECT_TRUE(child<QRadioButton>(form, "RB_BalanceColumns1")->isChecked()) << "no choice stored";
    EXPECT_EQ(child<QLabel>(form, "LBL_BalanceExplanation")->text(), columnsExplanation(1));
    child<QRadioButton>(form, "RB_BalanceColumns2")->click();
    EXPECT_EQ(model.choice(WizardChoice::BalanceColumns), 2);
    EXPECT_EQ(child<QLabel>(form, "LBL_BalanceExplanation")->text(), columnsExplanation(2));
    button(form, "BTN_Next")->click();
    EXPECT_EQ(tabs->currentWidget()->objectName(), "TS_Finish");
    EXPECT_FALSE(button(form, "BTN_Next")->isVisible());
    EXPECT_TRUE(button(form, "BTN_Finish")->isVisible());
    EXPECT_EQ(child<QLabel>(form, "LBL_Estimate")->text(),
              "1 "); // the table 0.5, two kinds in two columns 0.5
}

// Esc and the close box are Cancel: the form ends rejected and Reports.DB stays as it was.
TEST_F(ReportWizardFormTest, EscAndTheCloseBoxCancel) {
    const QByteArray before = reportsFile();
    for (const bool escape : {true, false}) {
        ReportWizardModel model(dm().TBL_Reports, Mode::New, true, true);
        TFRM_ReportWizard form(model);
        form.show();
        button(form, "BTN_Next")->click();
        QTest::keyClicks(child<QLineEdit>(form, "DBEdit_Name"), "Half made");
        button(form, "BTN_Next")->click();
        box(form, "DBCB_IncludeTable")->click();
        button(form, "BTN_Next")->click();
        ASSERT_TRUE(button(form, "BTN_Finish")->isVisible());
        // Esc goes through the dialog's key handling, while close() goes the way of the close box.
        if (escape)
            QTest::keyClick(&form, Qt::Key_Escape);
        else
            form.close();
        EXPECT_EQ(form.result(), QDialog::Rejected) << escape;
        EXPECT_FALSE(form.isVisible()) << escape;
    }
    EXPECT_EQ(reportsFile(), before);
}

// ---- the report dialog ----

TEST_F(ReportWizardFormTest, NewInTheReportDialogRunsTheWizardAndListsTheNewDefinition) {
    // No printers are listed while the dialog is open.
    platform::os::Printers::Override none({});
    TFRM_Report dialog(dm(), false);
    ScriptedResponder responder;
    // The callback runs when the wizard is shown modally. It fills in the name, turns on comments
    // and presses Finish.
    responder.expectModal("FRM_ReportWizard", [](QDialog& d) {
        button(d, "BTN_Next")->click();
        QTest::keyClicks(child<QLineEdit>(d, "DBEdit_Name"), "Made by the wizard");
        button(d, "BTN_Next")->click();
        box(d, "DBCB_IncludeComments")->click();
        button(d, "BTN_Next")->click();
        button(d, "BTN_Finish")->click();
        return platform::ui::mrNone;
    });
    button(dialog, "BTN_NewReport")->click();
    responder.verifyAllUsed();
    auto* list = dialog.findChild<QListWidget*>("OvcDbColumnList_Reports");
    // The two seeded definitions plus the new one, which is selected at index 2.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->text(), "Made by the wizard");
    EXPECT_EQ(list->currentRow(), 2);
    // The button reads "Edit" because the new definition is not a system report.
    EXPECT_EQ(button(dialog, "BTN_EditReport")->text(), "Edit");
}

// "View" on a system report while the extended menus are hidden: the note, then the wizard, whose Finish
// stores nothing.
TEST_F(ReportWizardFormTest, ViewOfASystemReportThroughTheDialogChangesNothing) {
    platform::os::Printers::Override none({});
    TFRM_Report dialog(dm(), false);
    auto* list = dialog.findChild<QListWidget*>("OvcDbColumnList_Reports");
    // Row 1 is "Yard report", the system definition, so with the extended menus hidden the button
    // offers View.
    list->setCurrentRow(1);
    ASSERT_EQ(button(dialog, "BTN_EditReport")->text(), "View");
    const QByteArray before = reportsFile();
    ScriptedResponder responder;
    // The note is shown before the wizard opens, and the responder expects it in that order.
    responder.expectMessage("marked as a \"System report\"");
    responder.expectModal("FRM_ReportWizard", [](QDialog& d) {
        button(d, "BTN_Next")->click();
        EXPECT_TRUE(child<QLineEdit>(d, "DBEdit_Name")->isReadOnly());
        EXPECT_EQ(child<QLineEdit>(d, "DBEdit_Name")->text(), "Yard report");
        button(d, "BTN_Next")->click();
        EXPECT_FALSE(box(d, "DBCB_IncludeTable")->isEnabled());
        box(d, "DBCB_IncludeTable")->click(); // a disabled box takes no click
        while (button(d, "BTN_Next")->isVisible())
            button(d, "BTN_Next")->click();
        button(d, "BTN_Finish")->click();
        return platform::ui::mrNone;
    });
    button(dialog, "BTN_EditReport")->click();
    responder.verifyAllUsed();
    // The file stays byte for byte the same after viewing.
    EXPECT_EQ(reportsFile(), before);
}

} // namespace
} // namespace qvnw::apptest
