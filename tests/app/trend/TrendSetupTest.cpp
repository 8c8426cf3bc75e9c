// The set-up of trend and analysis: the performance variables' add and the defaults that return when the
// screen closes, and the load ranges per engine with their automatic fill from the MCR power.

#include "app/trend/TrendSetup.h"
#include "app/trend/TrendQuery.h"
#include "tests/app/trend/TrendTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <gtest/gtest.h>

namespace {

// Each power is the condition's share of the MCR rounded to whole kW, with halves going to the
// even neighbour. For example, 50 % of 8125 is 4062.5, which becomes 4062.
TEST(TrendAutoFill, PowersAreTheConditionsShareOfTheWholeMcr) {
    struct Case {
        double mcr;
        QList<qint64> powers; // 50, 60, 70, 75, 80, 90, 100 %
    };
    // In the 8110.4 case the MCR is rounded to 8110 before the shares are taken. A share of the
    // unrounded value would give 6082.8, and so 6083, at 75 %.
    const Case cases[] = {
        {12000.0, {6000, 7200, 8400, 9000, 9600, 10800, 12000}},
        {8125.0, {4062, 4875, 5688, 6094, 6500, 7312, 8125}}, // 4062.5 and 7312.5 go to the even neighbour
        {8110.4, {4055, 4866, 5677, 6082, 6488, 7299, 8110}}, // 8110 first; 75 %: 6082.5 -> 6082
        {8130.0, {4065, 4878, 5691, 6098, 6504, 7317, 8130}}, // 75 %: 6097.5 -> 6098; 90 %: 7317
    };
    for (const Case& c : cases) {
        const QList<qvnw::AutoRange> rows = qvnw::autoFillRanges(c.mcr);
        ASSERT_EQ(rows.size(), 7);
        QList<int> conditions;
        QList<qint64> powers;
        for (const qvnw::AutoRange& r : rows) {
            conditions << r.condition;
            // Comparing as whole numbers shows that the stored powers have no fraction left.
            powers << qint64(r.power);
        }
        EXPECT_EQ(conditions, (QList<int>{50, 60, 70, 75, 80, 90, 100}));
        EXPECT_EQ(powers, c.powers) << c.mcr;
    }
}

// The helpers read the performance variables through the table cursor in table order, so each call
// moves that cursor.
class TrendSetupTest : public qvnw::apptest::TrendEnv {
protected:
    struct Variable {
        QString name, description, displayed;
        bool included;
        bool operator==(const Variable&) const = default;
    };
    // Rows come in cursor order from First to Eof, so last() is the row that sits at the end of
    // the table.
    QList<Variable> variables() {
        QList<Variable> rows;
        platform::db::Table& t = dm().TBL_PerformanceVariables;
        for (t.First(); !t.Eof(); t.Next())
            rows << Variable{t.FieldByName("VarName").AsString(), t.FieldByName("Description").AsString(),
                             t.FieldByName("DisplayedName").AsString(),
                             t.FieldByName("Included").AsBoolean()};
        return rows;
    }
    // Counts rather than tests for presence, because add keeps duplicate names.
    int rowsNamed(const QString& name) {
        int n = 0;
        for (const Variable& v : variables())
            n += v.name == name ? 1 : 0;
        return n;
    }
    // If Locate fails, the ASSERT leaves only this helper; the calling test goes on, but it is
    // already marked as failed.
    void deleteVariable(const QString& name) {
        platform::db::Table& t = dm().TBL_PerformanceVariables;
        ASSERT_TRUE(t.Locate("VarName", name));
        platform::db::deleteOrRaise(t);
    }

