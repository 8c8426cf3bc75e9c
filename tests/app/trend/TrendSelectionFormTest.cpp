// The selection dialog of trend and analysis over its model: an engine without data sets says so and keeps
// the criteria off; the period's count shows and enables OK from two sets; "RPM" disables the margin.

#include "app/trend/QVNW_ViewTrendAndAnalyzes.h"
#include "platform/time/Clock.h"
#include "tests/app/trend/TrendTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using ventrix::test::ScriptedResponder;

// ME (1) and AE (2) both get six cylinders, but only ME gets a load range and stored sets, at 6100
// and 6300 kW. AE therefore has no data sets, which is what the first test picks.
class TrendSelectionFormTest : public qvnw::apptest::TrendEnv {
protected:
    // The clock stands still at 20 March 2026 for the whole test, so any dates the form derives
    // from today stay the same from run to run.
    platform::time::FixedClock clock_{QDateTime(QDate(2026, 3, 20), QTime(10, 0))};

    void SetUp() override {
        TrendEnv::SetUp();
        addType("Inline6", 6);
        addEngine(1, "ME", "Inline6");
        addEngine(2, "AE", "Inline6");
        addRange(1, 75, 6000, 80.0, 90.0);
        add({1, 1, QDate(2026, 3, 1), QTime(8, 0), "1..6", {{"MeanPindACC", 6100.0}}});
        add({2, 1, QDate(2026, 3, 2), QTime(8, 0), "1..6", {{"MeanPindACC", 6300.0}}});
    }
    // A missing child fails the current test, but the pointer is still returned, so the call can
    // sit inside an expression.
    template <class T> T* child(QWidget& form, const char* name) {
        T* w = form.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // findText gives -1 for text the box lacks, and setCurrentIndex(-1) leaves the box with no
    // current item.
    static void choose(QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text)); }
};

TEST_F(TrendSelectionFormTest, AnEngineWithoutDataSetsSaysSo) {
    qvnw::TFRM_ViewTrendAndAnalyzes form(dm());
    auto* engines = child<QComboBox>(form, "ComboBox_SelectEngines");
    {
        ScriptedResponder responder;
        responder.expectMessage("There are no measurements for this engine");
        // Index 1 is AE. The responder answers the expected message box so the modal does not
        // block, and it is checked as its scope ends, before the assertions below.
        emit engines->activated(1);
    }
    // With no sets, both criteria radio buttons stay off, and the count label shows "--" instead
    // of a number.
    EXPECT_FALSE(child<QRadioButton>(form, "RadioButton_ViewSpesific")->isEnabled());
    EXPECT_FALSE(child<QRadioButton>(form, "RadioButton_TimePeriodandPowerRpm")->isEnabled());
    EXPECT_EQ(child<QLabel>(form, "LBL_NoSelected")->text(), "--");
}

TEST_F(TrendSelectionFormTest, TheCountEnablesOkFromTwoSets) {
    qvnw::TFRM_ViewTrendAndAnalyzes form(dm());
    // Emitting activated mimics a user's pick. Index 0 is ME, which has sets, so the period
    // criterion comes up checked.
    emit child<QComboBox>(form, "ComboBox_SelectEngines")->activated(0);
    EXPECT_TRUE(child<QRadioButton>(form, "RadioButton_TimePeriodandPowerRpm")->isChecked());
    auto* ok = child<QPushButton>(form, "Cmd_OK");
    auto* count = child<QLabel>(form, "LBL_NoSelected");
    choose(child<QComboBox>(form, "ComboBox_PowerRPM"), "Power");
    choose(child<QComboBox>(form, "ComboBox_SelectedRangeArea"), "75");
    EXPECT_EQ(count->text(), "1"); // 6000 +/- 3 %: only 6100
    // One set is fewer than the two that OK needs.
    EXPECT_FALSE(ok->isEnabled());
    auto* margin = child<QComboBox>(form, "ComboBox_TandA_PlusMinus");
    // 5 % of 6000 is 300, so the band is 5700 .. 6300. The 6300 set lies on the upper edge and
    // counts.
    choose(margin, "5");
    EXPECT_EQ(count->text(), "2");
    EXPECT_TRUE(ok->isEnabled());
    choose(child<QComboBox>(form, "ComboBox_PowerRPM"), "RPM");
    // The speed band comes from the range's own rpm bounds, so a power margin has no use there.
    EXPECT_FALSE(margin->isEnabled());
}

// The period starts on "Power": choosing a condition is enough to count.
TEST_F(TrendSelectionFormTest, APeriodStartsOnPower) {
    qvnw::TFRM_ViewTrendAndAnalyzes form(dm());
    emit child<QComboBox>(form, "ComboBox_SelectEngines")->activated(0);
    EXPECT_EQ(child<QComboBox>(form, "ComboBox_PowerRPM")->currentText(), "Power");
    // The margin applies to the power band, so it is on from the start.
    EXPECT_TRUE(child<QComboBox>(form, "ComboBox_TandA_PlusMinus")->isEnabled());
    choose(child<QComboBox>(form, "ComboBox_SelectedRangeArea"), "75");
    EXPECT_EQ(child<QLabel>(form, "LBL_NoSelected")->text(), "1");
}

