/*
 * Converts between crank numbers and the cylinder labels shown to the user, and steps through
 * cylinders forwards or backwards, using an engine type's layout and V-engine numbering scheme.
 * In-line engines use the crank number unchanged. On a V engine, odd cranks lie on one bank and
 * even ones on the other, and the bank-wise orders and labels build on that. Unknown layout or
 * scheme text is reported through the optional fault, and the plain crank number or plain crank
 * step is used instead.
 */
#include "base/cylinders/CylinderNumbering.h"

#include "platform/rtl/NumberText.h"

#include <algorithm>

namespace ventrix::cylinders {

namespace {

enum class Layout { InLine, Vee, Unknown };
enum class Scheme { ContCrank, ContBank, SepBank, Unknown };

const QString kUnknownLayout = QStringLiteral("Unknown engine layout. Please check engine setup.");
const QString kUnknownLayoutStep =
    QStringLiteral("Unknown engine layout. Please check sofware engine setup.");
const QString kUnknownScheme = QStringLiteral("Unknown number scheme for V-engine.");

Layout layoutOf(const EngineTypeNumbering& type) {
    if (type.Layout == QLatin1String(kLayoutInLine))
        return Layout::InLine;
    return type.Layout == QLatin1String(kLayoutVee) ? Layout::Vee : Layout::Unknown;
}

Scheme schemeOf(const EngineTypeNumbering& type) {
    if (type.V_NumberScheme == QLatin1String(kSchemeContCrank))
        return Scheme::ContCrank;
    if (type.V_NumberScheme == QLatin1String(kSchemeContBank))
        return Scheme::ContBank;
    return type.V_NumberScheme == QLatin1String(kSchemeSepBank) ? Scheme::SepBank : Scheme::Unknown;
}

void report(NumberingFault* fault, const char* routine, const QString& message) {
    if (fault)
        *fault = NumberingFault{QString::fromLatin1(routine), message};
}

bool isOdd(int crankNo) {
    return crankNo % 2 != 0;
}

// The bank names by crank parity: crank cylinder 1 lies on V_Cyl1Bank, so its bank carries the odd numbers.
const QString& oddBankName(const EngineTypeNumbering& type) {
    return type.V_Cyl1Bank == QLatin1String(kBankLeft) ? type.V_LeftBankName : type.V_RightBankName;
}
const QString& evenBankName(const EngineTypeNumbering& type) {
    return type.V_Cyl1Bank == QLatin1String(kBankLeft) ? type.V_RightBankName : type.V_LeftBankName;
}

// One bank after the other: odd crank numbers first, then the even ones. Callers take exactly as many
// steps as they need cylinders; what lies past either end is kept as stored orders expect it.
CylinderStep nextAlongBanks(int n, int cyl) {
    // Example with 6 cylinders: 1, 3, 5, then 2 with a bank change, then 4, 6. Past 6 it gives 2
    // again.
    if (cyl + 2 <= n)
        return {cyl + 2, false};
    return {2, true};
}

CylinderStep prevAlongBanks(int n, int cyl) {
    // Backwards with 6 cylinders: 6, 4, 2, then 5 with a bank change, then 3, 1.
    if (cyl - 2 > 0)
        return {cyl - 2, false};
    return {n - 1, true};
}

[[noreturn]] void notACylinder(const QString& displayId) {
    throw platform::EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(displayId));
}

} // namespace

QString CylNoCrankToCylDisplayID(const EngineTypeNumbering& type, int crankNo, NumberingFault* fault) {
    const QString plain = QString::number(crankNo);
    switch (layoutOf(type)) {
    case Layout::InLine:
        return plain;
    case Layout::Unknown:
        report(fault, "CylNoCrankToCylDisplayID", kUnknownLayout);
        return plain;
    case Layout::Vee:
        break;
    }
    switch (schemeOf(type)) {
    case Scheme::ContCrank:
        return plain;
    case Scheme::ContBank:
        // Numbers run bank by bank: odd cranks count from 1 up to half the cylinders, and even
        // cranks follow. With 8 cylinders, crank 5 shows as 3 and crank 2 as 5.
        return QString::number(isOdd(crankNo) ? (crankNo + 1) / 2 : type.NoOfCylinders / 2 + crankNo / 2);
    case Scheme::SepBank:
        // Each bank counts from 1 behind its name. With bank names A and B and crank 1 on A's
        // bank, crank 5 shows as A3 and crank 4 as B2.
        return isOdd(crankNo) ? oddBankName(type) + QString::number((crankNo + 1) / 2)
                              : evenBankName(type) + QString::number(crankNo / 2);
    case Scheme::Unknown:
        break;
    }
    report(fault, "CylNoCrankToCylDisplayID", kUnknownScheme);
    return plain;
}

