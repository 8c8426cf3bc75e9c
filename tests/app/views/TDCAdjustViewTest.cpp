// The tool window's TDC page in the main window, offscreen: Enter and the spinners recalculate the adjusted
// cylinder once and move its drawn curve, the cylinder buttons step through the cylinders, the view shown
// is drawn again, and "Save offset" on a calibration of cylinder 1 stores every cylinder's offset from the
// firing order and recalculates the engine's data sets as the user answers.

#include "app/measure/QVNW_Recalc.h"
#include "base/schema/TableNames.h"
#include "platform/chart/ChartWidget.h"
#include "tests/app/views/MainViewsEnv.h"
#include "tests/app/views/PressureDiagramFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using platform::chart::Series;
using platform::ui::mrNo;
using platform::ui::mrYes;
using qvnw::MainAction;
using qvnw::TFRM_QVNMain;
using qvnw::apptest::MainViewsTest;
using ventrix::test::ScriptedResponder;

constexpr int32_t kCalibrationKey = -1; // cylinder 1 only
constexpr int32_t kDataKey = 5;         // all six cylinders
constexpr double kStoredOffset = -170;  // every row's TDCOffset before a recalculation

class TDCAdjustViewTest : public MainViewsTest {
protected:
    void SetUp() override {
        MainViewsTest::SetUp();
        platform::db::editAndPost(dm().TBL_EngineTypes, [&] {
            setAll(dm().TBL_EngineTypes,
                   {{"FiringOrder", "1-5-3-4-2-6"}, {"CylStroke", 200.0}, {"ConnectingRod", 500.0}});
        });
        addSet(kCalibrationKey, {}, {{1, {}}});
        // 360 samples a cycle, one degree apart, peaking at sample 180: with offset o the peak lies at
        // 180 + o degrees, brought into -180 .. 180.
        std::vector<double> p;
        for (int i = 0; i < 360; ++i)
            p.push_back(std::max(1.0, 100 - 0.1 * (i - 180) * (i - 180)));
        const Values conversion{{"CylinderMult1", 1.0},
                                {"CylinderMult2", 1.0},
                                {"CylFloatingZero", false},
                                {"CylismASensor", false},
                                {"NumRevsMeasured", 1}};
        platform::db::Table& r = dm().TBL_Measure;
        for (r.First(); !r.Eof(); r.Next())
            platform::db::editAndPost(r, [&] {
                setAll(r, conversion);
                r.FieldByName("TDCOffset").setAsFloat(kStoredOffset);
                r.FieldByName("CylinderRAW").setAsString(qvnw::test::memo(p));
            });
        platform::db::Table& m = dm().TBL_Mean;
        for (m.First(); !m.Eof(); m.Next())
            platform::db::editAndPost(m, [&] {
                m.FieldByName("MeanCylinderMult1").setAsFloat(1.0);
                m.FieldByName("MeanCylinderMult2").setAsFloat(1.0);
                m.FieldByName("MeanNumRevsMeasured").setAsInteger(1);
                m.FieldByName("MeasureTime").setAsDateTime(QDateTime(QDate(1899, 12, 30), QTime(10, 30)));
            });
    }

    // The window in the TDC-adjust state on the open set's cylinder, its recalculations counted.
    TFRM_QVNMain& adjust(ScriptedResponder& responder, int32_t key, int cylinder,
                         const QStringList& offsets) {
        TFRM_QVNMain& w = createWindow(responder);
        w.setTDCRecalculation([this](qvnw::TDM_QVNW& dm, int cyl) {
            recalculated << cyl;
            qvnw::RecalculateTDCCylinder(dm, cyl);
        });
        openSet(key);
        dm().CurrentCylinder = cylinder;
        dm().TDCOffsetList = offsets;
        w.ShowTDCAdjust(true);
        return w;
    }
    void setStoredOffsets(const QString& text) {
        platform::db::editAndPost(dm().TBL_Engines,
                                  [&] { dm().TBL_Engines.FieldByName("TDCOffsets").setAsString(text); });
    }

