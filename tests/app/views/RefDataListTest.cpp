// The reference-data list of the open data set and its selection dialog: the ranking around the open set's
// indicated power, this engine against all engines of the type (a type name with an apostrophe), the range
// 0 stored as 3, no power in the open set, the kept selection, and Cancel returning to the row before.

#include "app/views/RefDataList.h"
#include "app/views/QVNW_RefDataSelection.h"
#include "tests/app/views/ViewsTestEnv.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

using qvnw::RefDataSelectionModel;

// One row of TBL_TempRefData as listed() reads it back: the set's measure key, its engine's name
// and its relevance in percent.
struct Listed {
    int32_t key;
    QString engine;
    double relevance;
};

// Engines 1 and 2 share the six-cylinder type kType and engine 3 is of type V12, both with
// RefDataRange 3. The tests count on these keys and names.
class RefDataListTest : public qvnw::apptest::ViewsEnv {
protected:
    // The apostrophe here, like the quotes in engine 2's name, means every test that lists engines
    // of this type also covers names with quote characters.
    const QString kType = QStringLiteral("O'Neil 6");

    void SetUp() override {
        ViewsEnv::SetUp();
        addEngineType(kType, 6, false, {{"RefDataRange", 3}});
        addEngineType("V12", 12, false, {{"RefDataRange", 3}});
        addEngine(1, "ME", kType);
        addEngine(2, "AE 'Port'", kType);
        addEngine(3, "GE", "V12");
    }

    // Stores a data set of the given engine with its MeanPind power and one cylinder row. Passing
    // reference as false stores a set that the list must leave out.
    void addRef(int32_t key, int engine, double power, bool reference = true) {
        addSet(key, {{"EngineNo", engine}, {"MeanPind", power}, {"Reference", reference}}, {{1, {}}});
    }
    // The open set 1000 kW on engine 1 (itself a reference set) and candidates of engine 1.
    void addRanking() {
        // Relevance is 100 minus the percentage gap to the open 1000 kW. So 1020 gives 98.0, 971
        // gives 97.1 and 1029.9 gives 97.01. The sets at 970 and 1030 lie exactly on the 3 %
        // bound.
        addRef(100, 1, 1000.0);
        addRef(1, 1, 970.0);
        addRef(2, 1, 971.0);
        addRef(3, 1, 1020.0);
        addRef(4, 1, 1029.9);
        addRef(5, 1, 1030.0);
        addRef(6, 1, 1000.0, false);
    }

    QList<Listed> listed() {
        QList<Listed> rows;
        platform::db::Table& refs = dm().TBL_TempRefData;
        // The current key must be read before First(), because the loop leaves the cursor at Eof.
        // An empty table gives 0.
        const int32_t current = refs.IsEmpty() ? 0 : refs.FieldByName("MeasureKey").AsInteger();
        for (refs.First(); !refs.Eof(); refs.Next())
            rows << Listed{refs.FieldByName("MeasureKey").AsInteger(),
                           refs.FieldByName("EngineName").AsString(),
                           refs.FieldByName("Relevance").AsFloat()};
        // Puts the cursor back on the row it was on, so reading the rows does not change what
        // selectedKey() reports afterwards.
        qvnw::selectReference(dm(), current);
        return rows;
    }
    QList<int32_t> keys() {
        QList<int32_t> k;
        for (const Listed& l : listed())
            k << l.key;
        return k;
    }
    // Returns 0 when no reference row is selected.
    int32_t selectedKey() {
        const auto row = qvnw::selectedReference(dm());
        return row ? row->measureKey : 0;
    }
    QString storedChoice() {
        return sql(ventrix::schema::kGeneralTable, "SELECT RefCurvesType FROM \"General\"").value(0);
    }
};

TEST_F(RefDataListTest, RankedByRelevanceWithinTheRange) {
    addRanking();
    open(100);
    qvnw::BuildRefDataList(dm(), false);
    const QList<Listed> rows = listed();
    // 970 and 1030 lie exactly 3 % away and are left out; the open set and the set that is no reference too.
    ASSERT_EQ(rows.size(), 3);
    // The rows come in falling relevance: 98.0, then 97.1, then 97.01.
    const Listed expected[] = {{3, "ME", 98.0}, {2, "ME", 97.1}, {4, "ME", 97.01}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].key, expected[i].key) << i;
        EXPECT_EQ(rows[i].engine, expected[i].engine) << i;
        EXPECT_NEAR(rows[i].relevance, expected[i].relevance, 1e-9) << i;
    }
    EXPECT_EQ(selectedKey(), 3); // the most relevant
    const auto row = qvnw::selectedReference(dm());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->engineName, "ME");
    EXPECT_EQ(row->date, QDate(2026, 3, 1));
}

// With false only engine 1's set 1 is listed (1010 kW, relevance 99.0). With true, engine 2's set
// 2 (1005 kW, 99.5) ranks above it. Set 3 stays out in both cases: its engine is a V12, even
// though its power equals the open set's.
TEST_F(RefDataListTest, ThisEngineOrAllEnginesOfTheType) {
    addRef(100, 1, 1000.0);
    addRef(1, 1, 1010.0);
    addRef(2, 2, 1005.0);
    addRef(3, 3, 1000.0); // another type
    open(100);
    qvnw::BuildRefDataList(dm(), false);
    EXPECT_EQ(keys(), QList<int32_t>({1}));
    qvnw::BuildRefDataList(dm(), true);
    const QList<Listed> rows = listed();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].key, 2);
    EXPECT_EQ(rows[0].engine, "AE 'Port'");
    EXPECT_NEAR(rows[0].relevance, 99.5, 1e-9);
    EXPECT_EQ(rows[1].key, 1);
    // The main data module's engine cursor stays on the open set's engine, without a filter.
    EXPECT_EQ(dm().TBL_Engines.FieldByName("IDNumber").AsInteger(), 1);
    EXPECT_FALSE(dm().TBL_Engines.Filtered());
}

