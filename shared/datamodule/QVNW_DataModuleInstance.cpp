/*
 * Defines the one module pointer; it stays null until a DataModuleInstance guard sets it.
 */
#include "shared/datamodule/QVNW_DataModuleInstance.h"

namespace qvnw {

TDM_QVNW* DM_QVNW = nullptr;

} // namespace qvnw