    void setMcr(const QString& type, double mcr) {
        platform::db::Table& types = dm().TBL_EngineTypes;
        ASSERT_TRUE(types.Locate("Name", type));
        platform::db::editAndPost(types, [&] { types.FieldByName("MCRPower").setAsFloat(mcr); });
    }
    // (EngineNo, Condition, Power) of every range row, in table order, unfiltered.
    QList<QList<QVariant>> ranges() {
        QList<QList<QVariant>> rows;
        for (const QString& r : sql(ventrix::schema::kAnalyzeRangeSetupTable,
                                    "SELECT EngineNo || ',' || Condition || ',' || IFNULL(Power, '') "
                                    "FROM AnalyzeRangeSetup ORDER BY rowid")) {
            QList<QVariant> row;
            for (const QString& v : r.split(u','))
                row << v;
            rows << row;
        }
        return rows;
    }
};

// The duplicate "Pmi" is stored, while the empty name is dropped without a row. A new row has no
// displayed name and is not included.
TEST_F(TrendSetupTest, AddedVariablesAreKeptAsGivenAndAnEmptyNameAddsNothing) {
    qvnw::PerformanceVariablesModel model(dm());
    const int before = variables().size();
    model.add("Pmi", "again");
    model.add("", "no name");
    model.add("ExhTemp", "Exhaust temperature");
    EXPECT_EQ(variables().size(), before + 2);
    EXPECT_EQ(rowsNamed("Pmi"), 2);
    EXPECT_EQ(variables().last(), (Variable{"ExhTemp", "Exhaust temperature", "", false}));
}

// Destroying the model puts back the deleted defaults at the end of the table. Pexp returns with
// its own name displayed, and FuelPos returns with "PinjmaxPos" displayed; both come back included
// and without a description.
TEST_F(TrendSetupTest, ADeletedDefaultReturnsWhenTheScreenCloses) {
    {
        qvnw::PerformanceVariablesModel model(dm());
        deleteVariable("Pexp");
        deleteVariable("FuelPos");
        EXPECT_EQ(rowsNamed("Pexp"), 0);
    }
    EXPECT_EQ(rowsNamed("Pexp"), 1);
    EXPECT_EQ(rowsNamed("FuelPos"), 1);
    QList<Variable> rows = variables();
    EXPECT_EQ(rows[rows.size() - 2], (Variable{"Pexp", "", "Pexp", true}));
    EXPECT_EQ(rows.last(), (Variable{"FuelPos", "", "PinjmaxPos", true}));
    // Every default is there exactly once.
    for (const char* name : {"Pmi", "Pcomp", "Pexp", "ScavPress", "IgnPoint", "PmaxPcomp", "PCylMax",
                             "PCylPos", "PcompCorr", "PCylMaxCorr", "ScavPressCorr", "FuelMax", "FuelPos"})
        EXPECT_EQ(rowsNamed(name), 1) << name;
}

// The choices are VarConfig's names in that table's order, with nothing added or sorted.
TEST_F(TrendSetupTest, NameChoicesAreTheConfiguredVariables) {
    QStringList expected;
    platform::db::Table& config = dm().TBL_VarConfig;
    for (config.First(); !config.Eof(); config.Next())
        expected << config.FieldByName("VarName").AsString();
    qvnw::PerformanceVariablesModel model(dm());
    EXPECT_EQ(model.nameChoices(), expected);
}

// The two engines have different MCRs, so each engine's fill is told apart by its powers: 12000 kW
// for engine 1 and 8125 kW for engine 2.
class RangeSetupTest : public TrendSetupTest {
protected:
    void SetUp() override {
        TrendSetupTest::SetUp();
        addType("Big", 6);
        addType("Small", 5);
        setMcr("Big", 12000.0);
        setMcr("Small", 8125.0);
        addEngine(1, "ME", "Big");
        addEngine(2, "AE", "Small");
    }
};

// showEngine takes a tab index: index 1 is engine 2, "AE", of type "Small", so the rows carry
// EngineNo 2 and shares of 8125.
TEST_F(RangeSetupTest, AutoFillOfAnEmptyEngineAsksNothing) {
    qvnw::RangeSetupModel model(dm());
    EXPECT_EQ(model.engineNames(), (QStringList{"ME", "AE"}));
    model.showEngine(1);
    EXPECT_EQ(model.engineTypeName(), "Small");
    bool asked = false;
    // The callback would set the flag and agree, but it is never called, because engine 2 has no
    // rows to overwrite.
    model.autoFill([&] { return asked = true; });
    EXPECT_FALSE(asked);
    EXPECT_TRUE(model.okEnabled());
    const QList<QList<QVariant>> expected = {{"2", "50", "4062"}, {"2", "60", "4875"}, {"2", "70", "5688"},
                                             {"2", "75", "6094"}, {"2", "80", "6500"}, {"2", "90", "7312"},
                                             {"2", "100", "8125"}};
    EXPECT_EQ(ranges(), expected);
}

// The model opens on index 0, engine 1, which has the rows at 85 % and 95 %.
TEST_F(RangeSetupTest, AutoFillReplacesOnlyTheShownEnginesRowsWhenTheUserAgrees) {
    addRange(1, 85, 1);
    addRange(2, 40, 2);
    addRange(1, 95, 3);
    qvnw::RangeSetupModel model(dm());
    int asked = 0;
    // The comma expression counts the question and then answers no, so all three rows stay.
    model.autoFill([&] { return ++asked, false; });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ranges().size(), 3);

    // A yes removes both of engine 1's rows but keeps engine 2's row at 40 %, which is why that
    // row comes first. The seven new rows follow it by rowid.
    model.autoFill([&] { return ++asked, true; });
    EXPECT_EQ(asked, 2);
    const QList<QList<QVariant>> expected = {{"2", "40", "2"},     {"1", "50", "6000"},  {"1", "60", "7200"},
                                             {"1", "70", "8400"},  {"1", "75", "9000"},  {"1", "80", "9600"},
                                             {"1", "90", "10800"}, {"1", "100", "12000"}};
    EXPECT_EQ(ranges(), expected);
    // A table filled automatically has no speed band: trend and analysis then offers only "Power".
    EXPECT_FALSE(qvnw::rpmRangesOffered(qvnw::loadRangesOf(dm().QVNSession, dataAlias(), 1)));
}

