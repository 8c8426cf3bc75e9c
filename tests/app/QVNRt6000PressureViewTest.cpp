// After QVN measured two cylinders of the demo vessel against the RT6000 simulator, the measured set opens
// in the main window offscreen as it does after a measurement: the pressure diagram shows the first
// cylinder's curves, whose peak is the simulator's engine model's, and the tool window's chooser shows one
// cylinder, all of them, and the engine mean.

#include "tests/app/QVNRt6000Env.h"

#include "app/main/QVNW_Main.h"
#include "app/views/QVNW_ToolBox.h"
#include "platform/chart/ChartWidget.h"
#include "tests/support/ScriptedResponder.h"

#include <QCheckBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

namespace qvnw::test {
namespace {

constexpr char kMeasureWithFuel[] =
    R"({"actions": ["ACT_MeasureEngine"],
        "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "click": ["RB_WithFuel"], "answer": "ok"}]})";

QStringList visibleCurves(const platform::chart::Chart& chart) {
    QStringList out;
    for (const platform::chart::Series& s : chart.series())
        if (s.visible && !s.name.startsWith("Compression"))
            out << s.name;
    return out;
}

TEST_F(QVNRt6000EndToEnd, MeasuredSetShowsItsPressureDiagramWithTheChooser) {
    writeVessel(2);
    startSimulator(scenario());
    const QvnRun run = runQvn(kMeasureWithFuel);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Drawing the diagram after the run raised nothing.
    EXPECT_EQ(errLog(), QStringList{}) << run.err.toStdString();

    TDM_QVNW& dm = create();
    ASSERT_TRUE(CorvelCreateDM(2));
    ventrix::test::ScriptedResponder responder;
    // The set the list shows first, the one just measured, opened with OK.
    responder.expectModal("FRM_OpenDataSet", [](QDialog& d) {
        d.findChild<QPushButton*>("BTN_OK")->click();
        return platform::ui::mrOk;
    });
    TFRM_QVNMain window(dm);
    auto* toolBox = new TFRM_ToolBox(&window);
    window.setToolBox(toolBox);
    window.show();
    window.ACT_OpenExecute();
    ASSERT_EQ(dm.OpenMeasureKey, 1);

    EXPECT_EQ(window.CurrentView(), int(MainView::PressureAngle));
    EXPECT_EQ(window.viewPanel(), window.pressureChart());
    platform::chart::Chart& chart = window.pressureChart()->chart();
    EXPECT_EQ(visibleCurves(chart), (QStringList{"Cyl_Angle_1", "Fuel_Angle_1"}));
    const platform::chart::Series* cyl1 = chart.findSeries("Cyl_Angle_1");
    ASSERT_NE(cyl1, nullptr);
    ASSERT_EQ(cyl1->points.size(), 34u * 60);
    const auto peak = std::max_element(cyl1->points.begin(), cyl1->points.end(),
                                       [](const auto& a, const auto& b) { return a.y < b.y; });
    const ventrix::sim::CylinderFacts model = ventrix::sim::EngineCurves(*scenario().engine).facts(0);
    EXPECT_NEAR(peak->y, model.peak, 0.5);
    EXPECT_NEAR(peak->x, model.peakAngle, 0.5);

    const auto* cylinders = toolBox->control<QListWidget>("CheckListBox_Diagrams_Cyl");
    ASSERT_EQ(cylinders->count(), 2);
    EXPECT_EQ(cylinders->item(0)->text(), "C1");
    EXPECT_EQ(cylinders->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(cylinders->item(1)->checkState(), Qt::Unchecked);

    toolBox->control<QToolButton>("SBTN_Diagrams_AllCyl")->click();
    EXPECT_EQ(visibleCurves(chart),
              (QStringList{"Cyl_Angle_1", "Fuel_Angle_1", "Cyl_Angle_2", "Fuel_Angle_2"}));
    toolBox->control<QCheckBox>("CheckBox_RefEngineMean")->click();
    EXPECT_TRUE(chart.findSeries("Cyl_Angle_100")->visible);
    EXPECT_TRUE(chart.findSeries("Fuel_Angle_100")->visible);
    responder.verifyAllUsed();
}

} // namespace
} // namespace qvnw::test
