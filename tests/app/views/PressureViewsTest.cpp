// The curve views in the main window, offscreen: the pressure diagrams from their actions with the tool
// window's cylinder and fuel lists steering which curves show, "Zoom full", the reference curve, the
// message of a missing filtered curve and the load diagram.

#include "app/views/PressureDiagramReader.h"
#include "platform/chart/ChartWidget.h"
#include "platform/db/SavedCursorState.h"
#include "platform/rtl/LineText.h"
#include "tests/app/views/MainViewsEnv.h"
#include "tests/app/views/PressureDiagramFixture.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

namespace {

using platform::chart::Series;
using qvnw::MainAction;
using qvnw::MainView;
using qvnw::TFRM_QVNMain;
using qvnw::apptest::MainViewsTest;
using ventrix::test::ScriptedResponder;

// Eight samples a cycle from -180 degrees; they convert one to one (first generation: p = s * 1 / 1 rev),
// their zero level well below the first generation's 25.
QString curve(double peak) {
    // Writes the eight samples one per line, with the peak as the fifth sample, so index 4 of a
    // drawn curve carries the peak.
    return platform::rtl::lines::write({"1", "2", "4", "30", QString::number(peak), "40", "8", "2"});
}

// Helpers over the main window and tool box that MainViewsTest creates: they fill set 5 with
// curves and read back the drawn series and the tool window's list states.
class PressureViewsTest : public MainViewsTest {
protected:
    // Set 5 (open) gets its curves, with fuel when asked; cylinder k peaks at 120 + k.
    void addCurves(bool withFuel) {
        open(5);
        // With both multipliers at 1, no floating zero and one revolution, each raw sample becomes
        // its pressure unchanged.
        const Values conversion{{"CylinderMult1", 1.0},   {"CylinderMult2", 1.0}, {"CylFloatingZero", false},
                                {"CylismASensor", false}, {"NumRevsMeasured", 1}, {"FuelMult1", 1.0},
                                {"FuelMult2", 1.0}};
        platform::db::Table& r = dm().TBL_Measure;
        // Each measure row of the open set gets the same conversion and offset, and its cylinder
        // number sets the peak (cylinder 3 peaks at 123).
        for (r.First(); !r.Eof(); r.Next())
            platform::db::editAndPost(r, [&] {
                setAll(r, conversion);
                r.FieldByName("TDCOffset").setAsFloat(-180);
                r.FieldByName("CylinderRAW")
                    .setAsString(curve(120 + r.FieldByName("CylinderNo").AsInteger()));
                if (withFuel)
                    r.FieldByName("FuelRAW").setAsString(curve(600));
            });
        // The mean row gets the same conversion under its own field names, plus a mean curve
        // peaking at 121, or 590 with fuel.
        platform::db::Table& m = dm().TBL_Mean;
        platform::db::editAndPost(m, [&] {
            // The sensor kind has no "Mean" name of its own.
            for (auto it = conversion.begin(); it != conversion.end(); ++it)
                m.FieldByName(
                     (it.key().startsWith("CylFloat") || it.key().startsWith("Cylism") ? "" : "Mean") +
                     it.key())
                    .setAsVariant(it.value());
            m.FieldByName("MeanTDCOffset").setAsFloat(-180);
            m.FieldByName("MeanCylinderRAW").setAsString(curve(121));
            // Without fuel the mean fuel curve is stored empty and WithFuel is false, which leaves
            // the fuel curves out.
            m.FieldByName("MeanFuelRAW").setAsString(withFuel ? curve(590) : QString());
            m.FieldByName("WithFuel").setAsBoolean(withFuel);
            m.FieldByName("MeasureTime").setAsDateTime(QDateTime(QDate(2026, 3, 1), QTime(10, 30)));
        });
        // Stroke 200 and connecting rod 500 give each cylinder a geometry for the volume views; a
        // later test shortens the rod to break this.
        platform::db::editAndPost(dm().TBL_EngineTypes, [&] {
            dm().TBL_EngineTypes.FieldByName("CylStroke").setAsFloat(200);
            dm().TBL_EngineTypes.FieldByName("ConnectingRod").setAsFloat(500);
        });
        // Called after every table edit above, so the action states come from the finished data.
        window_->applyActionStates();
    }
    const Series& series(const QString& name) {
        // A missing series throws with its name, so the test fails naming the curve instead of
        // dereferencing null.
        const Series* s = window_->pressureChart()->chart().findSeries(name);
        if (!s)
            throw std::runtime_error(name.toStdString());
        return *s;
    }
    // Names of the shown series, in the chart's order.
    QStringList visibleCurves() {
        QStringList out;
        for (const Series& s : window_->pressureChart()->chart().series())
            if (s.visible)
                out << s.name;
        return out;
    }
    QStringList items(const char* list) {
        QStringList out;
        auto* w = toolBox_->control<QListWidget>(list);
        for (int i = 0; i < w->count(); ++i)
            out << w->item(i)->text() + (w->item(i)->checkState() == Qt::Checked ? "+" : "-");
        return out;
    }
    // QAbstractButton covers the check boxes, push buttons and tool buttons that the tests click.
    void click(const char* button) { toolBox_->control<QAbstractButton>(button)->click(); }
};

TEST_F(PressureViewsTest, OpeningASetShowsItsFirstCylinderAndTheListsSteerTheCurves) {
    ScriptedResponder responder;
    TFRM_QVNMain& w = createWindow(responder);
    addCurves(true);
    // The open dialog is answered with OK, so opening goes on to draw the pressure diagram.
    responder.expectModal("FRM_OpenDataSet", [](QDialog&) { return platform::ui::mrOk; });
    w.ACT_OpenExecute();
    EXPECT_EQ(errorMessages(), QStringList{});
    EXPECT_EQ(w.CurrentView(), 4);
    EXPECT_EQ(w.viewTitle(), "Cylinder/Fuel Pressure vs. Crank Angle");
    EXPECT_EQ(w.helpContext(), 205);
    EXPECT_EQ(w.viewPanel(), w.pressureChart());
    EXPECT_EQ(toolBox_->activePage(), qvnw::ToolPage::Chart);
    // Six cylinder curves and six fuel curves, plus the two mean curves numbered 100, make 14.
    EXPECT_EQ(w.pressureChart()->chart().series().size(), 14u);
    EXPECT_EQ(series("Cyl_Angle_4").points.size(), 8u);
    // Cylinder 4 peaks at 120 + 4 on sample 4; its fuel curve peaks at 600 on the same sample.
    EXPECT_EQ(series("Cyl_Angle_4").points[4].y, 124);
    EXPECT_EQ(series("Fuel_Angle_4").points[4].y, 600);
    // With fuel: 146 + 10 is below 160, the fuel pressures (0 stored) below 800.
    EXPECT_EQ(w.pressureChart()->chart().left().maximum, 160);
    EXPECT_EQ(w.pressureChart()->chart().right().maximum, 800);

    // Only the first cylinder and the first fuel entry start checked, which matches the two
    // visible curves checked below.
    EXPECT_EQ(items("CheckListBox_Diagrams_Cyl"), (QStringList{"C1+", "C2-", "C3-", "C4-", "C5-", "C6-"}));
    EXPECT_EQ(items("CheckListBox_Diagrams_Fuel"), (QStringList{"F1+", "F2-", "F3-", "F4-", "F5-", "F6-"}));
    EXPECT_TRUE(toolBox_->control<QCheckBox>("CHECK_Diagrams_AllowFuel")->isVisibleTo(toolBox_));
    EXPECT_EQ(visibleCurves(), (QStringList{"Cyl_Angle_1", "Fuel_Angle_1"}));
    // The engine mean follows its check box, unchecked.
    EXPECT_FALSE(series("Cyl_Angle_100").visible);

    // LastCyl moves to cylinder 6 and PrevCyl back to 5; the checked list item follows the shown
    // cylinder.
    click("SBTN_Diagrams_LastCyl");
    EXPECT_EQ(visibleCurves(), (QStringList{"Cyl_Angle_6", "Fuel_Angle_6"}));
    click("SBTN_Diagrams_PrevCyl");
    EXPECT_EQ(visibleCurves(), (QStringList{"Cyl_Angle_5", "Fuel_Angle_5"}));
    EXPECT_EQ(items("CheckListBox_Diagrams_Cyl"), (QStringList{"C1-", "C2-", "C3-", "C4-", "C5+", "C6-"}));
    // "Cyl" off hides the cylinder curves; the fuel curves stay.
    click("CHECK_Diagrams_AllowCyl");
    EXPECT_EQ(visibleCurves(), (QStringList{"Fuel_Angle_5"}));
    click("SBTN_Diagrams_AllCyl");
    // Twelve counts the six cylinder and six fuel curves; the two mean curves stay hidden until
    // their check box is clicked next.
    EXPECT_EQ(visibleCurves().size(), 12);
    click("CheckBox_RefEngineMean");
    EXPECT_TRUE(series("Cyl_Angle_100").visible);
    EXPECT_TRUE(series("Fuel_Angle_100").visible);
    // A list item unchecked by the user hides its curve.
    toolBox_->control<QListWidget>("CheckListBox_Diagrams_Fuel")->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(series("Fuel_Angle_2").visible);
    EXPECT_TRUE(series("Cyl_Angle_2").visible);

    // The chart gets a real size first, so the zoom rectangle lies inside the widget.
    w.pressureChart()->resize(600, 400);
    w.pressureChart()->zoomTo(QRectF(100, 100, 200, 100));
    ASSERT_TRUE(w.pressureChart()->isZoomed());
    click("BTN_Diagrams_ZoomOut");
    EXPECT_FALSE(w.pressureChart()->isZoomed());
    // The full view starts again at -180, the TDC offset of every curve.
    EXPECT_EQ(w.pressureChart()->chart().bottom().minimum, -180);
}

TEST_F(PressureViewsTest, VolumeViewHasNoFuelList) {
    ScriptedResponder responder;
    TFRM_QVNMain& w = createWindow(responder);
    addCurves(true);
    run(MainAction::ViewPressureVolume);
    EXPECT_EQ(w.CurrentView(), 5);
    EXPECT_EQ(w.viewTitle(), "Cylinder Pressure vs. Cylinder Volume");
    EXPECT_EQ(w.helpContext(), 206);
    // In the volume view every cylinder starts checked and there are no fuel entries, because the
    // fuel check box is hidden.
    EXPECT_EQ(items("CheckListBox_Diagrams_Cyl"), (QStringList{"C1+", "C2+", "C3+", "C4+", "C5+", "C6+"}));
    EXPECT_TRUE(items("CheckListBox_Diagrams_Fuel").isEmpty());
    EXPECT_FALSE(toolBox_->control<QCheckBox>("CHECK_Diagrams_AllowFuel")->isVisibleTo(toolBox_));
    EXPECT_EQ(series("Cyl_Vol3").points.size(), 9u);
    EXPECT_EQ(w.pressureChart()->chart().bottom().maximum, 100);
}

TEST_F(PressureViewsTest, LightSpringView) {
    ScriptedResponder responder;
    TFRM_QVNMain& w = createWindow(responder);
    addCurves(false);
    // The exhaust valve angles give the light spring view its gate series, numbered from 300.
    platform::db::editAndPost(dm().TBL_EngineTypes, [&] {
        dm().TBL_EngineTypes.FieldByName("ExhaustValveOpen").setAsFloat(110);
        dm().TBL_EngineTypes.FieldByName("ExhaustValveClose").setAsFloat(250);
    });
    run(MainAction::ViewLightSpring);
    EXPECT_EQ(w.CurrentView(), 9);
    EXPECT_EQ(series("Cyl_LSAngle_1").points[0].x, 0);
    EXPECT_EQ(series("Cyl_LSAngle_300").title, "Exh. valve open");
    // The gates are no cylinder and always show.
    EXPECT_EQ(toolBox_->control<QListWidget>("CheckListBox_Diagrams_Cyl")->count(), 6);
    EXPECT_TRUE(series("Cyl_LSAngle_300").visible);
    EXPECT_EQ(w.pressureChart()->chart().bottom().maximum, 135);
}

TEST_F(PressureViewsTest, MissingFilteredCurvesAreToldOncePerDrawing) {
    ScriptedResponder responder;
    TFRM_QVNMain& w = createWindow(responder);
    addCurves(false);
    // With the filter on, the stored curves count as unfiltered, so each cylinder curve is drawn
    // empty.
    platform::db::editAndPost(dm().TBL_Engines,
                              [&] { dm().TBL_Engines.FieldByName("FilterActivated").setAsBoolean(true); });
    // Expected once: six empty cylinders must still give a single message, and verifyAllUsed
    // checks that it was shown.
    responder.expectMessage("No filtered data - Recalculation Needed");
    run(MainAction::ViewPressureAngle);
    responder.verifyAllUsed();
    EXPECT_TRUE(series("Cyl_Angle_2").points.empty());
    // The mean curve is still drawn with all eight samples while the cylinder curves are empty.
    EXPECT_EQ(series("Cyl_Angle_100").points.size(), 8u);
    EXPECT_EQ(w.CurrentView(), 4);
}

TEST_F(PressureViewsTest, ReferenceCurveOfTheSelectedSetWithTheTablesPutBack) {
    ScriptedResponder responder;
    createWindow(responder);
    // Set 9 is added before addCurves, so set 5 is the one left open; its mean curve peaks at 150.
    addSet(9,
           {{"MeanCylinderRAW", curve(150)},
            {"MeanCylinderMult1", 1.0},
            {"MeanCylinderMult2", 1.0},
            {"MeanNumRevsMeasured", 1},
            {"MeanTDCOffset", -180.0},
            {"MeanPCylMax", 150.0}},
           {});
    addCurves(false);
    platform::db::Table& refs = dm().TBL_TempRefData;
    ASSERT_TRUE(refs.Active());
    // A reference row pointing at set 9 makes its mean curve the reference curve, series 200.
    platform::db::appendAndPost(refs, [&] {
        refs.FieldByName("MeasureKey").setAsInteger(9);
        refs.FieldByName("EngineName").setAsString("ME Port");
    });
    // The mean table's filter is saved before drawing, so the test can check that drawing puts the
    // filter and current row back.
    const QString filter = dm().TBL_Mean.Filter();
    run(MainAction::ViewPressureAngle);
    const Series& ref = series("Cyl_Angle_200");
    EXPECT_EQ(ref.title, "Ref.data");
    EXPECT_EQ(ref.points[4].y, 150);
    // The reference peak of 150 sets the left maximum to 160, the same as set 5's curves with
    // fuel.
    EXPECT_EQ(window_->pressureChart()->chart().left().maximum, 160);
    EXPECT_EQ(dm().TBL_Mean.FieldByName("MeasureKey").AsInteger(), 5);
    EXPECT_EQ(dm().TBL_Mean.Filter(), filter);
    // Hidden until "Ref. data" is checked.
    EXPECT_FALSE(ref.visible);

    // A reference whose set is gone draws none.
    platform::db::editAndPost(refs, [&] { refs.FieldByName("MeasureKey").setAsInteger(99); });
    // After the row points at key 99, which has no set, the reader returns no curve at all.
    EXPECT_FALSE(qvnw::readReferenceCurve(dm()).has_value());
}

// The curves' computation logs a failure once a drawing, and not the zero-level warning the calculation
// gave when it stored the results.
TEST_F(PressureViewsTest, CalculationRowsOfADrawingAreLoggedOnce) {
    ScriptedResponder responder;
    TFRM_QVNMain& w = createWindow(responder);
    addCurves(false);
    platform::db::Table& r = dm().TBL_Measure;
    r.First();
    // A zero level of 40, above the first generation's 25.
    platform::db::editAndPost(r, [&] {
        // Eight equal samples of 40 give a zero level of 40.
        r.FieldByName("CylinderRAW").setAsString(platform::rtl::lines::write(QStringList(8, "40")));
    });
    run(MainAction::ViewPressureAngle);
    // Zero level 40 is above the first generation's 25, yet the drawing shows no error message and
    // still draws all eight points.
    EXPECT_EQ(errorMessages(), QStringList{});
    EXPECT_EQ(series("Cyl_Angle_1").points.size(), 8u);

    // A connecting rod shorter than the crank radius: no cylinder has a geometry.
    platform::db::editAndPost(dm().TBL_EngineTypes,
                              [&] { dm().TBL_EngineTypes.FieldByName("ConnectingRod").setAsFloat(50); });
    // The stroke of 200 gives a crank radius of 100, twice the new rod length of 50, so every
    // cylinder's geometry fails.
    run(MainAction::ViewPressureVolume);
    // One row across both drawings: the zero-level warning is not logged, and the geometry failure
    // is logged once, not once per cylinder.
    const QStringList rows = sql(ventrix::schema::kErrLogTable, "SELECT FunctionName FROM ErrLog");
    ASSERT_EQ(rows.size(), 1);
    // The stored function name may be a shortened prefix, so the test only checks that the full
    // name starts with it.
    EXPECT_TRUE(QStringLiteral("GenerateCrankAndPistonPosArray").startsWith(rows[0]))
        << rows[0].toStdString();
    EXPECT_TRUE(series("Cyl_Vol2").points.empty());
    EXPECT_EQ(w.CurrentView(), 5);
}

// During TDC adjustment only the adjusted cylinder is drawn, with the offset of the TDC-offset list and
// its compression curve, under the title that names it.
TEST_F(PressureViewsTest, TDCAdjustmentDrawsTheCylinderWithItsAdjustedOffset) {
    ScriptedResponder responder;
    TFRM_QVNMain& w = createWindow(responder);
    addCurves(false);
    std::vector<double> p;
    // A parabola over 360 samples that peaks at 100 on sample 180 and never falls below 1.
    for (int i = 0; i < 360; ++i)
        p.push_back(std::max(1.0, 100 - 0.1 * (i - 180) * (i - 180)));
    platform::db::Table& r = dm().TBL_Measure;
    ASSERT_TRUE(r.Locate("CylinderNo", 2));
    platform::db::editAndPost(r, [&] { r.FieldByName("CylinderRAW").setAsString(qvnw::test::memo(p)); });
    // The current cylinder is 2, so the second entry of the offset list, -170, applies.
    dm().CurrentCylinder = 2;
    dm().TDCOffsetList = QStringList{"0", "-170", "0", "0", "0", "0"};
    // The TDC-adjust page must be active before the trigger, or the normal multi-cylinder drawing
    // results.
    toolBox_->setTDCAdjustPageActive(true);
    w.trigger(MainAction::ViewPressureAngle);
    QStringList names;
    for (const Series& s : w.pressureChart()->chart().series())
        names << s.name;
    // Only cylinder 2 and its compression curve remain; the other cylinders and the mean curve are
    // gone.
    EXPECT_EQ(names, (QStringList{"Cyl_Angle_2", "Compression2"}));
    // The adjusted offset moves the first sample to -170 instead of the stored -180.
    EXPECT_EQ(series("Cyl_Angle_2").points[0].x, -170);
    EXPECT_EQ(series("Cyl_Angle_2").points[170].y, 90); // sample 170: 100 - 0.1 * 10^2, now at 0 degrees
    EXPECT_EQ(toolBox_->activePage(), qvnw::ToolPage::TDCAdjust);
    EXPECT_EQ(errorMessages(), QStringList{});
}

TEST_F(PressureViewsTest, LoadDiagramOfTheOpenSet) {
    ScriptedResponder responder;
    TFRM_QVNMain& w = createWindow(responder);
    open(5);
    platform::db::editAndPost(dm().TBL_EngineTypes, [&] {
        // MCR power and speed are the 100 % reference for the measured point shown below.
        setAll(dm().TBL_EngineTypes, {{"MCRPower", 4000.0},
                                      {"MCRRpm", 120.0},
                                      {"LoadDiagPower1", 100},
                                      {"LoadDiagRpm1", 100},
                                      {"LoadDiagPower2", 70},
                                      {"LoadDiagRpm2", 85}});
    });
    platform::db::editAndPost(dm().TBL_Mean,
                              [&] { dm().TBL_Mean.FieldByName("MeanPindACC").setAsFloat(3021); });
    w.trigger(MainAction::ViewLoadDiagram);
    EXPECT_EQ(w.CurrentView(), 6);
    EXPECT_EQ(w.viewTitle(), "Engine load diagram");
    EXPECT_EQ(w.viewPanel(), w.loadChart());
    EXPECT_EQ(toolBox_->activePage(), qvnw::ToolPage::Analysis);
    platform::chart::Chart& c = w.loadChart()->chart();
    EXPECT_EQ(c.findSeries("Engine limits")->points.size(), 2u);
    // 101.25 / 120 = 84.4 %, 3021 / 4000 = 75.5 %: both rounded.
    const Series* measured = c.findSeries("Measured point");
    ASSERT_EQ(measured->points.size(), 1u);
    EXPECT_EQ(measured->points[0].x, 84);
    EXPECT_EQ(measured->points[0].y, 76);
}

TEST_F(PressureViewsTest, LoadDiagramWithoutDataWarns) {
    ScriptedResponder responder;
    TFRM_QVNMain& w = createWindow(responder);
    // With no set open, only the warning is shown; the view stays 0 and no panel is set.
    responder.expectMessage("No data to display!");
    w.ACT_ViewEngineLoadDiagramExecute();
    EXPECT_EQ(w.CurrentView(), 0);
    EXPECT_EQ(w.viewPanel(), nullptr);
}

} // namespace
