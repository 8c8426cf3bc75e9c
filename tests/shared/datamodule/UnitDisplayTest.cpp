// Unit display of the main data module: the display units of General.DB, variables in their VarConfig.DB
// units, and the field text handlers that DM_QVNWCreate installs.

#include "base/schema/TableNames.h"
#include "tests/shared/datamodule/CreationTestEnv.h"

#include "base/schema/FieldBuilders.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/Restructure.h"
#include "platform/rtl/Errors.h"
#include "platform/rtl/Separators.h"
#include "tests/support/ScriptedResponder.h"

#include <optional>

using platform::db::Table;

namespace qvnw::test {
namespace {

using platform::db::Field;

// One UnitsConfig.DB row. factorPos fills FactorPos and offset fills the quoted "Offset" column;
// SetUp writes FactorNeg as 0 for every row.
struct UnitRow {
    const char* name;
    double factorPos;
    double offset;
};

// UnitsConfig.DB of the test vessel: value in the unit = internal value x factor + offset.
const UnitRow kUnits[] = {
    {"bar", 1, 0},        {"kPa", 100, 0},          {"psi", 14.504, 0},   {"deg", 1, 0}, {"kW", 1, 0},
    {"HP US", 1.3412, 0}, {"PS metric", 1.3596, 0}, {"degC", 1, -273.15}, // kelvin shown as degrees Celsius
};

// The exact text the responder must receive when General.DB's UnitPower names no known power unit.
// The tests compare it character for character.
const QString kPowerMessage =
    QStringLiteral("Wrong or missing unit for power, please check setup. Using default unit: kW");

// Fixture for the unit tests. SetUp creates the module with its error log and unit tables, fills
// UnitsConfig.DB from kUnits and selects bar, kW, rpm and deg. TearDown frees the module and puts
// back the decimal separator that several tests change.
class UnitDisplayTest : public CreationEnv {
protected:
    void SetUp() override {
        CreationEnv::SetUp();
        // Saved before create(), so TearDown can undo both the separator that creation forces and
        // the ones tests set by hand.
        decimal_ = platform::rtl::DecimalSeparator();
        setProgramMode(3); // VarConfig.DB is open in the pro modes
        create();
        // The ASSERT stops SetUp here if the module cannot be made, since the inserts and setUnits
        // below need its UnitsConfig.DB and General.DB tables.
        ASSERT_TRUE(CorvelCreateDM(corvel::dmErrorLogAndUnits));
        // Each row goes in with FactorNeg 0. For example, the "kPa" row makes 12.34 bar show as
        // 12.34 x 100 = 1234.
        for (const UnitRow& u : kUnits)
            sql("UnitsConfig.DB",
                "INSERT INTO UnitsConfig (UnitName, FactorPos, FactorNeg, \"Offset\") "
                "VALUES (?, ?, 0, ?)",
                {QLatin1String(u.name), u.factorPos, u.offset});
        // These are the starting units of every test; a test that needs others calls setUnits or
        // setGeneral again.
        setUnits("bar", "kW", "rpm", "deg");
    }
    void TearDown() override {
        CorvelFreeDM();
        platform::rtl::setDecimalSeparator(decimal_);
        CreationEnv::TearDown();
    }

    // Edits and posts the current General.DB row. An ASSERT inside a helper only leaves the
    // helper: the failure is recorded but the calling test goes on.
    void setGeneral(const char* field, const QString& value) {
        Table& general = dm_->TBL_General;
        general.Edit();
        general.FieldByName(QLatin1String(field)).setAsString(value);
        ASSERT_TRUE(general.Post());
    }
    // Four separate edits and posts, one per kind, so a failed post of one still lets the other
    // three be set.
    void setUnits(const QString& pressure, const QString& power, const QString& speed, const QString& angle) {
        setGeneral("UnitPressure", pressure);
        setGeneral("UnitPower", power);
        setGeneral("UnitRotSpeed", speed);
        setGeneral("UnitAngle", angle);
    }

    // One MeanData.DB row with the given values.
    void addMeanRow(const QList<std::pair<const char*, double>>& values) {
        // Fields not named in values stay null, which ABlankFieldShowsNoNumber relies on;
        // MeasureKey is always 1 here.
        Table& mean = dm_->TBL_Mean;
        mean.Append();
        mean.FieldByName("MeasureKey").setAsInteger(1);
        for (const auto& [field, value] : values)
            mean.FieldByName(QLatin1String(field)).setAsFloat(value);
        ASSERT_TRUE(mean.Post());
    }
    // DisplayText runs the field's text handler on the current row each time. The result reflects
    // the General.DB units at the moment of the call, not when the row was added.
    QString meanText(const char* field) const {
        return dm_->TBL_Mean.FieldByName(QLatin1String(field)).DisplayText();
    }