// An MCR power whose shares a range row cannot hold (Power is a 32-bit whole number of kW) is said, and the
// rows stay as they were: never wrapped to another power, never half replaced.
TEST_F(RangeSetupTest, AutoFillBeyondWhatAPowerHoldsChangesNothingAndSaysWhy) {
    // 3.0e9 passes the limit only at its larger shares. 4294967296 + 12000 would wrap to exactly
    // 12000, which looks like a valid power. 1e20 lies beyond even a 64-bit integer.
    for (const double mcr : {3.0e9, 4294967296.0 + 12000.0, 1e20}) {
        SCOPED_TRACE(mcr);
        setMcr("Big", mcr);
        // Each pass adds another row at 85 %, so the test takes a fresh snapshot of the rows
        // before every fill.
        addRange(1, 85, 1);
        const QList<QList<QVariant>> before = ranges();
        qvnw::RangeSetupModel model(dm());
        ventrix::test::ScriptedResponder responder;
        responder.expectMessage("The load ranges were not changed");
        model.autoFill([] { return true; });
        responder.verifyAllUsed();
        ASSERT_EQ(responder.texts().size(), 1);
        const QString text = responder.texts().first();
        // The message names the type in quotes and the largest power a row holds.
        EXPECT_TRUE(text.contains("\"Big\"") && text.contains("2147483647")) << text.toStdString();
        EXPECT_EQ(ranges(), before);
    }
}

// The fill deletes the shown engine's rows and appends seven, post by post. A failure at any of those
// posts leaves every row as it was (none gone, none half added), and the next fill works on a sound cursor.
TEST_F(RangeSetupTest, AFillThatFailsOnTheWayLeavesEveryRowAsItWas) {
    addRange(1, 85, 1);
    addRange(2, 40, 2);
    addRange(1, 95, 3);
    const QList<QList<QVariant>> before = ranges();
    platform::db::Table& t = dm().TBL_AnalyzeRangeSetup;
    // Each of the seven new rows is posted once: the n-th refused stands for whatever ends a post there.
    for (int failAt = 1; failAt <= 7; ++failAt) {
        SCOPED_TRACE(failAt);
        // A fresh model in each pass shows engine 1, the engine whose rows the fill replaces.
        qvnw::RangeSetupModel model(dm());
        int posts = 0;
        // The table's own hook is kept and put back afterwards, so later passes and the final fill
        // post without the failing hook.
        const platform::db::Table::Event kept = t.BeforePost();
        t.setBeforePost([&](platform::db::Table&) {
            if (++posts == failAt)
                throw platform::db::EDatabaseError("the disk is full");
        });
        // autoFill does not swallow the error; the error reaches the caller after the rows are
        // restored.
        EXPECT_THROW(model.autoFill([] { return true; }), platform::db::EDatabaseError);
        t.setBeforePost(kept);
        EXPECT_EQ(posts, failAt);
        EXPECT_EQ(ranges(), before);
        // Browse state and the filtered count of two (the rows at 85 % and 95 %) show the cursor
        // is no longer left in an edit or insert.
        EXPECT_EQ(t.State(), platform::db::DataSetState::Browse);
        EXPECT_EQ(t.RecordCount(), 2) << "the cursor shows the shown engine's two rows";
    }
    qvnw::RangeSetupModel model(dm());
    model.autoFill([] { return true; });
    const QList<QList<QVariant>> expected = {{"2", "40", "2"},     {"1", "50", "6000"},  {"1", "60", "7200"},
                                             {"1", "70", "8400"},  {"1", "75", "9000"},  {"1", "80", "9600"},
                                             {"1", "90", "10800"}, {"1", "100", "12000"}};
    EXPECT_EQ(ranges(), expected);
    // After the successful fill the filtered cursor holds engine 1's seven new rows.
    EXPECT_EQ(t.RecordCount(), 7);
}

TEST_F(RangeSetupTest, ARowAddedOnATabBelongsToItsEngineAndTheFilterEndsWithTheScreen) {
    {
        // Tab 1 is engine 2, which starts without rows, so OK is disabled at first.
        qvnw::RangeSetupModel model(dm());
        model.showEngine(1);
        EXPECT_FALSE(model.okEnabled());
        platform::db::Table& t = dm().TBL_AnalyzeRangeSetup;
        // No EngineNo is set here, yet the stored row carries 2: the shown engine fills it in.
        platform::db::appendAndPost(t, [&] {
            t.FieldByName("Condition").setAsInteger(65);
            t.FieldByName("Power").setAsInteger(5000);
        });
        EXPECT_TRUE(model.okEnabled());
        EXPECT_EQ(model.columnTitles(), (QStringList{"Condition [%] (max: 110%,  min: 30%)", "Power [kW]",
                                                     "From RPM [rpm]", "To RPM [rpm]"}));
    }
    EXPECT_EQ(ranges(), (QList<QList<QVariant>>{{"2", "65", "5000"}}));
    // Destroying the model removes the filter it set on the shared range table.
    EXPECT_FALSE(dm().TBL_AnalyzeRangeSetup.Filtered());
}

} // namespace
