#include "app/QVNW_Main.h"

TFRM_QVNMain::TFRM_QVNMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName("FRM_QVNMain");
    setWindowTitle("Ventrix");
    resize(1024, 720);
}
