#pragma once
// How the installation runs, from the registry value "ProgramMode" (0..5). The stored value is a number;
// everything that decides by it asks the predicates here.

#include <QString>

#include <cstdint>

namespace qvnw {

enum class ProgramMode : uint8_t {
    Normal = 0,    // ship: measure, sensor test, export
    Browse = 1,    // no measuring
    Office = 2,    // vessel list, selection and import
    Pro = 3,       // ship with performance variables, trend and analysis, MCR, error-log view
    OfficePro = 4, // office start; pro views
    BrowsePro = 5,
};

// A registry number as a mode; numbers outside 0..5 keep their value so the about box can call them unknown.
constexpr ProgramMode programModeFromNumber(int number) {
    return static_cast<ProgramMode>(uint8_t(number));
}
constexpr int programModeNumber(ProgramMode mode) {
    return int(mode);
}

// The office modes keep a vessel list and start on the ship selection.
constexpr bool isOfficeMode(ProgramMode mode) {
    return mode == ProgramMode::Office || mode == ProgramMode::OfficePro;
}
// The pro modes: performance variables, trend and analysis. The office one opens the pro tables only with a
// vessel.
constexpr bool isProMode(ProgramMode mode) {
    return mode == ProgramMode::Pro || mode == ProgramMode::OfficePro || mode == ProgramMode::BrowsePro;
}
// Only these modes measure with a datalogger.
constexpr bool isMeasuringMode(ProgramMode mode) {
    return mode == ProgramMode::Normal || mode == ProgramMode::Pro;
}

// The mode's name as the about box shows it.
inline QString programModeName(ProgramMode mode) {
    switch (mode) {
    case ProgramMode::Normal:
        return QStringLiteral("Normal mode");
    case ProgramMode::Browse:
        return QStringLiteral("Browse mode");
    case ProgramMode::Office:
        return QStringLiteral("Office mode");
    case ProgramMode::Pro:
        return QStringLiteral("Pro mode");
    case ProgramMode::OfficePro:
        return QStringLiteral("Office mode (pro)");
    case ProgramMode::BrowsePro:
        return QStringLiteral("Browse mode (pro)");
    }
    return QStringLiteral("Unknown mode");
}

} // namespace qvnw
