#pragma once
// The index of the entry nearest to 0: the first of equal distances, and 0 when no entry lies within
// 99999. The data module reads it from text lines, the calculation from curves it has already read.

#include <cmath>

namespace platform::rtl {

template <typename ValueAt> int nearestToZeroIndex(int count, ValueAt valueAt) {
    double best = 99999;
    int result = 0;
    for (int i = 0; i < count; ++i) {
        const double distance = std::fabs(valueAt(i));
        if (distance < best) {
            best = distance;
            result = i;
        }
    }
    return result;
}

} // namespace platform::rtl
