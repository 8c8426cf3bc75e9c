// The handlers of the module's tables: performance-variable defaults, the range dialog's hooks, the
// after-post contract and the text handlers.

#include "tests/shared/datamodule/DataModuleTestEnv.h"

#include "shared/datamodule/PerformanceVariableDefaults.h"

using platform::db::Table;

namespace qvnw::test {
namespace {

// The default names in the array's order, which is the order the table must hold them in.
QStringList defaultNames() {
    QStringList names;
    for (const char* n : kDefaultPerformanceVarNames)
        names << QLatin1String(n);
    return names;
}

class PerformanceVariablesTest : public DataModuleEnv {
protected:
    // rowid order is the insertion order on file.
    QStringList varNames() const {
        return sql("PerformanceVariables.DB", "SELECT VarName FROM PerformanceVariables ORDER BY rowid");
    }
};

// Opening the empty table writes the 13 defaults, Pmi first and FuelPos last, with Description,
// DisplayedName and Included all null. A second opening finds them and adds nothing.
TEST_F(PerformanceVariablesTest, AnEmptyTableGetsTheThirteenDefaultsOnceInOrder) {
    dm_->activateDeclared(dm_->TBL_PerformanceVariables, true);
    EXPECT_EQ(varNames(), defaultNames());
    EXPECT_EQ(defaultNames().first(), "Pmi");
    EXPECT_EQ(defaultNames().last(), "FuelPos");
    EXPECT_EQ(sql("PerformanceVariables.DB",
                  "SELECT COUNT(*) FROM PerformanceVariables WHERE Description IS NULL AND DisplayedName IS "
                  "NULL AND Included IS NULL"),
              QStringList{"13"})
        << "only VarName is set";

    dm_->TBL_PerformanceVariables.Close();
    dm_->activateDeclared(dm_->TBL_PerformanceVariables, true);
    EXPECT_EQ(varNames(), defaultNames()) << "opening again adds none";
}

// Pexp and FuelMax are removed and Exh_Temp is added by SQL. Reopening appends only the two
// missing defaults, after the rows already there and in array order, and keeps Exh_Temp.
TEST_F(PerformanceVariablesTest, OnlyMissingDefaultsAreAdded) {
    dm_->activateDeclared(dm_->TBL_PerformanceVariables, true);
    sql("PerformanceVariables.DB", "DELETE FROM PerformanceVariables WHERE VarName IN ('Pexp', 'FuelMax')");
    sql("PerformanceVariables.DB", "INSERT INTO PerformanceVariables (VarName) VALUES ('Exh_Temp')");
    dm_->TBL_PerformanceVariables.Close();
    dm_->activateDeclared(dm_->TBL_PerformanceVariables, true);

    QStringList expected = defaultNames();
    expected.removeAll("Pexp");
    expected.removeAll("FuelMax");
    expected << "Exh_Temp"
             << "Pexp"
             << "FuelMax";
    EXPECT_EQ(varNames(), expected);
    EXPECT_EQ(dm_->TBL_PerformanceVariables.RecNo(), 1) << "left on the first row";
}

// The two arrays pair by index: entry 3 is ScavPress shown as Scav, and entry 12 is FuelPos shown
// as PinjmaxPos.
TEST(PerformanceVariableDefaults, NamesAndDisplayedNamesPair) {
    EXPECT_STREQ(kDefaultPerformanceDisplayedNames[3], "Scav");
    EXPECT_STREQ(kDefaultPerformanceVarNames[3], "ScavPress");
    EXPECT_STREQ(kDefaultPerformanceDisplayedNames[12], "PinjmaxPos");
    EXPECT_STREQ(kDefaultPerformanceVarNames[12], "FuelPos");
}

// Engines ME1 (1) and AE2 (2) are there for the dialog's tab text to name.
class RangeSetupTest : public DataModuleEnv {
protected:
    void SetUp() override {
        DataModuleEnv::SetUp();
        dm_->activateDeclared(dm_->TBL_Engines, true);
        dm_->activateDeclared(dm_->TBL_AnalyzeRangeSetup, true);
        for (const auto& [id, name] : {std::pair{1, "ME1"}, std::pair{2, "AE2"}}) {
            dm_->TBL_Engines.Append();
            dm_->TBL_Engines.FieldByName("IDNumber").setAsInteger(id);
            dm_->TBL_Engines.FieldByName("Name").setAsString(QLatin1String(name));
            ASSERT_TRUE(dm_->TBL_Engines.Post());
        }
    }
    // The first hook gives the selected tab's text; the second counts the times OK is enabled.
    void showDialog(const QString& tab) {
        dm_->setRangeSetupDialog({[tab] { return tab; }, [this] { ++okEnabled_; }});
    }
    int okEnabled_ = 0;
};

// With dialog false, no hooks are installed. okEnabled is the count expected after one Append.
struct NewRangeCase {
    const char* name;
    bool dialog;
    const char* tab;
    QVariant engineNo; // invalid: no engine number
    int okEnabled;
};

class NewRangeRow : public RangeSetupTest, public ::testing::WithParamInterface<NewRangeCase> {};

// A new range row takes the IDNumber of the engine whose Name equals the tab text exactly. "AE2"
// gives 2 and enables OK once, while "Nope", "ae2" or no dialog leave EngineNo null and OK
// untouched.
TEST_P(NewRangeRow, TakesTheEngineOfTheSelectedTab) {
    const NewRangeCase& c = GetParam();
    if (c.dialog)
        showDialog(QLatin1String(c.tab));
    Table& ranges = dm_->TBL_AnalyzeRangeSetup;
    ranges.Append();
    if (c.engineNo.isValid())
        EXPECT_EQ(ranges.FieldByName("EngineNo").AsInteger(), c.engineNo.toInt());
    else
        EXPECT_TRUE(ranges.FieldByName("EngineNo").IsNull());
    EXPECT_EQ(okEnabled_, c.okEnabled);
    // Cancel, so the appended row is never posted.
    ranges.Cancel();
}

INSTANTIATE_TEST_SUITE_P(Tabs, NewRangeRow,
                         ::testing::Values(NewRangeCase{"KnownEngine", true, "AE2", 2, 1},
                                           NewRangeCase{"UnknownEngine", true, "Nope", QVariant(), 0},
                                           NewRangeCase{"NameIsExact", true, "ae2", QVariant(), 0},
                                           NewRangeCase{"NoDialog", false, "", QVariant(), 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Editing a posted row with the dialog shown enables OK once. After clearRangeSetupDialog, an edit
// makes no call.
TEST_F(RangeSetupTest, EditingARangeEnablesOkWhileTheDialogIsShown) {
    Table& ranges = dm_->TBL_AnalyzeRangeSetup;
    ranges.Append();
    ranges.FieldByName("Condition").setAsInteger(50);
    ASSERT_TRUE(ranges.Post());

    showDialog("ME1");
    ranges.Edit();
    EXPECT_EQ(okEnabled_, 1);
    ranges.Cancel();

    dm_->clearRangeSetupDialog();
    ranges.Edit();
    ranges.Cancel();
    EXPECT_EQ(okEnabled_, 1) << "no call once the dialog is gone";
}

// Exactly these nine carry an AfterPost handler, and every other table of the module has none.
// TBL_Mean also has a BeforeDelete handler.
TEST_F(DataModuleEnv, TheNineFlushedTablesCarryTheAfterPostHandler) {
    const QList<Table*> flushed{&dm_->TBL_Mean,        &dm_->TBL_Measure,           &dm_->TBL_Engines,
                                &dm_->TBL_EngineTypes, &dm_->TBL_General,           &dm_->TBL_EngineChannels,
                                &dm_->TBL_TrendConfig, &dm_->TBL_AnalyzeRangeSetup, &dm_->TBL_ScreenSystem};
    for (Table* table : dm_->tables())
        EXPECT_EQ(static_cast<bool>(table->AfterPost()), flushed.contains(table))
            << table->TableName().toStdString();
    EXPECT_TRUE(static_cast<bool>(dm_->TBL_Mean.BeforeDelete()));
}

// TBL_VarConfig is closed after Exh_Temp is posted. Opening TBL_EngineChannels opens it again, and
// a channel's VariableLookup then shows Exh_Temp.
TEST_F(DataModuleEnv, OpeningTheChannelListOpensTheVariableList) {
    dm_->activateDeclared(dm_->TBL_VarConfig, true);
    dm_->TBL_VarConfig.Append();
    dm_->TBL_VarConfig.FieldByName("VarName").setAsString("Exh_Temp");
    ASSERT_TRUE(dm_->TBL_VarConfig.Post());
    dm_->TBL_VarConfig.Close();

    dm_->activateDeclared(dm_->TBL_EngineChannels, true);
    EXPECT_TRUE(dm_->TBL_VarConfig.Active());
    Table& channels = dm_->TBL_EngineChannels;
    channels.Append();
    channels.FieldByName("Variable").setAsString("Exh_Temp");
    ASSERT_TRUE(channels.Post());
    EXPECT_EQ(channels.FieldByName("VariableLookup").AsString(), "Exh_Temp");
}

// WithFuel true, false and null show Yes, No and No: a null counts as No.
TEST_F(DataModuleEnv, WithFuelShowsYesOrNo) {
    dm_->activateDeclared(dm_->TBL_Mean, true);
    Table& mean = dm_->TBL_Mean;
    const std::pair<int, QVariant> rows[] = {{1, true}, {2, false}, {3, QVariant()}};
    for (const auto& [key, withFuel] : rows) {
        mean.Append();
        mean.FieldByName("MeasureKey").setAsInteger(key);
        mean.FieldByName("WithFuel").setValue(withFuel);
        ASSERT_TRUE(mean.Post());
    }
    QStringList texts;
    for (mean.First(); !mean.Eof(); mean.Next())
        texts << mean.FieldByName("WithFuel").DisplayText();
    EXPECT_EQ(texts, (QStringList{"Yes", "No", "No"}));
}

TEST_F(DataModuleEnv, UnitTextHandlersReachTheirFields) {
    // Each stub writes its own tag, so a field's Text() tells which handler it got. The bool
    // argument is ignored.
    const auto tag = [](const char* name) -> platform::db::Field::GetTextHandler {
        return [name](platform::db::Field&, QString& text, bool) { text = QLatin1String(name); };
    };
    QStringList entered;
    // Setter stubs record tag:field=text in call order.
    const auto setTag = [&entered](const char* name) -> platform::db::Field::SetTextHandler {
        return [name, &entered](platform::db::Field& f, const QString& text) {
            entered << QStringLiteral("%1:%2=%3").arg(QLatin1String(name), f.FieldName(), text);
        };
    };
    FieldTextHandlers h;
    h.PressureGetText = tag("pressure");
    h.AngleGetText = tag("angle");
    h.PowerGetText = tag("power");
    h.TotalPowerGetText = tag("total");
    h.RPMGetText = tag("rpm");
    h.TBL_EngineTypesMCRPowerGetText = tag("mcr");
    h.TBL_EngineTypesMCRPowerSetText = setTag("mcr");
    h.TBL_VarConfigInstGetText = tag("inst");
    h.TBL_VarConfigInstSetText = setTag("inst");
    h.TBL_AnalyzeRangeSetupPowerGetText = tag("range");
    h.TBL_AnalyzeRangeSetupPowerSetText = setTag("range");
    dm_->installFieldTextHandlers(h);

    // The pressure, angle, power, total power and rpm handlers each reach fields in more than one
    // table, as the pairs below show. Rows with nullptr must have no get handler.
    const struct {
        Table* table;
        const char* field;
        const char* text; // nullptr: no handler
    } cases[] = {
        {&dm_->TBL_Mean, "MeanPmi", "pressure"},
        {&dm_->TBL_Mean, "MeanScavPress", "pressure"},
        {&dm_->TBL_Measure, "PmaxPcomp", "pressure"},
        {&dm_->TBL_Measure, "FuelMax", "pressure"},
        {&dm_->TBL_Mean, "MeanIgnPoint", "angle"},
        {&dm_->TBL_Measure, "PCylPos", "angle"},
        {&dm_->TBL_Mean, "ShaftPower", "power"},
        {&dm_->TBL_Measure, "Pind", "power"},
        {&dm_->TBL_Mean, "MeanPindACC", "total"},
        {&dm_->TBL_TempRefData, "MeanPInd", "total"},
        {&dm_->TBL_Mean, "ShaftSpeed", "rpm"},
        {&dm_->TBL_Measure, "RPM", "rpm"},
        {&dm_->TBL_EngineTypes, "MCRPower", "mcr"},
        {&dm_->TBL_VarConfig, "InstMax", "inst"},
        {&dm_->TBL_AnalyzeRangeSetup, "Power", "range"},
        // The ISO-corrected values and the conversion constants show their plain number.
        {&dm_->TBL_Mean, "MeanPcompCorr", nullptr},
        {&dm_->TBL_Measure, "CylinderMult1", nullptr},
    };
    for (const auto& c : cases) {
        const platform::db::Field& field = c.table->FieldByName(QLatin1String(c.field));
        EXPECT_EQ(static_cast<bool>(field.OnGetText()), c.text != nullptr) << c.field;
        if (c.text) {
            EXPECT_EQ(field.Text(), QLatin1String(c.text)) << c.field;
        }
    }
    // setText goes through each set handler, which records the tag and the field. InstMin, not the
    // InstMax read above, must carry the inst setter.
    dm_->TBL_EngineTypes.FieldByName("MCRPower").setText("100");
    dm_->TBL_VarConfig.FieldByName("InstMin").setText("1");
    dm_->TBL_AnalyzeRangeSetup.FieldByName("Power").setText("1000");
    EXPECT_EQ(entered, (QStringList{"mcr:MCRPower=100", "inst:InstMin=1", "range:Power=1000"}));
}

} // namespace
} // namespace qvnw::test
