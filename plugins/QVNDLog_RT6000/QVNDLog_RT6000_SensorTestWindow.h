#pragma once
// TFRM_DataloggerSensorTest: the window of the sensor test (its form in QVNDLog_RT6000_SensorTestWindow.ui).
// It shows TRt6000SensorTest and passes its buttons, lists and pages on.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTest.h"

#include <QDialog>
#include <memory>

class QTableWidget;

namespace Ui {
class TFRM_DataloggerSensorTest;
}

namespace rt6000 {

inline constexpr int kSensorTestHelpContext = 33;

class TFRM_DataloggerSensorTest : public QDialog {
    Q_OBJECT
public:
    explicit TFRM_DataloggerSensorTest(QWidget* parent = nullptr);
    ~TFRM_DataloggerSensorTest() override;
    TRt6000SensorTest& test() { return test_; }
    Ui::TFRM_DataloggerSensorTest& form() { return *ui; }
    void refresh();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpGrids();
    void connectButtons();
    void connectPages();
    void refreshButtons();
    void refreshAnalog();
    void refreshSpeed();
    void refreshSignals();

    std::unique_ptr<Ui::TFRM_DataloggerSensorTest> ui;
    TRt6000SensorTest test_;
    bool refreshing_ = false;
};

} // namespace rt6000
