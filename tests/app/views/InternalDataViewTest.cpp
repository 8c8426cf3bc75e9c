// The internal-data view of an open data set: its model against values worked out here from the crank
// geometry, the conversion and the smoothing as written down for the calculation (not by calling it), and
// its form offscreen through the dialog seam.

#include "app/calculation/QVNW_Calculate.h"
#include "app/measure/QVNW_Measure.h"
#include "app/views/InternalDataModel.h"
#include "app/views/QVNW_ViewInternalData.h"
#include "base/schema/TableNames.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/rtl/LineText.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/Dialogs.h"
#include "tests/app/views/ViewsTestEnv.h"

#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace qvnw::apptest {
namespace {

using C = InternalDataColumn;
using platform::db::Table;
using ventrix::test::ScriptedResponder;
namespace lines = platform::rtl::lines;

constexpr int kSamples = 720;
constexpr double kCylStroke = 400.0;
constexpr double kConnectingRod = 1000.0;
constexpr double kTDCOffset = -360.0;
// Second generation, neither mA sensor nor floating zero: p = (s / M1 - offset) * M2 * 1000.
constexpr double kMult1 = 1.0;
constexpr double kMult2 = 0.01;
constexpr double kSensorOffset = 0.0;

QString fixed2(double v) {
    return platform::rtl::FormatFloat(QStringLiteral("0.00"), v);
}
// What a line written with two decimals reads back as.
double asWritten(double v) {
    return fixed2(v).toDouble();
}

// ---- the engine model the raw curves come from ----

// A cylinder pressure in bar over the four-stroke cycle: compression, combustion peaking some 10 degrees
// after TDC, a ripple the smoothing has to take out, and gas exchange near 1 bar.
double modelPressure(double angle, double peakShift) {
    if (std::abs(angle) >= 180)
        return 1.0 + 0.05 * std::cos(angle * std::numbers::pi / 180);
    const double compression = 110 * std::exp(-std::pow(angle / 35, 2));
    const double combustion = 45 * std::exp(-std::pow((angle - 10 - peakShift) / 9, 2));
    const double ripple = 0.6 * std::sin(angle * 50 * std::numbers::pi / 180);
    return 1.0 + compression + combustion + ripple;
}

// Raw sensor samples (bar / 10, three decimals) at i - 360 degrees, i = 0 .. kSamples - 1.
QStringList rawCurve(double peakShift) {
    QStringList out;
    for (int i = 0; i < kSamples; ++i)
        out << QString::number(modelPressure(i - 360.0, peakShift) / 10, 'f', 3);
    return out;
}

// ---- the calculation as written down, worked out independently ----

// Sample i of n over one cycle of 180 * stroke degrees, brought into -D/2 .. D/2.
double crankAngle(int i, int n, int stroke, double offset) {
    const double d = 180.0 * stroke;
    double a = i * (d / n) + offset;
    while (a > d / 2)
        a -= d;
    while (a < -d / 2)
        a += d;
    return a;
}

QStringList expectedAngles(int n, int stroke, double offset) {
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << fixed2(crankAngle(i, n, stroke, offset));
    return out;
}

QStringList expectedPistonPos(int n, int stroke, double offset) {
    const double r = kCylStroke / 2;
    const double l = kConnectingRod;
    QStringList out;
    for (int i = 0; i < n; ++i) {
        const double t = crankAngle(i, n, stroke, offset) * std::numbers::pi / 180;
        out << fixed2(l + r - r * std::cos(t) - std::sqrt(l * l - std::pow(r * std::sin(t), 2)));
    }
    return out;
}

QStringList expectedConverted(const QStringList& raw) {
    QStringList out;
    for (const QString& line : raw) {
        const double p = (line.toDouble() / kMult1 - kSensorOffset) * kMult2 * 1000;
        out << fixed2(p < 0 ? 0 : p);
    }
    return out;
}

// y = b0 + b1 (x - m) + b2 (x - m)^2 by the normal equations, solved by Cramer's rule.
struct Quadratic {
    long double m = 0, b0 = 0, b1 = 0, b2 = 0;
    double at(double x) const {
        const long double u = x - m;
        return double(b0 + b1 * u + b2 * u * u);
    }
};
Quadratic fitQuadratic(const std::vector<double>& xs, const std::vector<double>& ys) {
    Quadratic q;
    for (double x : xs)
        q.m += x;
    q.m /= xs.size();
    long double s[5] = {}, t[3] = {};
    for (size_t k = 0; k < xs.size(); ++k) {
        const long double u = xs[k] - q.m;
        long double p = 1;
        for (int e = 0; e < 5; ++e, p *= u) {
            s[e] += p;
            if (e < 3)
                t[e] += p * ys[k];
        }
    }
    const auto det = [](long double a, long double b, long double c, long double d, long double e,
                        long double f, long double g, long double h, long double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    const long double dd = det(s[0], s[1], s[2], s[1], s[2], s[3], s[2], s[3], s[4]);
    q.b0 = det(t[0], s[1], s[2], t[1], s[2], s[3], t[2], s[3], s[4]) / dd;
    q.b1 = det(s[0], t[0], s[2], s[1], t[1], s[3], s[2], t[2], s[4]) / dd;
    q.b2 = det(s[0], s[1], t[0], s[1], s[2], t[1], s[2], s[3], t[2]) / dd;
    return q;
}

// The smoothing around ignition and the maximum, step by step as described, on the texts' values.
QStringList expectedSmoothed(const QStringList& angleTexts, const QStringList& pressureTexts, double ign,
                             double pos) {
    const int n = int(angleTexts.size());
    std::vector<double> a(n), p(n);
    for (int i = 0; i < n; ++i) {
        a[i] = angleTexts[i].toDouble();
        p[i] = pressureTexts[i].toDouble();
    }
    const auto wrap = [n](int i) { return ((i % n) + n) % n; };
    const double targets[4] = {ign + 0.5, ign > 6 ? pos - 2.5 : pos - 5, ign > 6 ? pos + 4 : pos + 5,
                               ign > 6 ? ign + 20 : ign + 25};
    const int widen[4] = {0, 2, 2, 4};
    int idx[4];
    for (int k = 0; k < 4; ++k) {
        int i = n - 1;
        while (a[i] > targets[k])
            i = wrap(i - 1);
        while (a[i] < targets[k])
            i = wrap(i + 1);
        idx[k] = i;
    }
    for (int k = 0; k < 3; ++k) {
        int first = idx[k] - widen[k];
        if (first < 0)
            first += n;
        int e = idx[k + 1] + widen[k + 1];
        if (e > n - 1)
            e -= n;
        int f = e - first;
        if (f >= -3 && f <= -1)
            f = -f;
        else if (f < 0)
            f += n;
        if (f < 4)
            continue;
        int step = int(std::nearbyint(f / 28.0));
        if (step * 28 < f)
            ++step;
        if (step == 0)
            step = 1;
        std::vector<double> xs, ys;
        for (int j = 0; a[wrap(first + j * step)] <= a[e] && j <= 28;) {
            ++j;
            const int at = first + j * step > n - 1 ? 0 : first + j * step;
            xs.push_back(a[at]);
            ys.push_back(p[at]);
            ++first;
            if (first + j * step >= n)
                first = 0;
        }
        const Quadratic q = fitQuadratic(xs, ys);
        for (int i = idx[k]; a[i] < a[idx[k + 1]]; i = wrap(i + 1))
            p[i] = asWritten(q.at(a[i]));
    }
    for (int k = 0; k < 4; ++k) {
        const int i = idx[k];
        p[wrap(i - 1)] = asWritten((p[wrap(i - 2)] + p[wrap(i)]) / 2);
        p[wrap(i)] = asWritten((p[wrap(i - 1)] + p[wrap(i + 1)]) / 2);
        p[wrap(i + 1)] = asWritten((p[wrap(i)] + p[wrap(i + 2)]) / 2);
    }
    QStringList out;
    for (double v : p)
        out << fixed2(v);
    return out;
}

// "" when equal, else where the lists first differ.
std::string firstDifference(const QStringList& shown, const QStringList& expected) {
    if (shown.size() != expected.size())
        return "length " + std::to_string(shown.size()) + ", expected " + std::to_string(expected.size());
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (shown[i] != expected[i])
            return "line " + std::to_string(i) + ": " + shown[i].toStdString() + ", expected " +
                   expected[i].toStdString();
    return {};
}

// The filter plug-in's call as the calculation makes it: it writes the filtered curve into the current
// row and hands back its lines.
class RecordingFilter : public CylinderFilter {
public:
    QStringList filteredCurve(TDM_QVNW& dm, int cylNo) override {
        Table& meas = dm.TBL_Measure;
        calls.append({meas.FieldByName("MeasureKey").AsInteger(), cylNo});
        if (fault)
            throw EDLLLoadError(QStringLiteral("Unable to load Filter DLL"));
        const QStringList curve = filtered(cylNo);
        platform::db::editAndPost(
            meas, [&] { meas.FieldByName("CylinderRAWFilter").setAsString(lines::write(curve)); });
        return curve;
    }
    // The "filtered" curve of a cylinder: its raw curve lowered by a few per cent.
    static QStringList filtered(int cylNo) {
        QStringList out;
        for (const QString& s : rawCurve(cylNo))
            out << QString::number(s.toDouble() * 0.97, 'f', 3);
        return out;
    }

    QList<std::pair<int, int>> calls; // (MeasureKey of the current row, cylinder)
    bool fault = false;
};

class InternalDataViewTest : public ViewsEnv {
protected:
    void SetUp() override {
        ViewsEnv::SetUp();
        ASSERT_TRUE(CorvelCreateDM(corvel::dmErrorLogAndUnits));
        dm().FirstGenDatalogger = false;
        addEngineType("V4S", 2, false,
                      {{"Stroke", 4},
                       {"CylStroke", kCylStroke},
                       {"ConnectingRod", kConnectingRod},
                       {"CylDiameter", 320.0},
                       {"CurveSmoothing", true}});
        addEngine(1, "Aux", "V4S");
    }
    void TearDown() override {
        CorvelFreeDM();
        ViewsEnv::TearDown();
    }

    void setEngineType(const Values& values) {
        Table& types = dm().TBL_EngineTypes;
        ASSERT_TRUE(types.Locate("Name", "V4S"));
        platform::db::editAndPost(types, [&] { setAll(types, values); });
    }
    void setFilterActivated(bool on) {
        Table& engines = dm().TBL_Engines;
        ASSERT_TRUE(engines.FindKey({1}));
        platform::db::editAndPost(engines, [&] { engines.FieldByName("FilterActivated").setAsBoolean(on); });
    }

    // Cylinder c: the model's curve with its peak moved by c degrees; ignition and maximum as a calculation
    // stored them (cylinder 1 ignites before 6 degrees, cylinder 2 after).
    static Values cylinderRow(int c) {
        return {{"TDCOffset", kTDCOffset},
                {"NumRevsMeasured", 1},
                {"CylinderMult1", kMult1},
                {"CylinderMult2", kMult2},
                {"CylinderOffset", kSensorOffset},
                {"CylFloatingZero", false},
                {"CylismASensor", false},
                {"ScavPress", 0.0},
                {"CylinderRAW", lines::write(rawCurve(c))},
                {"FuelRAW", lines::write({"1.5", "2." + QString::number(c)})},
                {"CylinderRAWFilter", lines::write({"stored", QString::number(c)})},
                {"IgnPoint", c == 1 ? -2.0 : 8.0},
                {"PCylPos", c == 1 ? 12.0 : 15.0}};
    }
    void addTwoCylinderSet(int32_t key) { addSet(key, {}, {{1, cylinderRow(1)}, {2, cylinderRow(2)}}); }

    QStringList errorRows() {
        return sql(ventrix::schema::kErrLogTable,
                   "SELECT UnitName || '|' || FunctionName || '|' || MessageStr "
                   "FROM ErrLog");
    }

    RecordingFilter filter_;
};

// On opening: the index column counts the current row's samples, the list holds the set's cylinders, the
// computed columns are empty and the bound columns show the last row, where the walk over the list ended.
TEST_F(InternalDataViewTest, OpeningFillsIndexAndListAndShowsTheLastRow) {
    addTwoCylinderSet(5);
    addSet(9, {}, {{3, cylinderRow(3)}}); // another set's row is no cylinder of this one
    open(5);
    InternalDataModel model(dm(), filter_);
    model.ShowCylinderData(true, std::nullopt);

    QStringList index;
    for (int i = 0; i < kSamples; ++i)
        index << QString::number(i);
    EXPECT_EQ(model.column(C::Index), index);
    EXPECT_EQ(model.cylinders(), QStringList({"1", "2"}));
    for (C c : {C::CrankAngle, C::PistonPos, C::ConvertedPressure})
        EXPECT_TRUE(model.column(c).isEmpty()) << int(c);
    EXPECT_EQ(model.measureKeyText(), "5");
    EXPECT_EQ(model.cylinderNoText(), "2");
    EXPECT_EQ(model.column(C::CylinderRaw), rawCurve(2));
    EXPECT_EQ(model.column(C::FuelRaw), QStringList({"1.5", "2.2"}));
    EXPECT_EQ(model.column(C::CylinderFilter), QStringList({"stored", "2"}));
    EXPECT_EQ(model.lineCount(), kSamples);
    EXPECT_EQ(dm().TBL_Measure.FieldByName("CylinderNo").AsInteger(), 2);
    EXPECT_TRUE(filter_.calls.isEmpty()) << "the filter runs for a chosen cylinder only";
    EXPECT_EQ(platform::ui::WaitCursor::depth(), 0);
    EXPECT_EQ(InternalDataModel::headings(),
              (std::array<QString, kInternalDataColumnCount>{
                  "Array index", "Crank angle", "Cylinder position", "Cylinder pressure", "Fuel pressure",
                  "Cylinder pressure", "Cylinder press filter"}));
}

// A four-stroke cylinder of an engine that smooths: crank angle, piston position and the converted,
// smoothed pressures as worked out above, for an ignition before and after 6 degrees.
TEST_F(InternalDataViewTest, AFourStrokeCylinderWithSmoothingShowsItsSmoothedPressures) {
    addTwoCylinderSet(5);
    open(5);
    InternalDataModel model(dm(), filter_);
    model.ShowCylinderData(true, std::nullopt);
    const QStringList angles = expectedAngles(kSamples, 4, kTDCOffset);
    const QStringList piston = expectedPistonPos(kSamples, 4, kTDCOffset);
    for (int c : {2, 1}) {
        SCOPED_TRACE(c);
        model.ShowCylinderData(false, c);
        const QStringList converted = expectedConverted(rawCurve(c));
        // The curve's TDC lies on the compression side, so the halves stay as they are.
        ASSERT_GT(rawCurve(c)[360].toDouble(), rawCurve(c)[0].toDouble());
        const Values row = cylinderRow(c);
        const QStringList smoothed =
            expectedSmoothed(angles, converted, row["IgnPoint"].toDouble(), row["PCylPos"].toDouble());
        EXPECT_EQ(firstDifference(model.column(C::CrankAngle), angles), "");
        EXPECT_EQ(firstDifference(model.column(C::PistonPos), piston), "");
        EXPECT_EQ(firstDifference(model.column(C::ConvertedPressure), smoothed), "");
        EXPECT_NE(smoothed, converted) << "the smoothing changed nothing to compare";
        EXPECT_EQ(model.cylinderNoText(), QString::number(c));
        EXPECT_EQ(model.column(C::CylinderRaw), rawCurve(c));
        EXPECT_EQ(model.column(C::CylinderFilter), QStringList({"stored", QString::number(c)}));
        EXPECT_EQ(model.column(C::Index).size(), kSamples);
    }
    // Spot checks that hold whatever the lists above say: TDC at sample 360, BDC 180 degrees before.
    EXPECT_EQ(model.column(C::CrankAngle)[360], "0.00");
    EXPECT_EQ(model.column(C::PistonPos)[360], "0.00");
    EXPECT_EQ(model.column(C::PistonPos)[180], "400.00");
    EXPECT_TRUE(filter_.calls.isEmpty()) << "the engine does not filter";
    EXPECT_TRUE(errorRows().isEmpty()) << errorRows().join('\n').toStdString();
    EXPECT_EQ(platform::ui::WaitCursor::depth(), 0);
}

// Only ordinary four-stroke sets of an engine that smooths are smoothed: a TDC-calibration set (negative
// key), an engine without smoothing and a two-stroke engine show the converted pressures as they are.
TEST_F(InternalDataViewTest, OnlyOrdinaryFourStrokeSetsWithSmoothingAreSmoothed) {
    struct Case {
        const char* what;
        int32_t key;
        int stroke;
        bool smoothing;
        bool smoothed;
    };
    const Case cases[] = {
        {"ordinary set", 5, 4, true, true},
        {"TDC-calibration set", -1, 4, true, false},
        {"engine without smoothing", 6, 4, false, false},
        {"two-stroke engine", 7, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setEngineType({{"Stroke", c.stroke}, {"CurveSmoothing", c.smoothing}});
        addSet(c.key, {}, {{1, cylinderRow(1)}});
        open(c.key);
        InternalDataModel model(dm(), filter_);
        model.ShowCylinderData(true, std::nullopt);
        model.ShowCylinderData(false, 1);
        const QStringList angles = expectedAngles(kSamples, c.stroke, kTDCOffset);
        const QStringList converted = expectedConverted(rawCurve(1));
        const QStringList expected = c.smoothed ? expectedSmoothed(angles, converted, -2.0, 12.0) : converted;
        EXPECT_EQ(firstDifference(model.column(C::CrankAngle), angles), "");
        EXPECT_EQ(firstDifference(model.column(C::ConvertedPressure), expected), "");
        EXPECT_EQ(model.measureKeyText(), QString::number(c.key));
    }
}

// With the engine's filter on, every choice of a cylinder runs the filter once for that cylinder of the
// open set; the pressures come from the curve it stored, and the bound column shows that curve.
TEST_F(InternalDataViewTest, WithFilteringOnEachChoiceRunsTheFilterOnce) {
    setEngineType({{"CurveSmoothing", false}});
    setFilterActivated(true);
    addTwoCylinderSet(5);
    open(5);
    InternalDataModel model(dm(), filter_);
    model.ShowCylinderData(true, std::nullopt);
    EXPECT_TRUE(filter_.calls.isEmpty());

    for (int c : {2, 1, 2}) {
        model.ShowCylinderData(false, c);
        EXPECT_EQ(firstDifference(model.column(C::ConvertedPressure),
                                  expectedConverted(RecordingFilter::filtered(c))),
                  "")
            << "cylinder " << c;
        EXPECT_EQ(model.column(C::CylinderFilter), RecordingFilter::filtered(c));
        EXPECT_EQ(model.column(C::CylinderRaw), rawCurve(c)) << "the raw curve stays as stored";
    }
    EXPECT_EQ(filter_.calls, (QList<std::pair<int, int>>{{5, 2}, {5, 1}, {5, 2}}));

    // Switched off, choosing runs nothing and converts the raw curve.
    setFilterActivated(false);
    open(5);
    model.ShowCylinderData(true, std::nullopt);
    model.ShowCylinderData(false, 1);
    EXPECT_EQ(filter_.calls.size(), 3);
    EXPECT_EQ(firstDifference(model.column(C::ConvertedPressure), expectedConverted(rawCurve(1))), "");
}

// A filter that cannot be loaded passes its error on; nothing computed stays shown, the bound columns show
// the chosen row and the cursor is normal again.
TEST_F(InternalDataViewTest, AMissingFilterPassesItsErrorAndLeavesTheCursorNormal) {
    setFilterActivated(true);
    addTwoCylinderSet(5);
    open(5);
    InternalDataModel model(dm(), filter_);
    model.ShowCylinderData(true, std::nullopt);
    model.ShowCylinderData(false, 2);
    ASSERT_FALSE(model.column(C::ConvertedPressure).isEmpty());

    filter_.fault = true;
    EXPECT_THROW(model.ShowCylinderData(false, 1), EDLLLoadError);
    EXPECT_EQ(platform::ui::WaitCursor::depth(), 0);
    for (C c : {C::CrankAngle, C::PistonPos, C::ConvertedPressure})
        EXPECT_TRUE(model.column(c).isEmpty()) << int(c);
    EXPECT_EQ(model.cylinderNoText(), "1");
    EXPECT_EQ(model.column(C::CylinderRaw), rawCurve(1));
}

// A cylinder whose row has gone since the list was filled is refused, never shown with another row's
// curve.
TEST_F(InternalDataViewTest, ACylinderWhoseRowIsGoneIsRefused) {
    addTwoCylinderSet(5);
    open(5);
    InternalDataModel model(dm(), filter_);
    model.ShowCylinderData(true, std::nullopt);
    EXPECT_THROW(model.ShowCylinderData(false, 3), platform::db::EDatabaseError);
    EXPECT_TRUE(model.column(C::ConvertedPressure).isEmpty());
    EXPECT_EQ(model.cylinderNoText(), "2");
}

// ---- the form ----

TEST_F(InternalDataViewTest, TheFormShowsTheModelAndChoosesFromItsList) {
    ScriptedResponder responder;
    addTwoCylinderSet(5);
    open(5);
    TFRM_ViewInternalData form(dm(), filter_);
    EXPECT_EQ(form.windowTitle(), "Internal data");
    auto* list = form.findChild<QListWidget*>("ListBox1");
    auto* grid = form.findChild<QTableView*>("ScrollBox1");
    ASSERT_TRUE(list && grid);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "1");
    EXPECT_EQ(list->item(1)->text(), "2");
    EXPECT_EQ(form.findChild<QLabel*>("DBText_MeasureKey")->text(), "5");
    EXPECT_EQ(form.findChild<QLabel*>("DBText_CylinderNo")->text(), "2");
    const QAbstractItemModel& cells = *grid->model();
    ASSERT_EQ(cells.columnCount(), kInternalDataColumnCount);
    ASSERT_EQ(cells.rowCount(), kSamples);
    for (int c = 0; c < kInternalDataColumnCount; ++c)
        EXPECT_EQ(cells.headerData(c, Qt::Horizontal).toString(), InternalDataModel::headings()[size_t(c)]);
    EXPECT_EQ(cells.index(719, 0).data().toString(), "719");
    EXPECT_EQ(cells.index(0, 1).data().toString(), "");
    EXPECT_EQ(cells.index(0, 3).data().toString(), rawCurve(2)[0]);

    list->setCurrentRow(0);
    EXPECT_EQ(form.findChild<QLabel*>("DBText_CylinderNo")->text(), "1");
    const QStringList smoothed =
        expectedSmoothed(expectedAngles(kSamples, 4, kTDCOffset), expectedConverted(rawCurve(1)), -2.0, 12.0);
    for (int row : {0, 359, 360, 365, 377, 719}) {
        EXPECT_EQ(cells.index(row, 5).data().toString(), smoothed[row]) << row;
        EXPECT_EQ(cells.index(row, 1).data().toString(), fixed2(row - 360.0)) << row;
    }
    EXPECT_EQ(cells.index(0, 5).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(platform::ui::WaitCursor::depth(), 0);

    responder.expectMessage("Help system is not yet implemented, please refer to User's Manual");
    form.findChild<QPushButton*>("BTN_Help")->click();
    form.findChild<QPushButton*>("BTN_OK")->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// A failed choice is told in the error box and kept in the error log; the form stays usable.
TEST_F(InternalDataViewTest, AFailedChoiceEndsInTheErrorBoxAndARow) {
    ScriptedResponder responder;
    setFilterActivated(true);
    addTwoCylinderSet(5);
    open(5);
    TFRM_ViewInternalData form(dm(), filter_);
    auto* list = form.findChild<QListWidget*>("ListBox1");
    filter_.fault = true;
    expectErrorBox(responder, "Unable to load Filter DLL");
    list->setCurrentRow(0);
    responder.verifyAllUsed();
    EXPECT_EQ(platform::ui::WaitCursor::depth(), 0);
    const QStringList rows = errorRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith("FRM_ViewInternalData|ListBox1Click|The internal data of cylinder 1 could "
                                   "not be shown:"))
        << rows[0].toStdString();
    EXPECT_TRUE(rows[0].contains("Unable to load Filter DLL"));

    filter_.fault = false;
    list->setCurrentRow(1);
    EXPECT_EQ(form.findChild<QLabel*>("DBText_CylinderNo")->text(), "2");
    EXPECT_EQ(form.model().column(C::ConvertedPressure).size(), kSamples);
}

// "&View internal data" shows the view of the open set modally; with none open it says so.
TEST_F(InternalDataViewTest, TheActionShowsTheViewOfTheOpenSetOrSaysNoneIsOpen) {
    ScriptedResponder responder;
    addTwoCylinderSet(5);
    responder.expectMessage("No data set is open");
    runViewInternalData(dm(), nullptr, filter_);

    open(5);
    responder.expectModal("TFRM_ViewInternalData", [](QDialog& d) {
        EXPECT_EQ(d.findChild<QListWidget*>("ListBox1")->count(), 2);
        return platform::ui::mrOk;
    });
    runViewInternalData(dm(), nullptr, filter_);
    responder.verifyAllUsed();
}

} // namespace
} // namespace qvnw::apptest
