#pragma once
// The real QVN, offscreen, on a vessel of one engine measured by the fake datalogger and shaft-power
// plug-ins of the program folder. The vessel is made by this process's data module, which then lets go of
// the tables before QVN starts on them; a script (VENTRIX_QVN_SCRIPT) drives QVN.

#include "app/QVNW_ScriptedRun.h"
#include "tests/app/MeasureTestEnv.h"
#include "tests/app/QVNProcessEnv.h"

namespace qvnw::test {

class FakeEndToEndEnv : public MeasureEnv {
protected:
    void SetUp() override {
        MeasureEnv::SetUp();
        ASSERT_TRUE(QDir().mkpath(root_.filePath("runtime")));
        ASSERT_TRUE(QFile::setPermissions(root_.filePath("runtime"),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        addEngine({.driver = kShaftFake});
        setGeneral("DataloggerType", "QVNDLogFake.dll");
        // The pressure diagram shown after a run or an open draws in these units.
        for (auto [field, unit] : {std::pair{"UnitPressure", "bar"},
                                   {"UnitPower", "kW"},
                                   {"UnitRotSpeed", "rpm"},
                                   {"UnitAngle", "deg"}})
            setGeneral(field, unit);
        // QVN opens the tables itself.
        unloadFake();
        dm_->DM_QVNWDestroy();
        clearTrace();
    }

    void writeQvnScript(const QByteArray& json) {
        QFile file(scriptPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }
    QString scriptPath() const { return root_.filePath("qvn-script.json"); }

    // Runs QVN to its end; its exit code, and its stderr in err.
    int runQvn(QString& err) {
        const ventrix::test::QvnRun run =
            ventrix::test::runQvnToEnd(root_.filePath("runtime"),
                                       {{kScriptVariable, scriptPath()},
                                        {ventrix::fakes::kTraceVariable, tracePath()},
                                        {ventrix::fakes::kScriptVariable, root_.filePath("script.txt")}},
                                       60000);
        err = run.err;
        return run.exitCode;
    }
};

} // namespace qvnw::test
