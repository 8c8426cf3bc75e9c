// Filter_FilterCylinder on a vessel's tables: which settings it reads, what it writes, and that every
// fault comes back as a failed status with the row's CylinderRAWFilter left as it was.

#include "platform/os/Folders.h"
#include "plugins/QVNFilter/QVNFilter_Filter.h"
#include "plugins/QVNFilter/QVNFilter_Main.h"
#include "shared/pluginhost/PluginEntryPoints.h"
#include "tests/plugins/filter/FilterCurves.h"
#include "tests/plugins/filter/FilterDataFolder.h"
#include "tests/support/ScriptedResponder.h"

#include <QFileInfo>

namespace qvnfilter::test {
namespace {

// The fixture adds one two-stroke engine type "T2", engine 1 of that type without filter settings,
// and data set 5 on engine 1; each test then adds the cylinder rows it needs.
class FilterCylinder : public FilterDataFolder {
protected:
    void SetUp() override {
        // The base SetUp has to run first, because it creates the tables that the rows added next
        // go into.
        FilterDataFolder::SetUp();
        addEngineType("T2", 2);
        addEngine(1, "ME1", "T2");
        addDataSet(5, 1);
    }
    // The tests register on it the messages the plug-in is expected to show.
    ventrix::test::ScriptedResponder responder;
};

TEST_F(FilterCylinder, WritesTheFilteredCurveWithTheDefaultsWhenASettingIsMissing) {
    // The row starts with "stale" filtered text so that the comparison below shows it was
    // overwritten; engine 1 stores no settings, so the defaults apply.
    addCylinder(5, 1, noisyTwoStroke(), 90, kTdcOffsetAt1024, "stale");
    const FilterResult r = Filter_FilterCylinder(5, 1);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    const QStringList lines = filteredLines(5, 1);
    // The stored text has to equal exactly what FilterCurve gives for the same curve, stroke,
    // speed and offset with the default settings.
    EXPECT_EQ(filteredText(5, 1), FilterCurve(noisyTwoStroke(), 2, 90, kTdcOffsetAt1024, FilterSettings{}));
    EXPECT_EQ(lines.value(1064), "28.3940"); // the pulse alone inside the window
    EXPECT_EQ(lines.value(1400), "10.2357"); // raw outside
}

TEST_F(FilterCylinder, TakesTheEngineSettings) {
    // Engine 2 stores passband 150, order 8 and the window -10°..30°. The EXPECT_NE below proves
    // that these settings were used rather than the defaults.
    addEngine(2, "ME2", "T2", {150, 8, -10, 30});
    addDataSet(6, 2);
    addCylinder(6, 3, noisyTwoStroke(), 90, kTdcOffsetAt1024);
    ASSERT_TRUE(Filter_FilterCylinder(6, 3).ok);
    EXPECT_EQ(filteredText(6, 3), FilterCurve(noisyTwoStroke(), 2, 90, kTdcOffsetAt1024, {150, 8, -10, 30}));
    EXPECT_NE(filteredText(6, 3), FilterCurve(noisyTwoStroke(), 2, 90, kTdcOffsetAt1024, FilterSettings{}));
}

TEST_F(FilterCylinder, FailsWithAReasonAndLeavesTheStoredCurve) {
    addCylinderText(5, 1, QString(), 90, 0, "earlier");        // no samples
    addCylinderText(5, 2, "1.0\r\nabc\r\n", 90, 0, "earlier"); // a line that is no number
    // Engine 3 names the engine type "Missing", which is never added, so the lookup of its type
    // fails and the plug-in shows the message expected below.
    addEngine(3, "ME3", "Missing");
    addDataSet(7, 3);
    addCylinder(7, 1, noisyTwoStroke(), 90, 0, "earlier");
    responder.expectMessage("QVNFilter_Main: no matching EngineType");
    struct Case {
        int key, cylinder;
        const char* reason;
    };
    // The faults are: empty raw text, which gives an FFT of length zero; a line that is not a
    // number, reported by its text; cylinder 9, which has no row; data set 8, which was never
    // added; and data set 7, whose engine has no engine type.
    for (const Case c : {Case{5, 1, "Datalength of 0 passed to FFT create"},
                         {5, 2, "abc"},
                         {5, 9, "MeasData.DB has no row for data set 5, cylinder 9"},
                         {8, 1, "Data set 8 was not found in MeanData.DB"},
                         {7, 1, "The engine type of engine 3 was not found"}}) {
        const FilterResult r = Filter_FilterCylinder(c.key, c.cylinder);
        EXPECT_FALSE(r.ok) << c.key << "/" << c.cylinder;
        EXPECT_TRUE(r.message.contains(QString::fromLatin1(c.reason))) << r.message.toStdString();
    }
    // After every failure, the rows that were given text earlier still hold it, so a failed
    // filtering writes nothing.
    EXPECT_EQ(filteredText(5, 1), "earlier");
    EXPECT_EQ(filteredText(5, 2), "earlier");
    EXPECT_EQ(filteredText(7, 1), "earlier");
}

TEST_F(FilterCylinder, FourStrokeCurveIsFilteredAroundTheHigherCandidate) {
    addEngineType("T4", 4);
    addEngine(4, "AUX", "T4");
    addDataSet(9, 4);
    // The first candidate pulse has height 10 at sample 1024 and the second has height 60 at
    // sample 3072. With offset 180, the TDC should be the second, higher candidate.
    const std::vector<double> curve = fourStrokeCurve(4096, 1024, 10, 60);
    addCylinder(9, 1, curve, 500, 180);
    ASSERT_TRUE(Filter_FilterCylinder(9, 1).ok);
    EXPECT_EQ(filteredText(9, 1), FilterCurve(curve, 4, 500, 180, FilterSettings{}));
}

TEST_F(FilterCylinder, TheTwoOtherEntryPointsOnlySayTheyAreNotThere) {
    addCylinder(5, 1, noisyTwoStroke(), 90, 0, "earlier");
    // Both entry points are expected only to show these messages, and the stored filtered text
    // must stay unchanged.
    responder.expectMessage("QVNFilter_Main: Filter_FilterMeasurement. Not implemented yet...");
    responder.expectMessage("QVNFilter_Main: RunFilter.\rFiltering of measurements is not supported");
    Filter_FilterMeasurement();
    RunFilter();
    EXPECT_EQ(filteredText(5, 1), "earlier");
}

TEST_F(FilterCylinder, TheLibraryGivesItsStatusAndReasonAcrossTheBoundary) {
    addCylinder(5, 1, noisyTwoStroke(), 90, kTdcOffsetAt1024);
    // The program folder is set to the folder of the built library before loading it, and it is
    // reset to empty at the end.
    platform::os::setProgramFolder(QFileInfo(QStringLiteral(VENTRIX_FILTER_LIBRARY)).absolutePath());
    // The error sink ignores every row here; only the status codes and the fault text are checked.
    ventrix::FilterEntryPoints library([](const platform::os::PluginError&) {});
    ASSERT_TRUE(library.load(QString::fromLatin1(ventrix::kFilterLibrary)))
        << library.errorString().toStdString();
    // The buffer starts zeroed; on flFault the library puts the reason into it, which
    // fromShortString turns back into a QString.
    ShortString fault{};
    EXPECT_EQ(library.Filter_FilterCylinder(5, 1, &fault), flOk);
    EXPECT_EQ(filteredLines(5, 1).value(1064), "28.3940");
    EXPECT_EQ(library.Filter_FilterCylinder(5, 9, &fault), flFault);
    EXPECT_EQ(corvel::fromShortString(&fault), "MeasData.DB has no row for data set 5, cylinder 9");
    library.unload();
    platform::os::setProgramFolder({});
    // After unload the entry point is no longer bound.
    EXPECT_FALSE(library.Filter_FilterCylinder.bound());
}

} // namespace
} // namespace qvnfilter::test
