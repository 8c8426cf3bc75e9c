// The numeric summary without its grid: the column layout for the fuel, ISO and channel cases, and the cells
// of in-line and vee data sets against values formatted by hand.

#include "app/views/NumericSummary.h"
#include "tests/app/views/ViewsTestEnv.h"

#include <gtest/gtest.h>

namespace {

using qvnw::DisplayedChannel;
using qvnw::NumericSummary;
using qvnw::TTableLayout;

// Tests the numeric summary table in steps. buildTableLayout turns the fuel and ISO flags and a
// list of displayed channels into column entries counted from 1. layoutColumns maps those entries
// to screen columns, and numericColumnWidths sizes the columns. buildNumericSummary then fills the
// cells from a set opened through the ViewsEnv fixture. The fixture's reader returns
// "variable@cylinder", or "variable@mean" on the mean row, in place of a value, so each channel
// cell shows which variable was read on which row. kFixedCaptions lists, in order, the ten columns
// every layout starts with.
const QStringList kFixedCaptions = {"Power",    "Rpm",  "Pmi",    "Pcomp",   "Pmax",
                                    "Pmax pos", "Pexp", "Pmax-c", "Ign pos", "Scav"};

// Collects the captions of shown entries from index 1 on, which skips entry 0 and the hidden
// members of a channel group, so a grouped channel appears once.
QStringList shownCaptions(const TTableLayout& layout) {
    QStringList captions;
    for (std::size_t i = 1; i < layout.size(); ++i)
        if (layout[i].Shown)
            captions << layout[i].Caption;
    return captions;
}

// A layout case. Its name labels the test through PrintTo and the name generator, the flags go to
// buildTableLayout with no channels, and captions are the shown captions expected in order.
struct LayoutCase {
    const char* name;
    bool fuel, iso;
    QStringList captions;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class TableLayoutCases : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TableLayoutCases, CaptionsInOrder) {
    const LayoutCase& c = GetParam();
    const TTableLayout layout = qvnw::buildTableLayout(c.fuel, c.iso, {});
    EXPECT_EQ(shownCaptions(layout), c.captions);
    // Every entry in these cases is shown, so the layout holds exactly one entry per caption plus
    // entry 0.
    EXPECT_EQ(layout.size(), std::size_t(c.captions.size() + 1)); // entry 0 is not used
}

// With both flags set, the two fuel columns come before the three ISO-corrected ones, and each
// instance is named after its case.
INSTANTIATE_TEST_SUITE_P(
    NumericSummary, TableLayoutCases,
    ::testing::Values(
        LayoutCase{"Plain", false, false, kFixedCaptions},
        LayoutCase{"Fuel", true, false, kFixedCaptions + QStringList{"Pinj max", "Pinj maxpos"}},
        LayoutCase{"Iso", false, true, kFixedCaptions + QStringList{"Pmax*", "Pcomp*", "Scav*"}},
        LayoutCase{"FuelAndIso", true, true,
                   kFixedCaptions + QStringList{"Pinj max", "Pinj maxpos", "Pmax*", "Pcomp*", "Scav*"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NumericSummary, FieldsAndUnitKindsOfTheFixedColumns) {
    // With fuel and ISO set there are fifteen fixed entries: 1 to 10 as kFixedCaptions, 11 and 12
    // for fuel, and 13 to 15 for ISO. So entry 12 is the second fuel column and entry 15 is the
    // last ISO one.
    const TTableLayout layout = qvnw::buildTableLayout(true, true, {});
    EXPECT_EQ(layout[1].MeasField, "Pind");
    EXPECT_EQ(layout[1].MeanField, "MeanPind");
    EXPECT_EQ(layout[1].UnitKind, qvnw::ukPower);
    EXPECT_EQ(layout[6].MeasField, "PCylPos");
    EXPECT_EQ(layout[6].UnitKind, qvnw::ukCrankAngle);
    EXPECT_EQ(layout[12].MeanField, "MeanFuelPos");
    EXPECT_EQ(layout[15].MeasField, "ScavPressCorr");
}

TEST(NumericSummary, PerCylinderChannelsShareOneColumn) {
    QList<DisplayedChannel> channels;
    for (int c = 1; c <= 6; ++c)
        channels << DisplayedChannel{"Exh temp", QStringLiteral("ExhT%1").arg(c), c};
    channels << DisplayedChannel{"Scav temp", "ScavT", 0} << DisplayedChannel{"Scav temp", "ScavT2", 0};
    const TTableLayout layout = qvnw::buildTableLayout(false, false, channels);
    // The six per-cylinder channels collapse into one shown "Exh temp" caption, while the two
    // engine-wide "Scav temp" channels both stay visible.
    EXPECT_EQ(shownCaptions(layout), (kFixedCaptions + QStringList{"Exh temp", "Scav temp", "Scav temp"}));
    const std::vector<int> columns = qvnw::layoutColumns(layout);
    // Entries 11..16 are the group in column 11, the channel after it takes column 12; an engine-wide
    // channel never joins a group.
    for (std::size_t i = 11; i <= 16; ++i) {
        EXPECT_EQ(columns[i], 11) << i;
        EXPECT_EQ(layout[i].Shown, i == 11) << i;
        // The group's entries carry their cylinders in order: entry 11 is cylinder 1 and entry 16
        // is cylinder 6.
        EXPECT_EQ(layout[i].Cylinder, i - 10) << i;
    }
    EXPECT_EQ(columns[17], 12);
    // An equal description alone does not group channels: the second Scav temp takes a column of
    // its own, 13.
    EXPECT_EQ(columns[18], 13);
    // Entry 17, an engine-wide channel, has the unit kind ukNone, unlike the fixed columns checked
    // in the test above.
    EXPECT_EQ(layout[17].UnitKind, qvnw::ukNone);
}

TEST(NumericSummary, ColumnsWidenToTheirTextButNeverShrink) {
    NumericSummary s;
    // Row 0 holds captions, row 1 units and row 2 a value. Each column's width is measured on its
    // texts with a space on either side.
    s.cells = {{"Cyl", "Power"}, {"", "(kW)"}, {"1", "12345"}};
    // Ten units per character keeps the widths easy to count. For example, " (kW) " is 60, below
    // the 70 of " 12345 ".
    const auto width = [](const QString& text) { return int(text.size()) * 10; };
    // " 12345 " is 70 wide; " Cyl " (50) is wider than the default 49.
    EXPECT_EQ(qvnw::numericColumnWidths(s, width), (std::vector<int>{50, 70}));
}

class NumericSummaryTables : public qvnw::apptest::ViewsEnv {
protected:
    // Builds the summary from the set the fixture has opened. tdcCylinder is passed straight
    // through, and the one-cylinder test shows that a nonzero value selects that cylinder's row.
    NumericSummary build(int tdcCylinder = 0) {
        return qvnw::buildNumericSummary(
            dm(),
            [](platform::db::Table& t, const QString& var) -> std::optional<QString> {
                // A row without a CylinderNo field is taken as the mean row, so the fake value
                // names "mean" there.
                const platform::db::Field* cyl = t.FindField("CylinderNo");
                return var + u'@' + (cyl ? cyl->AsString() : QStringLiteral("mean"));
            },
            tdcCylinder);
    }
};

TEST_F(NumericSummaryTables, InLineCellsAreTheStoredValuesInTheirUnits) {
    // Three in-line cylinders. Only their Pind, RPM, Pmi and PCylPos and the set's means are
    // stored, so every other fixed column stays at its default.
    addEngineType("L3", 3, false);
    addEngine(1, "ME Port", "L3");
    const auto cyl = [](double pind, double rpm, double pmi, double pos) {
        return Values{{"Pind", pind}, {"RPM", rpm}, {"Pmi", pmi}, {"PCylPos", pos}};
    };
    addSet(5,
           {{"MeanPind", 1501.6},
            {"MeanRPM", 99.96},
            {"MeanPmi", 15.04},
            {"MeanPCylPos", 12.25},
            {"MeanPindACC", 1499.5}},
           {{1, cyl(500.4, 100.04, 15.25, 12.0)},
            {2, cyl(499.5, 99.94, 14.96, 12.5)},
            {3, cyl(501.7, 99.9, 14.9, 12.25)}});
    open(5);
    const NumericSummary s = build();
    ASSERT_EQ(s.rowCount(), 6); // headings, units, three cylinders, mean
    // Eleven columns: "Cyl." plus the ten fixed captions, because neither fuel, ISO nor any
    // channel applies.
    ASSERT_EQ(s.columnCount(), 11);
    EXPECT_EQ(s.cells[0], QStringList{"Cyl."} + kFixedCaptions);
    EXPECT_EQ(s.cells[1].mid(1, 4), (QStringList{"(kW)", "(rpm)", "(bar)", "(bar)"}));
    EXPECT_EQ(s.cells[1][6], "(deg)");
    // Power "0", speed, pressure and angle "0.0"; halves round away from zero.
    EXPECT_EQ(s.cells[2].mid(0, 4), (QStringList{"1", "500", "100.0", "15.3"}));
    // In row 3, 499.5 rounds away from zero to 500 and 99.94 rounds to 99.9.
    EXPECT_EQ(s.cells[3].mid(0, 4), (QStringList{"2", "500", "99.9", "15.0"}));
    EXPECT_EQ(s.cells[3][6], "12.5");
    // Cylinder 3's 12.25 shows as 12.3, another half rounded up.
    EXPECT_EQ(s.cells[4][6], "12.3");
    EXPECT_EQ(s.cells[5].mid(0, 4), (QStringList{"Mean", "1502", "100.0", "15.0"}));
    EXPECT_TRUE(s.isMeanRow(5));
    // The headline power comes from MeanPindACC (1499.5 rounded to 1500), not from the MeanPind of
    // 1501.6 that the mean row shows.
    EXPECT_EQ(s.indicatedPower, "1500 kW");
    EXPECT_EQ(s.engineSpeed, "100.0 rpm");
    // Shaft values of 0 are not shown.
    EXPECT_TRUE(s.shaftPower.isEmpty());
    EXPECT_TRUE(s.mechEff.isEmpty());
    // Crank numbers follow the cylinder rows in order, because an in-line engine's rows are the
    // cylinders 1 to 3.
    EXPECT_EQ(s.crankNumbers, (QList<int>{1, 2, 3}));
    // No TDC cylinder was given, so no row is selected.
    EXPECT_EQ(s.selectedRow, -1);
    EXPECT_TRUE(qvnw::isRightAligned(2, 1));
    EXPECT_FALSE(qvnw::isRightAligned(1, 1));
    EXPECT_FALSE(qvnw::isRightAligned(3, 0));
}

TEST_F(NumericSummaryTables, OneCylinderSetShowsThatRowAndTheMean) {
    addEngineType("L6", 6, false);
    addEngine(1, "ME Port", "L6");
    // A six-cylinder engine whose set holds only cylinder 4, so the table has headings, units,
    // that one cylinder and the mean.
    addSet(7, {{"MeanPind", 300.0}, {"ShaftPower", 1800.0}, {"MechEff", 91.25}}, {{4, {{"Pind", 300.0}}}});
    open(7);
    const NumericSummary s = build(4);
    // Four rows: headings, units, cylinder 4 and the mean.
    ASSERT_EQ(s.rowCount(), 4);
    EXPECT_EQ(s.cells[2][0], "4");
    EXPECT_EQ(s.cells[2][1], "300");
    EXPECT_EQ(s.cells[3][0], "Mean");
    // Passing 4 as the TDC cylinder selects row 2, the only cylinder row.
    EXPECT_EQ(s.selectedRow, 2);
    EXPECT_EQ(s.shaftPower, "1800 kW");
    // 91.25 rounds half away from zero to 91.3, and the percent unit is appended. The 1800 kW
    // shaft power is shown because it is not 0.
    EXPECT_EQ(s.mechEff, "91.3 %");
}

// A "SepBank" vee: rows captioned by bank, channels matched by the row's crank number.
TEST_F(NumericSummaryTables, VeeChannelsFollowTheCrankNumberNotTheCaption) {
    // A vee of four cylinders: its rows are captioned A1, A2, B1, B2, while their crank numbers
    // run 1, 3, 2, 4.
    addEngineType("V4", 4, true);
    // The quotes in the engine name check that this engine's channels are still found by name.
    addEngine(1, "ME 'Aft'", "V4", true);
    platform::db::editAndPost(
        dm().TBL_Engines, [&] { dm().TBL_Engines.FieldByName("ISOCorrectionActivated").setAsBoolean(true); });
    dm().FirstGenDatalogger = false;
    dm().ActivateChannelTables(true);
    if (!dm().TBL_UnitsConfig.Active())
        dm().activateDeclared(dm().TBL_UnitsConfig, true);
    // The unit "degC" displays as "C", which is the text the exhaust column's unit row must show.
    platform::db::appendAndPost(dm().TBL_UnitsConfig, [&] {
        dm().TBL_UnitsConfig.FieldByName("UnitName").setAsString("degC");
        dm().TBL_UnitsConfig.FieldByName("Displayed").setAsString("C");
    });
    // Each ExhT variable has the instrument unit degC. ScavT gets no VarConfig row, so its unit
    // cell stays empty.
    for (int c = 1; c <= 4; ++c)
        platform::db::appendAndPost(dm().TBL_VarConfig, [&] {
            dm().TBL_VarConfig.FieldByName("VarName").setAsString(QStringLiteral("ExhT%1").arg(c));
            dm().TBL_VarConfig.FieldByName("InstUnit").setAsString("degC");
        });
    const auto channel = [&](const QString& engine, const QString& description, const QString& var, int cyl,
                             bool display = true) {
        platform::db::appendAndPost(dm().TBL_EngineChannels, [&] {
            platform::db::Table& t = dm().TBL_EngineChannels;
            t.FieldByName("EngineName").setAsString(engine);
            t.FieldByName("Description").setAsString(description);
            t.FieldByName("Variable").setAsString(var);
            t.FieldByName("Display").setAsBoolean(display);
            if (cyl)
                t.FieldByName("Cylinder").setAsInteger(cyl);
        });
    };
    // Only the four exhaust channels and ScavT should become columns: "Hidden" has Display off,
    // and "Other engine" belongs to the other engine.
    for (int c = 1; c <= 4; ++c)
        channel("ME 'Aft'", "Exh temp", QStringLiteral("ExhT%1").arg(c), c);
    channel("ME 'Aft'", "Scav temp", "ScavT", 0);
    channel("ME 'Aft'", "Hidden", "Hid", 0, false);
    channel("ME Port", "Other engine", "Oth", 0);
    // WithFuel adds the two fuel columns. The four cylinder rows hold no values, because channel
    // cells come from the fixture's reader.
    addSet(9, {{"WithFuel", true}}, {{1, {}}, {2, {}}, {3, {}}, {4, {}}});
    open(9);

    const NumericSummary s = build();
    EXPECT_EQ(s.cells[0].mid(11),
              (QStringList{"Pinj max", "Pinj maxpos", "Pmax*", "Pcomp*", "Scav*", "Exh temp", "Scav temp"}));
    // Eighteen columns: Cyl., ten fixed, two fuel, three ISO, Exh temp and Scav temp.
    ASSERT_EQ(s.columnCount(), 18);
    EXPECT_EQ(s.cells[1][16], "(C)");
    EXPECT_EQ(s.cells[1][17], ""); // a variable VarConfig.DB lacks has no unit
    QStringList captions, exhaust;
    // Cylinder rows run from index 2 up to, but not including, the last row, which is the mean.
    for (int r = 2; r < s.rowCount() - 1; ++r) {
        captions << s.cells[r][0];
        exhaust << s.cells[r][16];
    }
    EXPECT_EQ(captions, (QStringList{"A1", "A2", "B1", "B2"}));
    EXPECT_EQ(s.crankNumbers, (QList<int>{1, 3, 2, 4}));
    // Each row shows its own cylinder's channel, read on that cylinder's row.
    EXPECT_EQ(exhaust, (QStringList{"ExhT1@1", "ExhT3@3", "ExhT2@2", "ExhT4@4"}));
    // The group's mean comes from its first entry, read on the mean row.
    EXPECT_EQ(s.cells.last()[16], "ExhT1@mean");
}

} // namespace
