// The trend-and-analysis selection without its dialog: an engine without data sets, the period's first and
// last day, the range types and conditions the engine's ranges offer, the count that enables OK, and the
// ticked sets.

#include "app/trend/TrendSelection.h"
#include "platform/time/Clock.h"
#include "tests/app/trend/TrendTestEnv.h"

#include <gtest/gtest.h>

namespace {

using Model = qvnw::TrendSelectionModel;

// GE's type "Gone" is never added, which shows how an engine of unknown type behaves.
class TrendSelectionTest : public qvnw::apptest::TrendEnv {
protected:
    // The clock's date, against which the period's end and clamping are checked.
    const QDate kToday{2026, 3, 20};
    platform::time::FixedClock clock_{QDateTime(QDate(2026, 3, 20), QTime(10, 0))};

    void SetUp() override {
        TrendEnv::SetUp();
        addType("Inline6", 6);
        addEngine(1, "ME", "Inline6");
        addEngine(2, "AE", "Inline6");
        addEngine(3, "GE", "Gone"); // its type is not in EngineTypes.DB
    }
    // A stored set over all six cylinders at 08:00 that carries only its power.
    void addPowerSet(int32_t key, int engine, const QDate& date, double power) {
        add({key, engine, date, QTime(8, 0), "1..6", {{"MeanPindACC", power}}});
    }
};

TEST_F(TrendSelectionTest, AnEngineWithoutStoredSetsOffersNoCriteria) {
    // A negative key is not a stored set, so AE has nothing to select and chooseEngine returns
    // false.
    addPowerSet(-1, 2, QDate(2026, 3, 1), 6000.0); // an unfinished run only
    Model model(dm());
    // The names come in the order the engines were added, including AE with no sets and GE with an
    // unknown type.
    EXPECT_EQ(model.engineNames(), (QStringList{"ME", "AE", "GE"}));
    EXPECT_FALSE(model.chooseEngine("AE"));
    EXPECT_FALSE(model.criteriaEnabled());
    EXPECT_EQ(model.criteria(), Model::Criteria::None);
    // No criteria means no count at all, rather than a count of 0.
    EXPECT_FALSE(model.count().has_value());
}

TEST_F(TrendSelectionTest, ThePeriodRunsFromTheFirstSetToToday) {
    addPowerSet(1, 1, QDate(2026, 2, 3), 6000.0);
    addPowerSet(2, 1, QDate(2026, 3, 1), 6000.0);
    addPowerSet(3, 2, QDate(2026, 3, 20), 6000.0); // measured today
    addPowerSet(4, 3, QDate(2026, 3, 2), 6000.0);
    Model model(dm());
    ASSERT_TRUE(model.chooseEngine("ME"));
    EXPECT_EQ(model.engineNo(), 1);
    EXPECT_EQ(model.cylinders(), 6);
    EXPECT_EQ(model.criteria(), Model::Criteria::Period);
    // The period starts at ME's earliest set, 3 February; AE's and GE's sets do not move it.
    EXPECT_EQ(model.from(), QDate(2026, 2, 3));
    EXPECT_EQ(model.earliestFrom(), QDate(2026, 2, 3));
    EXPECT_EQ(model.to(), kToday);
    EXPECT_EQ(model.latest(), kToday);
    // A start after today is clamped to 20 March, and the end may then be no earlier than the next
    // day, 21 March.
    model.setFrom(QDate(2026, 4, 1));
    EXPECT_EQ(model.from(), kToday);
    EXPECT_EQ(model.earliestTo(), QDate(2026, 3, 21));

    ASSERT_TRUE(model.chooseEngine("AE"));
    // AE's only set is from today, 20 March, so the start falls back one day to 19 March.
    EXPECT_EQ(model.from(), QDate(2026, 3, 19)); // at the latest yesterday

    ASSERT_TRUE(model.chooseEngine("GE"));
    // The engine is still chosen, with 0 cylinders.
    EXPECT_EQ(model.cylinders(), 0);
}

TEST_F(TrendSelectionTest, RangeTypesFollowTheFirstRange) {
    addPowerSet(1, 1, QDate(2026, 3, 1), 6000.0);
    addPowerSet(2, 2, QDate(2026, 3, 1), 6000.0);
    addRange(1, 75, 6000, 80.0, 90.0);
    addRange(1, 100, 8000);
    addRange(2, 50, 4000);
    addRange(2, 75, 6000, 80.0, 90.0);
    Model model(dm());
    ASSERT_TRUE(model.chooseEngine("ME"));
    // ME's first range has rpm bounds, so RPM is offered. AE's first range has none, so only Power
    // is offered there, although AE's second range has bounds.
    EXPECT_EQ(model.rangeTypes(), (QStringList{"Power", "RPM"}));
    EXPECT_EQ(model.rangeType(), "Power"); // a period starts on power
    EXPECT_EQ(model.conditions(), (QList<int>{75, 100}));
    EXPECT_TRUE(model.marginEnabled());
    model.setRangeType("RPM");
    EXPECT_FALSE(model.marginEnabled());
    ASSERT_TRUE(model.chooseEngine("AE"));
    EXPECT_EQ(model.rangeTypes(), (QStringList{"Power"}));
    EXPECT_EQ(model.conditions(), (QList<int>{50, 75}));
}

TEST_F(TrendSelectionTest, OkNeedsTwoSetsInThePeriodsRange) {
    addRange(1, 75, 6000);
    addPowerSet(1, 1, QDate(2026, 3, 1), 6100.0);
    // At 3 %, the 75 range gives 5820 .. 6180, which holds only 6100. At 5 %, it gives 5700 ..
    // 6300, which adds 6300. 7000 lies outside both.
    addPowerSet(2, 1, QDate(2026, 3, 2), 6300.0); // beyond 3 %, within 5 %
    addPowerSet(3, 1, QDate(2026, 3, 3), 7000.0);
    Model model(dm());
    ASSERT_TRUE(model.chooseEngine("ME"));
    model.setRangeType("Power");
    EXPECT_FALSE(model.count().has_value()); // no condition yet: nothing counted
    EXPECT_FALSE(model.selection().has_value());
    model.setCondition(75);
    EXPECT_EQ(model.count(), 1);
    EXPECT_FALSE(model.okEnabled());
    model.setMargin(5);
    EXPECT_EQ(model.count(), 2);
    EXPECT_TRUE(model.okEnabled());
    // Starting on 2 March drops set 1 and leaves only 6300.
    model.setFrom(QDate(2026, 3, 2));
    EXPECT_EQ(model.count(), 1);
    // An unknown condition still builds a selection; it simply matches no set.
    model.setCondition(60); // no such range: nothing
    EXPECT_EQ(model.count(), 0);
    EXPECT_TRUE(model.selection().has_value());
}

TEST_F(TrendSelectionTest, TickedSetsAreCountedWhenTheListClosesWithOk) {
    // Set 1 qualifies. Set 2 is unticked, set 3 covers only three cylinders, set 4 belongs to AE,
    // and -5 is not stored.
    add({1, 1, QDate(2026, 3, 1), QTime(8, 0), "1..6", {{"IncludeAnalyze", true}}});
    add({2, 1, QDate(2026, 3, 2), QTime(8, 0), "1..6", {}});
    add({3, 1, QDate(2026, 3, 3), QTime(8, 0), "1..3", {{"IncludeAnalyze", true}}});
    add({4, 2, QDate(2026, 3, 4), QTime(8, 0), "1..6", {}});
    add({-5, 1, QDate(2026, 3, 5), QTime(8, 0), "1..6", {}});
    Model model(dm());
    ASSERT_TRUE(model.chooseEngine("ME"));
    model.chooseTicked();
    // The list offers the engine's stored sets of all six cylinders only.
    platform::db::Table& list = model.openTickedList();
    QList<int> keys;
    for (list.First(); !list.Eof(); list.Next())
        keys << int(list.FieldByName("MeasureKey").AsInteger());
    EXPECT_EQ(keys, (QList<int>{1, 2}));
    ASSERT_TRUE(list.Locate("MeasureKey", 2));
    platform::db::editAndPost(list, [&] { list.FieldByName("IncludeAnalyze").setAsBoolean(true); });
    // false is Cancel.
    model.closeTickedList(false);
    EXPECT_FALSE(dm().TBL_Mean.Filtered());
    EXPECT_FALSE(model.count().has_value()); // Cancel counts nothing; the tick is stored all the same

    model.openTickedList();
    // Reopening and closing with OK counts sets 1 and 2, including the tick stored while the list
    // was open before.
    model.closeTickedList(true);
    EXPECT_EQ(model.count(), 2);
    EXPECT_TRUE(model.okEnabled());
    ASSERT_TRUE(model.selection().has_value());
    const std::optional<qvnw::TrendSetSelection> selection = model.selection();
    const auto* ticked = std::get_if<qvnw::TickedSelection>(&*selection);
    ASSERT_NE(ticked, nullptr);
    EXPECT_EQ(ticked->engineNo, 1);
    EXPECT_EQ(ticked->cylinders, 6);
}

} // namespace