TEST_F(TrendSelectionFormTest, TicksInTheListCountWhenItClosesWithOk) {
    // These two ticked sets have no power. ME then has four sets, 1 .. 4, all of six cylinders,
    // and two of them are ticked.
    add({3, 1, QDate(2026, 3, 3), QTime(8, 0), "1..6", {{"IncludeAnalyze", true}}});
    add({4, 1, QDate(2026, 3, 4), QTime(8, 0), "1..6", {{"IncludeAnalyze", true}}});
    qvnw::TFRM_ViewTrendAndAnalyzes form(dm());
    emit child<QComboBox>(form, "ComboBox_SelectEngines")->activated(0);
    child<QRadioButton>(form, "RadioButton_ViewSpesific")->click();
    EXPECT_TRUE(child<QPushButton>(form, "Btn_SelectDataset")->isEnabled());
    {
        ScriptedResponder responder;
        // OK is answered only when the list shows all four of ME's sets. Otherwise Cancel is
        // answered, which counts nothing, and the label check below fails.
        responder.expectModal("FRM_SelectAnalyzeDataset", [](QDialog& list) {
            return list.findChild<QTableView*>("DBGrid_Datasets")->model()->rowCount() == 4
                       ? platform::ui::mrOk
                       : platform::ui::mrCancel;
        });
        child<QPushButton>(form, "Btn_SelectDataset")->click();
    }
    // Sets 3 and 4 are the ticked ones, so the count is 2, which also enables OK.
    EXPECT_EQ(child<QLabel>(form, "LBL_NoSelected")->text(), "2");
    EXPECT_TRUE(child<QPushButton>(form, "Cmd_OK")->isEnabled());
    // Closing the list lifts the filter it put on the mean table.
    EXPECT_FALSE(dm().TBL_Mean.Filtered());
}

// "Include" of "Select Datasets to Analyse", shown through the selection's own button: a column of tick
// boxes in sight without scrolling; a click in the cell, or Space on it, stores the other value at once,
// and no text editor opens.
TEST_F(TrendSelectionFormTest, IncludeIsATickBoxInSightTickedByClickAndSpace) {
    qvnw::TFRM_ViewTrendAndAnalyzes form(dm());
    emit child<QComboBox>(form, "ComboBox_SelectEngines")->activated(0);
    child<QRadioButton>(form, "RadioButton_ViewSpesific")->click();
    // The count is read straight from the table, so each click is checked as stored at once, not
    // when the list closes.
    const auto ticked = [this] {
        return sql("MeanData.DB", "SELECT COUNT(*) FROM MeanData WHERE IncludeAnalyze = 1").value(0).toInt();
    };
    ASSERT_EQ(ticked(), 0);
    int finalTicks = -1;
    {
        ScriptedResponder responder;
        responder.expectModal("FRM_SelectAnalyzeDataset", [&](QDialog& list) {
            // The list is shown so the view has geometry for visualRect and the simulated clicks.
            list.show();
            auto* view = list.findChild<QTableView*>("DBGrid_Datasets");
            const QAbstractItemModel* rows = view->model();
            int include = -1;
            for (int c = 0; c < rows->columnCount(); ++c)
                if (rows->headerData(c, Qt::Horizontal).toString() == "Include")
                    include = c;
            EXPECT_EQ(include, rows->columnCount() - 1);
            // Only sets 1 and 2 exist here, and neither is ticked.
            EXPECT_EQ(rows->rowCount(), 2);
            // In sight: every column fits beside the others, the tick boxes inside the grid's window.
            EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
            for (int r = 0; r < rows->rowCount(); ++r) {
                const QRect cell = view->visualRect(rows->index(r, include));
                EXPECT_TRUE(view->viewport()->rect().contains(cell)) << r;
            }
            const auto cellCentre = [&](int row) {
                return view->visualRect(rows->index(row, include)).center();
            };
            // The first click ticks set 1 (count 1). Space on row 2 ticks set 2 (count 2). Two
            // more clicks on row 1 untick it and tick it again, proving each click flips the
            // stored value.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellCentre(0));
            EXPECT_EQ(ticked(), 1);
            view->setCurrentIndex(rows->index(1, include));
            QTest::keyClick(view, Qt::Key_Space);
            EXPECT_EQ(ticked(), 2);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellCentre(0));
            EXPECT_EQ(ticked(), 1);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellCentre(0));
            EXPECT_EQ(ticked(), 2);
            // No text to type into.
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cellCentre(1));
            EXPECT_EQ(view->findChild<QLineEdit*>(), nullptr);
            // The count is taken before returning, so the label check after the dialog compares
            // against what the list actually stored, here 2.
            finalTicks = ticked();
            return platform::ui::mrOk;
        });
        child<QPushButton>(form, "Btn_SelectDataset")->click();
    }
    // OK counts what the list stored.
    EXPECT_EQ(child<QLabel>(form, "LBL_NoSelected")->text(), QString::number(finalTicks));
}

} // namespace