    QLineEdit* field() { return toolBox_->control<QLineEdit>("EDIT_TDCOffset"); }
    QString existing() { return toolBox_->control<QLabel>("LBL_TDCOffsetExisting")->text(); }
    void enter(const QString& text) {
        field()->setText(text);
        QTest::keyClick(field(), Qt::Key_Return);
    }
    void click(const char* button) { toolBox_->control<QAbstractButton>(button)->click(); }

    // The crank angle at which the drawn curve of the cylinder peaks.
    double drawnPeak(int cylinder) {
        const Series* s =
            window_->pressureChart()->chart().findSeries(QStringLiteral("Cyl_Angle_%1").arg(cylinder));
        if (!s || s->points.empty())
            throw std::runtime_error("no curve drawn");
        auto top = std::max_element(s->points.begin(), s->points.end(),
                                    [](const auto& a, const auto& b) { return a.y < b.y; });
        return top->x;
    }
    // A stored MeasData.DB value, read from the file.
    double stored(int32_t key, int cylinder, const char* field) {
        return sql(ventrix::schema::kMeasDataTable,
                   QStringLiteral("SELECT %1 FROM MeasData WHERE MeasureKey = ? AND CylinderNo = ?")
                       .arg(field),
                   {key, cylinder})
            .value(0)
            .toDouble();
    }

    QList<int> recalculated;
};

