// The TDC calibration dialog, driven without exec on a vessel with two engines: "ME Port" (in-line six with
// a TDC-calibration set and a data set) and "ME Stbd" (vee twelve with a data set only). And the check that
// guards unsaved TDC offsets on the tool window.

#include "app/measure/QVNW_TDCCalibrate.h"
#include "app/views/QVNW_ToolBox.h"
#include "base/schema/TableNames.h"
#include "common/CorvelErrorFallback.h"
#include "tests/shared/datamodule/CreationTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

using platform::ui::PromptKind;

namespace {

using platform::db::Table;
using platform::ui::ModalResult;
using platform::ui::mrAbort;
using platform::ui::mrCancel;
using platform::ui::mrNo;
using platform::ui::mrNone;
using platform::ui::mrOk;
using platform::ui::mrYes;
using ventrix::test::ScriptedResponder;

// Engine numbers and their types' cylinder counts.
constexpr int kPortNo = 1;
constexpr int kStbdNo = 2;
constexpr int kPortCylinders = 6;
constexpr int kStbdCylinders = 12;
// Negative keys are calibration sets, as tdcCalibrationSetFilter selects MeasureKey < 0; the
// positive keys are ordinary data sets.
constexpr int32_t kPortCalibrationKey = -3;
constexpr int32_t kPortDataKey = 5;
constexpr int32_t kStbdDataKey = 7;
// The calibration set's offsets by cylinder; stored in another order than the cylinders'.
const QStringList kPortOffsets{"101.5", "221.25", "341", "281.75", "41.5", "161"};

// Counts its calls; its type shows whether it is the handler a table holds.
struct CountingScroll {
    // A shared counter, so every copy of the functor a table stores counts into the same int the
    // test reads.
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    void operator()(Table&) const { ++*calls; }
};

// The state the dialog shows: check box, both groups, OK.
struct Shown {
    bool adjustEnabled, adjustChecked;
    bool fuelEnabled, fuelSelected;
    bool cylEnabled, allCylindersChecked, cylinder1Checked;
    bool okEnabled;
    // The defaulted comparison lets a whole state be checked in one EXPECT_EQ.
    bool operator==(const Shown&) const = default;
};

// Lets gtest print a Shown field by field when a comparison fails.
void PrintTo(const Shown& s, std::ostream* os) {
    *os << "{adjust enabled " << s.adjustEnabled << " checked " << s.adjustChecked << ", fuel enabled "
        << s.fuelEnabled << " selected " << s.fuelSelected << ", cylinders enabled " << s.cylEnabled
        << " all " << s.allCylindersChecked << " #1 " << s.cylinder1Checked << ", OK " << s.okEnabled << "}";
}

// Builds two engine types, two engines and their data sets in a fresh data module. It then puts
// Engines, EngineTypes and Mean on their first rows, so each dialog opens on ME Port with its
// calibration set.
class TDCCalibrateTest : public qvnw::test::CreationEnv {
protected:
    void SetUp() override {
        CreationEnv::SetUp();
        qvnw::TDM_QVNW& dm = create();
        addType(dm.TBL_EngineTypes, "Inline6", "In-Line", kPortCylinders);
        addType(dm.TBL_EngineTypes, "Vee12", "Vee", kStbdCylinders);
        addEngine(dm.TBL_Engines, kPortNo, "ME Port", "Inline6");
        addEngine(dm.TBL_Engines, kStbdNo, "ME Stbd", "Vee12");
        addDataSet(kPortDataKey, kPortNo, {});
        // Calibration rows are added in the shuffled order 4, 1, 6, 2, 5, 3. The OK test then
        // proves that offsets are sorted by cylinder, not taken in row order.
        for (int cylinder : {4, 1, 6, 2, 5, 3})
            addDataSet(kPortCalibrationKey, kPortNo, {{cylinder, kPortOffsets[cylinder - 1]}});
        // The starboard engine gets only an ordinary set (key 7), so it has no calibration set.
        addDataSet(kStbdDataKey, kStbdNo, {{1, "12"}});
        dm.TBL_Engines.First();
        dm.TBL_EngineTypes.First();
        dm.TBL_Mean.First();
    }

    qvnw::TDM_QVNW& dm() { return *dm_; }

    // Appends a two-stroke engine type with the given layout and cylinder count. A failed ASSERT
    // returns only from this helper.
    static void addType(Table& types, const QString& name, const QString& layout, int cylinders) {
        types.Append();
        types.FieldByName("Name").setAsString(name);
        types.FieldByName("Layout").setAsString(layout);
        types.FieldByName("Stroke").setAsInteger(2);
        types.FieldByName("NoOfCylinders").setAsInteger(cylinders);
        types.FieldByName("TrendRPMLimit").setAsInteger(40);
        ASSERT_TRUE(types.Post());
    }
    // Appends an engine that refers to its type by name; EngineType is the key the dialog's type
    // lookup uses.
    static void addEngine(Table& engines, int id, const QString& name, const QString& type) {
        engines.Append();
        engines.FieldByName("IDNumber").setAsInteger(id);
        engines.FieldByName("Name").setAsString(name);
        engines.FieldByName("EngineType").setAsString(type);
        ASSERT_TRUE(engines.Post());
    }
    // The mean row (once per key) and the given cylinder rows with their offsets.
    void addDataSet(int32_t key, int engineNo, const QList<std::pair<int, QString>>& cylinders) {
        Table& mean = dm_->TBL_Mean;
        // Locate keeps one mean row per key, so calling again with the same key only adds cylinder
        // rows.
        if (!mean.Locate("MeasureKey", key)) {
            mean.Append();
            mean.FieldByName("MeasureKey").setAsInteger(key);
            mean.FieldByName("EngineNo").setAsInteger(engineNo);
            ASSERT_TRUE(mean.Post());
        }
        for (const auto& [cylinder, offset] : cylinders) {
            Table& measure = dm_->TBL_Measure;
            measure.Append();
            measure.FieldByName("MeasureKey").setAsInteger(key);
            measure.FieldByName("CylinderNo").setAsInteger(cylinder);
            measure.FieldByName("TDCOffset").setAsString(offset);
            ASSERT_TRUE(measure.Post());
        }
    }
    // Moves the Engines row the way a scroll would. A dialog hooked to the table sets itself up
    // again for the new engine.
    void goToEngine(int id) { ASSERT_TRUE(dm().TBL_Engines.FindKey({id})); }

