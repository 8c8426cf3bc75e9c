#pragma once
// The thirteen result variables the trend-and-analysis view always offers: the VarName of each and the
// name the tool window lists, in their order.

#include <array>

namespace qvnw {

inline constexpr int kDefaultPerformanceVariableCount = 13;

inline constexpr std::array<const char*, kDefaultPerformanceVariableCount> kDefaultPerformanceVarNames{
    "Pmi",     "Pcomp",     "Pexp",        "ScavPress",     "IgnPoint", "PmaxPcomp", "PCylMax",
    "PCylPos", "PcompCorr", "PCylMaxCorr", "ScavPressCorr", "FuelMax",  "FuelPos"};

inline constexpr std::array<const char*, kDefaultPerformanceVariableCount> kDefaultPerformanceDisplayedNames{
    "Pmi",     "Pcomp",  "Pexp",     "Scav",       "IgnPos",  "Pmax-c",    "Pmax",
    "PmaxPos", "Pcomp*", "PCylMax*", "ScavPress*", "Pinjmax", "PinjmaxPos"};

} // namespace qvnw
