#pragma once
// Cylinder numbering. Inside the system a cylinder is its crank number (1 to N along the crank shaft, as
// stored in MeasData.DB CylinderNo); the user sees its display identifier, which on a vee engine follows
// the engine type's numbering scheme. The routines read only the values given here and write nothing:
// where the engine type is not understood they fill a NumberingFault, which the data module writes as an
// error-log row (unit "QVNW_DataModule", criticality 1) before it goes on with the result.

#include <QString>
#include <cstdint>

namespace ventrix::cylinders {

// The EngineTypes.DB values the numbering reads.
struct EngineTypeNumbering {
    QString Layout;          // "In-Line" or "Vee"
    int NoOfCylinders = 0;   // N
    QString V_NumberScheme;  // "ContCrank", "ContBank" or "SepBank"
    QString V_Cyl1Bank;      // "Left" or "Right": the bank of crank cylinder 1, seen from aft
    QString V_LeftBankName;  // "SepBank": the prefix of the left bank's identifiers
    QString V_RightBankName; // and of the right bank's
};

inline constexpr char kLayoutInLine[] = "In-Line";
inline constexpr char kLayoutVee[] = "Vee";
inline constexpr char kSchemeContCrank[] = "ContCrank";
inline constexpr char kSchemeContBank[] = "ContBank";
inline constexpr char kSchemeSepBank[] = "SepBank";
inline constexpr char kBankLeft[] = "Left";

// An engine type the routine does not understand; the result is still usable (plain counting).
struct NumberingFault {
    QString routine;
    QString message;
    bool isSet() const { return !message.isEmpty(); }
};

// The orders of GetNextCylinder and GetPrevCylinder.
enum StepMode : uint8_t {
    stepEveryCrank = 0, // 1, 2, 3, ..
    stepMeasuring = 1,  // vee: the odd crank numbers, then the even ones
    stepDisplay = 2,    // by the numbering scheme
};

struct CylinderStep {
    int cyl = 0;
    // A change of bank or a wrap-around on a vee engine; never set on an in-line engine.
    bool bankChange = false;
    bool operator==(const CylinderStep&) const = default;
};

// "7", or "B6" with "SepBank"; an unknown layout or scheme gives the crank number with a fault.
QString CylNoCrankToCylDisplayID(const EngineTypeNumbering& type, int crankNo,
                                 NumberingFault* fault = nullptr);

// The crank number of an identifier made by CylNoCrankToCylDisplayID. "SepBank" takes the bank whose name
// begins the identifier (the longer name when both do). Raises EConvertError for text that is not a
// whole number after the bank name, or when no bank name begins it.
int CylDisplayIDToCylNoCrank(const EngineTypeNumbering& type, const QString& displayId,
                             NumberingFault* fault = nullptr);

// The cylinder after (before) cyl in the mode's order; callers start from 0 and take as many steps as
// they need cylinders. On a vee engine the measuring and bank-wise display orders do not go round: past
// the last crank number they start again at 2, and before the first of a bank they give N - 1.
CylinderStep GetNextCylinder(const EngineTypeNumbering& type, int cyl, uint8_t mode,
                             NumberingFault* fault = nullptr);
CylinderStep GetPrevCylinder(const EngineTypeNumbering& type, int cyl, uint8_t mode,
                             NumberingFault* fault = nullptr);

} // namespace ventrix::cylinders
