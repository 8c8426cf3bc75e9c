// The recalculation of an engine's data sets, the filter plug-in's call from the calculation, and the
// recalculation dialog, on a vessel of their own. The curves are the fake datalogger's default case, whose
// results are known (expectCaseResults).

#include "app/measure/QVNW_Recalc.h"
#include "platform/db/TableFile.h"
#include "platform/os/Folders.h"
#include "platform/rtl/LineText.h"
#include "plugins/QVNFilter/QVNFilter_Filter.h"
#include "plugins/fakes/QVNDLogFake/FakeMeasurementData.h"
#include "tests/app/MeasureTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

namespace qvnw::test {
namespace {

using platform::db::Table;
using ventrix::test::ScriptedResponder;

// Returns the stored raw curve as the filtered one and notes which row it was asked for.
class RecordingFilter : public CylinderFilter {
public:
    // Records each call as "MeasureKey/cylinder" from the current Measure row, then runs the
    // optional during hook, which tests use to check state or to throw mid-run. It returns the
    // stored raw lines unchanged, so results equal the unfiltered case.
    QStringList filteredCurve(TDM_QVNW& dm, int cylNo) override {
        calls << QStringLiteral("%1/%2").arg(dm.TBL_Measure.FieldByName("MeasureKey").AsInteger()).arg(cylNo);
        if (during)
            during();
        return platform::rtl::lines::read(dm.TBL_Measure.FieldByName("CylinderRAW").AsString());
    }
    // One entry per filtered cylinder, in call order; a cylinder may appear more than once.
    QStringList calls;
    std::function<void()> during;
};

// Logs "start N" and each step into a list the fixture owns, and ignores cylinder calls. The log
// thus outlives the progress object, which the factory hands over as a unique_ptr.
class RecordingProgress : public RecalcProgress {
public:
    explicit RecordingProgress(QStringList& log) : log_(log) {}
    void start(int count) override { log_ << QStringLiteral("start %1").arg(count); }
    void step() override { log_ << QStringLiteral("step"); }
    void cylinder() override {}

private:
    QStringList& log_;
};

class RecalculateTest : public MeasureEnv {
protected:
    // Builds four data sets for one engine: keys 1, 2, 3 and the calibration set -1, each with
    // three cylinders of the fake case data. Every row is given a -1.0 Pmi marker, and Mean is
    // left on set 2. The tests can then tell which sets were recalculated and whether the tables
    // were put back.
    void SetUp() override {
        MeasureEnv::SetUp();
        addEngine({});
        for (int key : {1, 2, 3, -1}) {
            addDataSet(key, kEngineNo, QDateTime(QDate(2026, 1, 10 + key), QTime(12, 0)), false, {1, 2, 3});
            for (int cyl = 1; cyl <= 3; ++cyl) {
                ventrix::fakes::writeCylinderData(kEngineNo, key, cyl, false);
                // What an older setting left: an offset the list will replace, and no results.
                setRow(key, cyl, "TDCOffset", cyl == 2 ? 167.80 : 0.0);
                setRow(key, cyl, "Pmi", -1.0);
            }
        }
        // Cylinder 2's line is no number: its stored offset (already the case's) stays.
        setEngine("TDCOffsets", "47.80\r\nabc\r\n287.80");
        // With the filter on, each cylinder's curve comes from the filter in the options, or from
        // the plug-in when none is given.
        setEngine("FilterActivated", true);
        // This filtered Mean, its row and open key 2 are the state expectTablesAsTheyWere wants
        // back after every run.
        dm().TBL_Mean.setFilter("MeasureKey = 2");
        dm().TBL_Mean.setFiltered(true);
        dm().TBL_Mean.First();
        dm().OpenMeasureKey = 2;
    }
    // Resets the program folder after tests that point it at an empty directory.
    void TearDown() override {
        platform::os::setProgramFolder({});
        MeasureEnv::TearDown();
    }

