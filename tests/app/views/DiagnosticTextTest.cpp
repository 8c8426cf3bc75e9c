// The diagnostic text: the load-diagram check on a table of operating points, and the text of data sets on
// a vessel against lines written out by hand (absolute limits, deviations from the mean in bar and kPa,
// the Pmax/Pcomp rules, fuel, a single cylinder), and the text stored in MeanData.DB and read back.

#include "app/views/DiagnosticText.h"
#include "platform/richtext/RichText.h"
#include "tests/app/views/ViewsTestEnv.h"

#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

using qvnw::DiagnosticLine;
using qvnw::DiagnosticLines;

// Headings are marked "# ".
QStringList texts(const DiagnosticLines& lines) {
    QStringList out;
    // Lines keep their order; only headings get the "# " mark, which the stored rich text lacks.
    for (const DiagnosticLine& l : lines)
        out << (l.heading ? QStringLiteral("# ") : QString()) + l.text;
    return out;
}

// Builds the three lines per cylinder that the text has when a cylinder has no finding: heading, "
// No comments", then a blank.
QStringList noComments(const QStringList& cylinders) {
    QStringList out;
    for (const QString& c : cylinders)
        out << "# Cylinder " + c << "   No comments"
            << "";
    return out;
}

// ---- the load diagram ----

struct LoadCase {
    // Name of the case; gtest uses it as the test name and in its output.
    const char* name;
    // Corner speeds in rpm; a zero fifth entry makes a four-point diagram, and all zeros means no
    // diagram.
    int rpm[5];
    // powerPercent is multiplied by 10 at the call, so 90 becomes 900 kW against the 1000 kW MCR.
    double rpmPercent, powerPercent;
    QStringList lines;
};

// Makes gtest print a failing case by its name instead of its bytes.
void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class LoadDiagramCases : public ::testing::TestWithParam<LoadCase> {};

// Corner points (40,20) (60,45) (80,80) (100,100) (105,100): slope 2 between 40 and 80 % speed, slope 1
// between 80 and 100; MCR 100 rpm and 1000 kW make the percentages easy to read.
TEST_P(LoadDiagramCases, Finding) {
    const LoadCase& c = GetParam();
    qvnw::LoadDiagram d;
    d.mcrRpm = 100;
    d.mcrPower = 1000;
    // Corner powers in kW; with MCR 1000 kW they read as percentages.
    const int power[5] = {20, 45, 80, 100, 100};
    for (int k = 0; k < 5; ++k) {
        d.rpm[k] = c.rpm[k];
        d.power[k] = power[k];
    }
    // Because MCR speed is 100 rpm, rpmPercent also serves as the rpm value; the findings come as
    // the warning, its value line and a blank.
    EXPECT_EQ(texts(qvnw::loadDiagramFindings(d, c.rpmPercent, c.powerPercent * 10)), c.lines);
}

const QStringList kNone;

