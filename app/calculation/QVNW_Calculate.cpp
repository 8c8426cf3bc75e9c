#include "app/calculation/QVNW_Calculate.h"

#include "shared/datamodule/QVNW_DataModule.h"

namespace qvnw {

QVNW_Calculate::QVNW_Calculate(TDM_QVNW& dm, CylinderFilter* filter) : dm_(dm), filter_(filter) {}

const CylinderCalcTrace& QVNW_Calculate::lastTrace() const {
    return trace_;
}

} // namespace qvnw
