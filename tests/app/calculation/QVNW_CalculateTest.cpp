// The calculation on the data module's tables: which row is calculated, what is written, the ISO settings,
// the correction loop, the TDC offsets and the engine means with MeasData.DB put back as it was.

#include "app/calculation/QVNW_Calculate.h"
#include "app/calculation/CalculateCore.h"
#include "base/schema/FieldBuilders.h"
#include "base/schema/SchemaRegistry.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/Schema.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/LineText.h"
#include "platform/rtl/NumberText.h"
#include "shared/general/QVNW_General.h"
#include "tests/app/calculation/RecordingSink.h"
#include "tests/shared/datamodule/CreationTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QDialog>
#include <cmath>

using platform::db::Table;

namespace qvnw::test {
namespace {

using platform::rtl::FormatFloat;
using platform::rtl::StrToFloat;

// One sample per index over a full turn; pressureCurve maps indices above 180 to negative angles,
// so index 0 is top dead centre and index 359 is angle −1.
constexpr int kCurveSamples = 360;

// A two-stroke pressure curve in bar: compression, then combustion after TDC; 3 bar at bottom dead centre.
QStringList pressureCurve(double peak) {
    // Example: for i = 200, a = −160. The compression term is 60·exp(−16), which is almost 0, and
    // a ≤ −2 adds no combustion, so p is about 3 bar.
    QStringList curve;
    for (int i = 0; i < kCurveSamples; ++i) {
        const double a = i <= 180 ? i : i - 360;
        // The compression bump is centred on a = 0 with width 40. At a = 0 it gives 3 + 60 = 63
        // bar, and at a = 180 it gives about 3 bar, matching the bottom dead centre in the comment
        // above.
        double p = 3 + 60 * std::exp(-(a / 40) * (a / 40));
        // Because a is an integer, combustion starts at a = −1. The peak is centred 10 degrees
        // after TDC, so at a = 10 it adds the full peak: with peak 40 that is roughly 3 + 56 + 40
        // bar, which is why the first test expects PCylMax above 60.
        if (a > -2)
            p += peak * std::exp(-((a - 10) / 8) * ((a - 10) / 8));
        // Each sample is stored as text with two decimals, the form that addCylinder joins into
        // the CylinderRAW column.
        curve << FormatFloat("0.00", p);
    }
    return curve;
}

// Fixture for QVNW_Calculate on a real data module: MeasData.DB and MeanData.DB gain AirTemp and
// WaterTemp columns, Corvel's error log is created, and one two-stroke engine is added; the
// helpers read results back through SQL or a separate cursor.
class CalculateAdapter : public CreationEnv {
protected:
    void SetUp() override {
        CreationEnv::SetUp();
        // Variable columns of the ISO settings beside the declared ones.
        for (const char* name : {"MeasData.DB", "MeanData.DB"}) {
            // Each table is created in the data directory from a copy of its declared definition
            // plus the two number columns, before create() opens the module, so the module opens
            // the extended tables.
            platform::db::TableDef def = *ventrix::schema::declaredTable(QString::fromLatin1(name));
            def.fields.append(ventrix::schema::decl::number(QStringLiteral("AirTemp")));
            def.fields.append(ventrix::schema::decl::number(QStringLiteral("WaterTemp")));
            platform::db::createTable(dataDir(), def);
        }
        TDM_QVNW& dm = create();
        // Corvel is created with only its error log and units; logRows reads that log, and
        // TearDown frees it again.
        ASSERT_TRUE(CorvelCreateDM(corvel::dmErrorLogAndUnits));
        // TBL_Measure is closed around the two CreateFieldFromDef calls and opened again
        // afterwards; either call returning false stops SetUp.
        dm.TBL_Measure.Close();
        ASSERT_TRUE(CreateFieldFromDef(dm.TBL_Measure, QStringLiteral("AirTemp")));
        ASSERT_TRUE(CreateFieldFromDef(dm.TBL_Measure, QStringLiteral("WaterTemp")));
        dm.TBL_Measure.Open();
        addEngine();
    }
    void TearDown() override {
        // Corvel is freed before the base tear-down, the reverse of the order SetUp created them
        // in.
        CorvelFreeDM();
        CreationEnv::TearDown();
    }

    TDM_QVNW& dm() { return *dm_; }

    void addEngine() {
        // The type's stroke, cylinder diameter, cylinder stroke and connecting rod must equal the
        // values expectedResults hands to the core, or the exact comparisons fail. Six cylinders
        // and MCRPower/MCRRpm feed the indicated-power checks.
        Table& types = dm().TBL_EngineTypes;
        types.Append();
        types.FieldByName("Name").setAsString("T6");
        types.FieldByName("Layout").setAsString("In-Line");
        types.FieldByName("Stroke").setAsInteger(2);
        types.FieldByName("NoOfCylinders").setAsInteger(6);
        types.FieldByName("FiringOrder").setAsString("1-5-3-4-2-6");
        types.FieldByName("CylDiameter").setAsFloat(500);
        types.FieldByName("CylStroke").setAsFloat(2000);
        types.FieldByName("ConnectingRod").setAsFloat(2500);
        types.FieldByName("MCRPower").setAsFloat(10000);
        types.FieldByName("MCRRpm").setAsFloat(100);
        types.FieldByName("V_Angle").setAsInteger(45);
        types.FieldByName("TrendRPMLimit").setAsInteger(50);
        ASSERT_TRUE(types.Post());
        Table& engines = dm().TBL_Engines;
        engines.Append();
        // IDNumber 1 is the EngineNo that addMean writes. The 72 pulses per revolution give the
        // 5-degree step (360 / 72) that the correction-loop tests count with.
        engines.FieldByName("IDNumber").setAsInteger(1);
        engines.FieldByName("Name").setAsString("ME1");
        engines.FieldByName("EngineType").setAsString("T6");
        engines.FieldByName("RpmPulsesPerRev").setAsInteger(72);
        ASSERT_TRUE(engines.Post());
    }

