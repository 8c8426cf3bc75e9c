// The real QVN in the pro mode opens the two set-up screens of trend and analysis from its menu, driven by
// its script seam: exit code 0 says both screens came as scripted and nothing else was shown. Every wait
// below is a bound for a hang, never a speed check.

#include "base/schema/TableNames.h"
#include "tests/app/QVNProcessEnv.h"

namespace {

using QVNTrendSetup = ventrix::test::QVNProcessEnv;

TEST_F(QVNTrendSetup, TheMenuOpensBothSetupScreens) {
    writeProgramMode(3);
    const QString script = root.filePath("script.json");
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            R"({"actions": ["ACT_PerformanceVariableSetup", "ACT_TrendAnalysisRangeSetup", "ACT_Close"],
                       "prompts": [{"kind": "modal", "contains": "FRM_PerformanceVariablesConfig",
                                    "click": ["Cmd_OK"]},
                                   {"kind": "modal", "contains": "FRM_TrendandAnalyzeSetup",
                                    "click": ["Cmd_Cancel"]}]})");
    }
    auto qvn = start(QProcess::SeparateChannels, {{"VENTRIX_QVN_SCRIPT", script}});
    ASSERT_TRUE(qvn->waitForFinished(60000)) << "the scripted run did not end";
    ASSERT_EQ(qvn->exitCode(), 0) << qvn->readAllStandardError().toStdString();
}

} // namespace