    // Records a failure naming the missing child, but still returns the null pointer to the
    // caller.
    template <typename W> static W* child(const QDialog& form, const char* name) {
        W* w = form.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QCheckBox* adjustExisting(const QDialog& f) { return child<QCheckBox>(f, "CHK_AdjustExisting"); }
    static QGroupBox* fuelGroup(const QDialog& f) { return child<QGroupBox>(f, "RadioGroup_FuelPumpMode"); }
    static QGroupBox* cylGroup(const QDialog& f) { return child<QGroupBox>(f, "RadioGroup_CylindersMode"); }
    static QRadioButton* radio(const QDialog& f, const char* name) { return child<QRadioButton>(f, name); }
    static QPushButton* button(const QDialog& f, const char* name) { return child<QPushButton>(f, name); }
    static QPushButton* ok(const QDialog& f) { return button(f, "BTN_OK"); }

    // True once any radio button in the group is checked, meaning a choice was made.
    static bool anyChecked(const QGroupBox* group) {
        for (const QRadioButton* b : group->findChildren<QRadioButton*>())
            if (b->isChecked())
                return true;
        return false;
    }

    // Reads the current widget state into a Shown, in its field order.
    static Shown shown(const QDialog& f) {
        return {adjustExisting(f)->isEnabled(),
                adjustExisting(f)->isChecked(),
                fuelGroup(f)->isEnabled(),
                anyChecked(fuelGroup(f)),
                cylGroup(f)->isEnabled(),
                radio(f, "RB_MeasureAllCylinders")->isChecked(),
                radio(f, "RB_MeasureCylinder1")->isChecked(),
                ok(f)->isEnabled()};
    }
    // An engine with a calibration set: adjust it, nothing else to choose.
    static constexpr Shown kWithSet{true, true, false, false, false, false, false, true};
    // An in-line engine without one: everything to choose.
    static constexpr Shown kInlineWithoutSet{false, false, true, false, true, false, false, false};
    // A vee engine without one: all cylinders, only the fuel pump to choose.
    static constexpr Shown kVeeWithoutSet{false, false, true, false, false, true, false, false};
    // An engine with a set whose check box the user cleared: as without a set, the box still there.
    static constexpr Shown kInlineUnchecked{true, false, true, false, true, false, false, false};
    // Like kInlineUnchecked, but with all cylinders checked and the cylinder group closed, as for
    // a vee engine without a set.
    static constexpr Shown kVeeUnchecked{true, false, true, false, false, true, false, false};
};

// The port engine is current and has set -3, so the dialog opens in adjust mode and is hooked to
// the engine table.
TEST_F(TDCCalibrateTest, OpensOnAnEngineWithACalibrationSetReadyToAdjustIt) {
    qvnw::TFRM_TDCCalibrate form(dm());
    EXPECT_EQ(form.windowTitle(), "TDC calibration");
    EXPECT_EQ(form.objectName(), "FRM_TDCCalibrate");
    EXPECT_EQ(child<QGroupBox>(form, "GRP_Note")->title(), "Please note:");
    for (const char* note : {"LBL_Note1", "LBL_Note2", "LBL_Note3"})
        EXPECT_FALSE(child<QLabel>(form, note)->text().isEmpty()) << note;
    EXPECT_EQ(adjustExisting(form)->text(), "Adjust existing TDC offset");
    EXPECT_EQ(fuelGroup(form)->title(), "Fuel pump:");
    EXPECT_EQ(radio(form, "RB_FuelPumpNormal")->text(), "F.O. pump normal (normal combustion)");
    EXPECT_EQ(radio(form, "RB_FuelPumpBlocked")->text(), "F.O. pump blocked (compression only)");
    EXPECT_EQ(cylGroup(form)->title(), "Measure mode:");
    EXPECT_EQ(radio(form, "RB_MeasureAllCylinders")->text(), "Measure all cylinders  (recommended)");
    EXPECT_EQ(radio(form, "RB_MeasureCylinder1")->text(), "Measure cylinder #1 only");

    EXPECT_EQ(shown(form), kWithSet);
    EXPECT_EQ(form.calibrationSetKey(), kPortCalibrationKey);
    EXPECT_TRUE(form.isFollowingEngines());
}

// A one-column grid of engine names; moving the table moves the grid's current row.
TEST_F(TDCCalibrateTest, EngineListShowsTheEngineNamesAndFollowsTheTable) {
    qvnw::TFRM_TDCCalibrate form(dm());
    auto* list = child<QTableView>(form, "DBGrid_Engines");
    ASSERT_NE(list->model(), nullptr);
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(list->model()->columnCount(), 1);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), "ME Port");
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), "ME Stbd");
    EXPECT_EQ(list->currentIndex().row(), 0);
    goToEngine(kStbdNo);
    EXPECT_EQ(list->currentIndex().row(), 1);
}