    // Finds the Measure row by (MeasureKey, CylinderNo) and posts one field. A failed ASSERT
    // returns only from this helper, not from the test.
    void setRow(int key, int cyl, const char* field, const QVariant& value) {
        Table& meas = dm().TBL_Measure;
        ASSERT_TRUE(meas.FindKey({key, cyl}));
        platform::db::editAndPost(meas, [&] { meas.FieldByName(field).setValue(value); });
    }
    void setEngine(const char* field, const QVariant& value) {
        Table& engines = dm().TBL_Engines;
        platform::db::editAndPost(engines, [&] { engines.FieldByName(field).setValue(value); });
    }
    // Reads one MeasData column of a data set by SQL, as text, ordered by cylinder number.
    QStringList column(const char* field, int key) const {
        return sql(ventrix::schema::kMeasDataTable,
                   QStringLiteral("SELECT %1 FROM MeasData WHERE MeasureKey = %2 ORDER BY CylinderNo")
                       .arg(field)
                       .arg(key));
    }
    // Options with the recording filter and a factory that hands each recalculation a
    // RecordingProgress writing into progress.
    RecalculateOptions withFilter(RecordingFilter& filter) {
        return {&filter, [this](TDM_QVNW&) { return std::make_unique<RecordingProgress>(progress); }};
    }
    // Pmi still at -1.0 on all three cylinders, the marker SetUp left, means the set was not
    // recalculated.
    void expectUntouched(int key) const {
        EXPECT_EQ(column("Pmi", key), QStringList({"-1.0", "-1.0", "-1.0"})) << "data set " << key;
    }
    // Checks that the Mean filter, its row, the open key and the engine row are as SetUp left
    // them, and that Measure is unfiltered.
    void expectTablesAsTheyWere() {
        EXPECT_EQ(dm().TBL_Mean.Filter(), "MeasureKey = 2");
        EXPECT_TRUE(dm().TBL_Mean.Filtered());
        EXPECT_EQ(dm().TBL_Mean.FieldByName("MeasureKey").AsInteger(), 2);
        EXPECT_FALSE(dm().TBL_Measure.Filtered());
        EXPECT_EQ(dm().OpenMeasureKey, 2);
        EXPECT_EQ(dm().TBL_Engines.FieldByName("IDNumber").AsInteger(), kEngineNo);
        // The reads made under one lock of the engine files end with the call: nothing holds them.
        for (Table* t : {&dm().TBL_Engines, &dm().TBL_EngineTypes})
            EXPECT_FALSE(platform::db::Connection::open(t->openFilePath()).inTransaction())
                << qPrintable(t->TableName());
    }

