/*
 * Draws the engine load diagram on a chart model. readLoadDiagramInput gathers the limit points,
 * the MCR values and the mean operating point from the current EngineTypes.DB and MeanData.DB
 * rows. drawLoadDiagram turns them into three series on logarithmic axes in percent of MCR, and
 * LoadDiagramUpdateGraphics runs the two in that order.
 */
#include "app/views/LoadDiagram.h"

#include "platform/rtl/Arithmetic.h"
#include "shared/datamodule/QVNW_DataModule.h"

namespace qvnw {

using platform::chart::Axis;
using platform::chart::Chart;
using platform::chart::PointStyle;
using platform::chart::Series;
using platform::chart::SeriesKind;

namespace {

// Fixed ranges, so every diagram uses the same scale whatever its data.
void logAxis(Axis& axis, double min, double max, const QString& title) {
    axis.setRange(min, max);
    axis.increment = 10;
    axis.logarithmic = true;
    axis.title = title;
}

} // namespace

void drawLoadDiagram(const LoadDiagramInput& input, Chart& chart) {
    // All series are removed first, so repeated calls replace the curves instead of adding to
    // them.
    chart.removeAllSeries();
    chart.left().grid = true;
    chart.right().grid = false;
    logAxis(chart.bottom(), 60, 120, QStringLiteral("Engine speed [%MCR]"));
    logAxis(chart.left(), 40, 120, QStringLiteral("Indicated engine power [%MCR]"));

    Series& limits = chart.addSeries(SeriesKind::FastLine, QStringLiteral("Engine limits"));
    // A slot with 0 power or 0 rpm is unused and skipped, so a type with fewer points draws a
    // shorter line.
    for (const LoadDiagramInput::LimitPoint& p : input.limits)
        if (p.power != 0 && p.rpm != 0)
            limits.addXY(p.rpm, p.power);

    Series& measured = chart.addSeries(SeriesKind::Point, QStringLiteral("Measured point"));
    measured.pointStyle = PointStyle::DiagonalCross;
    measured.pointWidth = measured.pointHeight = 6;
    // With MCR power or speed at 0 there is no percentage to compute, and the point series stays
    // empty. Otherwise, for example, MeanRPM 88.6 against MCRRpm 100 plots at 89 after rounding.
    if (input.MCRPower != 0 && input.MCRRpm != 0)
        measured.addXY(double(platform::rtl::Round(input.MeanRPM / input.MCRRpm * 100)),
                       double(platform::rtl::Round(input.MeanPindACC / input.MCRPower * 100)));

    Series& mcr = chart.addSeries(SeriesKind::Point, QStringLiteral("MCR"));
    mcr.pointStyle = PointStyle::Circle;
    mcr.addXY(100, 100);
}

LoadDiagramInput readLoadDiagramInput(TDM_QVNW& dm) {
    LoadDiagramInput in;
    const platform::db::Table& types = dm.TBL_EngineTypes;
    // The fields LoadDiagPower1..5 and LoadDiagRpm1..5 fill slots 0 to 4.
    for (int i = 0; i < 5; ++i) {
        in.limits[std::size_t(i)].power =
            types.FieldByName(QStringLiteral("LoadDiagPower%1").arg(i + 1)).AsInteger();
        in.limits[std::size_t(i)].rpm =
            types.FieldByName(QStringLiteral("LoadDiagRpm%1").arg(i + 1)).AsInteger();
    }
    in.MCRPower = types.FieldByName(QStringLiteral("MCRPower")).AsFloat();
    in.MCRRpm = types.FieldByName(QStringLiteral("MCRRpm")).AsFloat();
    in.MeanPindACC = dm.TBL_Mean.FieldByName(QStringLiteral("MeanPindACC")).AsFloat();
    in.MeanRPM = dm.TBL_Mean.FieldByName(QStringLiteral("MeanRPM")).AsFloat();
    return in;
}

void LoadDiagramUpdateGraphics(TDM_QVNW& dm, Chart& chart) {
    drawLoadDiagram(readLoadDiagramInput(dm), chart);
}

} // namespace qvnw