// The other way round: choosing a grid row moves the table, and the dialog follows with the new
// engine's state. Stbd has no set, so the key becomes 0.
TEST_F(TDCCalibrateTest, ChoosingAnEngineInTheListMovesTheTableAndSetsTheDialogUp) {
    qvnw::TFRM_TDCCalibrate form(dm());
    auto* list = child<QTableView>(form, "DBGrid_Engines");
    list->setCurrentIndex(list->model()->index(1, 0));
    EXPECT_EQ(dm().TBL_Engines.FieldByName("Name").AsString(), "ME Stbd");
    EXPECT_EQ(shown(form), kVeeWithoutSet);
    EXPECT_EQ(form.calibrationSetKey(), 0);
    list->setCurrentIndex(list->model()->index(0, 0));
    EXPECT_EQ(dm().TBL_Engines.FieldByName("Name").AsString(), "ME Port");
    EXPECT_EQ(shown(form), kWithSet);
    EXPECT_EQ(form.calibrationSetKey(), kPortCalibrationKey);
}

// For a vee engine without a set, "all cylinders" is preset and its group is disabled. A click on
// cylinder 1 changes nothing, and the index stays 0.
TEST_F(TDCCalibrateTest, VeeEngineWithoutSetMeasuresAllCylindersAndNeedsOnlyTheFuelPump) {
    goToEngine(kStbdNo);
    qvnw::TFRM_TDCCalibrate form(dm());
    EXPECT_EQ(shown(form), kVeeWithoutSet);
    EXPECT_EQ(form.calibrationSetKey(), 0);
    radio(form, "RB_FuelPumpBlocked")->click();
    EXPECT_TRUE(ok(form)->isEnabled());
    // The disabled group takes no click.
    radio(form, "RB_MeasureCylinder1")->click();
    EXPECT_TRUE(radio(form, "RB_MeasureAllCylinders")->isChecked());
    EXPECT_EQ(form.choice().cylindersModeItemIndex, 0);
}

// A fuel-pump choice made on one engine is dropped when the dialog sets itself up for another.
TEST_F(TDCCalibrateTest, MovingBetweenEnginesSetsTheDialogUpAgainEachTime) {
    qvnw::TFRM_TDCCalibrate form(dm());
    goToEngine(kStbdNo);
    EXPECT_EQ(shown(form), kVeeWithoutSet);
    radio(form, "RB_FuelPumpNormal")->click();
    ASSERT_TRUE(ok(form)->isEnabled());
    goToEngine(kPortNo);
    EXPECT_EQ(shown(form), kWithSet) << "the fuel-pump choice is cleared";
    goToEngine(kStbdNo);
    EXPECT_EQ(shown(form), kVeeWithoutSet);
}

// Clearing the check box opens both groups. OK waits for a choice in each group, and either fuel
// button is enough.
TEST_F(TDCCalibrateTest, OkNeedsAChoiceInBothGroups) {
    qvnw::TFRM_TDCCalibrate form(dm());
    adjustExisting(form)->click();
    EXPECT_EQ(shown(form), kInlineUnchecked) << "unchecked: both groups open, nothing chosen";
    radio(form, "RB_MeasureCylinder1")->click();
    EXPECT_FALSE(ok(form)->isEnabled());
    radio(form, "RB_FuelPumpNormal")->click();
    EXPECT_TRUE(ok(form)->isEnabled());
    radio(form, "RB_FuelPumpBlocked")->click();
    EXPECT_TRUE(ok(form)->isEnabled());
    adjustExisting(form)->click();
    EXPECT_EQ(shown(form), kWithSet) << "checked again: the groups close and lose their choice";
}

// Set -9 with two cylinder rows turns the vee engine into one with a set.
TEST_F(TDCCalibrateTest, UncheckingOnAVeeEngineWithASetKeepsAllCylinders) {
    // The vee engine gets a calibration set of its own for this case.
    addDataSet(-9, kStbdNo, {{1, "10"}, {2, "325"}});
    goToEngine(kStbdNo);
    qvnw::TFRM_TDCCalibrate form(dm());
    EXPECT_EQ(shown(form), kWithSet) << "both groups disabled: the vee rule has nothing to do";
    EXPECT_EQ(form.calibrationSetKey(), -9);
    adjustExisting(form)->click();
    EXPECT_EQ(shown(form), kVeeUnchecked);
    adjustExisting(form)->click();
    EXPECT_EQ(shown(form), kWithSet);
}

// OK in adjust mode copies set -3's offsets, sorted by cylinder, over the stale list and makes -3
// the open key. It also leaves Mean and Measure filtered on that set with its six rows.
TEST_F(TDCCalibrateTest, OkAdjustingExistingTakesTheSetsOffsetsInCylinderOrder) {
    dm().OpenMeasureKey = kPortDataKey;
    dm().TDCOffsetList = QStringList{"stale"};
    qvnw::TFRM_TDCCalibrate form(dm());
    ok(form)->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(dm().TDCOffsetList, kPortOffsets);
    EXPECT_EQ(dm().OpenMeasureKey, kPortCalibrationKey);
    EXPECT_EQ(form.choice().adjustExisting, true);
    // The set is open for the TDC-adjust view.
    EXPECT_EQ(dm().TBL_Mean.Filter(), QString("MeasureKey = %1").arg(kPortCalibrationKey));
    EXPECT_TRUE(dm().TBL_Mean.Filtered());
    EXPECT_EQ(dm().TBL_Mean.RecordCount(), 1);
    EXPECT_EQ(dm().TBL_Mean.FieldByName("MeasureKey").AsInteger(), kPortCalibrationKey);
    EXPECT_EQ(dm().TBL_Measure.Filter(), QString("MeasureKey = %1").arg(kPortCalibrationKey));
    EXPECT_EQ(dm().TBL_Measure.RecordCount(), kPortCylinders);
    EXPECT_EQ(dm().TBL_EngineTypes.FieldByName("Name").AsString(), "Inline6");
}