int CylDisplayIDToCylNoCrank(const EngineTypeNumbering& type, const QString& displayId,
                             NumberingFault* fault) {
    using platform::rtl::StrToInt;
    switch (layoutOf(type)) {
    case Layout::InLine:
        return StrToInt(displayId);
    case Layout::Unknown:
        report(fault, "CylDisplayIDToCylNoCrank", kUnknownLayout);
        return StrToInt(displayId);
    case Layout::Vee:
        break;
    }
    switch (schemeOf(type)) {
    case Scheme::ContCrank:
        return StrToInt(displayId);
    case Scheme::ContBank: {
        const int k = StrToInt(displayId);
        // Inverse of the bank-wise numbering: with 8 cylinders, label 3 gives crank 5 and label 5
        // gives crank 2.
        return k <= type.NoOfCylinders / 2 ? 2 * k - 1 : 2 * k - type.NoOfCylinders;
    }
    case Scheme::SepBank: {
        const QString& odd = oddBankName(type);
        const QString& even = evenBankName(type);
        const bool oddMatches = displayId.startsWith(odd);
        const bool evenMatches = displayId.startsWith(even);
        // "L" and "LB" as bank names: "LB3" belongs to "LB".
        if (oddMatches && (!evenMatches || odd.size() >= even.size()))
            return 2 * StrToInt(displayId.mid(odd.size())) - 1;
        if (evenMatches)
            return 2 * StrToInt(displayId.mid(even.size()));
        // A label matching neither bank name throws, and the call never returns, so control does
        // not fall into the next case.
        notACylinder(displayId);
    }
    case Scheme::Unknown:
        break;
    }
    report(fault, "CylDisplayIDToCylNoCrank", QStringLiteral("Unknown number scheme for V-engine"));
    return StrToInt(displayId);
}

namespace {

// GetNextCylinder and GetPrevCylinder: one order, walked forwards or backwards.
CylinderStep step(const EngineTypeNumbering& type, int cyl, uint8_t mode, NumberingFault* fault,
                  bool forward) {
    const char* routine = forward ? "GetNextCylinder" : "GetPrevCylinder";
    const int plain = forward ? cyl + 1 : cyl - 1;
    switch (layoutOf(type)) {
    case Layout::InLine:
        // In-line engines have no banks, so no step is a bank change. An unknown layout reports a
        // fault and flags every step as a bank change.
        return {plain, false};
    case Layout::Unknown:
        report(fault, routine, kUnknownLayoutStep);
        return {plain, true};
    case Layout::Vee:
        break;
    }
    // Stepping from 0 starts the walk at the first crank (forwards) or the last crank (backwards),
    // whatever the mode.
    if (cyl == 0)
        return {forward ? 1 : type.NoOfCylinders, false};
    const auto alongBanks = [&] {
        return forward ? nextAlongBanks(type.NoOfCylinders, cyl) : prevAlongBanks(type.NoOfCylinders, cyl);
    };
    switch (mode) {
    // On a V engine each crank step moves to the other bank, since odd and even cranks lie on
    // different banks; hence the bank-change flag.
    case stepEveryCrank:
        return {plain, true};
    case stepMeasuring:
        return alongBanks();
    // Display order follows the scheme: crank-wise labels step crank by crank, and bank-wise
    // labels walk one bank, then the other.
    case stepDisplay:
        switch (schemeOf(type)) {
        case Scheme::ContCrank:
            return {plain, true};
        case Scheme::ContBank:
        case Scheme::SepBank:
            return alongBanks();
        case Scheme::Unknown:
            report(fault, routine, kUnknownScheme);
            return {plain, true};
        }
        break;
    default:
        break;
    }
    // A mode other than the three leaves the cylinder where it is, without a bank change.
    return {cyl, false};
}

} // namespace

CylinderStep GetNextCylinder(const EngineTypeNumbering& type, int cyl, uint8_t mode, NumberingFault* fault) {
    return step(type, cyl, mode, fault, true);
}

CylinderStep GetPrevCylinder(const EngineTypeNumbering& type, int cyl, uint8_t mode, NumberingFault* fault) {
    return step(type, cyl, mode, fault, false);
}

} // namespace ventrix::cylinders
