#pragma once
// The communication test (unit QVNShaft_QXV_CommTest): what the window shows while a run samples, the window
// TFRM_QXVCommTest over it, and SP_RunTest.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace Ui {
class TFRM_QXVCommTest;
}

namespace qxv {

// The window's texts; the sampler writes into them through its view while the window exists.
class QXVCommTestModel {
public:
    QString shaftPower = QStringLiteral("N/A ");
    QString shaftRpm = QStringLiteral("N/A ");
    QString sampleTime = QStringLiteral("10") + QStringLiteral(" seconds");
    QString mode;        // "AutoNMEA" or "Request"
    QStringList traffic; // Memo1

    // Called after each change; the window repaints from the model.
    std::function<void()> changed;
    void notify() const {
        if (changed)
            changed();
    }
};

class TFRM_QXVCommTest : public QDialog {
public:
    explicit TFRM_QXVCommTest(QXVCommTestModel& model, QWidget* parent = nullptr);
    ~TFRM_QXVCommTest() override;
    void refresh();

private:
    QXVCommTestModel& model_;
    std::unique_ptr<Ui::TFRM_QXVCommTest> ui_;
};

// SP_StartMeasure, the window shown modally while the run samples into it, then SP_StopMeasure whose means
// are dropped, also when the window fails.
void runTest(const QString& engineName);

// The model of the window that is open, for the tests; null otherwise.
const QXVCommTestModel* openCommTest();

} // namespace qxv