// One new-calibration run: the buttons to click, the angle expected once per cylinder, and the
// choice fields it should give.
struct NewRunCase {
    const char* name;
    int engine;
    const char* fuelButton;
    const char* cylindersButton; // nullptr: the vee rule chose
    int cylinders;               // the engine type's NoOfCylinders
    const char* angle;
    int cylindersModeItemIndex;
    bool fuelPumpBlocked;
    const char* engineType;
};

class TDCCalibrateNewRun : public TDCCalibrateTest, public testing::WithParamInterface<NewRunCase> {};

// The angle depends only on the fuel pump (12.0 normal, 0.0 blocked), repeated once per cylinder
// of the engine type. For example, VeeBlocked gives twelve "0.0" lines.
TEST_P(TDCCalibrateNewRun, OkFillsOneAngleLinePerCylinder) {
    const NewRunCase& c = GetParam();
    goToEngine(c.engine);
    qvnw::TFRM_TDCCalibrate form(dm());
    if (adjustExisting(form)->isChecked())
        adjustExisting(form)->click();
    radio(form, c.fuelButton)->click();
    if (c.cylindersButton)
        radio(form, c.cylindersButton)->click();
    ASSERT_TRUE(ok(form)->isEnabled());
    // No set uses key 99, so the check below shows that OK replaced it.
    dm().OpenMeasureKey = 99;
    ok(form)->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(dm().TDCOffsetList, QStringList(c.cylinders, c.angle));
    // The remembered key: the engine's calibration set, whether or not it is adjusted.
    EXPECT_EQ(dm().OpenMeasureKey, c.engine == kPortNo ? kPortCalibrationKey : 0);
    const qvnw::TDCCalibrationChoice choice = form.choice();
    EXPECT_FALSE(choice.adjustExisting);
    EXPECT_EQ(choice.cylindersModeItemIndex, c.cylindersModeItemIndex);
    EXPECT_EQ(choice.measureCylinder1Only(), c.cylindersModeItemIndex == 1);
    EXPECT_EQ(choice.fuelPumpBlocked, c.fuelPumpBlocked);
    EXPECT_EQ(dm().TBL_EngineTypes.FieldByName("Name").AsString(), c.engineType);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TDCCalibrateNewRun,
    testing::Values(NewRunCase{"InlineNormalAll", kPortNo, "RB_FuelPumpNormal", "RB_MeasureAllCylinders",
                               kPortCylinders, "12.0", 0, false, "Inline6"},
                    NewRunCase{"InlineBlockedCylinder1", kPortNo, "RB_FuelPumpBlocked", "RB_MeasureCylinder1",
                               kPortCylinders, "0.0", 1, true, "Inline6"},
                    NewRunCase{"VeeNormal", kStbdNo, "RB_FuelPumpNormal", nullptr, kStbdCylinders, "12.0", 0,
                               false, "Vee12"},
                    NewRunCase{"VeeBlocked", kStbdNo, "RB_FuelPumpBlocked", nullptr, kStbdCylinders, "0.0", 0,
                               true, "Vee12"}),
    [](const testing::TestParamInfo<NewRunCase>& info) { return std::string(info.param.name); });

// Mean is filtered on set 7 and EngineTypes sits on Vee12 beforehand. Any lookup that moved them
// would then show, both inside the dialog and after it goes.
TEST_F(TDCCalibrateTest, LookupsLeaveMeanDataFilterAndRowAndTheEngineTypeRow) {
    Table& mean = dm().TBL_Mean;
    mean.setFilter(QString("MeasureKey = %1").arg(kStbdDataKey));
    mean.setFiltered(true);
    mean.First();
    // The type row of the other engine, so a lookup that moved it would show.
    ASSERT_TRUE(dm().TBL_EngineTypes.FindKey({"Vee12"}));
    {
        qvnw::TFRM_TDCCalibrate form(dm());
        adjustExisting(form)->click();
        goToEngine(kStbdNo);
        goToEngine(kPortNo);
        EXPECT_EQ(form.calibrationSetKey(), kPortCalibrationKey);
        EXPECT_EQ(mean.Filter(), QString("MeasureKey = %1").arg(kStbdDataKey));
        EXPECT_TRUE(mean.Filtered());
        EXPECT_EQ(mean.FieldByName("MeasureKey").AsInteger(), kStbdDataKey);
        EXPECT_EQ(dm().TBL_EngineTypes.FieldByName("Name").AsString(), "Vee12");
    }
    EXPECT_EQ(mean.Filter(), QString("MeasureKey = %1").arg(kStbdDataKey));
    EXPECT_EQ(dm().TBL_EngineTypes.FieldByName("Name").AsString(), "Vee12");
}

