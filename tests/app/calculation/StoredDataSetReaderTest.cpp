// The stored-data reader: a data set of the tables as the plain values the calculation and the views take,
// with the data module's cursors left where they were.

#include "app/calculation/StoredDataSetReader.h"
#include "platform/db/Table.h"
#include "platform/rtl/Errors.h"
#include "tests/shared/datamodule/CreationTestEnv.h"

#include <QVariant>
#include <initializer_list>
#include <utility>

using platform::db::Table;

namespace qvnw::test {
namespace {

// The MeasureKey of the data set under test. SetUp also writes a cylinder row under kKey + 1, and
// the reader must leave that row out.
constexpr int32_t kKey = 7;
// Ties the Mean row to the engine row: the Mean row's EngineNo matches the engine's IDNumber.
constexpr int kEngineNo = 3;

// Each test starts on a fresh data module holding one engine type, one engine, the Mean row and
// two cylinder rows of set kKey, plus one stray cylinder row of another set.
class StoredDataSetReader : public CreationEnv {
protected:
    void SetUp() override {
        CreationEnv::SetUp();
        create();
        // The engine row refers to this type by its Name, "V4T". EarlyIgnPoint and CurveSmoothing
        // are never written, and the first test expects them to read back as false.
        add(dm().TBL_EngineTypes, {{"Name", "V4T"},
                                   {"Stroke", 4},
                                   {"CylStroke", 400.0},
                                   {"ConnectingRod", 900.0},
                                   {"CylDiameter", 320.0},
                                   {"LateIgnPoint", true},
                                   {"NoOfCylinders", 8},
                                   {"Layout", "Vee"},
                                   {"FiringOrder", "1-3-2-4"},
                                   {"V_Angle", 45.0},
                                   {"MCRPower", 4000.0},
                                   {"MCRRpm", 750.0},
                                   {"CheckIndPower", true},
                                   {"TrendRPMLimit", 50}});
        // ISOWaterInletTemp is left unwritten, so the engine test expects it to read back as an
        // empty string.
        add(dm().TBL_Engines, {{"IDNumber", kEngineNo},
                               {"Name", "AUX 1"},
                               {"EngineType", "V4T"},
                               {"FilterActivated", true},
                               {"ISOCorrectionActivated", true},
                               {"ISOAirInletTemp", "AirT"},
                               {"ScavAirVariable", "Scav"},
                               {"RpmPulsesPerRev", 60},
                               {"ShaftPowerInputDriver", "QVNShaft_QXV.DLL"}});
        // The set-wide values live in Mean-prefixed fields. The reader maps them onto the same
        // StoredRow shape a cylinder row has. CylFloatingZero and MeanCylinderRAWFilter are left
        // out here, so they should read as false and empty.
        add(dm().TBL_Mean, {{"MeasureKey", kKey},
                            {"EngineNo", kEngineNo},
                            {"WithFuel", true},
                            {"MeanTDCOffset", 90.0},
                            {"MeanRPM", 701.5},
                            {"MeanNumRevsMeasured", 4},
                            {"MeanScavPress", 2.5},
                            {"MeanCylinderMult1", 2.0},
                            {"MeanCylinderMult2", 0.5},
                            {"MeanCylinderOffset", 0.1},
                            {"MeanFuelMult1", 3.0},
                            {"MeanFuelMult2", 4.0},
                            {"MeanFuelOffset", 0.2},
                            {"MeanCylinderMult", 6.0},
                            {"CylismASensor", true},
                            {"MeanCylinderRAW", "10\r\n20\r\n"},
                            {"MeanFuelRAW", "5\r\n"},
                            {"MeanRPMAngles", "6.1\r\n5.9\r\n"}});
        // Cylinder 2 before cylinder 1: the reader gives crank order, whatever order the rows came in.
        add(dm().TBL_Measure, {{"MeasureKey", kKey},
                               {"CylinderNo", 2},
                               {"TDCOffset", 12.5},
                               {"RPM", 702.0},
                               {"CylinderRAW", "1.5\r\n-2\r\n3E2\r\n"},
                               {"FuelRAW", ""},
                               {"RPMAngles", "6\r\nsix\r\n6.2\r\n"},
                               {"CylinderRAWFilter", "1.25\r\n"}});
        // Cylinder 1 carries its own conversion values but only a CylinderRAW curve. Cylinder 2,
        // above, carries curves but no conversion values. The tests can therefore tell whose
        // fields a row took.
        add(dm().TBL_Measure, {{"MeasureKey", kKey},
                               {"CylinderNo", 1},
                               {"TDCOffset", 11.0},
                               {"NumRevsMeasured", 3},
                               {"ScavPress", 2.25},
                               {"CylinderMult1", 1.5},
                               {"CylinderMult2", 0.001},
                               {"CylinderOffset", 0.05},
                               {"FuelMult1", 7.0},
                               {"FuelMult2", 8.0},
                               {"FuelOffset", 0.3},
                               {"CylFloatingZero", true},
                               {"CylinderMult", 9.0},
                               {"CylinderRAW", "4\r\n"}});
        // Another data set, which must not show.
        add(dm().TBL_Measure, {{"MeasureKey", kKey + 1}, {"CylinderNo", 1}, {"CylinderRAW", "99\r\n"}});
    }

