/*
 * Builds and fills two bar charts: the cylinder balance of nine kinds and the RPM pulse angle
 * deviations. For the balance, balanceKind maps kind 1 to 9 onto a table entry, readBalanceData
 * reads the mean, the limits, the unit conversion and each measured cylinder's value, and
 * drawBalance refills the series that makeBalanceChart created. For the RPM test, buildRpmTestData
 * computes each pulse's deviation and its out-of-tolerance counts, and RPMAnglesUpdateGraphics
 * plots them. Both drawers find their series by name parts through findDeclared, so a chart must
 * carry series named as its make... function names them.
 */
#include "app/views/QVNW_Diagrams.h"

#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/SavedCursorState.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qvnw {

using platform::chart::AxisId;
using platform::chart::Chart;
using platform::chart::Series;
using platform::chart::SeriesKind;

namespace {

// The position plus one is the kind number callers pass. Entries with bsRelative draw each
// cylinder's value minus the engine mean on an axis around zero; the others draw the value itself
// from zero up.
constexpr BalanceKind kKinds[] = {
    {"Pmi", "MeanPmi", "PmiRel", nullptr, ukPressure, bsRelative | bsUpperLine | bsLowerLine,
     "Relative Mean Indicated Pressure", "Mean ind. pressure relative to engine mean (", ")"},
    {"PCylMax", "MeanPCylMax", "PmaxRel", nullptr, ukPressure, bsRelative | bsUpperLine | bsLowerLine,
     "Relative Max Cylinder Pressure", "Max cyl. pressure relative to engine mean (", ")"},
    {"Pcomp", "MeanPcomp", "PcompRel", nullptr, ukPressure, bsRelative | bsUpperLine | bsLowerLine,
     "Relative Compression Pressure", "Compression pressure relative to engine mean (", ")"},
    {"Pexp", "MeanPexp", "PexpRel", nullptr, ukPressure, bsRelative | bsUpperLine | bsLowerLine,
     "Relative Expansion Pressure", "Expansion pressure relative to engine mean (", ")"},
    {"IgnPoint", "MeanIgnPoint", "AignRel", nullptr, ukCrankAngle, bsRelative | bsUpperLine | bsLowerLine,
     "Relative Ignition Point", "<- Earlier   Ign. point relative to engine mean (", ")   Later ->"},
    {"Pmi", nullptr, "PmiAbs", nullptr, ukPressure, bsUpperLine, "Indicated Pressure",
     "Mean indicated pressure (", ")"},
    {"PCylMax", nullptr, "PmaxAbs", nullptr, ukPressure, bsUpperLine, "Max Cylinder Pressure",
     "Max cylinder pressure (", ")"},
    {"PmaxPcomp", nullptr, "PmaxPcompMax", nullptr, ukPressure, bsUpperLine | bsLowerLine,
     "Pressure rise from Pcomp to Pmax", "Pmax - Pcomp (", ")"},
    {"PCylPos", nullptr, "PCylPosMax", "PCylPosMin", ukCrankAngle, bsUpperLine | bsLowerField,
     "Crank angle at Pmax", "Angle at Pmax  (", ")"},
};

// The order fixes the indices drawBalance uses: 0 and 1 the bar series, 2 the zero line, 3 the
// upper and 4 the lower limit.
const QStringList kBalanceParts = {QStringLiteral("BarsOK"), QStringLiteral("BarsNotOK"),
                                   QStringLiteral("ZeroLine"), QStringLiteral("UpperLimit"),
                                   QStringLiteral("LowerLimit")};
const QStringList kRpmParts = {QStringLiteral("OK"), QStringLiteral("Not"), QStringLiteral("HighLimit"),
                               QStringLiteral("LowLimit")};

// The series of the chart by the first name part each contains; an unknown one is told and passed over.
std::vector<Series*> findDeclared(Chart& chart, const QStringList& parts) {
    std::vector<Series*> found(std::size_t(parts.size()), nullptr);
    for (Series& s : chart.series()) {
        // The first part a name contains wins, so the order of the parts decides when a name
        // contains more than one.
        const auto part =
            std::find_if(parts.begin(), parts.end(), [&s](const QString& p) { return s.name.contains(p); });
        if (part == parts.end()) {
            platform::ui::ShowMessage(QStringLiteral("Unknown chart series: ") + s.name);
            continue;
        }
        // Only the first series for a part is kept; a part that no series matches stays null,
        // which is why every caller checks before use.
        Series*& slot = found[std::size_t(part - parts.begin())];
        if (!slot)
            slot = &s;
    }
    return found;
}

void clearSeries(Series* s) {
    if (s)
        s->clear();
}

Series& addLine(Chart& chart, const QString& name, const QString& title, const QColor& colour) {
    Series& s = chart.addSeries(SeriesKind::Line, name, title);
    s.colour = colour;
    s.penWidth = 3;
    // The limit lines run on the top axis, which makeBalanceChart hides and fixes at 0 to 1, so
    // two points at x 0 and 1 span the whole chart whatever the number of bars.
    s.horizontalAxis = AxisId::Top;
    return s;
}

} // namespace

