#include "app/measure/QVNW_Recalc.h"

namespace qvnw {

TFRM_Recalc::TFRM_Recalc(QWidget* parent) : QDialog(parent) {
    setObjectName("FRM_Recalc");
    setWindowTitle("Recalculate datasets");
}

} // namespace qvnw
