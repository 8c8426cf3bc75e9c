// The measurement dialog, driven without exec: the engine list, the cylinder choices it offers, the fuel
// choice and what Cancel puts back.

#include "app/QVNW_MeasureSelect.h"
#include "tests/app/MeasureTestEnv.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace qvnw::test {
namespace {

class MeasureSelectTest : public MeasureEnv {
protected:
    template <typename W> static W* child(const QDialog& form, const char* name) {
        W* w = form.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QStringList items(const QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }
    void setFuel(bool fuel) {
        platform::db::editAndPost(dm().TBL_Engines,
                                  [&] { dm().TBL_Engines.FieldByName("DoMeasureFuel").setAsBoolean(fuel); });
    }
};

TEST_F(MeasureSelectTest, OneEngineIsSelectedAtOnceWithAllItsCylinders) {
    addEngine({.cylinders = 6});
    TFRM_MeasureSelect form(dm());
    EXPECT_EQ(form.windowTitle(), "Measure");
    EXPECT_TRUE(child<QPushButton>(form, "BTN_OK")->isEnabled());
    EXPECT_TRUE(child<QGroupBox>(form, "GRP_Measure")->isEnabled());
    EXPECT_FALSE(child<QGroupBox>(form, "RadioGroup_Fuel")->isEnabled());
    EXPECT_FALSE(child<QRadioButton>(form, "RB_WithoutFuel")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(form, "RB_WithFuel")->isChecked());
    EXPECT_EQ(child<QLineEdit>(form, "EDT_CylinderRange")->text(), " 1 to 6 ");
    const MeasureChoice c = form.choice();
    EXPECT_EQ(c.First, 1);
    EXPECT_EQ(c.Last, 6);
    EXPECT_FALSE(c.WithFuel);
}

TEST_F(MeasureSelectTest, OneCylinderIsChosenByItsIdentifierInDisplayOrder) {
    addEngine({.layout = "Vee", .cylinders = 8, .scheme = "ContBank"});
    setFuel(true);
    TFRM_MeasureSelect form(dm());
    auto* cylinders = child<QComboBox>(form, "CMB_Cylinder");
    EXPECT_TRUE(child<QRadioButton>(form, "RB_WithoutFuel")->isChecked());
    QStringList expected;
    int cyl = 0;
    bool bankChange = false;
    for (int i = 0; i < 8; ++i) {
        dm().GetNextCylinder(cyl, 2, bankChange);
        QString id;
        dm().CylNoCrankToCylDisplayID(cyl, id);
        expected << id;
    }
    EXPECT_EQ(items(cylinders), expected);
    child<QRadioButton>(form, "RB_OneCylinder")->setChecked(true);
    child<QRadioButton>(form, "RB_WithFuel")->setChecked(true);
    cylinders->setCurrentIndex(1);
    const MeasureChoice c = form.choice();
    EXPECT_EQ(c.First, dm().CylDisplayIDToCylNoCrank(expected[1]));
    EXPECT_EQ(c.Last, c.First);
    EXPECT_TRUE(c.WithFuel);
}

TEST_F(MeasureSelectTest, ClickingAnEngineMovesBothTablesAndCancelPutsThemBack) {
    addEngine({.cylinders = 6, .engineNo = 1, .name = "ME Port"});
    addEngine({.cylinders = 8, .engineNo = 2, .name = "ME Stbd"});
    selectEngine(1);
    TFRM_MeasureSelect form(dm());
    EXPECT_FALSE(child<QPushButton>(form, "BTN_OK")->isEnabled());
    auto* list = child<QListWidget>(form, "EnginesListBox");
    ASSERT_EQ(list->count(), 2);
    list->setCurrentRow(1);
    form.EnginesListBoxClick();
    EXPECT_EQ(dm().TBL_Engines.FieldByName("Name").AsString(), "ME Stbd");
    EXPECT_EQ(dm().TBL_EngineTypes.FieldByName("NoOfCylinders").AsInteger(), 8);
    EXPECT_EQ(form.choice().Last, 8);
    form.reject();
    EXPECT_EQ(dm().TBL_Engines.FieldByName("Name").AsString(), "ME Port");
    EXPECT_EQ(dm().TBL_EngineTypes.FieldByName("NoOfCylinders").AsInteger(), 6);
}

} // namespace
} // namespace qvnw::test