const BalanceKind* balanceKind(int kind) {
    // Any kind outside 1 to 9 gives nullptr.
    return kind >= 1 && kind <= 9 ? &kKinds[kind - 1] : nullptr;
}

Chart makeBalanceChart() {
    Chart chart;
    Series& ok = chart.addSeries(SeriesKind::Bar, QStringLiteral("ChartSeries_BarsOK"), QStringLiteral("OK"));
    ok.colour = kBarGreen;
    ok.barWidthPercent = 85;
    chart
        .addSeries(SeriesKind::Bar, QStringLiteral("ChartSeries_BarsNotOK"), QStringLiteral("Outside limits"))
        .colour = kBarRed;
    addLine(chart, QStringLiteral("ChartSeries_ZeroLine"), QStringLiteral("Engine mean"), Qt::black);
    addLine(chart, QStringLiteral("ChartSeries_UpperLimit"), QStringLiteral("Limit(s)"), kLimitBlue);
    addLine(chart, QStringLiteral("ChartSeries_LowerLimit"), QString(), kLimitBlue).showInLegend = false;
    chart.top().visible = false;
    chart.top().setRange(0, 1);
    chart.title.visible = false; // the main window's title bar shows it
    return chart;
}

TUnitKind drawBalance(int kind, const BalanceData& data, Chart& chart) {
    const std::vector<Series*> series = findDeclared(chart, kBalanceParts);
    Series* bars = series[0];
    // Each bar carries its own colour in series[0]; both bar series are emptied before it is
    // filled.
    clearSeries(series[0]);
    clearSeries(series[1]);
    chart.title.lines.clear();
    const BalanceKind* k = balanceKind(kind);
    if (!k) {
        platform::ui::ShowMessage(QStringLiteral("Not yet implemented"));
        return ukNone;
    }
    chart.title.lines << QString::fromLatin1(k->chartTitle);
    const bool relative = k->style & bsRelative;
    // Limits are stored in base units and turned into display units with the same factor as the
    // values.
    const double limit = data.limit * data.factor;
    const double lower = (k->style & bsLowerField) ? data.lowerLimit * data.factor : 0.0;

    double m = 0.0;
    for (const BalanceData::Cylinder& c : data.cylinders) {
        // Example: value 105, mean 100, factor 1 gives 5; with a limit of 4 and bsUpperLine the
        // bar is red.
        const double v = (relative ? c.value - data.mean : c.value) * data.factor;
        // A limit of 0 turns off both the red marking and the limit lines.
        const bool red = limit != 0 && (((k->style & bsUpperLine) && v > limit) ||
                                        ((k->style & bsLowerLine) && v < -limit) ||
                                        ((k->style & bsLowerField) && v < lower));
        m = std::max(m, std::abs(v));
        if (bars)
            bars->addBar(v, QStringLiteral("Cyl ") + c.displayId, red ? kBarRed : kBarGreen);
    }
    // Headroom over the largest bar or the limit: a largest bar of 5 and a limit of 4 give m =
    // 7.5, so a relative axis runs from -7.5 to 7.5 with an increment of 0.5.
    m = std::max(m, limit) * 1.5;

    platform::chart::Axis& left = chart.left();
    if (relative) {
        left.setRange(-m, m);
        left.increment = m > 1.0 ? 0.5 : 0.1;
    } else {
        left.setRange(0, m);
        left.increment = 0;
    }
    left.minorTickCount = 4;
    left.labelFormat = data.format;
    left.title =
        QString::fromLatin1(k->axisTitleBefore) + data.unitText + QString::fromLatin1(k->axisTitleAfter);
    chart.bottom().minorTickCount = 0;

    // The limit and zero lines are emptied every time, so a kind without bsLowerLine or
    // bsLowerField keeps no old lower line.
    for (std::size_t i = 2; i < series.size(); ++i)
        clearSeries(series[i]);
    const auto line = [](Series* s, double y) {
        if (!s)
            return;
        s->addXY(0, y);
        s->addXY(1, y);
    };
    if (limit != 0) {
        if (k->style & bsUpperLine)
            line(series[3], limit);
        if (k->style & bsLowerLine)
            line(series[4], -limit);
        else if (k->style & bsLowerField)
            line(series[4], lower);
    }
    if (relative)
        line(series[2], 0.0);
    return k->unitKind;
}

