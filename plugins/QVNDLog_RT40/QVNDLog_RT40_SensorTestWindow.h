#pragma once
// TFRM_DataloggerSensorTest: the window of the sensor test (its form in QVNDLog_RT40_SensorTestWindow.ui).
// It shows TRt40SensorTest and passes its buttons on.

#include "plugins/QVNDLog_RT40/QVNDLog_RT40_SensorTest.h"

#include <QDialog>
#include <memory>

class QPushButton;

namespace Ui {
class TFRM_DataloggerSensorTest;
}

namespace rt40 {

inline constexpr int kSensorTestHelpContext = 48;
inline constexpr int kSensorTestHelpButtonContext = 33;

class TFRM_DataloggerSensorTest : public QDialog {
public:
    explicit TFRM_DataloggerSensorTest(QWidget* parent = nullptr);
    ~TFRM_DataloggerSensorTest() override;
    void refresh();
    TRt40SensorTest& test() { return test_; }
    QPushButton* BTN_Print() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refreshTables();

    std::unique_ptr<Ui::TFRM_DataloggerSensorTest> ui;
    TRt40SensorTest test_;
};

// Datalogger_RunSensorTest: the window, modal.
void RunSensorTest();

} // namespace rt40