    // Returns the fixture's data module by reference, so the tests can reach its tables.
    TDM_QVNW& dm() { return *dm_; }

    // Appends one row, sets each named field through the setter that matches the value's type,
    // then posts. ASSERT_TRUE in a void helper returns only from add on a failed post; the test
    // itself carries on.
    static void add(Table& table, std::initializer_list<std::pair<const char*, QVariant>> fields) {
        table.Append();
        for (const auto& [name, value] : fields) {
            platform::db::Field& field = table.FieldByName(QLatin1String(name));
            // A literal 4 arrives as Int and a literal 400.0 as Double. So {"Stroke", 4} goes
            // through setAsInteger, while {"CylStroke", 400.0} goes through setAsFloat.
            switch (value.typeId()) {
            case QMetaType::Bool:
                field.setAsBoolean(value.toBool());
                break;
            case QMetaType::Int:
                field.setAsInteger(value.toInt());
                break;
            case QMetaType::Double:
                field.setAsFloat(value.toDouble());
                break;
            // The const char* texts in the lists arrive here as QString values and are stored as
            // strings.
            default:
                field.setAsString(value.toString());
            }
        }
        ASSERT_TRUE(table.Post());
    }

    // Reads one sample and returns the EConvertError message if the read raises one, or an empty
    // string if the read succeeds. Any other exception type passes straight through.
    static QString readError(const calc::Curve& curve, int index) {
        try {
            curve.at(index);
        } catch (const platform::EConvertError& e) {
            return e.message();
        }
        return {};
    }
};

// The reader follows EngineNo to the engine row, and the engine's EngineType name to the type row.
TEST_F(StoredDataSetReader, GivesTheEngineTypeAndTheEngineOfTheSet) {
    const std::optional<calc::StoredDataSet> set = readDataSet(dm(), kKey);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->MeasureKey, kKey);
    EXPECT_EQ(set->EngineNo, kEngineNo);
    EXPECT_TRUE(set->WithFuel);
    EXPECT_EQ(set->EngineType, (calc::EngineTypeValues{.Stroke = 4,
                                                       .CylStroke = 400,
                                                       .ConnectingRod = 900,
                                                       .CylDiameter = 320,
                                                       .EarlyIgnPoint = false,
                                                       .LateIgnPoint = true,
                                                       .CurveSmoothing = false,
                                                       .NoOfCylinders = 8,
                                                       .Layout = "Vee",
                                                       .FiringOrder = "1-3-2-4",
                                                       .V_Angle = 45,
                                                       .MCRPower = 4000,
                                                       .MCRRpm = 750,
                                                       .CheckIndPower = true}));
    EXPECT_EQ(set->Engine, (calc::EngineValues{.FilterActivated = true,
                                               .ISOCorrectionActivated = true,
                                               .ISOAirInletTemp = "AirT",
                                               .ISOWaterInletTemp = "",
                                               .ScavAirVariable = "Scav",
                                               .RpmPulsesPerRev = 60,
                                               .ShaftPowerInputDriver = "QVNShaft_QXV.DLL"}));
}

// The mean row gets CylinderNo 0, and it takes each value from its Mean-prefixed field. Its curves
// stay as the raw stored text.
TEST_F(StoredDataSetReader, TheMeanRowComesFromItsMeanFields) {
    const calc::StoredRow mean = readDataSet(dm(), kKey)->Mean;
    EXPECT_EQ(mean.MeasureKey, kKey);
    EXPECT_EQ(mean.CylinderNo, 0);
    EXPECT_EQ(mean.TDCOffset, 90.0);
    EXPECT_EQ(mean.RPM, 701.5);
    EXPECT_EQ(mean.Conversion, (calc::ConversionValues{.NumRevsMeasured = 4,
                                                       .ScavPress = 2.5,
                                                       .CylinderMult1 = 2,
                                                       .CylinderMult2 = 0.5,
                                                       .CylinderOffset = 0.1,
                                                       .FuelMult1 = 3,
                                                       .FuelMult2 = 4,
                                                       .FuelOffset = 0.2,
                                                       .CylFloatingZero = false,
                                                       .CylismASensor = true,
                                                       .CylinderMult = 6}));
    EXPECT_EQ(mean.Curves.Cylinder, "10\r\n20\r\n");
    // No MeanCylinderRAWFilter was written, so the filter curve's text is empty.
    EXPECT_EQ(mean.Curves.CylinderFilter, "");
    EXPECT_EQ(mean.Curves.Fuel, "5\r\n");
    EXPECT_EQ(mean.Curves.RPMAngles, "6.1\r\n5.9\r\n");
}

// cylinder(n) looks a row up by CylinderNo and returns a pointer into Cylinders. For a cylinder
// with no row, such as 3, it returns nullptr.
TEST_F(StoredDataSetReader, CylinderRowsComeInCrankOrderWithTheirOwnFields) {
    const calc::StoredDataSet set = *readDataSet(dm(), kKey);
    ASSERT_EQ(set.Cylinders.size(), 2u);
    EXPECT_EQ(set.Cylinders[0].CylinderNo, 1);
    EXPECT_EQ(set.Cylinders[1].CylinderNo, 2);
    // This must be an ASSERT, because the next lines dereference the pointer.
    ASSERT_EQ(set.cylinder(1), &set.Cylinders[0]);
    EXPECT_EQ(set.cylinder(3), nullptr);
    const calc::StoredRow& one = *set.cylinder(1);
    EXPECT_EQ(one.MeasureKey, kKey);
    EXPECT_EQ(one.TDCOffset, 11.0);
    EXPECT_EQ(one.Conversion, (calc::ConversionValues{.NumRevsMeasured = 3,
                                                      .ScavPress = 2.25,
                                                      .CylinderMult1 = 1.5,
                                                      .CylinderMult2 = 0.001,
                                                      .CylinderOffset = 0.05,
                                                      .FuelMult1 = 7,
                                                      .FuelMult2 = 8,
                                                      .FuelOffset = 0.3,
                                                      .CylFloatingZero = true,
                                                      .CylismASensor = false,
                                                      .CylinderMult = 9}));
    // Cylinder 2 keeps its own TDCOffset and RPM (702), not the mean's 701.5.
    EXPECT_EQ(set.cylinder(2)->TDCOffset, 12.5);
    EXPECT_EQ(set.cylinder(2)->RPM, 702.0);
}

TEST_F(StoredDataSetReader, CurvesReadAsTheirLinesSay) {
    const calc::StoredCurves curves = readDataSet(dm(), kKey)->cylinder(2)->Curves;
    // A CR LF list with its trailing break: three samples.
    const calc::Curve cylinder = curves.cylinder();
    ASSERT_EQ(cylinder.size(), 3);
    EXPECT_EQ(cylinder.at(0), 1.5);
    EXPECT_EQ(cylinder.at(1), -2.0);
    EXPECT_EQ(cylinder.at(2), 300.0);
    EXPECT_EQ(curves.cylinderFilter().size(), 1);
    EXPECT_EQ(curves.cylinderFilter().at(0), 1.25);
    // An empty list: no fuel samples.
    EXPECT_TRUE(curves.fuel().isEmpty());
    EXPECT_TRUE(curves.fuelLines().isEmpty());
    // A line that is no number raises when it is read; the others read.
    const calc::Curve angles = curves.rpmAngles();
    ASSERT_EQ(angles.size(), 3);
    EXPECT_EQ(angles.at(0), 6.0);
    EXPECT_EQ(readError(angles, 1), "'six' is not a valid floating point value");
    EXPECT_EQ(angles.at(2), 6.2);
    // The mean's "5\r\n" splits into the single line "5", with the break dropped.
    EXPECT_EQ(readDataSet(dm(), kKey)->Mean.Curves.fuelLines(), QStringList{"5"});
}

// Whatever readDataSet moves, each table's filter, Filtered flag and current row must be as they
// were before the call.
TEST_F(StoredDataSetReader, LeavesTheTablesWhereTheyWere) {
    Table& meas = dm().TBL_Measure;
    meas.setFilter("MeasureKey > 7");
    meas.setFiltered(true);
    meas.First();
    Table& mean = dm().TBL_Mean;
    // A second Mean row, with a filter to it, so the Mean row of set kKey is hidden when reading
    // starts.
    add(mean, {{"MeasureKey", 20}, {"EngineNo", kEngineNo}});
    mean.setFilter("MeasureKey = 20");
    mean.setFiltered(true);
    // The append leaves engine 9 as the current engine row; it must still be current after the
    // read.
    add(dm().TBL_Engines, {{"IDNumber", 9}, {"Name", "ME"}, {"EngineType", "V4T"}});

    // The read must find the kKey rows even though the filters set above hide them.
    ASSERT_TRUE(readDataSet(dm(), kKey));

    EXPECT_EQ(meas.Filter(), "MeasureKey > 7");
    EXPECT_TRUE(meas.Filtered());
    EXPECT_EQ(meas.FieldByName("MeasureKey").AsInteger(), kKey + 1);
    EXPECT_EQ(mean.Filter(), "MeasureKey = 20");
    EXPECT_TRUE(mean.Filtered());
    EXPECT_EQ(mean.FieldByName("MeasureKey").AsInteger(), 20);
    EXPECT_EQ(dm().TBL_Engines.FieldByName("IDNumber").AsInteger(), 9);
}

// When any link is missing (the set, its engine type or its engine), the reader gives nullopt, not
// a partial set.
TEST_F(StoredDataSetReader, NothingForASetItCannotReadWhole) {
    EXPECT_FALSE(readDataSet(dm(), 99)) << "no such set";
    Table& types = dm().TBL_EngineTypes;
    ASSERT_TRUE(types.FindKey({"V4T"}));
    ASSERT_TRUE(types.Delete());
    EXPECT_FALSE(readDataSet(dm(), kKey)) << "its engine type is gone";
    Table& engines = dm().TBL_Engines;
    ASSERT_TRUE(engines.FindKey({kEngineNo}));
    ASSERT_TRUE(engines.Delete());
    add(types, {{"Name", "V4T"}, {"Stroke", 4}, {"TrendRPMLimit", 50}});
    EXPECT_FALSE(readDataSet(dm(), kKey)) << "its engine is gone";
}

} // namespace
} // namespace qvnw::test