// An unfiltered Mean with its three rows (keys 5, -3, 7) stays unfiltered, and stays on set 7,
// after the dialog looks up the starboard engine.
TEST_F(TDCCalibrateTest, UnfilteredMeanDataStaysUnfilteredOnItsRow) {
    Table& mean = dm().TBL_Mean;
    ASSERT_TRUE(mean.Locate("MeasureKey", kStbdDataKey));
    qvnw::TFRM_TDCCalibrate form(dm());
    goToEngine(kStbdNo);
    EXPECT_TRUE(mean.Filter().isEmpty());
    EXPECT_FALSE(mean.Filtered());
    EXPECT_EQ(mean.RecordCount(), 3);
    EXPECT_EQ(mean.FieldByName("MeasureKey").AsInteger(), kStbdDataKey);
}

// The dialog replaces the counting handler with its own and restores that very handler when
// destroyed. The proof is the same shared counter, and a later move counting once more.
TEST_F(TDCCalibrateTest, AfterScrollHandlerIsTheOldOneAgainWhenTheDialogGoes) {
    CountingScroll before;
    dm().TBL_Engines.setAfterScroll(before);
    {
        qvnw::TFRM_TDCCalibrate form(dm());
        EXPECT_EQ(dm().TBL_Engines.AfterScroll().target<CountingScroll>(), nullptr) << "hooked";
        goToEngine(kStbdNo);
        EXPECT_EQ(form.calibrationSetKey(), 0);
    }
    const auto* handler = dm().TBL_Engines.AfterScroll().target<CountingScroll>();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->calls, before.calls);
    const int calls = *before.calls;
    goToEngine(kPortNo);
    EXPECT_EQ(*before.calls, calls + 1);
}

// OK unhooks the dialog at once: moving to the other engine keeps set -3 and the adjust state. The
// old handler is back after destruction.
TEST_F(TDCCalibrateTest, AfterScrollHandlerComesBackAfterOkToo) {
    CountingScroll before;
    dm().TBL_Engines.setAfterScroll(before);
    {
        qvnw::TFRM_TDCCalibrate form(dm());
        ok(form)->click();
        EXPECT_FALSE(form.isFollowingEngines());
        // Unhooked: a move no longer sets the dialog up.
        goToEngine(kStbdNo);
        EXPECT_EQ(form.calibrationSetKey(), kPortCalibrationKey);
        EXPECT_EQ(shown(form), kWithSet);
    }
    EXPECT_NE(dm().TBL_Engines.AfterScroll().target<CountingScroll>(), nullptr);
}

// With no handler before the dialog, none is left after it goes.
TEST_F(TDCCalibrateTest, NoHandlerBeforeMeansNoneAfter) {
    ASSERT_FALSE(dm().TBL_Engines.AfterScroll());
    { qvnw::TFRM_TDCCalibrate form(dm()); }
    EXPECT_FALSE(dm().TBL_Engines.AfterScroll());
}

// The starboard engine points at Vee16, a type not in EngineTypes, so the dialog treats it as
// in-line. OK then reports the failed lookup and stays open, leaving TDCOffsetList and the open
// key unchanged and still following the table.
TEST_F(TDCCalibrateTest, MissingEngineTypeIsReportedAndTheDialogStaysOpen) {
    Table& engines = dm().TBL_Engines;
    goToEngine(kStbdNo);
    engines.Edit();
    engines.FieldByName("EngineType").setAsString("Vee16");
    ASSERT_TRUE(engines.Post());
    dm().OpenMeasureKey = kPortDataKey;
    dm().TDCOffsetList = QStringList{"1", "2"};
    ScriptedResponder script;
    script.expectMessage("FindKey failed for TBL_EngineTypes in TDCCalibrate.BTN_OKClick (Vee16)");
    qvnw::TFRM_TDCCalibrate form(dm());
    EXPECT_EQ(shown(form), kInlineWithoutSet) << "an unknown type is no vee";
    radio(form, "RB_FuelPumpNormal")->click();
    radio(form, "RB_MeasureAllCylinders")->click();
    ok(form)->click();
    EXPECT_EQ(script.pendingSteps(), 0);
    EXPECT_EQ(form.result(), 0) << "not closed";
    EXPECT_EQ(dm().TDCOffsetList, (QStringList{"1", "2"}));
    EXPECT_EQ(dm().OpenMeasureKey, kPortDataKey);
    EXPECT_TRUE(form.isFollowingEngines());
    // Another engine can still be chosen and calibrated.
    goToEngine(kPortNo);
    ok(form)->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(dm().TDCOffsetList, kPortOffsets);
}

// With no engines, the type name is empty, as the message's empty parentheses show, so there is no
// set and OK does not close the dialog.
TEST_F(TDCCalibrateTest, NoEnginesLeavesNothingToAdjust) {
    Table& engines = dm().TBL_Engines;
    engines.EmptyTable();
    engines.First();
    ScriptedResponder script;
    script.expectMessage("FindKey failed for TBL_EngineTypes in TDCCalibrate.BTN_OKClick ()");
    qvnw::TFRM_TDCCalibrate form(dm());
    EXPECT_EQ(shown(form), kInlineWithoutSet);
    EXPECT_EQ(form.calibrationSetKey(), 0);
    radio(form, "RB_FuelPumpNormal")->click();
    radio(form, "RB_MeasureAllCylinders")->click();
    ok(form)->click();
    EXPECT_EQ(form.result(), 0);
}

