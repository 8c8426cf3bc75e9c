// The real QVN, offscreen, driven by its script seam as a user would reach the internal-data view: open a
// measured set, Shift+Alt+F9 and the password for the extended menus, "View internal data", choose a
// cylinder. The engine filters, so the choice runs the filter plug-in of the program folder on that cylinder
// of the open set, which the stored filtered curve shows afterwards.

#include "base/schema/TableNames.h"
#include "plugins/QVNFilter/QVNFilter_Filter.h"
#include "tests/app/QVNFakeEndToEndEnv.h"

namespace qvnw::test {
namespace {

class QVNInternalDataEndToEnd : public FakeEndToEndEnv {
protected:
    QStringList filteredCurves() {
        return sql(
            ventrix::schema::kMeasDataTable,
            "SELECT CylinderNo || '|' || IFNULL(CylinderRAWFilter, '') FROM MeasData WHERE MeasureKey = 1 "
            "ORDER BY CylinderNo");
    }
};

TEST_F(QVNInternalDataEndToEnd, TheExtendedMenusOpenTheViewOfTheOpenSet) {
    ASSERT_EQ(sql(ventrix::schema::kEnginesTable, "UPDATE Engines SET FilterActivated = 1"), QStringList());
    writeScript("SP_StopMeasure = 4200 101\n");
    writeQvnScript(R"({"actions": ["ACT_MeasureEngine"],
                       "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"}]})");
    QString err;
    ASSERT_EQ(runQvn(err), 0) << err.toStdString();
    const QStringList measured = filteredCurves();
    ASSERT_EQ(measured.size(), 3);

    // Cylinder 2 loses its filtered curve (the pressure diagram of the opened set says so); only the view's
    // choice of it can bring the curve back.
    ASSERT_EQ(sql(ventrix::schema::kMeasDataTable,
                  "UPDATE MeasData SET CylinderRAWFilter = NULL WHERE CylinderNo = 2"),
              QStringList());
    writeQvnScript(R"({"actions": ["ACT_Open", {"keys": "Shift+Alt+F9"}, "ACT_ViewInternalData", "ACT_Close"],
                       "prompts": [{"kind": "modal", "contains": "FRM_OpenDataSet", "click": ["BTN_OK"]},
                                   {"kind": "message", "contains": "No filtered data"},
                                   {"kind": "modal", "contains": "TFRM_Password",
                                    "fill": {"Edit_Password": "pelmot"}, "click": ["BTN_OK"]},
                                   {"kind": "modal", "contains": "TFRM_ViewInternalData", "select": "2"}]})");
    ASSERT_EQ(runQvn(err), 0) << err.toStdString();
    const QStringList after = filteredCurves();
    EXPECT_EQ(after, measured);
    // The curve is the plug-in's filtering of the stored raw curve, not something kept elsewhere.
    const QStringList raw = sql(ventrix::schema::kMeasDataTable,
                                "SELECT CylinderRAW || '|' || RPM || '|' || TDCOffset FROM MeasData "
                                "WHERE MeasureKey = 1 AND CylinderNo = 2");
    ASSERT_EQ(raw.size(), 1);
    const QStringList f = raw[0].split('|');
    EXPECT_EQ("2|" + qvnfilter::FilterCurve(qvnfilter::curveValues(f[0]), 2, f[1].toDouble(), f[2].toDouble(),
                                            qvnfilter::FilterSettings{}),
              after.value(1));
    const QStringList failures =
        sql(ventrix::schema::kErrLogTable,
            "SELECT UnitName || ': ' || MessageStr FROM ErrLog WHERE FunctionName IN ('ListBox1Click', "
            "'HandleException', 'FormKeyUp', 'ACT_OpenExecute', 'ACT_ViewInternalDataExecu')");
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}

// The seam's keys and text boxes fail loudly: a password that is wrong leaves OK disabled, which no user
// could click; a form without the named text box and a chord without a key cannot be run.
TEST_F(QVNInternalDataEndToEnd, KeysAndTextBoxesThatCannotBeUsedFailTheRun) {
    writeScript("");
    struct Case {
        QByteArray script;
        QString err;
    };
    const Case cases[] = {
        {R"({"actions": [{"keys": "Shift+Alt+F9"}],
             "prompts": [{"kind": "modal", "contains": "TFRM_Password", "fill": {"Edit_Password": "pelmo"},
                          "click": ["BTN_OK"]}]})",
         "button BTN_OK is disabled"},
        {R"({"actions": [{"keys": "Shift+Alt+F9"}],
             "prompts": [{"kind": "modal", "contains": "TFRM_Password", "fill": {"Edit_Secret": "pelmot"},
                          "click": ["BTN_OK"]}]})",
         "has no text box Edit_Secret"},
        {R"({"actions": [{"keys": "Shift+Alt+"}]})", "with one key"},
        {R"({"actions": [{"key": "F9"}]})", "an entry without \"keys\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        writeQvnScript(c.script);
        QString err;
        EXPECT_EQ(runQvn(err), 3) << err.toStdString();
        EXPECT_TRUE(err.contains(c.err)) << err.toStdString();
    }
}

} // namespace
} // namespace qvnw::test