// Traces: at 84.5 rpm the 80 to 100 segment rises 1 % of power per 1 % of speed, so the limit is
// 80 + 4.5 = 84.5 and 90 is an overload. At 72 rpm the quadratic limit is 64.8, so 64.7 passes. No
// overload is reported at or above the second highest point, nor below the first, even at 200 %.
// Speed above the last point is overspeed, and 105.04 gets a second decimal so it does not read as
// the limit. With four points the last searched segment ends at 80.
INSTANTIATE_TEST_SUITE_P(
    DiagnosticText, LoadDiagramCases,
    ::testing::Values(
        LoadCase{"OverloadSlopeOne",
                 {40, 60, 80, 100, 105},
                 84.5,
                 90,
                 {"   Engine overload", "   Value: 90.0 %MCR  Limit at this rpm: 84.5 %MCR", ""}},
        // 45 x (72 / 60)^2 = 64.8
        LoadCase{"OverloadSlopeTwo",
                 {40, 60, 80, 100, 105},
                 72,
                 65,
                 {"   Engine overload", "   Value: 65.0 %MCR  Limit at this rpm: 64.8 %MCR", ""}},
        LoadCase{"BelowTheLine", {40, 60, 80, 100, 105}, 72, 64.7, kNone},
        LoadCase{"AtALowerPoint",
                 {40, 60, 80, 100, 105},
                 60,
                 46,
                 {"   Engine overload", "   Value: 46.0 %MCR  Limit at this rpm: 45.0 %MCR", ""}},
        LoadCase{"AtTheSecondHighestPoint", {40, 60, 80, 100, 105}, 100, 200, kNone},
        LoadCase{"OnTheLastSegment", {40, 60, 80, 100, 105}, 103, 200, kNone},
        LoadCase{"BelowTheFirstPoint", {40, 60, 80, 100, 105}, 39, 200, kNone},
        LoadCase{"Overspeed",
                 {40, 60, 80, 100, 105},
                 106,
                 50,
                 {"   Engine overspeed", "   Value: 106.0 %MCR  Limit: 105.0 %MCR", ""}},
        // Over the limit by less than its text shows: one more decimal, both.
        LoadCase{"OverspeedThatReadsAsTheLimit",
                 {40, 60, 80, 100, 105},
                 105.04,
                 50,
                 {"   Engine overspeed", "   Value: 105.04 %MCR  Limit: 105.00 %MCR", ""}},
        LoadCase{"FourPointsOverspeed",
                 {40, 60, 80, 100, 0},
                 101,
                 50,
                 {"   Engine overspeed", "   Value: 101.0 %MCR  Limit: 100.0 %MCR", ""}},
        // With four points the segment from 80 to 100 ends at the last point and is not searched.
        LoadCase{"FourPointsLastSegment", {40, 60, 80, 100, 0}, 85, 200, kNone},
        LoadCase{"NoPoints", {0, 0, 0, 0, 0}, 85, 200, kNone}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiagnosticText, NoMcrGivesNoFinding) {
    qvnw::LoadDiagram d;
    const int rpm[5] = {40, 60, 80, 100, 105};
    std::copy(rpm, rpm + 5, d.rpm);
    // With neither MCR value, 110 rpm above the 105 point gives no overspeed.
    EXPECT_TRUE(qvnw::loadDiagramFindings(d, 110, 900).isEmpty());
    d.mcrRpm = 100;
    // MCR speed alone is still not enough: the power MCR is needed as well.
    EXPECT_TRUE(qvnw::loadDiagramFindings(d, 110, 900).isEmpty());
}

// ---- data sets ----

class DiagnosticTextTest : public qvnw::apptest::ViewsEnv {
protected:
    // Engine 1 is type L6; each test adds that type afterwards through type(), with its own
    // limits.
    void SetUp() override {
        ViewsEnv::SetUp();
        addEngine(1, "ME", "L6");
    }
    // The values hold the type's limits and flags; any limit left out stays at zero, which
    // disables its check.
    void type(const Values& values) { addEngineType("L6", 6, false, values); }
    // Opens set key, then builds the lines from the data module's current records, so the type and
    // the unit are read afresh on each call.
    QStringList textOf(int32_t key) {
        open(key);
        return texts(qvnw::buildDiagnosticLines(dm()));
    }
    // The unit drives the number format: bar values get one decimal, kPa values are × 100 with
    // none (3.0 bar becomes 300 kPa).
    void setUnit(const QString& unit) {
        platform::db::editAndPost(dm().TBL_General,
                                  [&] { dm().TBL_General.FieldByName("UnitPressure").setAsString(unit); });
    }
    // Cylinders 1 to count, all with the same values.
    static QMap<int, Values> cylinders(int count, const Values& each = {}) {
        QMap<int, Values> c;
        for (int i = 1; i <= count; ++i)
            c[i] = each;
        return c;
    }
};

TEST_F(DiagnosticTextTest, AllLimitsZeroGivesNoCommentsAndNoEngineSection) {
    type({});
    // Pmax 150 against the mean of 140 would fail any relative limit, but every limit is zero;
    // without IncludeLoadDiagram there is no engine section.
    addSet(1, {{"MeanPCylMax", 140.0}}, cylinders(3, {{"PCylMax", 150.0}, {"Pmi", 20.0}}));
    EXPECT_EQ(textOf(1), noComments({"1", "2", "3"}));
}

TEST_F(DiagnosticTextTest, EngineSectionWithOverload) {
    type({{"IncludeLoadDiagram", true},
          {"MCRRpm", 100.0},
          {"MCRPower", 1000.0},
          {"LoadDiagRpm1", 40},
          {"LoadDiagPower1", 20},
          {"LoadDiagRpm2", 80},
          {"LoadDiagPower2", 80},
          {"LoadDiagRpm3", 100},
          {"LoadDiagPower3", 100},
          {"LoadDiagRpm4", 105},
          {"LoadDiagPower4", 100}});
    // 900 kW at 84.5 rpm is 90 % against a limit of 80 + 4.5 = 84.5 %. Set 2's 800 kW is 80 %,
    // under the limit, yet the engine section still shows, with "No comments".
    addSet(1, {{"MeanRPM", 84.5}, {"MeanPindACC", 900.0}}, cylinders(2));
    addSet(2, {{"MeanRPM", 84.5}, {"MeanPindACC", 800.0}}, cylinders(2));
    EXPECT_EQ(textOf(1), QStringList({"# Complete engine", "   Engine overload",
                                      "   Value: 90.0 %MCR  Limit at this rpm: 84.5 %MCR", ""}) +
                             noComments({"1", "2"}));
    EXPECT_EQ(textOf(2), QStringList({"# Complete engine", "   No comments", ""}) + noComments({"1", "2"}));
}

TEST_F(DiagnosticTextTest, PmaxHighComparedToMeanInBarAndKPa) {
    type({{"PmaxRel", 2.0}});
    QMap<int, Values> c = cylinders(3, {{"PCylMax", 140.0}});
    c[2] = {{"PCylMax", 143.0}};
    c[3] = {{"PCylMax", 141.0}};
    // The deviation is taken from MeanPCylMax (140), not from the cylinders' own average: cylinder
    // 2 is 3 over, which exceeds the limit of 2; cylinder 3 is 1 over and passes.
    addSet(1, {{"MeanPCylMax", 140.0}}, c);
    const QStringList bar =
        noComments({"1"}) +
        QStringList{"# Cylinder 2", "   Maximum cylinder pressure is high compared to mean",
                    "   Value: 3.0 bar  Limit: 2.0 bar", ""} +
        noComments({"3"});
    EXPECT_EQ(textOf(1), bar);
    setUnit("kPa");
    QStringList kPa = bar;
    // Index 5 is cylinder 2's value line, after cylinder 1's three lines, the heading and the
    // warning.
    kPa[5] = "   Value: 300 kPa  Limit: 200 kPa";
    EXPECT_EQ(textOf(1), kPa);
}

// A value beyond its limit that the unit's format writes as the limit ("3.0 bar" both) gets as many more
// decimals, both, as show that it is beyond: the warning explains itself.
TEST_F(DiagnosticTextTest, AValueThatReadsAsItsLimitGetsMoreDecimals) {
    type({{"PmaxRel", 3.0}, {"PmaxAbs", 150.0}});
    QMap<int, Values> c = cylinders(4, {{"PCylMax", 140.0}});
    c[1] = {{"PCylMax", 143.04}};   // 3.04 above the mean
    c[2] = {{"PCylMax", 136.996}};  // 3.004 below it
    c[3] = {{"PCylMax", 150.0004}}; // over the absolute limit by less than three more decimals show
    c[4] = {{"PCylMax", 143.5}};    // 3.5: its text differs from the limit's already
    // Cylinder 1: 3.04 vs 3.0 both read "3.0", one more decimal tells them apart. Cylinder 2: 140
    // − 136.996 = 3.004 still reads 3.00, so three decimals. Cylinder 3: 150.0004 needs four
    // decimals, while its mean deviation of 10.0004 already reads 10.0.
    addSet(1, {{"MeanPCylMax", 140.0}}, c);
    const QStringList bar = {"# Cylinder 1",
                             "   Maximum cylinder pressure is high compared to mean",
                             "   Value: 3.04 bar  Limit: 3.00 bar",
                             "",
                             "# Cylinder 2",
                             "   Maximum cylinder pressure is low compared to mean",
                             "   Value: 3.004 bar  Limit: 3.000 bar",
                             "",
                             "# Cylinder 3",
                             "   Maximum cylinder pressure is high compared to absolute limit",
                             "   Value: 150.0004 bar  Limit: 150.0000 bar",
                             "",
                             "   Maximum cylinder pressure is high compared to mean",
                             "   Value: 10.0 bar  Limit: 3.0 bar",
                             "",
                             "# Cylinder 4",
                             "   Maximum cylinder pressure is high compared to mean",
                             "   Value: 3.5 bar  Limit: 3.0 bar",
                             ""};
    EXPECT_EQ(textOf(1), bar);
    // In kPa ("0"): 304 and 300 differ; 300.4 and 300 do not.
    setUnit("kPa");
    QStringList kPa = bar;
    // Index 2 is cylinder 1's value line, and 6, 10, 13 and 17 are the following value lines in
    // the list above; kPa starts with no decimals, so 150.0004 bar becomes 15000.04 and needs only
    // two.
    kPa[2] = "   Value: 304 kPa  Limit: 300 kPa";
    kPa[6] = "   Value: 300.4 kPa  Limit: 300.0 kPa";
    kPa[10] = "   Value: 15000.04 kPa  Limit: 15000.00 kPa";
    kPa[13] = "   Value: 1000 kPa  Limit: 300 kPa";
    kPa[17] = "   Value: 350 kPa  Limit: 300 kPa";
    EXPECT_EQ(textOf(1), kPa);
}

TEST_F(DiagnosticTextTest, AbsoluteLimitsAndTheLowSide) {
    type({{"PmaxAbs", 150.0}, {"PCylPosMin", 5.0}, {"PCylPosMax", 15.0}, {"PmiRel", 1.0}});
    QMap<int, Values> c;
    c[1] = {{"PCylMax", 152.0}, {"PCylPos", 3.0}, {"Pmi", 18.0}};
    c[2] = {{"PCylMax", 150.0}, {"PCylPos", 16.5}, {"Pmi", 20.0}};
    // Cylinder 1: Pmax 152 over 150, angle 3 before 5, Pmi 19.5 − 18 = 1.5 over the limit of 1.
    // Cylinder 2: Pmax at exactly 150 and Pmi off by 0.5 give nothing, only the late angle 16.5
    // past 15.
    addSet(1, {{"MeanPmi", 19.5}}, c);
    EXPECT_EQ(
        textOf(1),
        QStringList(
            {"# Cylinder 1", "   Maximum cylinder pressure is high compared to absolute limit",
             "   Value: 152.0 bar  Limit: 150.0 bar", "", "   Angle@Pmax is early compared to absolute limit",
             "   Value: 3.0 deg  Limit: 5.0 deg", "", "   Mean indicated pressure is low compared to mean",
             "   Value: 1.5 bar  Limit: 1.0 bar", "", "# Cylinder 2",
             "   Angle@Pmax is late compared to absolute limit", "   Value: 16.5 deg  Limit: 15.0 deg", ""}));
}

TEST_F(DiagnosticTextTest, SingleCylinderGetsAbsoluteChecksOnly) {
    type({{"PmaxAbs", 150.0},
          {"PmaxRel", 2.0},
          {"ExtenedDiagnostics", true},
          {"IncludeLoadDiagram", true},
          {"MCRRpm", 100.0},
          {"MCRPower", 1000.0},
          {"LoadDiagRpm1", 40},
          {"LoadDiagPower1", 20},
          {"LoadDiagRpm2", 50},
          {"LoadDiagPower2", 20}});
    QMap<int, Values> c;
    c[4] = {{"PCylMax", 160.0}};
    // Only cylinder 4 is present: Pmax 160 against the mean of 100 would break the relative limit,
    // and 200 rpm lies far past the diagram, yet only the absolute Pmax limit is checked.
    addSet(1, {{"MeanPCylMax", 100.0}, {"MeanRPM", 200.0}}, c);
    EXPECT_EQ(textOf(1),
              QStringList({"# Cylinder 4", "   Maximum cylinder pressure is high compared to absolute limit",
                           "   Value: 160.0 bar  Limit: 150.0 bar", ""}));
}

TEST_F(DiagnosticTextTest, PmaxPcompRulesOnlyWhenExtended) {
    const Values limits = {{"PmaxRel", 2.0}, {"PcompRel", 1.0}};
    QMap<int, Values> c;
    // Against means of 140 and 100 with limits 2 and 1: cylinders 1 to 3 break Pmax by 3, cylinder
    // 3 also breaks Pcomp by 2, cylinder 4 breaks Pcomp by 2 alone, and cylinders 1 and 2 stay
    // within 0.5 on Pcomp.
    c[1] = {{"PCylMax", 137.0}, {"Pcomp", 100.0}}; // Pmax low, Pcomp normal
    c[2] = {{"PCylMax", 143.0}, {"Pcomp", 100.5}}; // Pmax high, Pcomp normal
    c[3] = {{"PCylMax", 137.0}, {"Pcomp", 98.0}};  // both low
    c[4] = {{"PCylMax", 140.0}, {"Pcomp", 102.0}}; // Pcomp high alone: no rule
    const QStringList plain = {
        "# Cylinder 1",
        "   Maximum cylinder pressure is low compared to mean",
        "   Value: 3.0 bar  Limit: 2.0 bar",
        "",
        "# Cylinder 2",
        "   Maximum cylinder pressure is high compared to mean",
        "   Value: 3.0 bar  Limit: 2.0 bar",
        "",
        "# Cylinder 3",
        "   Maximum cylinder pressure is low compared to mean",
        "   Value: 3.0 bar  Limit: 2.0 bar",
        "",
        "   Compression pressure is low compared to mean",
        "   Value: 2.0 bar  Limit: 1.0 bar",
        "",
        "# Cylinder 4",
        "   Compression pressure is high compared to mean",
        "   Value: 2.0 bar  Limit: 1.0 bar",
        "",
    };
    type(limits);
    addSet(1, {{"MeanPCylMax", 140.0}, {"MeanPcomp", 100.0}}, c);
    EXPECT_EQ(textOf(1), plain);

    // The flag is set on the type row after the set is added; textOf reads it again.
    platform::db::editAndPost(dm().TBL_EngineTypes, [&] {
        dm().TBL_EngineTypes.FieldByName("ExtenedDiagnostics").setAsBoolean(true);
    });
    QStringList extended = plain;
    // Each rule block follows its cylinder's blank line; inserts go from the highest index down so
    // that the lower indices still point into the plain list, and within one index they go last
    // line first.
    extended.insert(15, "");
    extended.insert(15, "   - Low scav. air pressure due to fouling of exhaust or air system");
    extended.insert(15, "   - Piston crown burnt");
    extended.insert(15, "   - Exhaust valve seat leakage");
    extended.insert(15, "   - Piston ring damage");
    extended.insert(15, "   This can be caused by the following:");
    extended.insert(15, "   Pmax is low and Pcomp is low compared to mean");
    extended.insert(8, "");
    extended.insert(8, "   - Fuel pump lead too large");
    extended.insert(8, "   - VIT index is wrong");
    extended.insert(8, "   This can be caused by the following:");
    extended.insert(8, "   Pmax is high and Pcomp is normal compared to mean");
    extended.insert(4, "");
    extended.insert(4, "   - Bad fuel (bad ignition properties)");
    extended.insert(4, "   - Defective fuel valve");
    extended.insert(4, "   - Fuel pressure too low");
    extended.insert(4, "   This can be caused by the following:");
    extended.insert(4, "   Pmax is low and Pcomp is normal compared to mean");
    EXPECT_EQ(textOf(1), extended);
}

TEST_F(DiagnosticTextTest, FuelCheckedOnlyWithFuel) {
    type({{"PinjMaxRel", 10.0}});
    QMap<int, Values> c = cylinders(2, {{"FuelMax", 800.0}});
    c[2] = {{"FuelMax", 780.0}};
    // Cylinder 2 is 800 − 780 = 20 below the mean against a limit of 10; set 1 is the same data
    // without WithFuel and gets no fuel check.
    addSet(1, {{"MeanFuelMax", 800.0}, {"WithFuel", false}}, c);
    addSet(2, {{"MeanFuelMax", 800.0}, {"WithFuel", true}}, c);
    EXPECT_EQ(textOf(1), noComments({"1", "2"}));
    const QStringList low = {"# Cylinder 2", "   Maximum fuel pressure is low compared to mean",
                             "   Value: 20.0 bar  Limit: 10.0 bar", ""};
    EXPECT_EQ(textOf(2), noComments({"1"}) + low);
}

TEST_F(DiagnosticTextTest, StoredAsRichTextAndReadBack) {
    type({{"PmaxRel", 2.0}});
    QMap<int, Values> c = cylinders(2, {{"PCylMax", 140.0}});
    c[2] = {{"PCylMax", 143.0}};
    addSet(1, {{"MeanPCylMax", 140.0}}, c);
    open(1);
    QTextDocument shown;
    // Fills the shown document and stores the text in the set's MeanData.DB row.
    qvnw::GenerateAnalysis(dm(), shown);

    // Read from a cursor of its own, as the report does.
    platform::db::Table& mean = dm().TBL_Mean;
    // Refresh reads back the row that GenerateAnalysis wrote.
    mean.Refresh();
    const QString stored = mean.FieldByName("Analysis").AsString();
    ASSERT_TRUE(platform::richtext::isRtf(stored)) << stored.toStdString();
    QTextDocument read;
    qvnw::readStoredAnalysis(stored, read);
    EXPECT_EQ(read.toPlainText(), "Cylinder 1\n   No comments\n\nCylinder 2\n"
                                  "   Maximum cylinder pressure is high compared to mean\n"
                                  "   Value: 3.0 bar  Limit: 2.0 bar\n");
    EXPECT_EQ(shown.toPlainText(), read.toPlainText());
    struct Style {
        int block;
        double size;
        bool bold, underline;
    };
    // Blocks 0 and 3 are the cylinder headings, 12 pt, bold and underlined; blocks 1 and 5 are
    // body lines, 10 pt and plain. The first fragment's format stands for its block.
    for (const Style& s : {Style{0, 12, true, true}, Style{1, 10, false, false}, Style{3, 12, true, true},
                           Style{5, 10, false, false}}) {
        const QTextBlock block = read.findBlockByNumber(s.block);
        const QTextCharFormat f = block.begin().fragment().charFormat();
        EXPECT_EQ(f.fontPointSize(), s.size) << block.text().toStdString();
        EXPECT_EQ(f.fontWeight() >= QFont::Bold, s.bold) << block.text().toStdString();
        EXPECT_EQ(f.fontUnderline(), s.underline) << block.text().toStdString();
    }
}

TEST(DiagnosticText, StoredPlainTextStillReads) {
    QTextDocument doc;
    qvnw::readStoredAnalysis("Cylinder 1\r\n   No comments\r\n", doc);
    // CRLF breaks lines as well; the final line break leaves an empty third block, and no carriage
    // return stays in the texts.
    EXPECT_EQ(doc.blockCount(), 3);
    EXPECT_EQ(doc.findBlockByNumber(0).text(), "Cylinder 1");
    EXPECT_EQ(doc.findBlockByNumber(1).text(), "   No comments");
}

} // namespace
