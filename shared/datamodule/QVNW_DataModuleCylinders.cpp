// Cylinder numbering on the current engine-type row: the pure routines decide, this file reads the row and
// writes the fault rows they report.

#include "base/cylinders/CylinderNumbering.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "shared/datamodule/QVNW_DataModuleTables.h"

namespace qvnw {
namespace {

// Copies the six numbering fields of the engine-type cursor's current row into a plain value, so
// the numbering routines decide from whatever row is current at the moment of the call and never
// touch the table themselves.
ventrix::cylinders::EngineTypeNumbering numberingOf(platform::db::Table& types) {
    ventrix::cylinders::EngineTypeNumbering n;
    n.Layout = types.FieldByName("Layout").AsString();
    n.NoOfCylinders = types.FieldByName("NoOfCylinders").AsInteger();
    n.V_NumberScheme = types.FieldByName("V_NumberScheme").AsString();
    n.V_Cyl1Bank = types.FieldByName("V_Cyl1Bank").AsString();
    n.V_LeftBankName = types.FieldByName("V_LeftBankName").AsString();
    n.V_RightBankName = types.FieldByName("V_RightBankName").AsString();
    return n;
}

// Logs only a fault the routine set; an untouched fault object reports nothing. The entry goes
// under "QVNW_DataModule" with the routine's own name and message.
void logFault(const ventrix::cylinders::NumberingFault& fault) {
    if (!fault.isSet())
        return;
    corvel::logError(QStringLiteral("QVNW_DataModule"), fault.routine, fault.message, corvel::errSimpleBox);
}

using StepRoutine = ventrix::cylinders::CylinderStep (*)(const ventrix::cylinders::EngineTypeNumbering&, int,
                                                         uint8_t, ventrix::cylinders::NumberingFault*);

// Shared by GetNextCylinder and GetPrevCylinder: the routine gets the current row's numbering with
// cyl and mode. cyl and bankChange are overwritten with its result before any fault is logged, so
// the caller's variables take the routine's answer even when a fault is reported.
void step(StepRoutine routine, platform::db::Table& types, int& cyl, uint8_t mode, bool& bankChange) {
    ventrix::cylinders::NumberingFault fault;
    const ventrix::cylinders::CylinderStep next = routine(numberingOf(types), cyl, mode, &fault);
    cyl = next.cyl;
    bankChange = next.bankChange;
    logFault(fault);
}

} // namespace

// Text is always assigned the routine's result; a fault found on the way is logged afterwards and
// does not stop the assignment.
void TDM_QVNWTables::CylNoCrankToCylDisplayID(int CrankNo, QString& Text) {
    ventrix::cylinders::NumberingFault fault;
    Text = ventrix::cylinders::CylNoCrankToCylDisplayID(numberingOf(TBL_EngineTypes), CrankNo, &fault);
    logFault(fault);
}

// The guard is declared before the call, so its destructor runs after the routine returns or
// raises, and whatever fault it set is logged either way.
int TDM_QVNWTables::CylDisplayIDToCylNoCrank(const QString& DisplayID) {
    ventrix::cylinders::NumberingFault fault;
    // The fault is found before the number is read, so it is logged even when the reading raises.
    struct LogOnExit {
        ventrix::cylinders::NumberingFault& f;
        ~LogOnExit() { logFault(f); }
    } logOnExit{fault};
    return ventrix::cylinders::CylDisplayIDToCylNoCrank(numberingOf(TBL_EngineTypes), DisplayID, &fault);
}

// Mode goes to the routine unchanged; Cyl is both the starting cylinder and the result.
void TDM_QVNWTables::GetNextCylinder(int& Cyl, uint8_t Mode, bool& BankChange) {
    step(ventrix::cylinders::GetNextCylinder, TBL_EngineTypes, Cyl, Mode, BankChange);
}

void TDM_QVNWTables::GetPrevCylinder(int& Cyl, uint8_t Mode, bool& BankChange) {
    step(ventrix::cylinders::GetPrevCylinder, TBL_EngineTypes, Cyl, Mode, BankChange);
}

} // namespace qvnw
