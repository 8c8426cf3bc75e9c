#pragma once
// TFRM_DataloggerSensorTest: the window of the sensor test. It shows TRt40SensorTest and passes its buttons
// on; the report of a run is not in this version.

#include "plugins/QVNDLog_RT40/QVNDLog_RT40_SensorTest.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QCheckBox;
class QTableWidget;

namespace rt40 {

class TFRM_DataloggerSensorTest : public QDialog {
public:
    explicit TFRM_DataloggerSensorTest(QWidget* parent = nullptr);
    void refresh();
    TRt40SensorTest& test() { return test_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TRt40SensorTest test_;
    QPushButton *BTN_Start, *BTN_Pause, *BTN_Stop, *BTN_Print, *BTN_Done, *BTN_TestShaftPower;
    QListWidget* LST_Engines;
    QLabel *LBL_Status, *LBL_Rpm, *LBL_LogNum, *LBL_AmplifierDelay;
    QProgressBar* PRB_AmplifierDelay;
    QCheckBox* CHECK_StepSim;
    QTableWidget *Table_Analog, *Table_RPM;
    QPlainTextEdit* MEMO_DataloggerCom;
};

// Datalogger_RunSensorTest: the window, modal.
void RunSensorTest();

} // namespace rt40
