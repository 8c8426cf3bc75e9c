// The printouts of the variable and unit lists, read from the laid-out pages.

#include "app/setup/report/MaintenanceReport.h"
#include "tests/app/setup/SetupTestEnv.h"

namespace qvnw::setuptest {
namespace {

using platform::db::Table;
using platform::report::BandKind;

// Second-generation mode with the channel tables switched on, "Nordic Star" as the ship name for
// every page header, and an emptied units table, so that each test starts from known rows.
class MaintenanceReportTest : public SetupEnv {
protected:
    void SetUp() override {
        SetupEnv::SetUp();
        dm().FirstGenDatalogger = false;
        dm().ActivateChannelTables(true);
        platform::db::editAndPost(
            dm().TBL_General, [&] { dm().TBL_General.FieldByName("ShipName").setAsString("Nordic Star"); });
        // The units table is emptied so that the empty-table test sees no unit rows and the units
        // test sees only the one row it adds, which fits on a single page.
        Table& units = dm().TBL_UnitsConfig;
        while (!units.IsEmpty())
            platform::db::deleteOrRaise(units);
    }
    // Names are padded to three digits, so i = 7 gives "V007". This matches the ^V\d{3}$ count in
    // the landscape test. Every variable gets the same type, unit, two decimals, a maximum of 250
    // and no minimum.
    void addVariables(int count) {
        Table& vars = dm().TBL_VarConfig;
        for (int i = 1; i <= count; ++i)
            platform::db::appendAndPost(vars, [&] {
                vars.FieldByName("VarName").setAsString(QStringLiteral("V%1").arg(i, 3, 10, QChar('0')));
                vars.FieldByName("VarType").setAsString("Calculated");
                vars.FieldByName("InstUnit").setAsString("bar");
                vars.FieldByName("InstDecimals").setAsInteger(2);
                vars.FieldByName("InstMax").setAsFloat(250);
                vars.FieldByName("JQDRefVar").setAsString("JQ7");
            });
    }
};

TEST_F(MaintenanceReportTest, EmptyTablesPrintNothing) {
    // "x" is only the printed-on text: with no rows, no page is laid out, whatever the date string
    // says.
    EXPECT_TRUE(variablesPages(dm(), "x").pages.empty());
    EXPECT_TRUE(unitsPages(dm(), "x").pages.empty());
}

TEST_F(MaintenanceReportTest, VariablesOnLandscapePagesWithHeaderAndFooter) {
    // About thirty lines fit a landscape page, so 60 variables need more than one.
    addVariables(60);
    // The date text is passed through as given and must appear word for word in each page's
    // footer.
    const auto model = variablesPages(dm(), "15-Dec-2026 10:30");
    EXPECT_EQ(model.title, "QVN- Variable Configuration Printout");
    ASSERT_GE(model.pages.size(), 2u);
    int lines = 0;
    for (const auto& page : model.pages) {
        EXPECT_EQ(page.orientation, QPageLayout::Landscape);
        EXPECT_GT(page.size.width(), page.size.height());
        const QStringList text = page.text();
        EXPECT_TRUE(text.contains("Ventrix Configuration - Variables."));
        EXPECT_TRUE(text.contains("Vessel : Nordic Star"));
        EXPECT_TRUE(text.contains("Report printed on 15-Dec-2026 10:30"));
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1").arg(page.number)));
        for (const QString heading :
             {"Instant", "Variable", "Referance", "Name", "Type", "Units", "Dec", "Min", "Max", "JQD", "MRX"})
            EXPECT_TRUE(text.contains(heading)) << heading.toStdString();
        // Only cells that are exactly a variable name count, so headings and footer lines never
        // add to the total. The 60 must come out as the sum over all pages.
        lines += int(text.filter(QRegularExpression("^V\\d{3}$")).size());
    }
    EXPECT_EQ(lines, 60);
    const QStringList first = model.pages.front().text();
    const int at = int(first.indexOf("V001"));
    ASSERT_GE(at, 0);
    // These are the six cells after the name, in column order. The Min cell is empty because
    // addVariables sets no minimum, and the maximum 250 prints with no decimals.
    EXPECT_EQ(first.mid(at, 6), (QStringList{"V001", "Calculated", "bar", "2", "", "250"}));
}

TEST_F(MaintenanceReportTest, UnitsWithTheirFactors) {
    Table& units = dm().TBL_UnitsConfig;
    platform::db::appendAndPost(units, [&] {
        units.FieldByName("UnitName").setAsString("degF");
        units.FieldByName("Displayed").setAsString("°F");
        units.FieldByName("Internal").setAsString("degC");
        units.FieldByName("FactorPos").setAsFloat(1.8);
        units.FieldByName("FactorNeg").setAsFloat(1.8);
        units.FieldByName("Offset").setAsFloat(32);
    });
    const auto model = unitsPages(dm(), "15-Dec-2026 10:30");
    EXPECT_EQ(model.title, "JQD- Unit Configuration Printout");
    ASSERT_EQ(model.pages.size(), 1u);
    EXPECT_EQ(model.pages[0].orientation, QPageLayout::Portrait);
    const QStringList text = model.pages[0].text();
    for (const QString expected :
         {"Ventrix Configuration - Units", "Vessel : Nordic Star", "Multiplication factor", "(>=0)", "(< 0)",
          "Offset", "Report printed on 15-Dec-2026 10:30", "Page 1"})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
    const int at = int(text.indexOf("degF"));
    ASSERT_GE(at, 0);
    // The factors print as "1.8" and the offset as "32", with no padding to a fixed number of
    // decimals.
    EXPECT_EQ(text.mid(at, 6), (QStringList{"degF", "°F", "degC", "1.8", "1.8", "32"}));
}

} // namespace
} // namespace qvnw::setuptest