    void setType(const char* field, const QVariant& value) { setField(dm().TBL_EngineTypes, field, value); }
    void setEngine(const char* field, const QVariant& value) { setField(dm().TBL_Engines, field, value); }
    // Edits the current row of the table. A bool goes through setAsBoolean and every other value
    // through its text form, so 1.0 is stored as the string of that double. A refused Post fails
    // the test but only returns from this helper.
    static void setField(Table& table, const char* field, const QVariant& value) {
        table.Edit();
        if (value.typeId() == QMetaType::Bool)
            table.FieldByName(field).setAsBoolean(value.toBool());
        else
            table.FieldByName(field).setAsString(value.toString());
        ASSERT_TRUE(table.Post());
    }

    // A cylinder row whose raw samples are bar already: M1 1, M2 0.001 and the second-generation × 1000.
    void addCylinder(int key, int cylinder, const QStringList& raw, double tdcOffset = 0, int revs = 4) {
        // Appends a row keyed by (MeasureKey, CylinderNo). The fixed RPM 90, ScavPress 2, AirTemp
        // 35 and WaterTemp 30 are the inputs the ISO and mean tests compute their expectations
        // from.
        Table& meas = dm().TBL_Measure;
        meas.Append();
        meas.FieldByName("MeasureKey").setAsInteger(key);
        meas.FieldByName("CylinderNo").setAsInteger(cylinder);
        // The whole sample list goes into one text column, one sample per line.
        meas.FieldByName("CylinderRAW").setAsString(platform::rtl::lines::write(raw));
        meas.FieldByName("TDCOffset").setAsFloat(tdcOffset);
        meas.FieldByName("NumRevsMeasured").setAsInteger(revs);
        meas.FieldByName("RPM").setAsFloat(90);
        meas.FieldByName("CylinderMult1").setAsFloat(1);
        meas.FieldByName("CylinderMult2").setAsFloat(0.001);
        meas.FieldByName("ScavPress").setAsFloat(2);
        meas.FieldByName("AirTemp").setAsFloat(35);
        meas.FieldByName("WaterTemp").setAsFloat(30);
        ASSERT_TRUE(meas.Post());
    }

    void addMean(int key) {
        Table& mean = dm().TBL_Mean;
        mean.Append();
        mean.FieldByName("MeasureKey").setAsInteger(key);
        mean.FieldByName("EngineNo").setAsInteger(1);
        ASSERT_TRUE(mean.Post());
    }

    // COALESCE turns an unwritten column into the text "null", so a result that was never stored
    // can be told apart from a stored 0. The SQL read does not move the module's cursor.
    QString cell(const QString& field, int key, int cylinder) const {
        return sql("MeasData.DB",
                   QStringLiteral("SELECT COALESCE(\"%1\", 'null') FROM MeasData WHERE MeasureKey = ? AND "
                                  "CylinderNo = ?")
                       .arg(field),
                   {key, cylinder})
            .value(0);
    }
    // The stored number as the table engine reads it (full precision), on a cursor of its own.
    double value(const QString& field, int key, int cylinder) const {
        // A separate Table keeps TBL_Measure's current row and filter untouched. FindKey takes the
        // (MeasureKey, CylinderNo) key, and a row that is not found is a test failure.
        Table t;
        t.setDatabaseName(dataDir());
        t.setTableName(QStringLiteral("MeasData.DB"));
        t.Open();
        EXPECT_TRUE(t.FindKey({key, cylinder}));
        return t.FieldByName(field).AsFloat();
    }
    // Corvel's error box for a row of criticality 1.
    void expectErrorBox() {
        // Queues an OK answer for the next modal simple-error dialog, so a criticality-1 row does
        // not block the test; each expected box needs its own call.
        responder_.expectModal(QStringLiteral("TFrm_SimpleError"),
                               [](QDialog&) { return platform::ui::mrOk; });
    }
    // A NULL column reads as 0 here, so tests that must see "not written" use meanText instead.
    double meanValue(const QString& field, int key) const {
        return sql("MeanData.DB",
                   QStringLiteral("SELECT \"%1\" FROM MeanData WHERE MeasureKey = ?").arg(field), {key})
            .value(0)
            .toDouble();
    }
    QString meanText(const QString& field, int key) const {
        return sql("MeanData.DB",
                   QStringLiteral("SELECT COALESCE(\"%1\", 'null') FROM MeanData WHERE MeasureKey = ?")
                       .arg(field),
                   {key})
            .value(0);
    }
    QStringList logRows() const {
        // One string per log row, in insertion order: unit, routine, message and criticality (the
        // column is spelled Critial) joined by '|'.
        return sql("ErrLog.DB",
                   "SELECT UnitName || '|' || FunctionName || '|' || MessageStr || '|' || Critial "
                   "FROM ErrLog ORDER BY rowid");
    }

    // What the core gives for a raw curve of the test engine (the lists the adapter builds from the row).
    calc::CylinderResults expectedResults(const QStringList& raw, double tdcOffset) {
        // Runs the core directly with the values addCylinder and addEngine store (four
        // revolutions, ScavPress 2, the two multipliers, 90 rpm, cylinder 1), so the adapter's
        // results can be compared exactly.
        calc::EngineTypeValues type;
        type.Stroke = 2;
        type.CylDiameter = 500;
        type.CylStroke = 2000;
        type.ConnectingRod = 2500;
        RecordingSink log;
        QStringList tdc, fuel;
        calc::Curve pressure = calc::Curve::fromText(raw), angles, piston;
        // The TDC list is empty here; the given tdcOffset is the one the core applies to the
        // angles.
        calc::GenerateCrankAndPistonPosArray(1, type, 0, tdcOffset, tdc, pressure, angles, piston, log);
        calc::ConversionValues v;
        v.NumRevsMeasured = 4;
        v.ScavPress = 2;
        v.CylinderMult1 = 1;
        v.CylinderMult2 = 0.001;
        calc::ConvertData(angles, pressure, fuel, false, v, dm().FirstGenDatalogger, log);
        // Any logged event would mean the expected values came from a failed path, so the
        // comparison would be meaningless.
        EXPECT_TRUE(log.events.isEmpty()) << log.events.join('\n').toStdString();
        // The fuel curve is empty, which is why the adapter's FuelMax is expected to be 0.
        return calc::CalculateCylinderResults(type, angles, piston, pressure, calc::Curve(), false, 90, 1);
    }