// Help only shows the fixed message and leaves the dialog's result at 0.
TEST_F(TDCCalibrateTest, HelpShowsItsFixedText) {
    ScriptedResponder script;
    script.expectMessage("Help system is not yet implemented for this feature");
    qvnw::TFRM_TDCCalibrate form(dm());
    button(form, "BTN_Help")->click();
    ASSERT_EQ(script.prompts().size(), 1u);
    EXPECT_EQ(script.prompts()[0].text, "Help system is not yet implemented for this feature");
    EXPECT_EQ(form.result(), 0);
}

// runTDCCalibrate returns a choice only when the modal run ends in OK. Abort yields no value,
// keeps TDCOffsetList empty and leaves no handler on Engines.
TEST_F(TDCCalibrateTest, RunGivesTheChoiceOnOkAndNothingOnAbort) {
    ScriptedResponder script;
    script.expectModal("FRM_TDCCalibrate", [](QDialog& form) {
        adjustExisting(form)->click();
        radio(form, "RB_FuelPumpBlocked")->click();
        radio(form, "RB_MeasureCylinder1")->click();
        ok(form)->click();
        return mrNone;
    });
    const std::optional<qvnw::TDCCalibrationChoice> chosen = qvnw::runTDCCalibrate(dm());
    ASSERT_TRUE(chosen.has_value());
    EXPECT_FALSE(chosen->adjustExisting);
    EXPECT_TRUE(chosen->measureCylinder1Only());
    EXPECT_TRUE(chosen->fuelPumpBlocked);
    // The blocked pump gives 0.0 for each of the six port cylinders.
    EXPECT_EQ(dm().TDCOffsetList, QStringList(kPortCylinders, "0.0"));

    dm().TDCOffsetList.clear();
    ModalResult abortResult = mrNone;
    script.expectModal("FRM_TDCCalibrate", [&](QDialog& form) {
        button(form, "BTN_Abort")->click();
        abortResult = platform::ui::modalResultOf(form.result());
        return mrNone;
    });
    EXPECT_FALSE(qvnw::runTDCCalibrate(dm()).has_value());
    EXPECT_EQ(abortResult, mrAbort);
    EXPECT_TRUE(dm().TDCOffsetList.isEmpty()) << "Abort changes nothing";
    EXPECT_EQ(dm().TBL_Engines.AfterScroll(), nullptr);
}

// A script's OK that does not press the button sets the run up all the same: without the angle lines the
// calibration would fail at its first cylinder.
TEST_F(TDCCalibrateTest, OkAnsweredWithoutTheButtonSetsTheRunUpAsTheButtonDoes) {
    // The script returns mrOk without pressing the button, so this checks that the run does the
    // button's work anyway: six "12.0" lines and open key -3.
    ScriptedResponder script;
    script.expectModal("FRM_TDCCalibrate", [](QDialog& form) {
        adjustExisting(form)->click();
        radio(form, "RB_FuelPumpNormal")->click();
        radio(form, "RB_MeasureAllCylinders")->click();
        return mrOk;
    });
    const std::optional<qvnw::TDCCalibrationChoice> chosen = qvnw::runTDCCalibrate(dm());
    ASSERT_TRUE(chosen.has_value());
    EXPECT_FALSE(chosen->adjustExisting);
    EXPECT_EQ(chosen->cylindersModeItemIndex, 0);
    EXPECT_EQ(dm().TDCOffsetList, QStringList(kPortCylinders, "12.0"));
    EXPECT_EQ(dm().OpenMeasureKey, kPortCalibrationKey);
    EXPECT_EQ(dm().TBL_Engines.AfterScroll(), nullptr);
}

// Tests the free functions the dialog rests on: the filter text for an engine's calibration sets,
// the lookup of the current engine's set, the vee test, and the angle lines. Zero cylinders gives
// an empty list.
TEST_F(TDCCalibrateTest, CalibrationSetLookupAndAngleLines) {
    EXPECT_EQ(qvnw::tdcCalibrationSetFilter(12), "(EngineNo=12) and (MeasureKey < 0)");
    EXPECT_EQ(qvnw::findTDCCalibrationSet(dm()), kPortCalibrationKey);
    EXPECT_FALSE(qvnw::currentEngineIsVee(dm()));
    goToEngine(kStbdNo);
    EXPECT_EQ(qvnw::findTDCCalibrationSet(dm()), 0) << "a data set is no calibration set";
    EXPECT_TRUE(qvnw::currentEngineIsVee(dm()));
    addDataSet(-9, kStbdNo, {});
    // Set -9 has no cylinder rows, yet it is found: its mean row is enough.
    EXPECT_EQ(qvnw::findTDCCalibrationSet(dm()), -9);
    goToEngine(kPortNo);
    EXPECT_EQ(qvnw::findTDCCalibrationSet(dm()), kPortCalibrationKey) << "each engine its own set";
    EXPECT_EQ(qvnw::initialTDCOffsets(3, false), (QStringList{"12.0", "12.0", "12.0"}));
    EXPECT_EQ(qvnw::initialTDCOffsets(2, true), (QStringList{"0.0", "0.0"}));
    EXPECT_TRUE(qvnw::initialTDCOffsets(0, false).isEmpty());
}

// ---- the unsaved-offset check ----

constexpr const char* kOldOffsets = "1\r\n2\r\n3\r\n4\r\n5\r\n6";

