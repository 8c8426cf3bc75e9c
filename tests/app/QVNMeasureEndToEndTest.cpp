// The real QVN, offscreen, measures an engine against the fake datalogger and shaft-power plug-ins: a
// script (VENTRIX_QVN_SCRIPT) triggers "Measure engine" and answers the measurement dialog; the data set is
// stored and calculated. The vessel is made by this process's data module before QVN starts on it.

#include "base/schema/TableNames.h"
#include "platform/rtl/LineText.h"
#include "plugins/QVNFilter/QVNFilter_Filter.h"
#include "tests/app/QVNFakeEndToEndEnv.h"

namespace qvnw::test {
namespace {

class QVNMeasureEndToEnd : public FakeEndToEndEnv {};

TEST_F(QVNMeasureEndToEnd, ScriptedMeasurementStoresACalculatedDataSet) {
    writeScript("SP_StopMeasure = 4200 101\n");
    writeQvnScript(R"({"actions": ["ACT_MeasureEngine"],
                       "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"}]})");
    QString err;
    ASSERT_EQ(runQvn(err), 0) << err.toStdString();

    EXPECT_EQ(sql(ventrix::schema::kMeanDataTable,
                  "SELECT MeasureKey || '|' || Cylinders || '|' || ShaftPower || '|' || "
                  "ShaftSpeed FROM MeanData"),
              QStringList{"1|1..3|4200.0|101.0"});
    expectCaseResults(1);
    // The program loaded the plug-in with its data module, ran the run and freed it at its end.
    const QStringList trace = traceLines();
    ASSERT_FALSE(trace.isEmpty());
    EXPECT_EQ(trace.first(), "Datalogger_CreateDatamodule(true) -> done");
    EXPECT_EQ(traceOf("DataLogger_FinishMeasurement").size(), 1);
    EXPECT_TRUE(trace.contains("Datalogger_FreeDatamodule(true) -> done"));
}

// With filtering on, every cylinder is filtered by the plug-in of the program folder and calculated from
// its filtered curve.
TEST_F(QVNMeasureEndToEnd, WithFilteringOnStoresFilteredCurvesAndTheirResults) {
    ASSERT_EQ(sql(ventrix::schema::kEnginesTable, "UPDATE Engines SET FilterActivated = 1"), QStringList());
    writeScript("SP_StopMeasure = 4200 101\n");
    writeQvnScript(R"({"actions": ["ACT_MeasureEngine"],
                       "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"}]})");
    QString err;
    ASSERT_EQ(runQvn(err), 0) << err.toStdString();

    const QStringList rows =
        sql(ventrix::schema::kMeasDataTable,
            "SELECT CylinderRAW || '|' || RPM || '|' || TDCOffset || '|' || CylinderRAWFilter "
            "|| '|' || Pmi FROM MeasData WHERE MeasureKey = 1 ORDER BY CylinderNo");
    ASSERT_EQ(rows.size(), 3)
        << err.toStdString()
        << sql(ventrix::schema::kErrLogTable, "SELECT MessageStr FROM ErrLog").join('\n').toStdString();
    const double rawResults[] = {18.443440175000006, 18.495228474999998, 18.004382625000012};
    for (int i = 0; i < 3; ++i) {
        const QStringList f = rows[i].split('|');
        ASSERT_EQ(f.size(), 5);
        const QString expected = qvnfilter::FilterCurve(qvnfilter::curveValues(f[0]), 2, f[1].toDouble(),
                                                        f[2].toDouble(), qvnfilter::FilterSettings{});
        EXPECT_EQ(f[3], expected) << "cylinder " << i + 1;
        // The results are those of the filtered curve: close to the raw curve's, not the same.
        EXPECT_NEAR(f[4].toDouble(), rawResults[i], 0.02 * rawResults[i]) << "cylinder " << i + 1;
        EXPECT_NE(f[4].toDouble(), rawResults[i]) << "cylinder " << i + 1;
    }
}

