/*
 * Turns the set-up's entry texts into numbers and back. Each validation parses its text with a
 * fallback, clamps or folds the value, and returns the text to show; angles are formatted to one
 * decimal. ValidateFilterRange also reports whether anything changed and whether the range could
 * be made valid. GetCylinderRange splits a Cylinders text at "..".
 */
#include "plugins/QVNFilter/QVNFilter_SetupRules.h"

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/NumberText.h"

#include <algorithm>
#include <cmath>

namespace qvnfilter {

using platform::rtl::FloatToStr;
using platform::rtl::FormatFloat;

namespace {

QString oneDecimal(double value) {
    return FormatFloat(QStringLiteral("0.0"), value);
}

// Trims, parses and truncates toward zero, e.g. " 3.7" gives 3; text that is no number gives 1.
int wholeOr1(const QString& text) {
    double value = 0;
    if (!platform::rtl::TryStrToFloat(text.trimmed(), value))
        return 1;
    return static_cast<int>(value);
}

} // namespace

double numberOr(const QString& text, double fallback) {
    double value = 0;
    return platform::rtl::TryStrToFloat(text, value) ? value : fallback;
}

QString ValidateFilterOrder(const QString& text) {
    // The order is stored as a 16-bit number; anything beyond that is no order anyone meant.
    const double value = std::clamp(numberOr(text, 20), -32768.0, 32767.0);
    // Floor, then halves truncated toward zero, then made positive.
    const qint64 floored = static_cast<qint64>(std::floor(value));
    // E.g. "1.9" floors to 1, halves to 0 and is raised to 2; "-5.5" floors to -6 and gives 6.
    qint64 order = std::llabs(2 * (floored / 2));
    if (order < 2)
        order = 2;
    return QString::number(order);
}

QString ValidatePassbandHigh(const QString& text, double limit) {
    double value = numberOr(text, 300);
    if (value < 100)
        value = 100;
    // The lower bound is applied first, so a limit under 100 wins: with limit 80.5, 300 becomes
    // 80. With limit 512.5, 900 becomes 512.
    if (value > limit)
        value = std::floor(limit);
    return FloatToStr(value);
}

FilterRange ValidateFilterRange(const QString& fromText, const QString& toText, int degreesPerCycle) {
    const double d = degreesPerCycle;
    double start = numberOr(fromText, -20.0), end = numberOr(toText, 45.0);
    // changed records whether any step moved an angle, so entries that no step touched come back
    // exactly as typed.
    bool changed = false;
    auto set = [&changed](double& angle, double value) {
        if (value != angle)
            changed = true;
        angle = value;
    };
    // fmod is angle - Trunc(angle / d) * d without the integer that a huge entry would overflow.
    if (std::abs(start) > d)
        set(start, std::fmod(start, d));
    if (std::abs(end) > d)
        set(end, std::fmod(end, d));
    bool invalid = false;
    // An end before the start pulls the start back a cycle. E.g. with 720, 700..-30 becomes
    // -20..-30; the end then moves on a cycle to 690, giving -20..690.
    if (end < start) {
        set(start, start - d);
        if (std::abs(start) > d) {
            set(start, start + d);
            set(end, end + d);
        }
        if (end < start)
            set(end, end + d);
        invalid = end < start;
    }
    if (invalid)
        return {fromText, toText, false, true};
    // An empty window opens to half a cycle on each side, -360..360 for 720.
    if (start == end) {
        set(start, -std::floor(d / 2));
        set(end, std::floor(d / 2));
    }
    // A window wider than a cycle that crosses zero moves its start forward a cycle. Any window
    // still too wide keeps its end and starts one cycle before it.
    if (end - start > d && (start < 0) != (end < 0))
        set(start, start + d);
    if (end - start > d)
        set(start, end - d);
    if (!changed)
        return {fromText, toText, false, false};
    return {oneDecimal(start), oneDecimal(end), true, false};
}

FilterRange SimpleValidateFilterRange(const QString& fromText, const QString& toText) {
    auto intoHalfTurn = [](double angle) {
        // Beyond a half turn the angle is moved 360 toward zero and then reduced modulo 360, e.g.
        // 200 gives -160.
        if (std::abs(angle) > 180) {
            angle -= 360 * (angle < 0 ? -1 : 1);
            angle = std::fmod(angle, 360.0);
        }
        return angle;
    };
    double start = intoHalfTurn(numberOr(fromText, -20.0));
    double end = intoHalfTurn(numberOr(toText, 45.0));
    // Equal angles become the full -180..180 turn.
    if (start == end) {
        start = -180;
        end = 180;
    }
    return {oneDecimal(start), oneDecimal(end), true, false};
}

std::pair<int, int> GetCylinderRange(const QString& cylinders) {
    // Text without ".." is a single cylinder; "2..8" splits into 2 and 8, each part parsed
    // separately.
    const qsizetype dots = cylinders.indexOf(QStringLiteral(".."));
    if (dots < 0) {
        const int only = wholeOr1(cylinders);
        return {only, only};
    }
    return {wholeOr1(cylinders.left(dots)), wholeOr1(cylinders.mid(dots + 2))};
}

} // namespace qvnfilter