    // Supplies scripted answers to modal dialogs that expectModal registered in advance.
    ventrix::test::ScriptedResponder responder_;
};

TEST_F(CalculateAdapter, CalculatesTheRowOfTheOpenDataSetAndWritesItsResults) {
    // Cylinder 2 is the current row, but with OpenMeasureKey 5 the adapter must look up (5, 1)
    // itself and leave the row of cylinder 2 unwritten.
    dm().FirstGenDatalogger = false;
    addCylinder(5, 1, pressureCurve(40));
    addCylinder(5, 2, pressureCurve(80)); // current row
    dm().OpenMeasureKey = 5;
    QVNW_Calculate calc(dm());
    calc.CalculateCylinderData(1, false, 0);

    const calc::CylinderResults r = expectedResults(pressureCurve(40), 0);
    EXPECT_EQ(value("Pcomp", 5, 1), r.Pcomp);
    EXPECT_EQ(value("IgnPoint", 5, 1), r.IgnPoint);
    EXPECT_EQ(value("PCylMax", 5, 1), r.PCylMax);
    EXPECT_EQ(value("PCylPos", 5, 1), r.PCylPos);
    EXPECT_EQ(value("Pexp", 5, 1), r.Pexp);
    EXPECT_EQ(value("PmaxPcomp", 5, 1), r.PmaxPcomp);
    EXPECT_EQ(value("Pmi", 5, 1), r.Pmi);
    EXPECT_EQ(value("Pind", 5, 1), r.Pind);
    EXPECT_EQ(value("FuelMax", 5, 1), 0.0);
    EXPECT_EQ(cell("Pmi", 5, 2), "null");
    EXPECT_GT(r.PCylMax, 60.0);
    // lastTrace exposes the curve indexes of the last calculation; they must match the core's.
    EXPECT_EQ(calc.lastTrace().StartIndex, r.StartIndex);
    EXPECT_EQ(calc.lastTrace().EndIndex, r.EndIndex);
    EXPECT_EQ(calc.lastTrace().IgnIndex, r.IgnIndex);
    EXPECT_TRUE(logRows().isEmpty()) << logRows().join('\n').toStdString();
}

TEST_F(CalculateAdapter, WithoutAnOpenDataSetTheCurrentRowIsCalculated) {
    // OpenMeasureKey is never set, so the current row (7, 3) is the one calculated, with its
    // offset of 10 carried into the result.
    dm().FirstGenDatalogger = false;
    addCylinder(7, 3, pressureCurve(50), 10);
    QVNW_Calculate calc(dm());
    calc.CalculateCylinderData(3, false, 0);
    EXPECT_EQ(value("PCylMax", 7, 3), expectedResults(pressureCurve(50), 10).PCylMax);
}

TEST_F(CalculateAdapter, ARefusedPostOfTheResultsRaisesAndLeavesNoEditOpen) {
    dm().FirstGenDatalogger = false;
    addCylinder(7, 3, pressureCurve(50), 10);
    platform::db::Table& meas = dm().TBL_Measure;
    // The refusing handler replaces the table's own BeforePost. The saved handler is put back
    // before the checks, so later posts by the fixture are accepted again.
    const platform::db::Table::Event saved = meas.BeforePost();
    meas.setBeforePost([](platform::db::Table&) { throw platform::db::EAbort(); });
    QVNW_Calculate calc(dm());
    // The aborted post reaches the caller as EDatabaseError; the table must be back in Browse with
    // no result stored.
    EXPECT_THROW(calc.CalculateCylinderData(3, false, 0), platform::db::EDatabaseError);
    const platform::db::DataSetState state = meas.State();
    meas.setBeforePost(saved);
    EXPECT_EQ(state, platform::db::DataSetState::Browse);
    EXPECT_EQ(cell("Pmi", 7, 3), "null");
}

TEST_F(CalculateAdapter, AnOpenDataSetWithoutTheCylinderRaisesAndCalculatesNothing) {
    dm().FirstGenDatalogger = false;
    addCylinder(5, 1, pressureCurve(40));
    // The current row (6, 1) is not used as a fallback: set 5 has no cylinder 2, so the call
    // throws, and IgnIndex stays −1 because no trace was made.
    addCylinder(6, 1, pressureCurve(40)); // current, but of another data set
    dm().OpenMeasureKey = 5;
    QVNW_Calculate calc(dm());
    EXPECT_THROW(calc.CalculateCylinderData(2, false, 0), platform::db::EDatabaseError);
    EXPECT_EQ(cell("Pmi", 6, 1), "null");
    EXPECT_EQ(cell("Pmi", 5, 1), "null");
    EXPECT_EQ(calc.lastTrace().IgnIndex, -1);
}

TEST_F(CalculateAdapter, FilteringWithoutTheFilterRaises) {
    // With FilterActivated set and no CylinderFilter passed to the constructor, the calculation
    // raises instead of using the raw curve.
    dm().FirstGenDatalogger = false;
    addCylinder(5, 1, pressureCurve(40));
    setEngine("FilterActivated", true);
    QVNW_Calculate calc(dm());
    EXPECT_THROW(calc.CalculateCylinderData(1, false, 0), platform::Exception);
}

TEST_F(CalculateAdapter, FilteredCurveComesFromTheFilter) {
    // Records each cylinder number it is asked for and returns a curve with peak 70, so the stored
    // PCylMax shows that the filtered curve replaced the raw one with peak 40.
    struct Filter : CylinderFilter {
        QStringList filteredCurve(TDM_QVNW&, int cylNo) override {
            calls << cylNo;
            return pressureCurve(70);
        }
        QList<int> calls;
    } filter;
    dm().FirstGenDatalogger = false;
    addCylinder(5, 1, pressureCurve(40));
    setEngine("FilterActivated", true);
    QVNW_Calculate calc(dm(), &filter);
    calc.CalculateCylinderData(1, false, 0);
    EXPECT_EQ(filter.calls, QList<int>{1});
    EXPECT_EQ(value("PCylMax", 5, 1), expectedResults(pressureCurve(70), 0).PCylMax);
}

TEST_F(CalculateAdapter, CalibrationRunWritesTheOffsetBackIntoTheList) {
    // MeasureKey −1 with a last argument of 1 is a calibration run. The entry for cylinder 1
    // becomes into360(12.0 − index of the curve's maximum), written with one decimal.
    dm().FirstGenDatalogger = false;
    addCylinder(-1, 1, pressureCurve(80));
    dm().TDCOffsetList = QStringList{"12.0"};
    QVNW_Calculate calc(dm());
    calc.CalculateCylinderData(1, false, 1);
    const int peak = calc::FindMaxValue(calc::Curve::fromText(pressureCurve(80))).Index;
    EXPECT_EQ(dm().TDCOffsetList, QStringList{FormatFloat("0.0", calc::into360(12.0 - peak))});
}

// Column names for the three ISO settings (an empty string leaves the setting blank) and the list
// of blank settings the single log row must name.
struct IsoCase {
    const char* name;
    const char* air;
    const char* water;
    const char* scav;
    const char* missing;
};

class IsoSettings : public CalculateAdapter, public ::testing::WithParamInterface<IsoCase> {};

TEST_P(IsoSettings, CorrectionsUseTheNamedColumnsOrTheReferenceValues) {
    const IsoCase& c = GetParam();
    dm().FirstGenDatalogger = false;
    addCylinder(5, 1, pressureCurve(40));
    dm().OpenMeasureKey = 5;
    setEngine("ISOCorrectionActivated", true);
    setEngine("ISOAirInletTemp", c.air);
    setEngine("ISOWaterInletTemp", c.water);
    setEngine("ScavAirVariable", c.scav);
    QVNW_Calculate calc(dm());
    calc.CalculateCylinderData(1, false, 0);

    // A named column gives the row's value, a blank one the reference. Example: AllSet has s = 2,
    // ta = 35 and tw = 30, so ScavPressCorr = 2 + 3·10·0.002856 + 3·5·0.0022 = 2.11868. NothingSet
    // gives 0, and PCylMaxCorr equals PCylMax.
    const double ta = *c.air ? 35 : 25;
    const double tw = *c.water ? 30 : 25;
    const double s = *c.scav ? 2 : 0;
    const double m = value("PCylMax", 5, 1);
    const double pcomp = value("Pcomp", 5, 1);
    EXPECT_NEAR(value("ScavPressCorr", 5, 1),
                s + (s + 1) * (ta - 25) * 0.002856 + (s + 1) * (tw - 25) * 0.0022, 1e-12);
    EXPECT_NEAR(value("PCylMaxCorr", 5, 1),
                m + (m + 1) * (ta - 25) * 0.002198 + (m + 1) * (tw - 25) * 0.00081, 1e-9);
    EXPECT_NEAR(value("PcompCorr", 5, 1),
                pcomp + (pcomp + 1) * (ta - 25) * 0.002954 + (pcomp + 1) * (tw - 25) * 0.00153, 1e-9);
    // Blank settings give one log row of criticality 0 that lists them comma-separated; with all
    // three set, the log stays empty.
    if (*c.missing)
        EXPECT_EQ(logRows(),
                  QStringList{QStringLiteral("QVNW_Calculate|CalculateCylinderData|ISO correction: no "
                                             "variable set for %1. The reference value is used.|0")
                                  .arg(c.missing)});
    else
        EXPECT_TRUE(logRows().isEmpty());
}

// Each instance is named after the case's name field.
INSTANTIATE_TEST_SUITE_P(CalculateAdapter, IsoSettings,
                         ::testing::Values(IsoCase{"AllSet", "AirTemp", "WaterTemp", "ScavPress", ""},
                                           IsoCase{"NoScavAir", "AirTemp", "WaterTemp", "",
                                                   "ScavAirVariable"},
                                           IsoCase{"NothingSet", "", "", "",
                                                   "ISOAirInletTemp, ISOWaterInletTemp, ScavAirVariable"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalculateAdapter, IsoColumnThatDoesNotExistReachesTheCaller) {
    // A setting that names a column MeasData does not have is not reported as blank; the database
    // error reaches the caller.
    dm().FirstGenDatalogger = false;
    addCylinder(5, 1, pressureCurve(40));
    dm().OpenMeasureKey = 5;
    setEngine("ISOCorrectionActivated", true);
    setEngine("ISOAirInletTemp", "NoSuchColumn");
    QVNW_Calculate calc(dm());
    EXPECT_THROW(calc.CalculateCylinderData(1, false, 0), platform::db::EDatabaseError);
}

// ---- correction loop ----

TEST_F(CalculateAdapter, CorrectionLoopStopsAfterFiveChecksWithTheOffsetOfTheStoredResults) {
    // The offset starts at 10 and MCRPower 1e9 cannot be reached, so every check fails and the
    // loop gives up after five. The stored results must be the ones calculated at offset 30.
    dm().FirstGenDatalogger = false;
    addCylinder(5, 1, pressureCurve(40), 10);
    dm().OpenMeasureKey = 5;
    setType("CheckIndPower", true);
    setType("MCRPower", "1e9"); // far above what this cylinder gives: every check fails low
    QVNW_Calculate calc(dm());
    EXPECT_EQ(calc.CalculateCylinderWithCorrection(1, false, 0), 5);
    // Four moves of one pulse (360 / 72); the fifth failed check leaves the offset as calculated.
    EXPECT_DOUBLE_EQ(value("TDCOffset", 5, 1), 10 + 4 * 5.0);
    EXPECT_EQ(value("PCylMax", 5, 1), expectedResults(pressureCurve(40), 30).PCylMax);
}

TEST_F(CalculateAdapter, CorrectionLoopEndsAtTheFirstAcceptedCheck) {
    dm().FirstGenDatalogger = false;
    addCylinder(5, 1, pressureCurve(40), 10);
    dm().OpenMeasureKey = 5;
    setType("CheckIndPower", true);
    // MCR power that puts this cylinder's indicated power inside the band.
    const double pind = expectedResults(pressureCurve(40), 10).Pind;
    // Derives MCRPower from this cylinder's own Pind at offset 10, so the first check accepts and
    // the offset is never moved.
    setType("MCRPower", platform::rtl::FloatToStr(pind * 6 / 0.94 / std::pow(0.9, 3)));
    QVNW_Calculate calc(dm());
    EXPECT_EQ(calc.CalculateCylinderWithCorrection(1, false, 0), 1);
    EXPECT_EQ(value("TDCOffset", 5, 1), 10.0);
}

TEST_F(CalculateAdapter, CalibrationSetsAndEnginesWithoutTheCheckAreNeverCorrected) {
    dm().FirstGenDatalogger = false;
    // A negative MeasureKey marks a calibration set. Even with the check enabled and impossible to
    // pass, the result is 0 checks and an unchanged offset.
    addCylinder(-2, 1, pressureCurve(40), 10);
    dm().OpenMeasureKey = -2;
    setType("CheckIndPower", true);
    setType("MCRPower", "1e9");
    QVNW_Calculate calc(dm());
    EXPECT_EQ(calc.CalculateCylinderWithCorrection(1, false, 0), 0);
    EXPECT_EQ(value("TDCOffset", -2, 1), 10.0);

    addCylinder(5, 1, pressureCurve(40), 10);
    dm().OpenMeasureKey = 5;
    // With the check off, the row is still calculated (Pmi is written) but no check runs and the
    // offset stays at 10.
    setType("CheckIndPower", false);
    EXPECT_EQ(calc.CalculateCylinderWithCorrection(1, false, 0), 0);
    EXPECT_EQ(value("TDCOffset", 5, 1), 10.0);
    EXPECT_NE(cell("Pmi", 5, 1), "null");
}

TEST_F(CalculateAdapter, AStrokeOtherThanTwoOrFourRunsNoCheck) {
    dm().FirstGenDatalogger = false;
    dm().OpenMeasureKey = 5;
    setType("CheckIndPower", true);
    setType("MCRPower", "1e9"); // a two-stroke check would fail low at every pass
    QVNW_Calculate calc(dm());
    // The cylinder number equals the stroke, so each pass calculates a fresh row of set 5 that
    // still holds its initial offset of 10.
    for (const int stroke : {1, 3, 6}) {
        SCOPED_TRACE(stroke);
        addCylinder(5, stroke, pressureCurve(40), 10);
        setType("Stroke", stroke);
        EXPECT_EQ(calc.CalculateCylinderWithCorrection(stroke, false, 0), 0);
        EXPECT_EQ(value("TDCOffset", 5, stroke), 10.0);
        EXPECT_NE(cell("Pmi", 5, stroke), "null"); // calculated all the same
    }
}

// An engine type without a working cycle is refused before the curve is filtered or anything is stored.
TEST_F(CalculateAdapter, AStrokeOfZeroOrLessIsRefusedBeforeAnyCalculation) {
    // Counts calls, so the test can prove the stroke is refused before the filter is asked for a
    // curve.
    struct Filter : CylinderFilter {
        QStringList filteredCurve(TDM_QVNW&, int) override {
            ++calls;
            return pressureCurve(70);
        }
        int calls = 0;
    } filter;
    dm().FirstGenDatalogger = false;
    dm().OpenMeasureKey = 5;
    setEngine("FilterActivated", true);
    QVNW_Calculate calc(dm(), &filter);
    for (const int stroke : {0, -2}) {
        SCOPED_TRACE(stroke);
        // Cylinder 1 − stroke gives cylinders 1 and 3, a fresh row for each stroke. The exception
        // text must begin with the stroke, and the row keeps a null Pmi and offset 10.
        addCylinder(5, 1 - stroke, pressureCurve(40), 10);
        setType("Stroke", stroke);
        try {
            calc.CalculateCylinderWithCorrection(1 - stroke, false, 0);
            ADD_FAILURE() << "calculated an engine type of stroke " << stroke;
        } catch (const platform::Exception& e) {
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("Stroke %1 of the engine type gives no working cycle").arg(stroke)))
                << e.message().toStdString();
        }
        EXPECT_EQ(cell("Pmi", 5, 1 - stroke), "null");
        EXPECT_EQ(value("TDCOffset", 5, 1 - stroke), 10.0);
    }
    EXPECT_EQ(filter.calls, 0);
}

TEST_F(CalculateAdapter, ChecksMoveTheStoredOffset) {
    // Calls the checks directly on the current row (5, 1). With Pind 1 and six cylinders the
    // two-stroke check fails and moves the offset by one pulse, from 0 to 5.
    addCylinder(5, 1, pressureCurve(40), 0);
    Table& meas = dm().TBL_Measure;
    ASSERT_TRUE(meas.FindKey({5, 1}));
    setField(meas, "Pind", 1.0);
    QVNW_Calculate calc(dm());
    EXPECT_FALSE(calc.CheckIndPower2Stroke(6));
    EXPECT_EQ(value("TDCOffset", 5, 1), 5.0);
    setField(meas, "PCylPos", 30.0);
    // Here the four-stroke check fails and moves the offset by −120: 5 − 120 = −115, brought into
    // range as 245. With PCylPos 25 the next check accepts and leaves 245.
    EXPECT_FALSE(calc.CheckIndPower4Stroke(6));
    EXPECT_EQ(value("TDCOffset", 5, 1), 5.0 - 120 + 360);
    setField(meas, "PCylPos", 25.0);
    EXPECT_TRUE(calc.CheckIndPower4Stroke(6));
    EXPECT_EQ(value("TDCOffset", 5, 1), 245.0);
}

// ---- TDC offsets ----

TEST_F(CalculateAdapter, TdcOffsetsFromCylinderOneAndTheFiringOrder) {
    // Cylinder 1 is at 100 and the six cylinders are 60 degrees apart. Each cylinder gets 100 −
    // 60·(its place in the firing order), wrapped into 0..360: cylinder 4 is fourth, so 100 − 180
    // + 360 = 280.
    dm().TDCOffsetList = QStringList{"100.00"};
    QVNW_Calculate calc(dm());
    calc.CalculateTDCOffsets();
    EXPECT_EQ(dm().TDCOffsetList, (QStringList{"100.00", "220.00", "340.00", "280.00", "40.00", "160.00"}));
    // Cylinder 2 is missing from this firing order, so its entry becomes "0.0", one criticality-1
    // row is logged and the error box is answered.
    setType("FiringOrder", "1-5-3-4-6");
    dm().TDCOffsetList = QStringList{"100.00"};
    expectErrorBox();
    calc.CalculateTDCOffsets();
    EXPECT_EQ(dm().TDCOffsetList.value(1), "0.0");
    EXPECT_EQ(logRows(),
              QStringList{"QVNW_Calculate|CalculateTDCOffsets|Cylinder 2 not found in FiringString|1"});
}

TEST_F(CalculateAdapter, AnotherTableIsAnUnknownDataTable) {
    // TBL_General is neither the measure table nor the mean table, so both calls log "Unknown
    // DataTable." at criticality 1 and leave angles, piston, pressure and fuel as they were.
    QVNW_Calculate calc(dm());
    calc::Curve angles = calc::Curve::fromText({"7"}), piston = calc::Curve::fromText({"8"});
    calc::Curve pressure = calc::Curve::fromText({"1", "2"});
    QStringList fuel{"3"};
    expectErrorBox();
    calc.GenerateCrankAndPistonPosArray(1, dm().TBL_General, angles, 0, pressure, piston);
    expectErrorBox();
    calc.ConvertData(angles, pressure, fuel, true, dm().TBL_General);
    EXPECT_EQ(angles.size(), 1);
    EXPECT_EQ(angles.at(0), 7.0);
    EXPECT_EQ(piston.size(), 1);
    EXPECT_EQ(piston.at(0), 8.0);
    QStringList pressureText{"1", "2"};
    pressure.writeTo(pressureText);
    EXPECT_EQ(pressureText, (QStringList{"1", "2"}));
    EXPECT_EQ(fuel, QStringList{"3"});
    // The log's routine column holds 25 characters.
    EXPECT_EQ(logRows(), (QStringList{"QVNW_Calculate|GenerateCrankAndPistonPos|Unknown DataTable.|1",
                                      "QVNW_Calculate|ConvertData|Unknown DataTable.|1"}))
        << logRows().join('\n').toStdString();
}

TEST_F(CalculateAdapter, MeanRowConvertsWithItsMeanFields) {
    // A mean row supplies MeanTDCOffset, MeanCylinderMult1/2 and MeanNumRevsMeasured instead of
    // the cylinder fields: the first angle is 90, and a sample of 40 becomes 40 / 2 × 1 / 4 = 5.
    addMean(5);
    Table& mean = dm().TBL_Mean;
    mean.Edit();
    mean.FieldByName("MeanTDCOffset").setAsFloat(90);
    mean.FieldByName("MeanCylinderMult1").setAsFloat(2);
    mean.FieldByName("MeanCylinderMult2").setAsFloat(1);
    mean.FieldByName("MeanNumRevsMeasured").setAsInteger(4);
    ASSERT_TRUE(mean.Post());
    QVNW_Calculate calc(dm());
    calc::Curve angles, piston, pressure = calc::Curve::fromText(QStringList(36, "40"));
    QStringList fuel;
    calc.GenerateCrankAndPistonPosArray(1, mean, angles, 0, pressure, piston);
    EXPECT_EQ(angles.toText().value(0), "90.00");
    calc.ConvertData(angles, pressure, fuel, false,
                     mean); // first generation, no floating zero: s / M1 × M2 / n
    EXPECT_EQ(pressure.toText().value(0), "5.00");
}

// ---- engine means ----

TEST_F(CalculateAdapter, MeansOfTheDataSetAndMeasDataPutBack) {
    // Set 5 has two cylinder rows and set 6 one, which must be left out. Example: Pind 1000 and
    // 1100 give a MeanPind of 1050 and a MeanPindACC of 2100, and Pmi 15 and 16 give 15.5.
    dm().FirstGenDatalogger = true;
    addMean(5);
    addCylinder(5, 1, {"10", "20", "30", "40"}, 0, 3);
    addCylinder(5, 2, {"1", "2", "3"}, 0, 4);
    addCylinder(6, 1, {"500"}, 0, 4);
    Table& meas = dm().TBL_Measure;
    for (auto [cyl, pind, pmi] : {std::tuple{1, 1000.0, 15.0}, {2, 1100.0, 16.0}}) {
        ASSERT_TRUE(meas.FindKey({5, cyl}));
        meas.Edit();
        meas.FieldByName("Pind").setAsFloat(pind);
        meas.FieldByName("Pmi").setAsFloat(pmi);
        meas.FieldByName("CylFloatingZero").setAsBoolean(cyl == 2);
        ASSERT_TRUE(meas.Post());
    }
    // The caller's filter hides set 5 and the cursor is on (6, 1). The means must still cover set
    // 5, and afterwards the filter, the filtered flag and the current row must be as before.
    meas.setFilter("MeasureKey > 5");
    meas.setFiltered(true);
    ASSERT_TRUE(meas.FindKey({6, 1}));
    ASSERT_TRUE(dm().TBL_Mean.FindKey({5}));

    QVNW_Calculate calc(dm());
    calc.CalculateMeanData();

    EXPECT_EQ(meas.Filter(), "MeasureKey > 5");
    EXPECT_TRUE(meas.Filtered());
    EXPECT_EQ(meas.FieldByName("MeasureKey").AsInteger(), 6);
    EXPECT_EQ(meas.FieldByName("CylinderNo").AsInteger(), 1);

    EXPECT_EQ(meanValue("MeanPind", 5), 1050.0);
    EXPECT_EQ(meanValue("MeanPmi", 5), 15.5);
    EXPECT_EQ(meanValue("MeanPindACC", 5), 2100.0);
    EXPECT_EQ(meanValue("MeanRPM", 5), 90.0);
    EXPECT_EQ(meanValue("MeanTDCOffset", 5), 0.0);
    EXPECT_EQ(meanValue("MeanNumRevsMeasured", 5), 4.0); // 3.5 to the even neighbour
    EXPECT_EQ(meanText("CylFloatingZero", 5), "1");      // the last cylinder's
    EXPECT_EQ(meanValue("MechEff", 5), 0.0);             // no shaft-power driver
    // Angles 0, 90, 180, −90 and 0, 120, −120: both curves start at TDC; the longer sets the length.
    EXPECT_EQ(platform::rtl::lines::read(meanText("MeanCylinderRAW", 5)),
              (QStringList{"6", "11", "16", "20"}));
    // RPM angles are not written, since none of these rows has any.
    EXPECT_EQ(meanText("MeanRPMAngles", 5), "null");
    EXPECT_TRUE(logRows().isEmpty()) << logRows().join('\n').toStdString();
}

TEST_F(CalculateAdapter, MechanicalEfficiencyWithADriver) {
    // Two cylinders of Pind 50 sum to 100, so a ShaftPower of 85 gives MechEff 85. A ShaftPower of
    // 0 gives 0 and one log row of criticality 0 under the unit FRM_QVNMain.
    addMean(5);
    addCylinder(5, 1, {"1"});
    addCylinder(5, 2, {"1"});
    Table& meas = dm().TBL_Measure;
    for (int cyl : {1, 2}) {
        ASSERT_TRUE(meas.FindKey({5, cyl}));
        setField(meas, "Pind", 50.0);
    }
    // The driver setting only has to be non-empty for the efficiency to be calculated; in the
    // earlier test it was empty and MechEff stayed 0.
    setEngine("ShaftPowerInputDriver", "QVNShaft_QXV.dll");
    Table& mean = dm().TBL_Mean;
    ASSERT_TRUE(mean.FindKey({5}));
    setField(mean, "ShaftPower", 85.0);
    QVNW_Calculate calc(dm());
    calc.CalculateMeanData();
    EXPECT_DOUBLE_EQ(meanValue("MechEff", 5), 85.0);

    setField(mean, "ShaftPower", 0.0);
    calc.CalculateMeanData();
    EXPECT_EQ(meanValue("MechEff", 5), 0.0);
    EXPECT_EQ(logRows(),
              QStringList{
                  "FRM_QVNMain|CalculateMeanData|Mech. Eff. is 0\rThis is not correct. Value is set to 0|0"});
}

TEST_F(CalculateAdapter, OneCylinderGivesItsOwnValuesAndNoEfficiencyOrRpmAngles) {
    // With one cylinder row, its Pind is both the mean and the sum. Although a driver, ShaftPower
    // and IncludeRPMAngles are all set, MechEff stays 0 and MeanRPMAngles stays unwritten.
    addMean(5);
    addCylinder(5, 1, {"4", "8"});
    Table& meas = dm().TBL_Measure;
    ASSERT_TRUE(meas.FindKey({5, 1}));
    setField(meas, "Pind", 900.0);
    setField(meas, "RPMAngles", "5\r\n5\r\n10\r\n");
    setEngine("ShaftPowerInputDriver", "QVNShaft_QXV.dll");
    setField(dm().TBL_General, "IncludeRPMAngles", true);
    ASSERT_TRUE(dm().TBL_Mean.FindKey({5}));
    setField(dm().TBL_Mean, "ShaftPower", 800.0);
    QVNW_Calculate calc(dm());
    calc.CalculateMeanData();
    EXPECT_EQ(meanValue("MeanPind", 5), 900.0);
    EXPECT_EQ(meanValue("MeanPindACC", 5), 900.0);
    EXPECT_EQ(meanValue("MechEff", 5), 0.0);
    EXPECT_EQ(meanText("MeanRPMAngles", 5), "null");
}

TEST_F(CalculateAdapter, RpmAnglesOfSeveralCylindersAreAveraged) {
    // Both cylinders carry three-line RPM angle lists and IncludeRPMAngles is on, so MeanRPMAngles
    // is written; the expected two lines are those the test asserts.
    addMean(5);
    addCylinder(5, 1, {"1"});
    addCylinder(5, 2, {"1"});
    Table& meas = dm().TBL_Measure;
    ASSERT_TRUE(meas.FindKey({5, 1}));
    setField(meas, "RPMAngles", "2\r\n3\r\n10\r\n");
    ASSERT_TRUE(meas.FindKey({5, 2}));
    setField(meas, "RPMAngles", "1\r\n4\r\n12\r\n");
    setField(dm().TBL_General, "IncludeRPMAngles", true);
    ASSERT_TRUE(dm().TBL_Mean.FindKey({5}));
    QVNW_Calculate calc(dm());
    calc.CalculateMeanData();
    EXPECT_EQ(platform::rtl::lines::read(meanText("MeanRPMAngles", 5)), (QStringList{"5", "11"}));
}

TEST_F(CalculateAdapter, DataSetWithoutCylinderRowsWritesNoMeans) {
    // A mean row with no cylinder rows of its set is left with nothing written.
    addMean(5);
    ASSERT_TRUE(dm().TBL_Mean.FindKey({5}));
    QVNW_Calculate calc(dm());
    calc.CalculateMeanData();
    EXPECT_EQ(meanText("MeanPmi", 5), "null");
}

TEST_F(CalculateAdapter, MeasDataIsPutBackAlsoWhenTheMeansFail) {
    addMean(5);
    addCylinder(5, 1, {"10", "20"});
    // Converting "x" raises EConvertError. The filter on CylinderNo, the filtered flag and the
    // cursor on (8, 2) must still be restored, and no mean is stored.
    addCylinder(5, 2, {"x", "20"}); // not a number: the summing of the curves raises
    addCylinder(8, 2, {"1"});
    Table& meas = dm().TBL_Measure;
    meas.setFilter("CylinderNo = 2");
    meas.setFiltered(true);
    ASSERT_TRUE(meas.FindKey({8, 2}));
    ASSERT_TRUE(dm().TBL_Mean.FindKey({5}));
    QVNW_Calculate calc(dm());
    EXPECT_THROW(calc.CalculateMeanData(), platform::EConvertError);
    EXPECT_EQ(meas.Filter(), "CylinderNo = 2");
    EXPECT_TRUE(meas.Filtered());
    EXPECT_EQ(meas.FieldByName("MeasureKey").AsInteger(), 8);
    EXPECT_EQ(meanText("MeanPmi", 5), "null");
}

class ChannelMeans : public CalculateAdapter {
protected:
    // Corvel is recreated with all its tables and the channel tables are activated. AirTemp and
    // WaterTemp become configured variables, ME1 gets two channels (one tied to cylinder 2) and
    // ME2 one channel whose variable Corvel does not know.
    void SetUp() override {
        CalculateAdapter::SetUp();
        // A second-generation installation: Corvel with all its tables, the channel tables open.
        dm().FirstGenDatalogger = false;
        CorvelFreeDM();
        ASSERT_TRUE(CorvelCreateDM(corvel::dmAllTables));
        dm().ActivateChannelTables(true);
        for (const char* var : {"AirTemp", "WaterTemp"}) {
            Table& vars = dm().TBL_VarConfig;
            vars.Append();
            vars.FieldByName("VarName").setAsString(var);
            ASSERT_TRUE(vars.Post());
        }
        addChannel("Air inlet", "AirTemp", "ME1", 0);
        addChannel("Jacket water", "WaterTemp", "ME1", 2);
        addChannel("Other engine", "NoSuchVariable", "ME2", 0);
        addMean(5);
        addCylinder(5, 1, {"1"});
        addCylinder(5, 2, {"1"});
        Table& meas = dm().TBL_Measure;
        ASSERT_TRUE(meas.FindKey({5, 2}));
        // Cylinder 2's row is raised to 45 and 50; cylinder 1 keeps the 35 and 30 from
        // addCylinder.
        setField(meas, "AirTemp", 45.0);
        setField(meas, "WaterTemp", 50.0);
        ASSERT_TRUE(dm().TBL_Mean.FindKey({5}));
    }