// The recalculation action opens the recalculation dialog; closing it recalculates nothing.
TEST_F(QVNMeasureEndToEnd, RecalculateActionOpensTheRecalculationDialog) {
    writeScript("");
    writeQvnScript(R"({"actions": ["ACT_RecalculateData"],
                       "prompts": [{"kind": "modal", "contains": "FRM_Recalc", "answer": "cancel"}]})");
    QString err;
    ASSERT_EQ(runQvn(err), 0) << err.toStdString();
    EXPECT_TRUE(sql(ventrix::schema::kMeanDataTable, "SELECT MeasureKey FROM MeanData").isEmpty());
}

// "System Setup" opens the set-up dialog; closing it loads the datalogger plug-in again.
TEST_F(QVNMeasureEndToEnd, SystemSetupActionOpensTheDialogAndReloadsTheDatalogger) {
    writeScript("");
    // This vessel's UnitsConfig.DB is empty, so the type's MCR power cannot be shown in kW: said once.
    writeQvnScript(R"({"actions": ["ACT_SystemSetup"],
                       "prompts": [{"kind": "message", "contains": "The unit \"kW\" cannot be converted"},
                                   {"kind": "modal", "contains": "TFRM_SystemSetup", "answer": "cancel"}]})");
    QString err;
    ASSERT_EQ(runQvn(err), 0) << err.toStdString();
    const QStringList modules =
        traceLines().filter(QRegularExpression("^Datalogger_(Create|Free)Datamodule"));
    EXPECT_EQ(
        modules,
        QStringList({"Datalogger_CreateDatamodule(true) -> done", "Datalogger_FreeDatamodule(true) -> done",
                     "Datalogger_CreateDatamodule(true) -> done", "Datalogger_FreeDatamodule(true) -> done"}))
        << "the start, the set-up's end and the program's end";
    EXPECT_EQ(sql(ventrix::schema::kGeneralTable, "SELECT UnitPressure FROM General"), QStringList({"bar"}));
}

// A user's round through the main window: measure, close the new set, open it again from the list, close
// it, end the program. Only the row the fixture's curves are expected to give reaches the error log.
TEST_F(QVNMeasureEndToEnd, MeasureThenOpenTheNewSetFromTheListAndClose) {
    writeScript("SP_StopMeasure = 3300 101\n");
    writeQvnScript(R"({"actions": ["ACT_MeasureEngine", "ACT_Close", "ACT_Open", "ACT_Close"],
                       "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"},
                                   {"kind": "modal", "contains": "FRM_OpenDataSet", "click": ["BTN_OK"]}]})");
    QString err;
    ASSERT_EQ(runQvn(err), 0) << err.toStdString();
    EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), QList<int>{1});
    expectCaseResults(1);
    EXPECT_EQ(sql(ventrix::schema::kErrLogTable, "SELECT UnitName || ': ' || MessageStr FROM ErrLog"),
              QStringList{"QVNW_Calculate: MinCyl value to high."})
        << err.toStdString();
}

// Each view of the new set opens from its action: none says it is unavailable or has no data (either
// would be a prompt the script does not expect).
TEST_F(QVNMeasureEndToEnd, EveryViewOfAMeasuredSetOpensFromItsAction) {
    writeScript("SP_StopMeasure = 3300 101\n");
    writeQvnScript(R"({"actions": ["ACT_MeasureEngine", "ACT_Close", "ACT_Open", "ACT_ViewNumeric",
                                   "ACT_ViewBalance", "ACT_ViewAnalysis", "ACT_ViewComments",
                                   "ACT_ViewPressureVolume", "ACT_ViewPressureLightSpring",
                                   "ACT_ViewPressureAngle", "ACT_ViewEngineLoadDiagram", "ACT_Close"],
                       "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"},
                                   {"kind": "modal", "contains": "FRM_OpenDataSet", "click": ["BTN_OK"]}]})");
    QString err;
    ASSERT_EQ(runQvn(err), 0) << err.toStdString();
    EXPECT_EQ(sql(ventrix::schema::kErrLogTable, "SELECT UnitName || ': ' || MessageStr FROM ErrLog"),
              QStringList{"QVNW_Calculate: MinCyl value to high."})
        << err.toStdString();
}