// A stored range of 0 is used as 3 and written back as 3. So 1025 kW (2.5 % away) is listed and
// 1035 kW (3.5 % away) is not.
TEST_F(RefDataListTest, RangeZeroIsStoredAsThree) {
    addEngineType("Zero", 6, false, {{"RefDataRange", 0}});
    addEngine(4, "Z", "Zero");
    addRef(100, 4, 1000.0);
    addRef(1, 4, 1025.0);
    addRef(2, 4, 1035.0);
    open(100);
    qvnw::BuildRefDataList(dm(), false);
    EXPECT_EQ(keys(), QList<int32_t>({1}));
    EXPECT_EQ(sql(ventrix::schema::kEngineTypesTable,
                  "SELECT RefDataRange FROM \"EngineTypes\" WHERE Name = 'Zero'"),
              QStringList({"3"}));
}

// An open set with power 0 gives no percentage to rank by. Building the list must not throw, and
// it must leave nothing to select.
TEST_F(RefDataListTest, NoPowerInTheOpenSetGivesAnEmptyList) {
    addRef(100, 1, 0.0);
    addRef(1, 1, 0.0);
    open(100);
    EXPECT_NO_THROW(qvnw::BuildRefDataList(dm(), true));
    EXPECT_TRUE(dm().TBL_TempRefData.IsEmpty());
    EXPECT_FALSE(qvnw::selectedReference(dm()));
}

TEST_F(RefDataListTest, TheSelectionIsKeptWhileListed) {
    addRanking();
    open(100);
    qvnw::BuildRefDataList(dm(), false);
    // Set 4 is still inside the range when all engines are listed, so the rebuild keeps it
    // selected.
    qvnw::selectReference(dm(), 4);
    qvnw::BuildRefDataList(dm(), true);
    EXPECT_EQ(selectedKey(), 4);
    // Set 4 is no reference any more: the most relevant is selected.
    platform::db::Table& mean = dm().TBL_Mean;
    // Lifting the filter lets Locate search every row of TBL_Mean, not only the rows a filter
    // shows.
    mean.setFiltered(false);
    ASSERT_TRUE(mean.Locate("MeasureKey", 4));
    platform::db::editAndPost(mean, [&] { mean.FieldByName("Reference").setAsBoolean(false); });
    // The set is opened again, so the rebuild reads set 4's changed Reference flag.
    open(100);
    qvnw::BuildRefDataList(dm(), false);
    EXPECT_EQ(selectedKey(), 3);
}

// Cancel (close(false)) moves the cursor back to the row selected when the model was made, here
// set 2, while the radio choice is stored either way. OK (close(true)) keeps set 4.
TEST_F(RefDataListTest, CancelReturnsToTheRowBeforeAndOkKeepsTheChoice) {
    addRanking();
    open(100);
    qvnw::BuildRefDataList(dm(), false);
    qvnw::selectReference(dm(), 2);
    {
        RefDataSelectionModel model(dm());
        EXPECT_EQ(storedChoice(), "This_Eng_Only"); // empty before
        model.setChoice(qvnw::kRefAllEnginesOfType);
        qvnw::selectReference(dm(), 4);
        model.close(false);
    }
    EXPECT_EQ(selectedKey(), 2);
    EXPECT_EQ(storedChoice(), "All_Eng_Same_Type"); // the choice is posted either way
    {
        RefDataSelectionModel model(dm());
        model.setChoice(qvnw::kRefThisEngine);
        qvnw::selectReference(dm(), 4);
        model.close(true);
    }
    EXPECT_EQ(selectedKey(), 4);
    EXPECT_EQ(storedChoice(), "This_Eng_Only");
}

// Only on engine 1 the grid shows sets 3, 2 and 4. For all engines, engine 2's set 7 (1010 kW, 99
// %) comes first. Set 200 of engine 2 at 500 kW has no candidate within 3 %.
TEST_F(RefDataListTest, DialogListsTheCandidatesOrSaysThereAreNone) {
    addRanking();
    addRef(200, 2, 500.0);
    addRef(7, 2, 1010.0);
    open(100);
    {
        qvnw::TFRM_RefDataSelection form(dm());
        auto* grid = form.findChild<QTableView*>("DBGrid_Refdatasets");
        ASSERT_TRUE(grid);
        EXPECT_TRUE(form.findChild<QRadioButton*>("RB_ThisEngineOnly")->isChecked());
        EXPECT_EQ(grid->model()->rowCount(), 3);
        EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "ME");
        EXPECT_EQ(grid->model()->headerData(3, Qt::Horizontal).toString(), "Mean Pind per cyl");
        form.findChild<QRadioButton*>("RB_AllEnginesOfType")->click();
        EXPECT_EQ(grid->model()->rowCount(), 4);
        EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "AE 'Port'"); // 99 %
        EXPECT_EQ(form.findChild<QPushButton*>("BTN_Cancel")->text(), "Cancel");
        // reject() closes the dialog as Cancel does.
        form.reject();
    }
    open(200); // 500 kW: nothing near
    qvnw::TFRM_RefDataSelection form(dm());
    EXPECT_FALSE(form.findChild<QPushButton*>("BTN_OK")->isEnabled());
    EXPECT_EQ(form.findChild<QPushButton*>("BTN_Cancel")->text(), "Close");
    EXPECT_TRUE(form.findChild<QTableView*>("DBGrid_Refdatasets")->isHidden());
    form.reject();
}

} // namespace