BalanceData readBalanceData(TDM_QVNW& dm, const BalanceKind& kind) {
    BalanceData data;
    platform::db::Table& types = dm.TBL_EngineTypes;
    platform::db::Table& measure = dm.TBL_Measure;
    if (kind.meanField)
        data.mean = dm.TBL_Mean.FieldByName(QString::fromLatin1(kind.meanField)).AsFloat();
    dm.GetUnitConversion(kind.unitKind, data.factor, data.format);
    dm.GetUnitDisplayString(kind.unitKind, data.unitText);
    data.limit = types.FieldByName(QString::fromLatin1(kind.limitField)).AsFloat();
    if (kind.lowerField)
        data.lowerLimit = types.FieldByName(QString::fromLatin1(kind.lowerField)).AsFloat();

    // Only the cursor is moved, not the filter, so Locate searches the rows the current filter
    // passes.
    platform::db::SavedCursorState saved(measure);
    const int count = types.FieldByName(QStringLiteral("NoOfCylinders")).AsInteger();
    const QString field = QString::fromLatin1(kind.cylinderField);
    int cyl = 0;
    bool bankChange = false;
    for (int i = 0; i < count; ++i) {
        dm.GetNextCylinder(cyl, 2, bankChange);
        // A cylinder that was not measured has no bar: another cylinder's value must not stand for it.
        if (!measure.Locate(QStringLiteral("CylinderNo"), cyl))
            continue;
        BalanceData::Cylinder c;
        dm.CylNoCrankToCylDisplayID(cyl, c.displayId);
        c.value = measure.FieldByName(field).AsFloat();
        data.cylinders.push_back(c);
    }
    return data;
}

TUnitKind BalanceUpdateGraphics(TDM_QVNW& dm, int kind, Chart& chart) {
    const BalanceKind* k = balanceKind(kind);
    // An unknown kind still goes through drawBalance with empty data, which clears the bars and
    // tells the user.
    return drawBalance(kind, k ? readBalanceData(dm, *k) : BalanceData{}, chart);
}

namespace {

// The distance from a single-precision value to the next one up.
double singleStep(float value) {
    const float a = std::fabs(value);
    // The gap to the next float up from the magnitude; for 1.0f it is 2^-23, about 1.19e-7.
    return double(std::nextafter(a, std::numeric_limits<float>::infinity())) - double(a);
}

} // namespace

