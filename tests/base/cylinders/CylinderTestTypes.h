/*
 * Builds EngineTypeNumbering values by aggregate initialization in field order: a layout name, a
 * cylinder count, then four strings for the number scheme, the bank of cylinder 1 and the left and
 * right bank names.
 */
#pragma once
// Engine types of the numbering tests.

#include "base/cylinders/CylinderNumbering.h"

namespace ventrix::cylinders::test {

inline EngineTypeNumbering inLine(int n) {
    // An in-line engine leaves all four bank strings empty.
    return {QStringLiteral("In-Line"), n, {}, {}, {}, {}};
}

// The defaults put cylinder 1 on the left bank and name the banks A and B.
inline EngineTypeNumbering vee(int n, const char* scheme, const char* cyl1Bank = "Left",
                               const char* left = "A", const char* right = "B") {
    return {QStringLiteral("Vee"),       n,
            QString::fromLatin1(scheme), QString::fromLatin1(cyl1Bank),
            QString::fromLatin1(left),   QString::fromLatin1(right)};
}

// "V" is neither layout the numbering knows.
inline EngineTypeNumbering unknownLayout(int n) {
    return {QStringLiteral("V"), n, QStringLiteral("ContBank"), QStringLiteral("Left"), QStringLiteral("A"),
            QStringLiteral("B")};
}

} // namespace ventrix::cylinders::test