TEST_F(TDCAdjustViewTest, EnterRecalculatesTheCylinderOnceAndMovesItsCurve) {
    ScriptedResponder responder;
    setStoredOffsets("-170\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
    adjust(responder, kCalibrationKey, 1, {"-170"});
    EXPECT_EQ(field()->text(), "-170");
    EXPECT_EQ(existing(), QString("-170") + QChar(0xB0));
    EXPECT_FALSE(toolBox_->isSaveOffsetEnabled()) << "the list is what the engine stores";
    EXPECT_DOUBLE_EQ(drawnPeak(1), 10); // 180 - 170

    enter("12.3");
    EXPECT_EQ(recalculated, QList<int>{1});
    EXPECT_EQ(dm().TDCOffsetList, QStringList{"12.30"});
    EXPECT_TRUE(toolBox_->isSaveOffsetEnabled());
    EXPECT_DOUBLE_EQ(drawnPeak(1), -167.7); // 180 + 12.3 - 360
    // The adjustment is the list's: the row's stored offset is the engine's business.
    EXPECT_DOUBLE_EQ(stored(kCalibrationKey, 1, "TDCOffset"), kStoredOffset);

    enter("12.30"); // the line's text: nothing to do
    EXPECT_EQ(recalculated, QList<int>{1});

    responder.expectMessage("'abc' is not a valid floating point value");
    enter("abc");
    responder.verifyAllUsed();
    EXPECT_EQ(recalculated, QList<int>{1});
    EXPECT_EQ(dm().TDCOffsetList, QStringList{"12.30"});
    EXPECT_DOUBLE_EQ(drawnPeak(1), -167.7);
}

TEST_F(TDCAdjustViewTest, SpinnersMoveTheOffsetAndApplyIt) {
    ScriptedResponder responder;
    adjust(responder, kCalibrationKey, 1, {"359.95"});
    // The engine stores no offset for the cylinder: the list's is pending from the start.
    EXPECT_EQ(existing(), QString("0") + QChar(0xB0));
    EXPECT_TRUE(toolBox_->isSaveOffsetEnabled());
    click("OvcSpinner_TDCAdjustCourse_Right");
    EXPECT_EQ(field()->text(), "1.95");
    EXPECT_EQ(dm().TDCOffsetList, QStringList{"1.95"});
    EXPECT_DOUBLE_EQ(drawnPeak(1), -178.05); // 180 + 1.95 - 360
    click("OvcSpinner_TDCAdjustFine_Left");
    EXPECT_EQ(field()->text(), "1.85");
    EXPECT_EQ(dm().TDCOffsetList, QStringList{"1.85"});
    EXPECT_EQ(recalculated, (QList<int>{1, 1}));
    EXPECT_TRUE(toolBox_->control<QToolButton>("OvcSpinner_TDCAdjustFine_Left")->autoRepeat());
}

TEST_F(TDCAdjustViewTest, CylinderButtonsStepThroughTheCylinders) {
    ScriptedResponder responder;
    TFRM_QVNMain& w = adjust(responder, kDataKey, 1, {"-170", "-160", "-150", "-140", "-130", "-120"});
    using B = qvnw::TDCCylinderButtons;
    EXPECT_EQ(toolBox_->tdcCylinderButtons(), (B{false, false, true, true}));
    // Cylinder k is drawn with its line of the list: its peak at 180 + offset.
    const struct {
        const char* button;
        int cylinder;
        B enabled;
    } steps[] = {{"SBTN_TDCAdjust_CylNext", 2, {true, true, true, true}},
                 {"SBTN_TDCAdjust_CylLast", 6, {true, true, false, false}},
                 {"SBTN_TDCAdjust_CylPrev", 5, {true, true, true, true}},
                 {"SBTN_TDCAdjust_CylFirst", 1, {false, false, true, true}}};
    for (const auto& step : steps) {
        click(step.button);
        EXPECT_EQ(dm().CurrentCylinder, step.cylinder) << step.button;
        EXPECT_EQ(toolBox_->tdcCylinderButtons(), step.enabled) << step.button;
        EXPECT_EQ(w.viewTitle(), QStringLiteral("Adjust TDC offset - Cylinder %1").arg(step.cylinder));
        EXPECT_EQ(field()->text(), dm().TDCOffsetList[step.cylinder - 1]);
        EXPECT_DOUBLE_EQ(drawnPeak(step.cylinder), 180 - 170 + 10 * (step.cylinder - 1)) << step.button;
    }
    EXPECT_TRUE(recalculated.isEmpty()) << "moving recalculates nothing";
    EXPECT_EQ(errorMessages(), QStringList{});
}

// On a vee engine numbered by bank the buttons follow the display order: bank A's cylinders (odd crank
// numbers) first, then bank B's.
TEST_F(TDCAdjustViewTest, CylinderButtonsFollowTheDisplayOrderOfAVeeEngine) {
    addEngineType("V6", 6, true, {{"CylStroke", 200.0}, {"ConnectingRod", 500.0}});
    platform::db::editAndPost(dm().TBL_Engines,
                              [&] { dm().TBL_Engines.FieldByName("EngineType").setAsString("V6"); });
    ScriptedResponder responder;
    TFRM_QVNMain& w = adjust(responder, kDataKey, 1, {"0", "0", "0", "0", "0", "0"});
    const struct {
        const char* button;
        int cylinder;
        const char* shown;
    } steps[] = {{"SBTN_TDCAdjust_CylNext", 3, "A2"}, {"SBTN_TDCAdjust_CylNext", 5, "A3"},
                 {"SBTN_TDCAdjust_CylNext", 2, "B1"}, {"SBTN_TDCAdjust_CylPrev", 5, "A3"},
                 {"SBTN_TDCAdjust_CylLast", 6, "B3"}, {"SBTN_TDCAdjust_CylPrev", 4, "B2"}};
    for (const auto& step : steps) {
        click(step.button);
        EXPECT_EQ(dm().CurrentCylinder, step.cylinder) << step.shown;
        EXPECT_EQ(w.viewTitle(), QStringLiteral("Adjust TDC offset - Cylinder ") + step.shown);
    }
    EXPECT_EQ(errorMessages(), QStringList{});
}

TEST_F(TDCAdjustViewTest, TheViewShownIsDrawnAgainOrToldUndefined) {
    ScriptedResponder responder;
    TFRM_QVNMain& w = adjust(responder, kDataKey, 3, {"0", "0", "-170", "0", "0", "0"});
    run(MainAction::ViewNumeric);
    enter("-160");
    EXPECT_EQ(w.CurrentView(), int(qvnw::MainView::Numeric));
    EXPECT_EQ(recalculated, QList<int>{3});

    run(MainAction::ViewLightSpring); // keeps the TDC page, but the adjustment does not draw it
    responder.expectMessage("This view is undefined for TDC adjustment");
    enter("-150");
    responder.verifyAllUsed();
    EXPECT_EQ(w.CurrentView(), int(qvnw::MainView::PressureAngle));
    EXPECT_DOUBLE_EQ(drawnPeak(3), 30); // 180 - 150
}

TEST_F(TDCAdjustViewTest, ARecalculationThatFailsIsToldAndLogged) {
    ScriptedResponder responder;
    TFRM_QVNMain& w = adjust(responder, kCalibrationKey, 1, {"-170"});
    w.setTDCRecalculation([](qvnw::TDM_QVNW&, int) { throw platform::Exception("the curve is gone"); });
    responder.expectMessage(
        "Cylinder 1 could not be recalculated with the adjusted offset: the curve is gone");
    enter("-160");
    responder.verifyAllUsed();
    EXPECT_EQ(
        errorMessages(),
        QStringList{"Cylinder 1 could not be recalculated with the adjusted offset: the curve is gone"});
    // The list holds the new offset, still to be saved, and the curve shows it.
    EXPECT_EQ(dm().TDCOffsetList, QStringList{"-160.00"});
    EXPECT_TRUE(toolBox_->isSaveOffsetEnabled());
    EXPECT_DOUBLE_EQ(drawnPeak(1), 20);
}

// Cylinder 1 at 12.3 gives cylinder c 12.3 - 60 x (its place in the firing order 1-5-3-4-2-6), in 0 .. 360.
constexpr const char* kSavedOffsets = "12.30\r\n132.30\r\n252.30\r\n192.30\r\n312.30\r\n72.30\r\n";

struct SaveCase {
    const char* name;
    platform::ui::ModalResult answer;
    double dataSetCylinder2Offset; // the ordinary set's row afterwards
    const char* end;               // what the end of the recalculation says
};

class TDCAdjustSave : public TDCAdjustViewTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(TDCAdjustSave, CalibrationOfCylinder1StoresEveryCylinderAndRecalculatesAsAnswered) {
    const SaveCase& c = GetParam();
    ScriptedResponder responder;
    adjust(responder, kCalibrationKey, 1, {"-170"});
    enter("12.3");
    responder.expectMessage("Do you also want to recalculate existing datasets for this engine ?", c.answer);
    responder.expectMessage(c.end);
    click("BTN_TDCOffsetSave");
    responder.verifyAllUsed();
    EXPECT_EQ(
        sql(ventrix::schema::kEnginesTable, "SELECT TDCOffsets FROM Engines WHERE IDNumber = 1").value(0),
        kSavedOffsets);
    EXPECT_EQ(existing(), QString("12.30") + QChar(0xB0));
    EXPECT_FALSE(toolBox_->isSaveOffsetEnabled());
    // The recalculation gives every recalculated row the engine's stored offset of its cylinder.
    EXPECT_DOUBLE_EQ(stored(kCalibrationKey, 1, "TDCOffset"), 12.3);
    EXPECT_DOUBLE_EQ(stored(kDataKey, 2, "TDCOffset"), c.dataSetCylinder2Offset);
    EXPECT_EQ(dm().OpenMeasureKey, kCalibrationKey) << "the open set stays open";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, TDCAdjustSave,
    testing::Values(SaveCase{"NoOnlyTheCalibration", mrNo, kStoredOffset,
                             "1 data set of \"ME Port\" was recalculated with the saved "
                             "TDC offsets."},
                    SaveCase{"YesEveryDataSet", mrYes, 132.3,
                             "2 data sets of \"ME Port\" were recalculated with the saved "
                             "TDC offsets."}),
    [](const testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

// The recalculation "Save offset" starts shows its progress while it runs, and its end says how many data
// sets it recalculated once its window has gone and they are all stored.
TEST_F(TDCAdjustViewTest, SaveShowsTheRecalculationsProgressAndEndsWithTheNumberOfSets) {
    ScriptedResponder responder;
    adjust(responder, kCalibrationKey, 1, {"-170"});
    enter("12.3");
    class Progress : public qvnw::RecalcProgress {
    public:
        explicit Progress(QStringList& log) : log_(log) {}
        ~Progress() override { log_ << QStringLiteral("%1 cylinders, closed").arg(cylinders_); }
        void start(int count) override { log_ << QStringLiteral("start %1").arg(count); }
        void step() override { log_ << QStringLiteral("step"); }
        void cylinder() override { ++cylinders_; }

    private:
        QStringList& log_;
        int cylinders_ = 0;
    };
    QStringList progress;
    qvnw::RecalculateOptions options;
    options.progress = [&](qvnw::TDM_QVNW&) { return std::make_unique<Progress>(progress); };
    toolBox_->setRecalculateOptions(options);
    responder.expectMessage("Do you also want to recalculate existing datasets for this engine ?", mrYes);
    responder.expect(platform::ui::PromptKind::Message,
                     "2 data sets of \"ME Port\" were recalculated with the saved TDC offsets.",
                     [&](const platform::ui::Prompt& p) {
                         EXPECT_EQ(p.type, platform::ui::DialogType::Information);
                         EXPECT_EQ(progress.value(progress.size() - 1), "7 cylinders, closed");
                         EXPECT_DOUBLE_EQ(stored(kDataKey, 6, "TDCOffset"), 72.3);
                         return platform::ui::Answer{platform::ui::mrOk, {}};
                     });
    click("BTN_TDCOffsetSave");
    responder.verifyAllUsed();
    // The calibration set (one cylinder) and the ordinary set (six), a step each.
    EXPECT_EQ(progress, QStringList({"start 2", "step", "step", "7 cylinders, closed"}));
}

// A save that cannot store keeps the button for another try; offsets stored but not recalculated are told
// as that, and the button goes.
TEST_F(TDCAdjustViewTest, SaveThatFailsIsToldAndKeepsTheButton) {
    ScriptedResponder responder;
    adjust(responder, kCalibrationKey, 1, {"-170"});
    enter("12.3");
    dm().TBL_Engines.Close();
    responder.expectMessage("The TDC offsets could not be saved: ");
    click("BTN_TDCOffsetSave");
    responder.verifyAllUsed();
    EXPECT_TRUE(toolBox_->isSaveOffsetEnabled());
    EXPECT_EQ(
        sql(ventrix::schema::kEnginesTable, "SELECT TDCOffsets FROM Engines WHERE IDNumber = 1").value(0),
        "");
    // (The calculation's own rows of this curve are not this test's business.)
    const QStringList rows = errorMessages().filter("TDC offsets");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith("The TDC offsets could not be saved: Engines.DB has no engine"));
}

TEST_F(TDCAdjustViewTest, SavedButNotRecalculatedIsToldAndTheButtonGoes) {
    ScriptedResponder responder;
    adjust(responder, kCalibrationKey, 1, {"-170"});
    enter("12.3");
    // The recalculation looks the engine's type up by name and no longer finds it.
    platform::db::editAndPost(dm().TBL_Engines,
                              [&] { dm().TBL_Engines.FieldByName("EngineType").setAsString("Gone"); });
    responder.expectMessage(
        "The TDC offsets were saved, but the engine's data sets could not be recalculated");
    click("BTN_TDCOffsetSave");
    responder.verifyAllUsed();
    EXPECT_FALSE(toolBox_->isSaveOffsetEnabled());
    EXPECT_EQ(
        sql(ventrix::schema::kEnginesTable, "SELECT TDCOffsets FROM Engines WHERE IDNumber = 1").value(0),
        kSavedOffsets);
    const QStringList rows = errorMessages().filter("TDC offsets");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].contains("The engine type Gone of engine ME Port was not found"))
        << rows[0].toStdString();
}

} // namespace
