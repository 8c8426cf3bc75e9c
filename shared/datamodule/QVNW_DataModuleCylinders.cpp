// Cylinder numbering on the current engine-type row: the pure routines decide, this file reads the row and
// writes the fault rows they report.

#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "shared/cylinders/CylinderNumbering.h"
#include "shared/datamodule/QVNW_DataModuleTables.h"

namespace qvnw {
namespace {

cylinders::EngineTypeNumbering numberingOf(platform::db::Table& types) {
    cylinders::EngineTypeNumbering n;
    n.Layout = types.FieldByName("Layout").AsString();
    n.NoOfCylinders = types.FieldByName("NoOfCylinders").AsInteger();
    n.V_NumberScheme = types.FieldByName("V_NumberScheme").AsString();
    n.V_Cyl1Bank = types.FieldByName("V_Cyl1Bank").AsString();
    n.V_LeftBankName = types.FieldByName("V_LeftBankName").AsString();
    n.V_RightBankName = types.FieldByName("V_RightBankName").AsString();
    return n;
}

void logFault(const cylinders::NumberingFault& fault) {
    if (!fault.isSet())
        return;
    corvel::logError(QStringLiteral("QVNW_DataModule"), fault.routine, fault.message, corvel::errSimpleBox);
}

using StepRoutine = cylinders::CylinderStep (*)(const cylinders::EngineTypeNumbering&, int, uint8_t,
                                                cylinders::NumberingFault*);

void step(StepRoutine routine, platform::db::Table& types, int& cyl, uint8_t mode, bool& bankChange) {
    cylinders::NumberingFault fault;
    const cylinders::CylinderStep next = routine(numberingOf(types), cyl, mode, &fault);
    cyl = next.cyl;
    bankChange = next.bankChange;
    logFault(fault);
}

} // namespace

void TDM_QVNWTables::CylNoCrankToCylDisplayID(int CrankNo, QString& Text) {
    cylinders::NumberingFault fault;
    Text = cylinders::CylNoCrankToCylDisplayID(numberingOf(TBL_EngineTypes), CrankNo, &fault);
    logFault(fault);
}

int TDM_QVNWTables::CylDisplayIDToCylNoCrank(const QString& DisplayID) {
    cylinders::NumberingFault fault;
    // The fault is found before the number is read, so it is logged even when the reading raises.
    struct LogOnExit {
        cylinders::NumberingFault& f;
        ~LogOnExit() { logFault(f); }
    } logOnExit{fault};
    return cylinders::CylDisplayIDToCylNoCrank(numberingOf(TBL_EngineTypes), DisplayID, &fault);
}

void TDM_QVNWTables::GetNextCylinder(int& Cyl, uint8_t Mode, bool& BankChange) {
    step(cylinders::GetNextCylinder, TBL_EngineTypes, Cyl, Mode, BankChange);
}

void TDM_QVNWTables::GetPrevCylinder(int& Cyl, uint8_t Mode, bool& BankChange) {
    step(cylinders::GetPrevCylinder, TBL_EngineTypes, Cyl, Mode, BankChange);
}

} // namespace qvnw