TEST_F(QVNMeasureEndToEnd, CancelledDialogMeasuresNothing) {
    writeQvnScript(R"({"actions": ["ACT_MeasureEngine"],
                       "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "cancel"}]})");
    QString err;
    ASSERT_EQ(runQvn(err), 0) << err.toStdString();
    EXPECT_TRUE(keys(ventrix::schema::kMeanDataTable).isEmpty());
    EXPECT_TRUE(traceOf("DataLogger_PrepareMeasurement").isEmpty());
}

// The seam fails loudly: a prompt the script did not expect, or one it expected that never came.
TEST_F(QVNMeasureEndToEnd, ScriptThatDoesNotMatchThePromptsFailsTheRun) {
    writeQvnScript(R"({"actions": ["ACT_MeasureEngine"],
                       "prompts": [{"kind": "message", "contains": "Measurement is aborted"}]})");
    QString err;
    EXPECT_EQ(runQvn(err), 3);
    EXPECT_TRUE(err.contains("Unexpected prompt: ")) << err.toStdString();
    EXPECT_TRUE(err.contains("Scripted prompt never came")) << err.toStdString();
}

// Window steps fail loudly too: one without its window's name cannot be run, one whose window never
// showed the text it waits for is reported at the end.
TEST_F(QVNMeasureEndToEnd, WindowStepsThatCannotBeMetFailTheRun) {
    struct Case {
        QByteArray script;
        int exitCode;
        QString err;
    };
    const Case cases[] = {
        {R"({"actions": ["ACT_MeasureEngine"], "prompts": [{"kind": "window", "click": ["BTN_Abort"]}]})", 3,
         "a window step needs \"contains\""},
        {R"({"actions": ["ACT_MeasureEngine"],
             "prompts": [{"kind": "window", "contains": "FRM_Datalogger", "delayMs": "soon"}]})",
         3, "\"delayMs\" of a window step must be a number"},
        {R"({"actions": ["ACT_MeasureEngine"],
             "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "cancel"},
                         {"kind": "window", "contains": "FRM_Datalogger", "click": ["BTN_Abort"]}]})",
         3, "Scripted prompt never came: window \"FRM_Datalogger\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        writeQvnScript(c.script);
        QString err;
        EXPECT_EQ(runQvn(err), c.exitCode) << err.toStdString();
        EXPECT_TRUE(err.contains(c.err)) << err.toStdString();
    }
}

// A step that fills a form's text boxes fails loudly when it names no text box of the form, or gives no
// map of boxes to texts.
TEST_F(QVNMeasureEndToEnd, FillStepsThatCannotBeMetFailTheRun) {
    const std::pair<QByteArray, QString> cases[] = {
        {R"({"actions": ["ACT_MeasureEngine"],
             "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "fill": "Main engine"}]})",
         "\"fill\" must be an object of text box names and their texts"},
        {R"({"actions": ["ACT_MeasureEngine"],
             "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "fill": {"Edit_Nowhere": "x"}}]})",
         "has no text box Edit_Nowhere"},
    };
    for (const auto& [script, message] : cases) {
        SCOPED_TRACE(script.toStdString());
        writeQvnScript(script);
        QString err;
        EXPECT_EQ(runQvn(err), 3) << err.toStdString();
        EXPECT_TRUE(err.contains(message)) << err.toStdString();
        EXPECT_TRUE(keys(ventrix::schema::kMeanDataTable).isEmpty()) << "the form was cancelled";
    }
}

TEST_F(QVNMeasureEndToEnd, ScriptThatIsNotJsonStopsTheStart) {
    writeQvnScript("actions: measure");
    QString err;
    EXPECT_EQ(runQvn(err), 3);
    EXPECT_TRUE(err.contains("cannot be run")) << err.toStdString();
}

} // namespace
} // namespace qvnw::test