    // Log written by RecordingProgress. It stays empty when no progress object was asked for.
    QStringList progress;
};

// Without asking, all four sets are recalculated. Cylinders 1 and 3 take 47.8 and 287.8 from the
// engine's list, and cylinder 2's unparsable line keeps its stored 167.8. The progress is told 4
// and then steps four times.
TEST_F(RecalculateTest, WithoutAskingRecalculatesEverySetWithTheEnginesOffsets) {
    RecordingFilter filter;
    RecalculateEngine(dm(), kEngineNo, false, withFilter(filter));
    for (int key : {1, 2, 3, -1}) {
        EXPECT_EQ(column("TDCOffset", key), QStringList({"47.8", "167.8", "287.8"})) << key;
        expectCaseResults(key);
    }
    // Data sets in key order, each cylinder once at least (the correction loop may repeat one).
    EXPECT_EQ(filter.calls.first(), "-1/1");
    EXPECT_TRUE(filter.calls.contains("3/3"));
    EXPECT_EQ(progress, QStringList({"start 4", "step", "step", "step", "step"}));
    expectTablesAsTheyWere();
}

// Answering No recalculates only set -1; sets 1 to 3 keep the -1.0 marker. A single set gets no
// progress object, so the log stays empty.
TEST_F(RecalculateTest, AskAnsweredNoRecalculatesOnlyTheCalibrationSet) {
    RecordingFilter filter;
    ScriptedResponder responder;
    responder.expectMessage("Do you also want to recalculate existing datasets for this engine ?",
                            platform::ui::mrNo);
    RecalculateEngine(dm(), kEngineNo, true, withFilter(filter));
    expectCaseResults(-1);
    for (int key : {1, 2, 3})
        expectUntouched(key);
    EXPECT_TRUE(progress.isEmpty()) << "one data set: no progress window";
    expectTablesAsTheyWere();
}

// With the ordinary sets' mean rows deleted there is nothing to ask about, so any prompt would
// fail the responder.
TEST_F(RecalculateTest, AskWithoutOrdinarySetsAsksNothing) {
    for (int key : {1, 2, 3})
        ASSERT_EQ(sql(ventrix::schema::kMeanDataTable,
                      QStringLiteral("DELETE FROM MeanData WHERE MeasureKey = %1").arg(key)),
                  QStringList());
    // Refresh lets the table see the rows removed by SQL.
    dm().TBL_Mean.Refresh();
    RecordingFilter filter;
    ScriptedResponder responder; // fails on any prompt
    RecalculateEngine(dm(), kEngineNo, true, withFilter(filter));
    expectCaseResults(-1);
}

// An empty program folder holds no filter library, and with no filter given the plug-in must load.
// The call throws EDLLLoadError, and every set still has its marker.
TEST_F(RecalculateTest, MissingFilterLibraryStopsWithItsMessageAndPutsTheTablesBack) {
    QTemporaryDir empty;
    platform::os::setProgramFolder(empty.path());
    try {
        RecalculateEngine(dm(), kEngineNo, false, {nullptr, [this](TDM_QVNW&) {
                                                       return std::make_unique<RecordingProgress>(progress);
                                                   }});
        FAIL() << "recalculated without the filter library";
    } catch (const EDLLLoadError& e) {
        EXPECT_EQ(e.message(), "Unable to load Filter DLL");
    }
    for (int key : {1, 2, 3, -1})
        expectUntouched(key);
    expectTablesAsTheyWere();
}

// With no filter in the options, the plug-in is used. Its curve for set -1 is rebuilt here with
// FilterCurve and default settings for comparison, while the unasked set 1 keeps empty filtered
// curves.
TEST_F(RecalculateTest, WithTheFilterPlugInEachRowIsCalculatedFromItsFilteredCurve) {
    // The plug-in of the program folder, loaded for every call.
    ScriptedResponder responder;
    responder.expectMessage("Do you also want to recalculate existing datasets", platform::ui::mrNo);
    RecalculateEngine(dm(), kEngineNo, true);
    const QStringList pmi = column("Pmi", -1);
    // Pmi of the default case without filtering, the baseline the 2 % tolerance below is taken
    // from.
    const double caseResults[] = {18.443440175000006, 18.495228474999998, 18.004382625000012};
    for (int cyl = 1; cyl <= 3; ++cyl) {
        Table& meas = dm().TBL_Measure;
        ASSERT_TRUE(meas.FindKey({-1, cyl}));
        const std::vector<double> raw = qvnfilter::curveValues(meas.FieldByName("CylinderRAW").AsString());
        const QString expected =
            qvnfilter::FilterCurve(raw, 2, meas.FieldByName("RPM").AsFloat(),
                                   meas.FieldByName("TDCOffset").AsFloat(), qvnfilter::FilterSettings{});
        EXPECT_EQ(meas.FieldByName("CylinderRAWFilter").AsString(), expected) << cyl;
        // Low-pass filtering moves the indicated pressure a little, not much.
        EXPECT_NEAR(pmi[cyl - 1].toDouble(), caseResults[cyl - 1], 0.02 * caseResults[cyl - 1]) << cyl;
    }
    EXPECT_EQ(column("CylinderRAWFilter", 1), QStringList({"", "", ""}));
    expectTablesAsTheyWere();
}

// At each step, ReadsAtEachSet logs any engine table whose file is still inside a transaction. A
// log holding only steps shows that each set's reads were released before the next set began.
TEST_F(RecalculateTest, TheFilterPlugInLetsGoOfTheEngineFilesBetweenDataSets) {
    // Another program may change an engine while a long recalculation runs: not only once it ends.
    class ReadsAtEachSet : public RecalcProgress {
    public:
        explicit ReadsAtEachSet(TDM_QVNW& dm, QStringList& log) : dm_(dm), log_(log) {}
        void start(int) override {}
        void step() override {
            for (Table* t : {&dm_.TBL_Engines, &dm_.TBL_EngineTypes})
                if (platform::db::Connection::open(t->openFilePath()).inTransaction())
                    log_ << t->TableName() + QStringLiteral(" still read at a new data set");
            log_ << QStringLiteral("step");
        }
        void cylinder() override {}

    private:
        TDM_QVNW& dm_;
        QStringList& log_;
    };
    RecalculateEngine(dm(), kEngineNo, false, {nullptr, [this](TDM_QVNW& dm) {
                                                   return std::make_unique<ReadsAtEachSet>(dm, progress);
                                               }});
    // Four plain steps: the plug-in ran for every set, and no set is left with an empty filtered
    // curve.
    EXPECT_EQ(progress, QStringList({"step", "step", "step", "step"}));
    for (int key : {1, 2, 3, -1})
        EXPECT_EQ(column("CylinderRAWFilter", key).count(""), 0) << "data set " << key << " was filtered";
    expectTablesAsTheyWere();
}

// The empty raw curve of set -1, cylinder 1, makes the plug-in fail. The error carries the
// plug-in's status, and the old filtered text planted here stays in the file.
TEST_F(RecalculateTest, FilterThatWritesNothingFailsTheCalculation) {
    // An empty curve: the plug-in's status says why and no stale filtered curve is used.
    setRow(-1, 1, "CylinderRAW", QString());
    setRow(-1, 1, "CylinderRAWFilter", QStringLiteral("1.0\r\n2.0\r\n"));
    ScriptedResponder responder;
    responder.expectMessage("Do you also want to recalculate existing datasets", platform::ui::mrNo);
    try {
        RecalculateEngine(dm(), kEngineNo, true);
        FAIL() << "calculated from a curve the filter did not write";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.message(), "Filtering cylinder 1 failed: Datalength of 0 passed to FFT create");
    }
    EXPECT_EQ(column("CylinderRAWFilter", -1).value(0), "1.0\r\n2.0\r\n");
    expectTablesAsTheyWere();
}

// A recalculation that stops in the middle of a data set (here the filter of its last cylinder fails) leaves
// that set as it was, its new TDC offsets and cylinder results included; the sets before it are done whole.
TEST_F(RecalculateTest, ASetTheRecalculationCouldNotFinishStaysAsItWas) {
    // Set 2's offsets and mean values are captured before the run, for comparison after the
    // failure.
    const QStringList offsetsOf2 = column("TDCOffset", 2);
    const QStringList meanOf2 =
        sql(ventrix::schema::kMeanDataTable,
            "SELECT IFNULL(MeanPmi, 'blank') || ' ' || IFNULL(MeanTDCOffset, 'blank') "
            "FROM MeanData WHERE MeasureKey = 2");
    RecordingFilter filter;
    // Sets run in key order, so this throws on set 2's third cylinder, after sets -1 and 1 are
    // finished.
    filter.during = [&] {
        if (filter.calls.last() == "2/3")
            throw platform::Exception(QStringLiteral("the filter failed"));
    };
    EXPECT_THROW(RecalculateEngine(dm(), kEngineNo, false, withFilter(filter)), platform::Exception);
    for (int key : {-1, 1}) {
        EXPECT_EQ(column("TDCOffset", key), QStringList({"47.8", "167.8", "287.8"})) << key;
        expectCaseResults(key);
    }
    EXPECT_EQ(column("TDCOffset", 2), offsetsOf2) << "no new offset without its results";
    expectUntouched(2);
    EXPECT_EQ(sql(ventrix::schema::kMeanDataTable,
                  "SELECT IFNULL(MeanPmi, 'blank') || ' ' || IFNULL(MeanTDCOffset, 'blank') FROM MeanData "
                  "WHERE MeasureKey = 2"),
              meanOf2);
    expectUntouched(3);
    expectTablesAsTheyWere();
}

// The progress window a recalculation of several sets shows: the bar counts the sets, the labels follow the
// rows the recalculation stands on.
TEST_F(RecalculateTest, TheProgressWindowCountsTheSetsAndShowsTheRows) {
    // Drives the progress window directly. start shows it with the count as the maximum, each step
    // adds one, and cylinder shows the current Measure row's cylinder and the engine's name.
    TFRM_RecalcInfo info(dm());
    info.start(4);
    EXPECT_TRUE(info.isVisible());
    EXPECT_EQ(info.windowTitle(), "Recalculating");
    auto* bar = info.findChild<QProgressBar*>("ProgressBar1");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->maximum(), 4);
    EXPECT_EQ(bar->value(), 0);
    for (int set = 1; set <= 2; ++set)
        info.step();
    EXPECT_EQ(bar->value(), 2);
    ASSERT_TRUE(dm().TBL_Measure.FindKey({2, 3}));
    info.cylinder();
    EXPECT_EQ(info.findChild<QLabel*>("DBText_CylinderNo")->text(), "3");
    EXPECT_EQ(info.findChild<QLabel*>("DBText_EngineName")->text(),
              dm().TBL_Engines.FieldByName("Name").AsString());
}