int toleranceSide(const TRpmTestEntry& entry, double tolerance) {
    // Each operand was rounded to single precision (half a step), and so was the difference.
    const double slack = singleStep(entry.Measured) + singleStep(entry.Nominal) + singleStep(entry.Deviation);
    // Example: Measured 10.5f, Nominal 10.0f, tolerance 0.5 give a Deviation of 0.5, which is not
    // above 0.5 plus the slack, so it counts as inside and returns 0.
    if (entry.Deviation > tolerance + slack)
        return 1;
    if (entry.Deviation < -tolerance - slack)
        return -1;
    return 0;
}

TRpmTestData buildRpmTestData(int pulsesPerRev, const QStringList& lines, double tolerance) {
    // Sized to the larger count, so surplus lines get entries without a nominal value and pulses
    // without a line keep their default Measured.
    TRpmTestData data(std::size_t(std::max<qsizetype>(pulsesPerRev, lines.size())));
    for (int i = 0; i < pulsesPerRev; ++i)
        data[std::size_t(i)].Nominal = float(360.0 / pulsesPerRev);
    for (int i = 0; i < lines.size(); ++i)
        data[std::size_t(i)].Measured = float(platform::rtl::StrToFloat(lines[i]));
    for (TRpmTestEntry& e : data) {
        e.Deviation = e.Measured - e.Nominal;
        // The counters are added to, not set, so they count one more each time an entry is judged
        // outside.
        const int side = toleranceSide(e, tolerance);
        if (side < 0)
            ++e.TimesLow;
        if (side > 0)
            ++e.TimesHigh;
    }
    return data;
}

Chart makeRpmAnglesChart() {
    Chart chart;
    chart.addSeries(SeriesKind::Bar, QStringLiteral("Series_Rpm_PulseDev_OK"), QStringLiteral("OK")).colour =
        kBarGreen;
    chart
        .addSeries(SeriesKind::Bar, QStringLiteral("Series_Rpm_PulseDev_Not"),
                   QStringLiteral("Outside limits"))
        .colour = kBarRed;
    for (const char* name : {"Series_Rpm_PulseDev_HighLimit", "Series_Rpm_PulseDev_LowLimit"}) {
        Series& s = chart.addSeries(SeriesKind::Line, QString::fromLatin1(name), QStringLiteral("Limit"));
        s.colour = kLimitBlue;
        s.penWidth = 2;
    }
    // Index 3 is the low limit, since the loop adds the high limit first; the low limit stays out
    // of the legend.
    chart.series()[3].showInLegend = false;
    chart.left().labelFormat = QStringLiteral("0.0"); // the bars' value marks too
    chart.left().title = QStringLiteral("Deviation (deg)");
    chart.title.visible = false;
    return chart;
}

void RPMAnglesUpdateGraphics(const TRpmTestData& results, Chart& chart, int count, double tolerance,
                             bool showValues) {
    try {
        const std::vector<Series*> series = findDeclared(chart, kRpmParts);
        for (Series* s : series)
            clearSeries(s);
        if (series[2]) {
            // The limit lines span x from 1 to count, the same positions the bars use.
            series[2]->addXY(1, tolerance);
            series[2]->addXY(count, tolerance);
        }
        if (series[3]) {
            series[3]->addXY(1, -tolerance);
            series[3]->addXY(count, -tolerance);
        }
        for (int i = 1; i <= count; ++i) {
            // at checks the index; whatever it or another call throws goes to the catch below,
            // which logs it with a beep instead of passing it on, so the chart keeps whatever was
            // already drawn.
            const TRpmTestEntry& e = results.at(std::size_t(i - 1));
            if (series[0])
                series[0]->addXY(i, e.Deviation, QString(),
                                 toleranceSide(e, tolerance) != 0 ? kBarRed : kBarGreen);
        }
        for (Series* s : {series[0], series[1]})
            if (s)
                s->showMarks = showValues;
    } catch (const std::exception& e) {
        corvel::logError(QStringLiteral("QVNW_Diagrams"), QStringLiteral("RPMAnglesUpdateGraphics"),
                         QString::fromUtf8(e.what()), corvel::errBeep);
    }
}

} // namespace qvnw
