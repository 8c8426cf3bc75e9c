#pragma once
// The test window (unit QVNShaft_MRXTable_CommTest): five lists of the log entries a run sees, each kept to
// its last 15 lines, the window TFRM_CommTest over them, and SP_RunTest.

#include <QDialog>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

namespace Ui {
class TFRM_CommTest;
}

namespace mrx {

class MrxCommTestModel {
public:
    static constexpr int kMaxLines = 15;
    // "Log#", "LQT no.", "MRX date/time", "Shaft power", "Shaft rpm".
    std::array<QStringList, 5> lists;
    // Adds one line to each list (missing cells empty), dropping the first line of a list beyond 15.
    void addEntry(const QStringList& cells);
    std::function<void()> changed;
};

class TFRM_CommTest : public QDialog {
public:
    explicit TFRM_CommTest(MrxCommTestModel& model, QWidget* parent = nullptr);
    ~TFRM_CommTest() override;
    void refresh();

private:
    MrxCommTestModel& model_;
    std::unique_ptr<Ui::TFRM_CommTest> ui_;
};

// SP_StartMeasure, the window shown modally, then SP_StopMeasure whose means are dropped, also when the
// window fails. A start that fails shows no window and raises.
void runTest(const QString& engineName);

// The model of the window that is open, for the tests; null otherwise.
const MrxCommTestModel* openCommTest();

} // namespace mrx
