#pragma once
// The first index whose value beats every value before it: the search behind the nearest-to-zero index
// the data module reads from text lines and the calculation's maxima on curves.

#include <cmath>

namespace platform::rtl {

// The first index whose key(value) is better than `start` and than every key before it, or -1 when none
// is; best gets the winning key (start when none). valueAt(i) is read in index order, so the first value
// that cannot be read raises first.
template <typename ValueAt, typename Key, typename Better>
int firstBestInOrder(int count, ValueAt valueAt, double start, Key key, Better better, double& best) {
    int index = -1;
    best = start;
    for (int i = 0; i < count; ++i)
        if (const double k = key(valueAt(i)); better(k, best)) {
            best = k;
            index = i;
        }
    return index;
}

// The same over values in memory: four interleaved searches, so a compare need not wait for the one
// before it; the first of equal keys still wins.
template <typename Key, typename Better>
int firstBestOf(const double* values, int count, double start, Key key, Better better, double& best) {
    constexpr int lanes = 4;
    double laneBest[lanes] = {start, start, start, start};
    int laneIndex[lanes] = {-1, -1, -1, -1};
    int i = 0;
    for (; i + lanes <= count; i += lanes)
        for (int j = 0; j < lanes; ++j)
            if (const double k = key(values[i + j]); better(k, laneBest[j])) {
                laneBest[j] = k;
                laneIndex[j] = i + j;
            }
    for (; i < count; ++i)
        if (const double k = key(values[i]); better(k, laneBest[i % lanes])) {
            laneBest[i % lanes] = k;
            laneIndex[i % lanes] = i;
        }
    int index = -1;
    best = start;
    for (int j = 0; j < lanes; ++j)
        if (laneIndex[j] >= 0 &&
            (index < 0 || better(laneBest[j], best) || (laneBest[j] == best && laneIndex[j] < index))) {
            best = laneBest[j];
            index = laneIndex[j];
        }
    return index;
}

// Keys and comparisons for the searches, as objects the compiler sees through.
inline constexpr auto distanceToZero = [](double value) { return std::fabs(value); };
inline constexpr auto nearer = [](double a, double b) { return a < b; };

// How near to 0 an entry must lie to be found at all.
inline constexpr double kNearestToZeroLimit = 99999.0;

// The index of the entry nearest to 0: the first of equal distances, and 0 when no entry lies within
// kNearestToZeroLimit.
template <typename ValueAt> int nearestToZeroIndex(int count, ValueAt valueAt) {
    double best = 0;
    const int index = firstBestInOrder(count, valueAt, kNearestToZeroLimit, distanceToZero, nearer, best);
    return index < 0 ? 0 : index;
}

} // namespace platform::rtl
