// The data module's numbering reads the engine type TBL_EngineTypes stands on and logs what it does not
// understand.
#include "common/CorvelErrorFallback.h"
#include "tests/shared/datamodule/DataModuleTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include "platform/rtl/Errors.h"

#include <QDialog>

using platform::db::Table;

namespace qvnw::test {
namespace {

class DataModuleNumbering : public DataModuleEnv {
protected:
    void SetUp() override {
        DataModuleEnv::SetUp();
        dm_->activateDeclared(dm_->TBL_EngineTypes, true);
    }

    // Adds an engine type with TrendRPMLimit 40; the V_ fields stay empty unless given.
    void addType(const QString& name, const QString& layout, int cylinders, const QString& scheme = {},
                 const QString& cyl1Bank = {}, const QString& left = {}, const QString& right = {}) {
        Table& t = dm_->TBL_EngineTypes;
        t.Append();
        t.FieldByName("Name").setAsString(name);
        t.FieldByName("Layout").setAsString(layout);
        t.FieldByName("NoOfCylinders").setAsInteger(cylinders);
        t.FieldByName("TrendRPMLimit").setAsInteger(40);
        t.FieldByName("V_NumberScheme").setAsString(scheme);
        t.FieldByName("V_Cyl1Bank").setAsString(cyl1Bank);
        t.FieldByName("V_LeftBankName").setAsString(left);
        t.FieldByName("V_RightBankName").setAsString(right);
        ASSERT_TRUE(t.Post());
    }
    // The numbering reads whichever type row the cursor stands on, so FindKey on Name selects the
    // type.
    void standOn(const QString& name) { ASSERT_TRUE(dm_->TBL_EngineTypes.FindKey({name})); }

    // Wraps the out-parameter form.
    QString display(int crank) {
        QString text;
        dm_->CylNoCrankToCylDisplayID(crank, text);
        return text;
    }
};

// ContBank V12: crank 11 shows "6", crank 2 shows "7", and "6" maps back to 11. SepBank with banks
// A and B: crank 12 shows "B6", and "A6" is crank 11. In-line: crank 11 shows "11", and a bank
// letter raises EConvertError.
TEST_F(DataModuleNumbering, ReadsTheCurrentEngineType) {
    addType("V12B", "Vee", 12, "ContBank");
    addType("V12S", "Vee", 12, "SepBank", "Left", "A", "B");
    addType("L6", "In-Line", 6);

    standOn("V12B");
    EXPECT_EQ(display(11), "6");
    EXPECT_EQ(display(2), "7");
    EXPECT_EQ(dm_->CylDisplayIDToCylNoCrank("6"), 11);

    standOn("V12S");
    EXPECT_EQ(display(12), "B6");
    EXPECT_EQ(dm_->CylDisplayIDToCylNoCrank("A6"), 11);

    standOn("L6");
    EXPECT_EQ(display(11), "11");
    EXPECT_THROW(dm_->CylDisplayIDToCylNoCrank("A6"), platform::EConvertError);
}

// Starting from 0, a ContCrank V8 measures 1, 3, 5, 7, 2, 4, 6, 8, with a bank change only on the
// step to 2. Going back from 2 gives 7, again with a bank change.
TEST_F(DataModuleNumbering, VeeMeasuringOrderChangesBankAfterTheOddCylinders) {
    addType("V8", "Vee", 8, "ContCrank");
    standOn("V8");
    struct Step {
        int cyl;
        bool bankChange;
    };
    const std::vector<Step> expected{{1, false}, {3, false}, {5, false}, {7, false},
                                     {2, true},  {4, false}, {6, false}, {8, false}};
    int cyl = 0;
    for (const Step& step : expected) {
        bool bankChange = !step.bankChange; // the call must set it either way
        dm_->GetNextCylinder(cyl, 1, bankChange);
        EXPECT_EQ(cyl, step.cyl);
        EXPECT_EQ(bankChange, step.bankChange) << "at cylinder " << step.cyl;
    }
    bool bankChange = false;
    dm_->GetPrevCylinder(cyl = 2, 1, bankChange);
    EXPECT_EQ(cyl, 7);
    EXPECT_TRUE(bankChange);
}

// Layout "V" is not recognised. Each of the four calls shows a TFrm_SimpleError, answered Ok, and
// still returns a plain count: crank 3 shows "3", "4" is 4, next of 2 is 3 with a bank change, and
// previous of 3 is 2.
TEST_F(DataModuleNumbering, AnUnknownLayoutIsLoggedOncePerCallAndCountedPlainly) {
    addType("Odd", "V", 6);
    standOn("Odd");
    ventrix::test::ScriptedResponder responder;
    for (int i = 0; i < 4; ++i)
        responder.expectModal("TFrm_SimpleError", [](QDialog&) { return platform::ui::mrOk; });

    EXPECT_EQ(display(3), "3");
    EXPECT_EQ(dm_->CylDisplayIDToCylNoCrank("4"), 4);
    int cyl = 2;
    bool bankChange = false;
    dm_->GetNextCylinder(cyl, 1, bankChange);
    EXPECT_EQ(cyl, 3);
    EXPECT_TRUE(bankChange);
    dm_->GetPrevCylinder(cyl, 1, bankChange);
    EXPECT_EQ(cyl, 2);

    // One fallback row per call, in call order, with unit QVNW_DataModule and criticality 1. The
    // first and third messages are compared word for word.
    const QList<corvel::ErrLogRow> rows = corvel::readFallbackRows();
    ASSERT_EQ(rows.size(), 4);
    const QStringList routines{"CylNoCrankToCylDisplayID", "CylDisplayIDToCylNoCrank", "GetNextCylinder",
                               "GetPrevCylinder"};
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].unitName, "QVNW_DataModule");
        EXPECT_EQ(rows[i].functionName, routines[i]);
        EXPECT_EQ(rows[i].criticality, 1);
    }
    EXPECT_EQ(rows[0].message, "Unknown engine layout. Please check engine setup.");
    EXPECT_EQ(rows[2].message, "Unknown engine layout. Please check sofware engine setup.");
}

} // namespace
} // namespace qvnw::test