// An in-line six (firing order 1-5-3-4-2-6) whose calibration set (-1) is open, its engine storing
// "old" offsets, and the offsets the calibration found in TDCOffsetList.
class CheckTDCOffsetSavedTest : public qvnw::test::CreationEnv {
protected:
    // One in-line six whose engine stores kOldOffsets. The tool box gets the data module but no
    // active page or unsaved offsets yet.
    void SetUp() override {
        CreationEnv::SetUp();
        qvnw::TDM_QVNW& dm = create();
        platform::db::appendAndPost(dm.TBL_EngineTypes, [&] {
            dm.TBL_EngineTypes.FieldByName("Name").setAsString("Inline6");
            dm.TBL_EngineTypes.FieldByName("Layout").setAsString("In-Line");
            dm.TBL_EngineTypes.FieldByName("Stroke").setAsInteger(2);
            dm.TBL_EngineTypes.FieldByName("NoOfCylinders").setAsInteger(6);
            dm.TBL_EngineTypes.FieldByName("FiringOrder").setAsString("1-5-3-4-2-6");
            dm.TBL_EngineTypes.FieldByName("TrendRPMLimit").setAsInteger(40);
        });
        platform::db::appendAndPost(dm.TBL_Engines, [&] {
            dm.TBL_Engines.FieldByName("IDNumber").setAsInteger(1);
            dm.TBL_Engines.FieldByName("Name").setAsString("ME Port");
            dm.TBL_Engines.FieldByName("EngineType").setAsString("Inline6");
            dm.TBL_Engines.FieldByName("TDCOffsets").setAsString(kOldOffsets);
        });
        toolBox.setDataModule(&dm);
    }

    // After a calibration of the given cylinders ("1" or "1..6").
    void onChangedOffsets(const QString& cylinders = QStringLiteral("1..6")) {
        // Adds calibration set -1 with the given Cylinders and opens it. It puts the new offsets
        // in TDCOffsetList and marks the adjust page active with offsets unsaved.
        qvnw::TDM_QVNW& dm = *dm_;
        platform::db::appendAndPost(dm.TBL_Mean, [&] {
            dm.TBL_Mean.FieldByName("MeasureKey").setAsInteger(-1);
            dm.TBL_Mean.FieldByName("EngineNo").setAsInteger(1);
            dm.TBL_Mean.FieldByName("Cylinders").setAsString(cylinders);
        });
        dm.TBL_Mean.setFilter("MeasureKey = -1");
        dm.TBL_Mean.setFiltered(true);
        dm.OpenMeasureKey = -1;
        dm.TDCOffsetList = {"100.0", "12.5", "13.0", "14.0", "15.5", "16.0"};
        toolBox.setTDCAdjustPageActive(true);
        toolBox.setSaveOffsetEnabled(true);
    }
    // Reads the engine's TDCOffsets back by SQL, so the test sees what reached the file.
    QString storedOffsets() const {
        return sql(ventrix::schema::kEnginesTable, "SELECT TDCOffsets FROM Engines WHERE IDNumber = 1")
            .value(0);
    }

    qvnw::TFRM_ToolBox toolBox{nullptr};
    // The full question text; the double carriage return is part of the comparison.
    static constexpr const char* kQuestion = "TDC offsets have changed\r\rSave changes ?";
};

// Unsaved offsets alone ask nothing while the adjust page is not active, and the save state stays
// as it was.
TEST_F(CheckTDCOffsetSavedTest, AnotherPageGoesOnWithoutAsking) {
    ScriptedResponder script;
    toolBox.setSaveOffsetEnabled(true);
    EXPECT_TRUE(qvnw::CheckTDCOffsetSaved(toolBox));
    EXPECT_TRUE(script.prompts().empty());
    EXPECT_TRUE(toolBox.isSaveOffsetEnabled());
}

// An active page with nothing unsaved is left without a prompt.
TEST_F(CheckTDCOffsetSavedTest, NothingChangedLeavesThePageWithoutAsking) {
    ScriptedResponder script;
    toolBox.setTDCAdjustPageActive(true);
    EXPECT_TRUE(qvnw::CheckTDCOffsetSaved(toolBox));
    EXPECT_TRUE(script.prompts().empty());
    EXPECT_FALSE(toolBox.isTDCAdjustPageActive());
}

// One answer to the save question: the set's Cylinders, whether the caller may go on, whether the
// page is left, and the offsets stored afterwards.
struct AnswerCase {
    const char* name;
    ModalResult answer;
    const char* calibrated; // the calibration set's Cylinders
    bool goesOn;
    bool pageLeft;
    const char* stored; // Engines.DB TDCOffsets afterwards
};

class CheckTDCOffsetSavedAnswer : public CheckTDCOffsetSavedTest,
                                  public testing::WithParamInterface<AnswerCase> {};

// Yes saves, recalculates and reports the one set, and only Yes clears the save state; only Cancel
// keeps the page and stops the caller. Saving after a cylinder 1 run derives the other offsets.
// For example, cylinder 2 is fifth in 1-5-3-4-2-6, so 100 - 60 x 4 = -140, wrapped to 220. Derived
// offsets are stored with two decimals, while an all-cylinder list is stored as given.
TEST_P(CheckTDCOffsetSavedAnswer, AnswerDecides) {
    const AnswerCase& c = GetParam();
    onChangedOffsets(QString::fromLatin1(c.calibrated));
    ScriptedResponder script;
    script.expectMessage("TDC offsets have changed", c.answer);
    const bool saving = c.answer == mrYes;
    // The engine has no ordinary data set: the recalculation that follows a save asks nothing, and ends
    // by saying what it recalculated.
    if (saving)
        script.expectMessage("1 data set of \"ME Port\" was recalculated with the saved TDC offsets.");
    EXPECT_EQ(qvnw::CheckTDCOffsetSaved(toolBox), c.goesOn);
    script.verifyAllUsed();
    ASSERT_EQ(script.prompts().size(), saving ? 2u : 1u);
    const platform::ui::Prompt& asked = script.prompts()[0];
    EXPECT_EQ(asked.text, kQuestion);
    EXPECT_EQ(asked.type, platform::ui::DialogType::Confirmation);
    EXPECT_EQ(asked.buttons, platform::ui::Buttons::YesNoCancel.withHelp());
    EXPECT_EQ(toolBox.isSaveOffsetEnabled(), !saving);
    EXPECT_EQ(toolBox.isTDCAdjustPageActive(), !c.pageLeft);
    EXPECT_EQ(storedOffsets(), QString::fromLatin1(c.stored));
}

