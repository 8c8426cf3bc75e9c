#pragma once
// Internal to the chart layer: the lengths layout and renderer share, in 1/96 inch before scaling.

namespace platform::chart::metrics {

constexpr double tickLength = 4.0;
constexpr double minorTickLength = 2.0;
constexpr double textGap = 3.0;
constexpr double labelGap = 6.0; // free space between two neighbouring labels
constexpr double outerMargin = 6.0;
constexpr double legendSymbol = 18.0;

} // namespace platform::chart::metrics
