#pragma once
// The speed-pulse angles of one flywheel as the RPM-angle view and the sensor test keep them: one entry per
// pulse gap, in single precision degrees, with the counts of gaps beyond the tolerance.

#include <cstdint>
#include <vector>

namespace ventrix {

struct TRpmTestEntry {
    float Nominal = 0;
    float Measured = 0;
    float Deviation = 0;
    float Mean = 0;
    float MeanDev = 0;
    int32_t TimesHigh = 0;
    int32_t TimesLow = 0;
};
using TRpmTestData = std::vector<TRpmTestEntry>;

} // namespace ventrix
