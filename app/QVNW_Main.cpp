/*
 * Builds the main window with its Measure engine action, which runs against the program-wide data
 * module and loads the datalogger plug-in on first use. The office ship selection is whatever
 * callback was installed.
 */
#include "app/QVNW_Main.h"

#include "app/QVNW_Measure.h"
#include "app/QVNW_MeasureSelect.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "shared/datamodule/QVNW_DataModuleInstance.h"
#include "shared/datamodule/QVNW_DataloggerInterface.h"

#include <QAction>

TFRM_QVNMain::TFRM_QVNMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName("FRM_QVNMain");
    setWindowTitle("Ventrix");
    resize(1024, 720);

    ACT_MeasureEngine = new QAction(QStringLiteral("&Measure engine"), this);
    ACT_MeasureEngine->setObjectName(QStringLiteral("ACT_MeasureEngine"));
    connect(ACT_MeasureEngine, &QAction::triggered, this, &TFRM_QVNMain::ACT_MeasureEngineExecute);
    addAction(ACT_MeasureEngine);
}

void TFRM_QVNMain::ACT_MeasureEngineExecute() {
    qvnw::TDM_QVNW* dm = qvnw::DM_QVNW;
    // Without a program-wide data module there is nothing to measure, so the action does nothing.
    if (!dm)
        return;
    // The plug-in is bound while the window lives; a window that has not loaded it yet loads it now.
    qvnw::DataloggerInterface& datalogger = qvnw::dataloggerInterface();
    if (!datalogger.isLoaded() && dm->TBL_General.Active())
        datalogger.LoadDataloggerDLL(dm->TBL_General.FieldByName(QStringLiteral("DataloggerType")).AsString(),
                                     true);
    qvnw::QVNW_Measure measure(*dm, &datalogger.entryPoints());
    // The window stays disabled for the whole run, and is enabled and brought forward again
    // afterwards.
    setEnabled(false);
    RunMeasureEngine(*dm, measure, this);
    setEnabled(true);
    activateWindow();
}

void TFRM_QVNMain::ACT_OfficeSelectShipExecute() {
    if (officeShipSelection_)
        officeShipSelection_(*this);
}

void ShowMainWindowForMode(TFRM_QVNMain& window, bool officeMode) {
    window.show();
    // The window is shown before the selection, so the selection opens over a visible main window.
    if (officeMode)
        window.ACT_OfficeSelectShipExecute();
}
