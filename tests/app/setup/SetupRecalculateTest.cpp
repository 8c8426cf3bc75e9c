// Switching the filter on in system set-up recalculates the type's engines through the program's own
// recalculation and the filter plug-in of the program folder.

#include "app/setup/SystemSetupModel.h"
#include "base/schema/TableNames.h"
#include "tests/app/MeasureTestEnv.h"
#include "tests/support/ScriptedResponder.h"

namespace qvnw::test {
namespace {

class SetupRecalculateTest : public MeasureEnv {
protected:
    void SetUp() override {
        MeasureEnv::SetUp();
        // No datalogger plug-in comes back when the set-up ends.
        setGeneral("DataloggerType", QString());
        addEngine({});
        addDataSet(5, kEngineNo, QDateTime(QDate(2026, 1, 15), QTime(12, 0)), false, {1, 2, 3});
        for (int cyl = 1; cyl <= 3; ++cyl)
            ventrix::fakes::writeCylinderData(kEngineNo, 5, cyl, false);
        // Two more engines of the same type, without data sets.
        for (int id : {2, 3})
            platform::db::appendAndPost(dm().TBL_Engines, [&] {
                dm().TBL_Engines.FieldByName("IDNumber").setAsInteger(id);
                dm().TBL_Engines.FieldByName("Name").setAsString(QString("Aux %1").arg(id));
                dm().TBL_Engines.FieldByName("EngineType").setAsString("Type1");
            });
    }
    QStringList measColumn(const char* field) const {
        return sql(ventrix::schema::kMeasDataTable,
                   QString("SELECT %1 FROM MeasData WHERE MeasureKey = 5 ORDER BY CylinderNo").arg(field));
    }
};

TEST_F(SetupRecalculateTest, FilterSwitchedOnRecalculatesTheSetsFromFilteredCurves) {
    ASSERT_EQ(measColumn("CylinderRAWFilter"), QStringList({"", "", ""}));
    {
        SystemSetupModel model(dm());
        model.create();
        ASSERT_EQ(model.syncFilter(), std::optional<bool>(false));
        ventrix::test::ScriptedResponder responder;
        responder.expectMessage("must be recalculated", platform::ui::mrOk);
        EXPECT_TRUE(model.leaveFilter(true));
    }
    EXPECT_EQ(sql(ventrix::schema::kEnginesTable, "SELECT IDNumber FROM Engines WHERE FilterActivated = 1"),
              QStringList({"1", "2", "3"}));
    const QStringList filtered = measColumn("CylinderRAWFilter");
    const QStringList pmi = measColumn("Pmi");
    const double caseResults[] = {18.443440175000006, 18.495228474999998, 18.004382625000012};
    ASSERT_EQ(pmi.size(), 3);
    for (int cyl = 0; cyl < 3; ++cyl) {
        EXPECT_FALSE(filtered[cyl].isEmpty()) << "cylinder " << cyl + 1 << " was filtered";
        // Low-pass filtering moves the indicated pressure a little, not much.
        EXPECT_NEAR(pmi[cyl].toDouble(), caseResults[cyl], 0.02 * caseResults[cyl]) << cyl + 1;
    }
}

} // namespace
} // namespace qvnw::test
