#pragma once
// Internal to the calculation's three source files: what more than one of them needs.

#include "platform/rtl/Errors.h"

#include <QString>

namespace qvnw::calc::detail {

inline const QString k2Decimals = QStringLiteral("0.00");
inline const QString k1Decimal = QStringLiteral("0.0");

// A walk that has visited every sample without meeting its end condition: the data cannot end it.
[[noreturn]] inline void walkError(const char* what) {
    throw platform::EMathError(QStringLiteral("No sample ends the %1 in the curve").arg(QLatin1String(what)));
}

} // namespace qvnw::calc::detail
