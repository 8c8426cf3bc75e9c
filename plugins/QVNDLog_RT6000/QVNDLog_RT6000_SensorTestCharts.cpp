/*
 * Builds and fills the sensor test's chart models: a bar chart of speed-pulse deviations with
 * tolerance lines, and black charts of cylinder, fuel and oscilloscope signals against crank
 * angle. The make functions set up the series, axes and colours. drawPulseDeviations and
 * PlotSignal then refill the series for each logging, finding them by the names the make functions
 * gave. reportCopy turns any of these charts into a white, titled copy for printing.
 */
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTestCharts.h"

#include "platform/rtl/NumberText.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTestData.h"

#include <cmath>

namespace rt6000 {

using namespace platform::chart;

namespace {

const QColor kOkGreen(0, 160, 0);
const QColor kNotOkRed(Qt::red);
const QColor kLimitBlue(Qt::blue);

// The charts the engineer watches are black, their texts light.
Chart blackChart(double minX, double maxX, double minY, double maxY) {
    Chart c;
    c.background = Qt::black;
    c.plotBackground = Qt::black;
    c.title.visible = false;
    c.legend.position = LegendPosition::Bottom;
    for (AxisId id : {AxisId::Left, AxisId::Bottom}) {
        Axis& a = c.axis(id);
        a.axisColour = Qt::white;
        a.gridColour = QColor(80, 80, 80);
    }
    c.bottom().setRange(minX, maxX);
    c.left().setRange(minY, maxY);
    c.bottom().title = QStringLiteral("degrees");
    c.left().title = QStringLiteral("Volt (V)");
    return c;
}

double number(const QString& text) {
    return platform::rtl::StrToFloat(text);
}

} // namespace

Chart makePulseChart() {
    Chart c;
    c.title.visible = false;
    c.legend.visible = false;
    c.addSeries(SeriesKind::Bar, QStringLiteral("Series_Rpm_PulseDev_OK"), QStringLiteral("OK")).colour =
        kOkGreen;
    c.addSeries(SeriesKind::Bar, QStringLiteral("Series_Rpm_PulseDev_NotOK"), QStringLiteral("Not OK"))
        .colour = kNotOkRed;
    // Both limit lines share the title Limits; drawPulseDeviations finds them by these series
    // names, so a rename here must follow there.
    for (const char* name : {"Series_Rpm_PulseDev_HighLimit", "Series_Rpm_PulseDev_LowLimit"})
        c.addSeries(SeriesKind::Line, QString::fromLatin1(name), QStringLiteral("Limits")).colour =
            kLimitBlue;
    c.left().setRange(-1, 1);
    c.left().title = QStringLiteral("Deviation (degrees)");
    c.left().labelFormat = QStringLiteral("0.0");
    c.bottom().title = QStringLiteral("Rpm pulse");
    return c;
}

void drawPulseDeviations(Chart& c, const std::vector<float>& bars, double Tolerance) {
    // Every series is emptied first, so only the latest logging shows; all bars go into the OK
    // series, each coloured by beyond: with Tolerance 0.5 a bar of 0.7 is red, one of exactly 0.5
    // green.
    for (Series& s : c.series())
        s.clear();
    Series* ok = c.findSeries(QStringLiteral("Series_Rpm_PulseDev_OK"));
    Series* high = c.findSeries(QStringLiteral("Series_Rpm_PulseDev_HighLimit"));
    Series* low = c.findSeries(QStringLiteral("Series_Rpm_PulseDev_LowLimit"));
    // The limits span the bars' x range: with 3 bars they run from x 1 to 4.
    const double last = double(bars.size()) + 1;
    if (high && low) {
        high->addXY(1, Tolerance);
        high->addXY(last, Tolerance);
        low->addXY(1, -Tolerance);
        low->addXY(last, -Tolerance);
    }
    if (ok)
        for (size_t j = 0; j < bars.size(); ++j)
            ok->addXY(double(j + 1), bars[j], QString(), beyond(bars[j], Tolerance) ? kNotOkRed : kOkGreen);
}

Chart makeCylinderChart() {
    return blackChart(-181, 181, 0, 2.5);
}

void setCylinderAxis(Chart& c, int Stroke) {
    if (Stroke == 4)
        c.bottom().setRange(-361, 360);
    else
        c.bottom().setRange(-181, 181);
}

Chart makeOscilloscopeChart() {
    return blackChart(0, 360, -5.5, 5.5);
}

void PlotSignal(Chart& c, bool oscilloscope, const QStringList& samples, const QStringList& angles,
                double offset, bool fuel) {
    // The fuel signal is added beside the cylinder signal, so within a logging the cylinder signal
    // has to be plotted first or it would remove the fuel line.
    if (!fuel || oscilloscope)
        c.removeAllSeries();
    const char* name = oscilloscope ? "RPM" : fuel ? "Fuel" : "Cylinder";
    const char* title = oscilloscope ? "RPM Signal" : fuel ? "Fuel Signal" : "Cylinder Signal";
    Series& s = c.addSeries(SeriesKind::FastLine, QString::fromLatin1(name), QString::fromLatin1(title));
    s.colour = oscilloscope ? QColor(Qt::green) : fuel ? QColor(0, 128, 0) : QColor(Qt::red);
    s.penWidth = 2;
    const qsizetype n = samples.size();
    s.points.reserve(size_t(n));
    for (qsizetype k = 0; k < n; ++k) {
        const double y = number(samples[k]) + offset;
        // Oscilloscope samples spread evenly over one revolution (4 samples: x 0, 90, 180, 270)
        // with the voltage times 4; cylinder and fuel samples take x from the matching angle text,
        // and samples beyond the angle list are dropped.
        if (oscilloscope)
            s.addXY(double(k) * 360 / double(n), y * 4);
        else if (k < angles.size())
            s.addXY(number(angles[k]), y);
    }
}

void AddOscLevelLine(Chart& c, const QString& name, const QString& title, const QColor& colour,
                     Qt::PenStyle style, double level) {
    Series& s = c.addSeries(SeriesKind::FastLine, name, title);
    s.colour = colour;
    s.penWidth = 2;
    s.penStyle = style;
    // Two points at 0 and 360 make a flat line across the oscilloscope's whole bottom axis.
    s.addXY(0, level);
    s.addXY(360, level);
}

void addOscilloscopeLevels(Chart& c) {
    AddOscLevelLine(c, QStringLiteral("TriggerLevel"), QStringLiteral("RPM TriggerLevel"), Qt::red,
                    Qt::SolidLine, 1.0);
    AddOscLevelLine(c, QStringLiteral("RecomendedLevel"), QStringLiteral("RPM RecomendedLevel"), Qt::yellow,
                    Qt::DotLine, 2.5);
}

Chart reportCopy(const Chart& chart, const QString& title) {
    // The chart is copied by value, so the window's chart keeps its names and black colours.
    Chart c = chart;
    for (Series& s : c.series())
        s.name = QStringLiteral("QR") + s.name;
    c.title.visible = true;
    c.title.lines = {title};
    c.title.colour = Qt::black;
    c.background = Qt::white;
    c.plotBackground = Qt::white;
    for (AxisId id : {AxisId::Left, AxisId::Bottom}) {
        c.axis(id).axisColour = Qt::black;
        c.axis(id).gridColour = QColor(192, 192, 192);
    }
    // Bottom labels take the left axis' font so both axes print alike.
    c.bottom().labelFont = c.left().labelFont;
    return c;
}

} // namespace rt6000