// Same vessel and fixture, used here for the recalculation dialog.
class RecalcDialogTest : public RecalculateTest {};

// The during hook runs inside the recalculation. It checks that the dialog is disabled and
// running, then clicks Recalculate once more; a single "start 4" shows that the nested click
// started nothing.
TEST_F(RecalcDialogTest, RecalculateRunsForTheChosenEngineAndTakesNoInputMeanwhile) {
    RecordingFilter filter;
    TFRM_Recalc dialog(dm(), nullptr, withFilter(filter));
    EXPECT_EQ(dialog.windowTitle(), "Recalculate datasets");
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("CheckBox_RecalcData")->isEnabled());
    int nested = 0;
    filter.during = [&] {
        EXPECT_FALSE(dialog.isEnabled());
        EXPECT_TRUE(dialog.running());
        if (nested++ == 0)
            dialog.findChild<QPushButton*>("Button_Recalculate")->click(); // ignored while running
    };
    dialog.findChild<QPushButton*>("Button_Recalculate")->click();
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_FALSE(dialog.running());
    for (int key : {1, 2, 3, -1})
        expectCaseResults(key);
    EXPECT_EQ(progress.count("start 4"), 1) << "no nested recalculation";
}

// The load error is shown as a message and the dialog becomes usable again. Help then shows its
// fixed text, the second expected message.
TEST_F(RecalcDialogTest, AnErrorIsShownAndTheDialogTakesInputAgain) {
    QTemporaryDir empty;
    platform::os::setProgramFolder(empty.path());
    ScriptedResponder responder;
    responder.expectMessage("Recalculation stopped: Unable to load Filter DLL");
    responder.expectMessage("Help system is not yet implemented for this feature");
    TFRM_Recalc dialog(dm(), nullptr);
    dialog.findChild<QPushButton*>("Button_Recalculate")->click();
    EXPECT_TRUE(dialog.isEnabled());
    expectTablesAsTheyWere();
    dialog.findChild<QPushButton*>("Button_Help")->click();
}

} // namespace
} // namespace qvnw::test
