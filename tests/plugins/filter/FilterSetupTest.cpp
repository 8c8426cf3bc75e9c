// The set-up dialog on a vessel's tables: what it shows from the engine and its newest data set, what
// OK writes and where, and the dialog itself through the dialog seam.

#include "plugins/QVNFilter/QVNFilter_DataModule.h"
#include "plugins/QVNFilter/QVNFilter_Main.h"
#include "plugins/QVNFilter/QVNFilter_Setup.h"
#include "plugins/QVNFilter/QVNFilter_SetupModel.h"
#include "tests/plugins/filter/FilterCurves.h"
#include "tests/plugins/filter/FilterDataFolder.h"
#include "tests/support/ScriptedResponder.h"

#include <QLineEdit>
#include <QPushButton>

namespace qvnfilter::test {
namespace {

using platform::chart::Series;

// Returns the first series with that name, or nullptr. The pointer points into the chart's own
// list.
const Series* seriesOf(const platform::chart::Chart& chart, const QString& name) {
    for (const Series& s : chart.series())
        if (s.name == name)
            return &s;
    return nullptr;
}

// Engines 1 and 2 share a two-stroke type; engine 1 stores settings with the filter off, and
// engine 2 stores none. Engine 3 is four-stroke with its own settings and must never be touched
// when the first type is saved.
class FilterSetup : public FilterDataFolder {
protected:
    void SetUp() override {
        FilterDataFolder::SetUp();
        addEngineType("O'Neil 6", 2);
        addEngineType("T4", 4);
        addEngine(1, "ME1", "O'Neil 6", {250, 12, -10, 40, false});
        addEngine(2, "ME2", "O'Neil 6");
        addEngine(3, "AUX", "T4", {200, 10, -30, 60, true});
    }
    // The model on the first engine of the type, as Filter_RunSetup makes it.
    std::unique_ptr<FilterSetupModel> model(const QString& type) {
        // Each call makes a new data module and moves its engine table to the first engine of the
        // type; the model is built on that module, so dm_ must outlive the model.
        dm_ = std::make_unique<TDM_QVNFilter>();
        EXPECT_TRUE(dm_->TBL_Engines.Locate(QStringLiteral("EngineType"), type));
        return std::make_unique<FilterSetupModel>(*dm_);
    }
    ventrix::test::ScriptedResponder responder;
    std::unique_ptr<TDM_QVNFilter> dm_;
};

TEST_F(FilterSetup, ShowsTheStoredSettingsOrTheDefaults) {
    auto stored = model("O'Neil 6");
    EXPECT_FALSE(stored->entries.enabled);
    EXPECT_EQ(stored->entries.passband, "250");
    EXPECT_EQ(stored->entries.order, "12");
    EXPECT_EQ(stored->entries.fromDeg, "-10.0");
    EXPECT_EQ(stored->entries.toDeg, "40.0");
    EXPECT_EQ(stored->testBlock().FFTSize(), 2048);
    // The model is released before the data module it refers to, and both are released before new
    // rows are added.
    stored.reset();
    dm_.reset();

    addEngineType("T6", 2);
    // Engine 4 is activated but has no passband, and the model shows every setting at its default
    // with the filter disabled.
    addEngine(4, "GEN", "T6", {QVariant(), 12, -10, 40, true}); // one setting missing: all defaults
    auto defaults = model("T6");
    EXPECT_FALSE(defaults->entries.enabled);
    EXPECT_EQ(defaults->entries.passband, "300");
    EXPECT_EQ(defaults->entries.order, "20");
    EXPECT_EQ(defaults->entries.fromDeg, "-20.0");
    EXPECT_EQ(defaults->entries.toDeg, "45.0");
}

TEST_F(FilterSetup, WithoutDataSetsShowsNoChartsAndStillSaves) {
    auto m = model("T4");
    EXPECT_FALSE(m->hasData());
    EXPECT_FALSE(m->previewShown());
    // The four-stroke type's test block is 4096 samples, against 2048 for the two-stroke type.
    EXPECT_EQ(m->testBlock().FFTSize(), 4096);
    m->entries.fromDeg = "200";
    m->entries.toDeg = "200";
    ASSERT_TRUE(m->accept());
    // Without a data set, the equal pair 200/200 is saved as the half-turn range -180..180.
    EXPECT_EQ(engineField(3, "FilterFromDeg"), "-180");
    EXPECT_EQ(engineField(3, "FilterToDeg"), "180");
}

TEST_F(FilterSetup, OkValidatesAndWritesTheEightFieldsIntoEveryEngineOfTheTypeOnly) {
    auto m = model("O'Neil 6");
    // In order, the entries are enabled, passband, order, from and to. OK validates them first, so
    // 5000 becomes 1706 and 7 becomes 6, and the validated values are what gets written.
    m->entries = {true, "5000", "7", "200", "45"};
    ASSERT_TRUE(m->accept());
    EXPECT_EQ(m->entries.passband, "1706");
    EXPECT_EQ(m->entries.order, "6");
    for (int id : {1, 2}) {
        EXPECT_EQ(engineField(id, "FilterActivated"), "True") << id;
        EXPECT_EQ(engineField(id, "FilterPassbandHigh"), "1706") << id;
        EXPECT_EQ(engineField(id, "FilterOrder"), "6") << id;
        EXPECT_EQ(engineField(id, "FilterFromDeg"), "-160") << id; // without test data: into ±180
        EXPECT_EQ(engineField(id, "FilterToDeg"), "45") << id;
        EXPECT_EQ(engineField(id, "FilterType"), "LP") << id;
        EXPECT_EQ(engineField(id, "FilterWindowType"), "Butterworth") << id;
        EXPECT_EQ(engineField(id, "FilterPassbandLow"), "0") << id;
    }
    EXPECT_EQ(engineField(3, "FilterPassbandHigh"), "200");
    // Engine 3 is of another type: its passband stays 200, and it never gets the FilterType that
    // OK writes.
    EXPECT_EQ(engineField(3, "FilterType"), "");
}

TEST_F(FilterSetup, AnAngleThatIsNoNumberIsSavedAsItsDefault) {
    auto m = model("O'Neil 6");
    addDataSet(5, 1);
    m->entries = {true, "300", "20", "abc", "x"};
    ASSERT_TRUE(m->accept());
    // Angles that are not numbers are saved as the default window, -20° and 45°.
    EXPECT_EQ(engineField(2, "FilterFromDeg"), "-20");
    EXPECT_EQ(engineField(2, "FilterToDeg"), "45");
}

TEST_F(FilterSetup, PreviewsTheNewestDataSetOfTheEngine) {
    addDataSet(5, 1, "1..6", QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
    // Data set 6 has the later time, so it is the newest and is previewed; its cylinder range
    // "2..4" makes 2 the first cylinder and 4 the last.
    addDataSet(6, 1, "2..4", QDateTime(QDate(2026, 2, 1), QTime(9, 0)));
    addCylinder(6, 2, noisyTwoStroke(), 90, kTdcOffsetAt1024);
    auto m = model("O'Neil 6");
    ASSERT_TRUE(m->hasData());
    EXPECT_EQ(m->measureKey(), 6);
    EXPECT_EQ(m->cylinder(), 2);
    EXPECT_EQ(m->lastCylinder(), 4);
    ASSERT_TRUE(m->previewShown());
    const Series* raw = seriesOf(m->timeChart, "Raw");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->points.size(), size_t(kTwoStrokeSamples));
    // The filtered curve covers the window only: -10° .. 40° around TDC.
    const Series* filtered = seriesOf(m->timeChart, "Filtered");
    ASSERT_TRUE(filtered && !filtered->points.empty());
    // The engine's window -10°..40° bounds the filtered series, within 0.2° for the sample
    // spacing.
    EXPECT_NEAR(filtered->points.front().x, -10, 0.2);
    EXPECT_NEAR(filtered->points.back().x, 40, 0.2);
    // The response is 0.5 at the cut-off bin: 250 Hz / (100/60 Hz) = bin 150.
    const Series* g = seriesOf(m->freqChart, "G(f)");
    ASSERT_TRUE(g && g->points.size() > 150);
    // Engine 1's order is 12, yet the gain is 0.5 at the cut-off for any order, and the x value of
    // bin 150 comes back as 250 Hz.
    EXPECT_NEAR(g->points[150].y, 0.5, 1e-12);
    EXPECT_NEAR(g->points[150].x, 250, 1e-9);

    // Typing an odd order: the timer validates it with the focus on the order.
    m->entries.order = "7";
    // The edit timer validates only the field that has the focus, so the odd order 7 becomes 6.
    m->editTimerFired(SetupFocus::Order);
    EXPECT_EQ(m->entries.order, "6");
    m->selectDataSet(5);
    // Data set 5 allows cylinders 1..6, so cylinder 2 is kept, and a request for cylinder 9 is
    // clamped to the last cylinder, 6.
    EXPECT_EQ(m->cylinder(), 2); // kept: within 1..6
    EXPECT_EQ(m->setCylinder(9), 6);
}

TEST_F(FilterSetup, RefusesATestCurveLongerThanTheTestBlock) {
    addDataSet(5, 1);
    // Its 3000 samples exceed the 2048-sample test block of the two-stroke type.
    addCylinder(5, 1, std::vector<double>(3000, 1.0), 90, 0);
    responder.expectMessage("Attempt to resize FFTDatablock arrays to larger size");
    auto m = model("O'Neil 6");
    EXPECT_TRUE(m->hasData());
    EXPECT_FALSE(m->previewShown());
    // The refused resize leaves the block at its own length; the data set still counts as present,
    // but no preview is drawn.
    EXPECT_EQ(m->testBlock().DataLength, 2048);
}

TEST_F(FilterSetup, RunSetupWithoutAnEngineOfTheTypeShowsNoDialog) {
    // No engine has the type "Nobody", so only this message is expected, and no dialog is shown.
    responder.expectMessage("QVNFilter_setup: No match for engine name");
    Filter_RunSetup("Nobody");
}

TEST_F(FilterSetup, DialogOkWritesTheEntriesOfTheDialog) {
    // The callback plays the user: it types 400 into the passband field and clicks OK. Engines 1
    // and 2 must then hold 400, while engine 3 keeps 200.
    responder.expectModal("QVN Filter Setup", [](QDialog& dialog) {
        auto* fc = dialog.findChild<QLineEdit*>("Edit_PassbandHigh");
        fc->setText("400");
        dialog.findChild<QPushButton*>("Button_OK")->click();
        return platform::ui::mrNone;
    });
    Filter_RunSetup("O'Neil 6");
    EXPECT_EQ(engineField(1, "FilterPassbandHigh"), "400");
    EXPECT_EQ(engineField(2, "FilterPassbandHigh"), "400");
    EXPECT_EQ(engineField(3, "FilterPassbandHigh"), "200");
}

TEST_F(FilterSetup, AboutBoxShowsTheLibrarysVersion) {
    // A path with no library gives "Version: undefined"; the built library's text starts with
    // "Version : ", with a space before the colon.
    EXPECT_EQ(filterVersionText(root_.filePath("none.so")), "Version: undefined");
    const QString version = filterVersionText(QStringLiteral(VENTRIX_FILTER_LIBRARY));
    EXPECT_TRUE(version.startsWith("Version : ")) << version.toStdString();
    EXPECT_GT(version.size(), 10);
}

} // namespace
} // namespace qvnfilter::test
