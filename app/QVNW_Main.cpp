#include "app/QVNW_Main.h"

TFRM_QVNMain::TFRM_QVNMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName("FRM_QVNMain");
    setWindowTitle("Ventrix");
    resize(1024, 720);
}

void TFRM_QVNMain::ACT_OfficeSelectShipExecute() {
    if (officeShipSelection_)
        officeShipSelection_(*this);
}

void ShowMainWindowForMode(TFRM_QVNMain& window, bool officeMode) {
    window.show();
    if (officeMode)
        window.ACT_OfficeSelectShipExecute();
}