// Cylinder 1 at 100 gives the others 100 - 60 x (place in the firing order 1-5-3-4-2-6), within 0 .. 360.
INSTANTIATE_TEST_SUITE_P(
    Answers, CheckTDCOffsetSavedAnswer,
    testing::Values(AnswerCase{"YesAllCylinders", mrYes, "1..6", true, true,
                               "100.0\r\n12.5\r\n13.0\r\n14.0\r\n15.5\r\n16.0\r\n"},
                    AnswerCase{"YesCylinder1Only", mrYes, "1", true, true,
                               "100.00\r\n220.00\r\n340.00\r\n280.00\r\n40.00\r\n160.00\r\n"},
                    AnswerCase{"No", mrNo, "1..6", true, true, kOldOffsets},
                    AnswerCase{"Cancel", mrCancel, "1..6", false, false, kOldOffsets}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// A save that fails says so and keeps the page and its changes: the caller does not go on.
TEST_F(CheckTDCOffsetSavedTest, SaveThatFailsIsToldAndKeepsThePage) {
    // Closing the Engines table makes the save fail. The second message reports it, and the page,
    // the save state and the stored offsets all stay.
    onChangedOffsets();
    dm_->TBL_Engines.Close();
    ScriptedResponder script;
    script.expectMessage("TDC offsets have changed", mrYes);
    script.expectMessage("The TDC offsets could not be saved");
    EXPECT_FALSE(qvnw::CheckTDCOffsetSaved(toolBox));
    script.verifyAllUsed();
    EXPECT_TRUE(toolBox.isSaveOffsetEnabled());
    EXPECT_TRUE(toolBox.isTDCAdjustPageActive());
    EXPECT_EQ(storedOffsets(), kOldOffsets);
}

class CheckTDCOffsetSavedUnknown : public CheckTDCOffsetSavedTest,
                                   public testing::WithParamInterface<ModalResult> {};

// An answer other than Yes, No or Cancel shows the simple error box and writes one fallback log
// row with criticality 1. It then stops without saving or leaving the page.
TEST_P(CheckTDCOffsetSavedUnknown, OtherAnswerIsLoggedAndStops) {
    onChangedOffsets();
    const ModalResult answer = GetParam();
    ScriptedResponder script;
    script.expect(PromptKind::Message, "TDC offsets have changed", [answer](const platform::ui::Prompt&) {
        return platform::ui::Answer{answer, {}};
    });
    QString boxText;
    script.expectModal("TFrm_SimpleError", [&](QDialog& form) {
        boxText = form.findChild<QLabel*>("Lbl_ErrMsg")->text();
        return mrOk;
    });
    EXPECT_FALSE(qvnw::CheckTDCOffsetSaved(toolBox));
    EXPECT_EQ(script.pendingSteps(), 0);
    EXPECT_EQ(boxText, "Unknown response in routine");
    const QList<corvel::ErrLogRow> rows = corvel::readFallbackRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].unitName, "QVNW_TDCCalibrate");
    EXPECT_EQ(rows[0].functionName, "CheckTDCOffsetSaved");
    EXPECT_EQ(rows[0].message, "Unknown response in routine");
    EXPECT_EQ(rows[0].criticality, 1);
    EXPECT_TRUE(toolBox.isSaveOffsetEnabled()) << "nothing saved";
    EXPECT_TRUE(toolBox.isTDCAdjustPageActive()) << "the page stays";
}

// None, OK and Abort are answers the question's Yes/No/Cancel buttons never give; each test is
// named after the result.
INSTANTIATE_TEST_SUITE_P(Answers, CheckTDCOffsetSavedUnknown, testing::Values(mrNone, mrOk, mrAbort),
                         [](const testing::TestParamInfo<ModalResult>& info) {
                             return platform::ui::resultName(info.param).toStdString();
                         });

// A new tool box starts with neither flag set. Without a data module, saveOffset throws and leaves
// both flags, and clearActivePage then leaves the page.
TEST(ToolBoxTDCStateTest, SaveWithoutADataModuleFailsAndClearingLeavesThePage) {
    qvnw::TFRM_ToolBox toolBox(nullptr);
    EXPECT_FALSE(toolBox.isTDCAdjustPageActive());
    EXPECT_FALSE(toolBox.isSaveOffsetEnabled());
    toolBox.setTDCAdjustPageActive(true);
    toolBox.setSaveOffsetEnabled(true);
    EXPECT_THROW(toolBox.saveOffset(), platform::Exception);
    EXPECT_TRUE(toolBox.isSaveOffsetEnabled()) << "nothing was saved";
    EXPECT_TRUE(toolBox.isTDCAdjustPageActive());
    toolBox.clearActivePage();
    EXPECT_FALSE(toolBox.isTDCAdjustPageActive());
}

} // namespace