    // unit and decimals are QVariant so a test can pass QVariant() to leave InstUnit or
    // InstDecimals null.
    void addVariable(const QString& name, const QVariant& unit, const QVariant& decimals) {
        Table& vars = dm_->TBL_VarConfig;
        vars.Append();
        vars.FieldByName("VarName").setAsString(name);
        vars.FieldByName("InstUnit").setValue(unit);
        vars.FieldByName("InstDecimals").setValue(decimals);
        ASSERT_TRUE(vars.Post());
    }

    // Returns one string per ErrLog.DB row, with unit, function and message joined by '|', in
    // insertion order by rowid.
    QStringList errRows() const {
        return sql("ErrLog.DB",
                   "SELECT UnitName || '|' || FunctionName || '|' || MessageStr FROM ErrLog ORDER BY rowid");
    }

    // Each message box the module raises is matched against the messages queued with
    // expectMessage; verifyAllUsed checks that every queued one appeared.
    ventrix::test::ScriptedResponder responder_;

private:
    QChar decimal_;
};

TEST_F(UnitDisplayTest, DisplayKindsShowInTheSelectedUnit) {
    // The values are in the internal units: pressure in bar, power in kW, angles in degrees.
    addMeanRow({{"MeanPmi", 12.34},
                {"MeanPindACC", 1000},
                {"MeanPind", 1000},
                {"MeanRPM", 98.76},
                {"MeanIgnPoint", -3.25},
                {"MeanPCylPos", 12.04}});
    // Worked cases. MeanPmi 12.34 bar times the psi factor 14.504 is 178.98, shown "179" with
    // format "0"; in bar the format is "0.0", giving "12.3". "HP" and "PS" give the same numbers
    // as "HP US" and "PS metric". MeanPindACC appends a blank and the short unit name, while
    // MeanPind shows the bare number. MeanPCylPos 12.04 shows as "12.0".
    const struct {
        const char* field;
        const char* pressure;
        const char* power;
        const char* expected;
    } cases[] = {
        {"MeanPmi", "kPa", "kW", "1234"},
        {"MeanPmi", "psi", "kW", "179"},
        {"MeanPmi", "bar", "kW", "12.3"},
        {"MeanPind", "bar", "HP US", "1341"},
        {"MeanPind", "bar", "HP", "1341"},
        {"MeanPind", "bar", "PS metric", "1360"},
        {"MeanPind", "bar", "PS", "1360"},
        {"MeanPind", "bar", "kW", "1000"},
        {"MeanPindACC", "bar", "HP US", "1341 HP"},
        {"MeanPindACC", "bar", "HP", "1341 HP"},
        {"MeanPindACC", "bar", "PS metric", "1360 PS"},
        {"MeanPindACC", "bar", "kW", "1000 kW"},
        {"MeanRPM", "bar", "kW", "98.8"},
        {"MeanIgnPoint", "bar", "kW", "-3.3"},
        {"MeanPCylPos", "bar", "kW", "12.0"},
    };
    // Only pressure and power change per case; speed and angle stay rpm and deg.
    for (const auto& c : cases) {
        setUnits(QLatin1String(c.pressure), QLatin1String(c.power), "rpm", "deg");
        // The units are stored before the display call, because the text handler reads them at
        // display time.
        EXPECT_EQ(meanText(c.field), QLatin1String(c.expected))
            << c.field << " " << c.pressure << " " << c.power;
    }
}

TEST_F(UnitDisplayTest, ABlankFieldShowsNoNumber) {
    // An empty value list leaves every listed field null, and each must show empty text rather
    // than a zero.
    addMeanRow({});
    for (const char* field : {"MeanPmi", "MeanPindACC", "MeanRPM", "MeanIgnPoint"})
        EXPECT_EQ(meanText(field), "") << field;
}

TEST_F(UnitDisplayTest, AnEmptyPowerUnitShowsItsMessageOnceThenTheValueInKW) {
    // Both fields use the power unit, so one wrong setting should raise a single message for the
    // pair.
    addMeanRow({{"MeanPindACC", 1000}, {"MeanPind", 1000}});
    setUnits("bar", "", "rpm", "deg");
    // Queued before the first display, because the message comes when a value is shown, not when
    // the unit is stored. The value then falls back to kW with factor 1.
    responder_.expectMessage(kPowerMessage);
    EXPECT_EQ(meanText("MeanPindACC"), "1000 kW");
    EXPECT_EQ(meanText("MeanPind"), "1000");
    EXPECT_EQ(meanText("MeanPindACC"), "1000 kW") << "no second message for the same setting";
    responder_.verifyAllUsed();

    // Queued before setUnits for the same reason: storing "MW" raises nothing, but the next
    // display does.
    responder_.expectMessage(kPowerMessage);
    setUnits("bar", "MW", "rpm", "deg");
    EXPECT_EQ(meanText("MeanPind"), "1000") << "another wrong unit shows the message again";
    EXPECT_EQ(meanText("MeanPind"), "1000");
    responder_.verifyAllUsed();

    // A valid unit in between clears the remembered wrong setting, so the later "MW" is reported
    // again.
    setUnits("bar", "HP US", "rpm", "deg");
    EXPECT_EQ(meanText("MeanPind"), "1341");
    responder_.expectMessage(kPowerMessage);
    setUnits("bar", "MW", "rpm", "deg");
    EXPECT_EQ(meanText("MeanPind"), "1000") << "after a good setting the wrong one is reported anew";
}

// Each kind names its own default in its message and returns factor 1 with that kind's default
// format. The second call in each case has no message queued, so only one message per kind is
// expected.
TEST_F(UnitDisplayTest, EachKindHasItsOwnWrongUnitMessage) {
    const struct {
        TUnitKind kind;
        const char* message;
        const char* format;
    } cases[] = {
        {ukPressure, "Wrong or missing unit for pressure, please check setup. Using default unit: bar",
         "0.0"},
        {ukPower, "Wrong or missing unit for power, please check setup. Using default unit: kW", "0"},
        {ukRotSpeed,
         "Wrong or missing unit for rotational speed, please check setup. Using default unit: Rpm", "0.0"},
        {ukCrankAngle, "Wrong or missing unit for crank angle, please check setup. Using default unit: Deg.",
         "0.0"},
    };
    // Letter case counts: "BAR", "kw", "RPM" and "Deg" are no units.
    setUnits("BAR", "kw", "RPM", "Deg");
    for (const auto& c : cases) {
        responder_.expectMessage(QLatin1String(c.message));
        // Starts at 0 so the check below proves the call wrote the factor.
        double factor = 0;
        QString format;
        dm_->GetUnitConversion(c.kind, factor, format);
        EXPECT_EQ(factor, 1.0);
        EXPECT_EQ(format, QLatin1String(c.format));
        dm_->GetUnitConversion(c.kind, factor, format);
        responder_.verifyAllUsed();
    }
}

// The factors come from the kUnits rows. The display string is the short name: "PS metric" gives
// "PS" and "HP US" gives "HP", while bar, kPa, psi, kW, rpm and deg show as stored.
TEST_F(UnitDisplayTest, ConversionAndDisplayStringByUnit) {
    const struct {
        TUnitKind kind;
        const char* unit;
        double factor;
        const char* format;
        const char* shown;
    } cases[] = {
        {ukPressure, "bar", 1.0, "0.0", "bar"},    {ukPressure, "kPa", 100.0, "0", "kPa"},
        {ukPressure, "psi", 14.504, "0", "psi"},   {ukPower, "kW", 1.0, "0", "kW"},
        {ukPower, "PS metric", 1.3596, "0", "PS"}, {ukPower, "PS", 1.3596, "0", "PS"},
        {ukPower, "HP US", 1.3412, "0", "HP"},     {ukPower, "HP", 1.3412, "0", "HP"},
        {ukRotSpeed, "rpm", 1.0, "0.0", "rpm"},    {ukCrankAngle, "deg", 1.0, "0.0", "deg"},
    };
    for (const auto& c : cases) {
        // Picks the General.DB column of the case's kind; every kind other than pressure, power
        // and speed falls to UnitAngle.
        const char* field = c.kind == ukPressure   ? "UnitPressure"
                            : c.kind == ukPower    ? "UnitPower"
                            : c.kind == ukRotSpeed ? "UnitRotSpeed"
                                                   : "UnitAngle";
        setGeneral(field, QLatin1String(c.unit));
        double factor = 0;
        QString format, shown;
        dm_->GetUnitConversion(c.kind, factor, format);
        dm_->GetUnitDisplayString(c.kind, shown);
        EXPECT_EQ(factor, c.factor) << c.unit;
        EXPECT_EQ(format, QLatin1String(c.format)) << c.unit;
        EXPECT_EQ(shown, QLatin1String(c.shown)) << c.unit;
    }
}

// Values of a wrong unit are left unconverted, so the unit shown is the default they are in: bar,
// kW, rpm or deg.
TEST_F(UnitDisplayTest, AWrongUnitIsShownAsTheDefaultItsValuesAreIn) {
    setUnits("Pa", "MW", "1/s", "rad");
    for (const auto& [kind, expected] : {std::pair{ukPressure, "bar"}, std::pair{ukPower, "kW"},
                                         std::pair{ukRotSpeed, "rpm"}, std::pair{ukCrankAngle, "deg"}}) {
        QString shown;
        dm_->GetUnitDisplayString(kind, shown);
        EXPECT_EQ(shown, QLatin1String(expected));
    }
}

TEST_F(UnitDisplayTest, KindNoneIsThePlainNumber) {
    double factor = 0;
    QString format, shown, text;
    dm_->GetUnitConversion(ukNone, factor, format);
    dm_->GetUnitDisplayString(ukNone, shown);
    // 1234.5 with format "0" rounds to "1235". With no unit, no blank is added even though
    // withUnit is true.
    dm_->FormatValueWithUnit(ukNone, true, 1234.5, true, text);
    EXPECT_EQ(factor, 1.0);
    EXPECT_EQ(format, "0");
    EXPECT_EQ(shown, "");
    EXPECT_EQ(text, "1235") << "no unit, no blank after the number";
}

TEST_F(UnitDisplayTest, FormatValueWithUnitConvertsOnlyWhenAsked) {
    setUnits("kPa", "HP US", "rpm", "deg");
    // Worked cases. Converting 12.34 bar gives 1234 kPa. With convert false the value stays 12.34
    // but still takes the kPa format "0", so "12". 1000 kW times 1.3412 is 1341.2, shown "1341".
    // -0.04 in "0.0" shows "0.0" without a minus sign, and 359.95 rounds up to "360.0".
    const struct {
        TUnitKind kind;
        bool convert;
        double value;
        bool withUnit;
        const char* expected;
    } cases[] = {
        {ukPressure, true, 12.34, true, "1234 kPa"},     {ukPressure, false, 12.34, true, "12 kPa"},
        {ukPressure, true, 12.34, false, "1234"},        {ukPower, true, 1000, true, "1341 HP"},
        {ukPower, false, 1341.4, false, "1341"},         {ukRotSpeed, true, -0.04, true, "0.0 rpm"},
        {ukCrankAngle, true, 359.95, true, "360.0 deg"},
    };
    for (const auto& c : cases) {
        // Preset so the check proves the call replaces the text.
        QString text = "stale";
        dm_->FormatValueWithUnit(c.kind, c.convert, c.value, c.withUnit, text);
        EXPECT_EQ(text, QLatin1String(c.expected)) << int(c.kind) << " " << c.value;
    }
}

// The list holds the UnitsConfig.DB names of the kind in insertion order. "degC" is in the table
// but offered for none of these kinds, and the "left over" entry proves the list is replaced, not
// appended to.
TEST_F(UnitDisplayTest, FillUnitSelectListOffersTheUnitsOfTheKind) {
    const struct {
        TUnitKind kind;
        QStringList units;
    } cases[] = {
        {ukPressure, {"bar", "kPa", "psi"}},
        {ukPower, {"kW", "PS metric", "HP US"}},
        {ukRotSpeed, {"rpm"}},
        {ukCrankAngle, {"deg"}},
    };
    for (const auto& c : cases) {
        QStringList list{"left over"};
        dm_->FillUnitSelectList(c.kind, list);
        EXPECT_EQ(list, c.units) << int(c.kind);
    }
}

TEST_F(UnitDisplayTest, KindsWithoutDisplayUnitsSaySo) {
    // 5 and 200 are kinds with no units. Each of the three calls raises its own message, and the
    // conversion message comes only once per kind, across both GetUnitConversion calls and
    // FormatValueWithUnit.
    for (const TUnitKind kind : {TUnitKind(5), TUnitKind(200)}) {
        SCOPED_TRACE(int(kind));
        QStringList list{"left over"};
        responder_.expectMessage("FillUnitSelectList does nor handle this unit");
        dm_->FillUnitSelectList(kind, list);
        EXPECT_TRUE(list.isEmpty());

        QString shown = "stale";
        responder_.expectMessage("No display string implemented for this unit");
        dm_->GetUnitDisplayString(kind, shown);
        EXPECT_EQ(shown, "");

        // The fallback for such a kind is factor 1 with format "0.0", so 2.25 is shown as "2.3".
        double factor = 0;
        QString format;
        responder_.expectMessage("No conversion implemented for this unit");
        dm_->GetUnitConversion(kind, factor, format);
        dm_->GetUnitConversion(kind, factor, format);
        EXPECT_EQ(factor, 1.0);
        EXPECT_EQ(format, "0.0");

        QString text;
        dm_->FormatValueWithUnit(kind, true, 2.25, false, text);
        EXPECT_EQ(text, "2.3") << "the conversion message was shown once for the kind";
        responder_.verifyAllUsed();
    }
    // ukNone is accepted by the conversion and display calls, but FillUnitSelectList raises its
    // message for it too.
    QStringList list;
    responder_.expectMessage("FillUnitSelectList does nor handle this unit");
    dm_->FillUnitSelectList(ukNone, list);
    EXPECT_TRUE(list.isEmpty()) << "kind none has no units to offer";
}

// Decimals 3 give "0.000" and decimals 0 or null give "0.". A name with no row, whether empty or
// differing only in letter case, gives "0.0".
TEST_F(UnitDisplayTest, GetVarFormatTakesTheVariablesDecimals) {
    addVariable("Exh_Temp", "degC", 3);
    addVariable("TurboRPM", QVariant(), 0);
    addVariable("LubeOil", QVariant(), QVariant());
    const std::pair<const char*, const char*> cases[] = {
        {"Exh_Temp", "0.000"}, {"TurboRPM", "0."}, {"LubeOil", "0."},
        {"Unknown", "0.0"},    {"", "0.0"},        {"exh_temp", "0.0"}, // names match exactly
    };
    for (const auto& [name, expected] : cases) {
        QString format = "stale";
        dm_->GetVarFormat(QLatin1String(name), format);
        EXPECT_EQ(format, QLatin1String(expected)) << name;
    }
}

// Adds four variables and a Values.DB table with one row in internal units. The Blank column gets
// no value and "Missing" has no column, covering both empty outputs.
class VariableValueTest : public UnitDisplayTest {
protected:
    void SetUp() override {
        UnitDisplayTest::SetUp();
        addVariable("Exh_Temp", "degC", 1);
        addVariable("TurboRPM", QVariant(), 0);
        addVariable("FuelIndex", "", 2);
        addVariable("Furlongs", "furlong", 2);
        // A table of values in the internal units, one column each.
        using namespace ventrix::schema::decl;
        platform::db::TableDef def;
        def.name = "Values.DB";
        def.fields = {longInt("MeasureKey"), number("MeanPcompCorr"), number("MeanPmi"),  number("PCylPos03"),
                      number("Exh_Temp"),    number("Exh_Temp01"),    number("TurboRPM"), number("FuelIndex"),
                      number("Other"),       number("Furlongs"),      number("Blank")};
        platform::db::createOrReplaceTable(dataDir(), def);
        sql("Values.DB", "INSERT INTO \"Values\" (MeasureKey, MeanPcompCorr, MeanPmi, PCylPos03, Exh_Temp, "
                         "Exh_Temp01, TurboRPM, FuelIndex, Other, Furlongs) "
                         "VALUES (1, 123.44, 12.34, 10.05, 623.15, 600.15, 15234.6, 1.234, 7.6, 1)");
        // Built on the module's session and held in an optional, so TearDown can destroy it before
        // the module that owns the session is freed.
        values_.emplace(&dm_->QVNSession);
        values_->setDatabaseName(ventrix::schema::kDataAlias);
        values_->setTableName("Values.DB");
        values_->Open();
    }
    void TearDown() override {
        // Must come before UnitDisplayTest::TearDown, which frees the module and with it the
        // session values_ uses.
        values_.reset();
        UnitDisplayTest::TearDown();
    }
    std::optional<Table> values_;
};

TEST_F(VariableValueTest, EachVariableInItsUnitAndDecimals) {
    setUnits("kPa", "kW", "rpm", "deg");
    const struct {
        const char* var;
        const char* unit;
        const char* value;
    } cases[] = {
        {"MeanPcompCorr", "kPa", "12344.0"}, // the pressure unit, one decimal
        {"MeanPmi", "kPa", "1234.0"},
        {"PCylPos03", "deg", "10.1"},    // the angle unit
        {"Exh_Temp", "degC", "350.0"},   // its own row
        {"Exh_Temp01", "degC", "327.0"}, // the row of the name without its last two characters
        {"TurboRPM", "", "15235"},       // no unit: unconverted, no decimals
        {"FuelIndex", "", "1.23"},
        {"Other", "", "8"},  // not configured: no unit, no decimals
        {"Blank", "", ""},   // no value, no number
        {"Missing", "", ""}, // no such column
    };
    for (const auto& c : cases) {
        // Both are preset so the empty results prove the call cleared them.
        QString unit = "stale", value = "stale";
        dm_->FormatVariableValue(*values_, QLatin1String(c.var), unit, value);
        EXPECT_EQ(unit, QLatin1String(c.unit)) << c.var;
        EXPECT_EQ(value, QLatin1String(c.value)) << c.var;
    }
}

// The unknown unit is reported once across three calls. The unit is still returned and the value
// is left empty.
TEST_F(VariableValueTest, AUnitThatCannotConvertShowsNoValueAndSaysSoOnce) {
    responder_.expectMessage("\"furlong\" cannot be converted");
    for (int i = 0; i < 3; ++i) {
        QString unit, value;
        dm_->FormatVariableValue(*values_, "Furlongs", unit, value);
        EXPECT_EQ(unit, "furlong");
        EXPECT_EQ(value, "");
    }
    EXPECT_TRUE(errRows().isEmpty()) << "the library was not asked, so its error box stayed away";
}

class FieldEntryTest : public UnitDisplayTest {
protected:
    // The VarConfig.DB row of the variable, in edit state.
    Field& instField(const QString& var, const char* field) {
        // A failed Locate is only an EXPECT, so the test goes on editing whatever row is current.
        Table& vars = dm_->TBL_VarConfig;
        EXPECT_TRUE(vars.Locate("VarName", var));
        vars.Edit();
        return vars.FieldByName(QLatin1String(field));
    }
};

// InstMin of a degC variable is stored in kelvin: "350" becomes 350 + 273.15 = 623.15 and "-20.5"
// becomes 252.65. An empty text sets the field null.
TEST_F(FieldEntryTest, VariableRangesShowAndTakeTheVariablesUnit) {
    addVariable("Exh_Temp", "degC", 1);
    addVariable("TurboRPM", QVariant(), 0);
    Field& min = instField("Exh_Temp", "InstMin");
    min.setText("350");
    EXPECT_NEAR(min.AsFloat(), 623.15, 1e-9);
    EXPECT_EQ(min.Text(), "350");
    min.setText("-20.5");
    EXPECT_NEAR(min.AsFloat(), 252.65, 1e-9);
    EXPECT_EQ(min.DisplayText(), "-20.5");
    min.setText("");
    EXPECT_TRUE(min.IsNull());
    EXPECT_EQ(min.DisplayText(), "");
    // Posted before instField moves to the TurboRPM row.
    ASSERT_TRUE(dm_->TBL_VarConfig.Post());

    Field& max = instField("TurboRPM", "InstMax");
    max.setText("18000");
    EXPECT_EQ(max.AsFloat(), 18000) << "an empty unit converts unchanged";
    EXPECT_EQ(max.DisplayText(), "18000");
    ASSERT_TRUE(dm_->TBL_VarConfig.Post());
    EXPECT_TRUE(errRows().isEmpty());
}

// Any text that is not a plain number with a point throws EConvertError, and the field keeps 5.
TEST_F(FieldEntryTest, EnteredTextIsReadWithThePointOnly) {
    addVariable("TurboRPM", QVariant(), 0);
    Field& max = instField("TurboRPM", "InstMax");
    max.setAsFloat(5);
    for (const char* text : {"1,5", "abc", "12 rpm"}) {
        EXPECT_THROW(max.setText(QLatin1String(text)), platform::EConvertError) << text;
        EXPECT_EQ(max.AsFloat(), 5) << text;
    }
}

// An unconvertible unit refuses the entry without an exception and without an ErrLog.DB row; the
// value 3 stays.
TEST_F(FieldEntryTest, AnUnknownUnitRefusesTheEntryAndKeepsTheValue) {
    addVariable("Furlongs", "furlong", 2);
    Field& min = instField("Furlongs", "InstMin");
    min.setAsFloat(3);
    responder_.expectMessage("\"furlong\" cannot be converted");
    min.setText("7");
    responder_.verifyAllUsed();
    EXPECT_EQ(min.AsFloat(), 3);
    EXPECT_TRUE(errRows().isEmpty());

    // The first display of the refused field raises the message again; later displays show empty
    // text without it.
    responder_.expectMessage("\"furlong\" cannot be converted");
    EXPECT_EQ(min.DisplayText(), "");
    EXPECT_EQ(min.DisplayText(), "") << "the display says so once";
}

// In HP US, MCRPower 1000 kW is shown as 1000 x 1.3412 = "1341.2", and the entered "1341.2" is
// divided back to 1000.
TEST_F(FieldEntryTest, PowerFieldsShowAndTakeThePowerUnit) {
    setUnits("bar", "HP US", "rpm", "deg");
    Table& types = dm_->TBL_EngineTypes;
    types.Append();
    types.FieldByName("Name").setAsString("B&W");
    types.FieldByName("TrendRPMLimit").setAsInteger(40);
    Field& mcr = types.FieldByName("MCRPower");
    mcr.setAsFloat(1000);
    EXPECT_EQ(mcr.DisplayText(), "1341.2");
    mcr.setText("1341.2");
    EXPECT_NEAR(mcr.AsFloat(), 1000, 1e-9);
    ASSERT_TRUE(types.Post());

    // Power in AnalyzeRangeSetup is kept as whole kW: 2682.4 / 1.3412 = 2000. Cancel drops the
    // unposted row.
    Table& ranges = dm_->TBL_AnalyzeRangeSetup;
    ranges.Append();
    Field& power = ranges.FieldByName("Power");
    power.setText("2682.4");
    EXPECT_EQ(power.AsInteger(), 2000) << "whole kW";
    EXPECT_EQ(power.DisplayText(), "2682.4");
    ranges.Cancel();

    // With an empty power unit the value is shown unconverted as kW, "1000", and nothing is
    // logged.
    setUnits("bar", "", "rpm", "deg");
    EXPECT_EQ(mcr.DisplayText(), "1000") << "an empty power unit is kW";
    EXPECT_TRUE(errRows().isEmpty());
}

// ConvertToSI and ConvertFromSI return the value unchanged for an empty unit, set ok to true and
// write no ErrLog.DB row.
TEST_F(UnitDisplayTest, TheLibraryConvertsAnEmptyUnitUnchanged) {
    const ShortString empty = corvel::toShortString("");
    for (const double value : {-5.5, 0.0, 1234.5}) {
        bool ok = false;
        EXPECT_EQ(ConvertToSI(&empty, value, &ok), value);
        EXPECT_TRUE(ok);
        ok = false;
        EXPECT_EQ(ConvertFromSI(&empty, value, &ok), value);
        EXPECT_TRUE(ok);
    }
    EXPECT_TRUE(errRows().isEmpty());
}

// Both create() and CorvelCreateDM reset a ',' decimal and '.' thousand separator to '.' and ','.
TEST_F(UnitDisplayTest, CreationForcesThePointAndTheComma) {
    platform::rtl::setDecimalSeparator(u',');
    platform::rtl::setThousandSeparator(u'.');
    create();
    EXPECT_EQ(platform::rtl::DecimalSeparator(), QChar(u'.'));
    EXPECT_EQ(platform::rtl::ThousandSeparator(), QChar(u','));

    platform::rtl::setDecimalSeparator(u',');
    platform::rtl::setThousandSeparator(u'.');
    ASSERT_TRUE(CorvelCreateDM(corvel::dmErrorLogAndUnits));
    EXPECT_EQ(platform::rtl::DecimalSeparator(), QChar(u'.'));
    EXPECT_EQ(platform::rtl::ThousandSeparator(), QChar(u','));
}

// In the main program, a ',' decimal separator set after creation is logged by FormatFloat as
// corrupted. The value is still shown with a point, and the separator itself stays ',' until
// TearDown restores it.
TEST_F(UnitDisplayTest, TheMainProgramLogsACorruptedSeparatorAndStillShowsThePoint) {
    addMeanRow({{"MeanPmi", 12.34}});
    platform::rtl::setDecimalSeparator(u',');
    EXPECT_EQ(meanText("MeanPmi"), "12.3");
    EXPECT_EQ(errRows(), QStringList{"FixedStrToX|FormatFloat|DecimalSeparator corrupted"});
    EXPECT_EQ(platform::rtl::DecimalSeparator(), QChar(u','));
}

// Recreates the module as the datalogger copy after the base SetUp has filled UnitsConfig.DB and
// set the units.
class DataloggerCopyUnitTest : public UnitDisplayTest {
protected:
    void SetUp() override {
        UnitDisplayTest::SetUp();
        create(DataModuleVariant::DataloggerCopy);
    }
};

// 12.34 in psi shows "179" and 1000 in PS metric shows "1360 PS", even under a ',' separator, and
// no row is logged.
TEST_F(DataloggerCopyUnitTest, TheCopyShowsTheUnitsAndFormatsDirectly) {
    setUnits("psi", "PS metric", "rpm", "deg");
    addMeanRow({{"MeanPmi", 12.34}, {"MeanPindACC", 1000}});
    platform::rtl::setDecimalSeparator(u',');
    EXPECT_EQ(meanText("MeanPmi"), "179");
    EXPECT_EQ(meanText("MeanPindACC"), "1360 PS");
    EXPECT_TRUE(errRows().isEmpty()) << "the copy formats with the platform's routines";
}

class OfficeModeTwoTest : public CreationEnv {
protected:
    void SetUp() override {
        CreationEnv::SetUp();
        setProgramMode(2);
        create();
        // The module without tables, as office mode 2 creates it: no UnitsConfig.DB.
        ASSERT_TRUE(CorvelCreateDM(corvel::dmModuleOnly));
        // The tables of the selected vessel.
        dm_->activateDeclared(dm_->TBL_General, true);
        dm_->activateDeclared(dm_->TBL_EngineTypes, true);
        dm_->TBL_General.Append();
        ASSERT_TRUE(dm_->TBL_General.Post());
    }
    void TearDown() override {
        CorvelFreeDM();
        CreationEnv::TearDown();
    }
    void setPowerUnit(const QString& unit) {
        dm_->TBL_General.Edit();
        dm_->TBL_General.FieldByName("UnitPower").setAsString(unit);
        ASSERT_TRUE(dm_->TBL_General.Post());
    }
    ventrix::test::ScriptedResponder responder_;
};

// With no UnitsConfig.DB the power factors are fixed. 1000 kW shows as 1341.2 in HP US or HP and
// 1359.6 in PS metric or PS, and an empty unit means kW.
TEST_F(OfficeModeTwoTest, PowerFieldsUseTheFixedPowerFactors) {
    Table& types = dm_->TBL_EngineTypes;
    types.Append();
    types.FieldByName("Name").setAsString("B&W");
    Field& mcr = types.FieldByName("MCRPower");
    const struct {
        const char* unit;
        const char* shown;
        const char* entered;
    } cases[] = {
        {"kW", "1000", "1000"},     {"HP US", "1341.2", "1341.2"},
        {"HP", "1341.2", "1341.2"}, {"PS metric", "1359.6", "1359.6"},
        {"PS", "1359.6", "1359.6"}, {"", "1000", "1000"},
    };
    for (const auto& c : cases) {
        setPowerUnit(QLatin1String(c.unit));
        mcr.setAsFloat(1000);
        EXPECT_EQ(mcr.DisplayText(), QLatin1String(c.shown)) << c.unit;
        mcr.setText(QLatin1String(c.entered));
        EXPECT_NEAR(mcr.AsFloat(), 1000, 1e-9) << c.unit;
    }

    // An unknown power unit refuses the entry and keeps 1000; its display raises the message again
    // and shows empty text.
    setPowerUnit("MW");
    mcr.setAsFloat(1000);
    responder_.expectMessage("\"MW\" cannot be converted");
    mcr.setText("1");
    EXPECT_EQ(mcr.AsFloat(), 1000);
    responder_.expectMessage("\"MW\" cannot be converted");
    EXPECT_EQ(mcr.DisplayText(), "");
}

} // namespace
} // namespace qvnw::test