    void addChannel(const char* description, const char* variable, const char* engine, int cylinder) {
        Table& ch = dm().TBL_EngineChannels;
        ch.Append();
        ch.FieldByName("Description").setAsString(description);
        ch.FieldByName("Variable").setAsString(variable);
        ch.FieldByName("EngineName").setAsString(engine);
        // A cylinder of 0 leaves the Cylinder column unset, so only the water channel names a
        // cylinder.
        if (cylinder > 0)
            ch.FieldByName("Cylinder").setAsInteger(cylinder);
        ASSERT_TRUE(ch.Post());
    }
};

TEST_F(ChannelMeans, EveryChannelOfTheEngineGetsTheMeanOverTheCylinderRows) {
    // Only ME1's channels are averaged: (35 + 45) / 2 = 40 for air. The channel table is left
    // filtered on that engine's name.
    QVNW_Calculate calc(dm());
    calc.CalculateMeanData();
    EXPECT_EQ(meanValue("AirTemp", 5), 40.0);   // (35 + 45) / 2
    EXPECT_EQ(meanValue("WaterTemp", 5), 40.0); // a channel with a cylinder number: (30 + 50) / 2
    EXPECT_EQ(meanValue("MeanRPM", 5), 90.0);
    EXPECT_EQ(dm().TBL_EngineChannels.Filter(), "EngineName = 'ME1'");
    EXPECT_TRUE(logRows().isEmpty()) << logRows().join('\n').toStdString();
}

TEST_F(ChannelMeans, AnUnknownEngineLeavesTheChannelsUnfilteredAndIsLogged) {
    // EngineNo 9 matches no engine, so the lookup failure is logged first and the channel table is
    // not filtered to one engine. ME2's unknown variable is then processed as well, costing three
    // error boxes and a "Unable to store Data" row, while ME1's air mean is still 40.
    setField(dm().TBL_Mean, "EngineNo", 9);
    // Corvel's own rows for the variable it does not know: reading it in both cylinder rows, storing it.
    for (int box = 0; box < 3; ++box)
        expectErrorBox();
    QVNW_Calculate calc(dm());
    calc.CalculateMeanData();
    const QStringList rows = logRows();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first(),
              "QVNW_Calculate|CalculateMeanData|Findkey faild for TBL_Engines, Please check Engine and "
              "EngineChannels configuration|0");
    EXPECT_TRUE(rows.contains("QVNW_Calculate|CalculateMeanData|Unable to store Data|0"))
        << rows.join('\n').toStdString();
    EXPECT_EQ(meanValue("AirTemp", 5), 40.0);
}

} // namespace
} // namespace qvnw::test
