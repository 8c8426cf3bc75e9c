/*
 * Widget-free helpers for the TDC page: they check and convert offset text, step the offset within
 * a full turn, write an entered offset into the list of cylinder offset lines, pick the cylinder a
 * button moves to, and map the view shown to what must be redrawn.
 */
#include "app/views/TDCAdjustModel.h"

#include "platform/rtl/NumberText.h"

#include <algorithm>
#include <cmath>

namespace qvnw {

bool IsFloatText(const QString& text) {
    try {
        // Only EConvertError means "not a number"; any other exception passes to the caller.
        platform::rtl::StrToFloat(text);
        return true;
    } catch (const platform::EConvertError&) {
        return false;
    }
}

QString spunTDCOffset(const QString& fieldText, double step, SpinDirection direction) {
    const double before = platform::rtl::StrToFloat(fieldText);
    const double sum = direction == SpinDirection::Left ? before - step : before + step;
    // One wrap in each direction: 0.05 - 0.1 gives 359.95, and 359.95 + 2 gives 361.95, which
    // becomes 1.95.
    double value = sum;
    if (value < 0)
        value += 360;
    if (value > 360)
        value -= 360;
    // The sum holds 15 significant digits of its largest term; the digits below them are binary noise
    // (359.95 + 2 - 360 is 1.9499999999999886), which would show in the field.
    const double largest = std::max({std::fabs(before), std::fabs(sum), 360.0});
    // For 361.95 the largest term has 3 integer digits, so 12 decimals are kept and the result
    // shows as 1.95.
    const int decimals = std::clamp(15 - (int(std::floor(std::log10(largest))) + 1), 0, 15);
    const double scale = std::pow(10.0, decimals);
    return platform::rtl::FloatToStr(std::round(value * scale) / scale);
}

std::optional<QString> enteredTDCOffset(const QString& fieldText, const QString& line) {
    // The conversion runs before the comparison, so text that is no number throws even when it
    // equals the line.
    const double value = platform::rtl::StrToFloat(fieldText);
    // This is a plain text comparison: "12.3" differs from "12.30" and gives a new line.
    if (fieldText == line)
        return std::nullopt;
    return platform::rtl::FormatFloat(QStringLiteral("0.00"), value);
}

bool enterTDCOffset(QStringList& offsets, int cylinder, const QString& fieldText) {
    if (cylinder < 1)
        return false;
    // value() gives an empty line beyond the end of the list, so a new cylinder always counts as
    // changed.
    const std::optional<QString> line = enteredTDCOffset(fieldText, offsets.value(cylinder - 1));
    if (!line)
        return false;
    while (offsets.size() < cylinder)
        offsets.append(QString());
    offsets[cylinder - 1] = *line;
    return true;
}

int movedTDCCylinder(TDCCylinderMove move, int current, int noOfCylinders, const TDCCylinderStep& previous,
                     const TDCCylinderStep& next) {
    switch (move) {
    case TDCCylinderMove::First:
        return 1;
    case TDCCylinderMove::Previous:
        return previous(current);
    case TDCCylinderMove::Next:
        return next(current);
    case TDCCylinderMove::Last:
        return noOfCylinders;
    }
    // Reached only for a value outside the four enumerators.
    return current;
}

TDCRedraw tdcRedrawOf(MainView view) {
    switch (view) {
    case MainView::None:
    case MainView::PressureAngle:
        return TDCRedraw::PressureAngle;
    case MainView::Numeric:
        return TDCRedraw::Numeric;
    case MainView::Balance:
        return TDCRedraw::Balance;
    case MainView::PressureVolume:
        return TDCRedraw::PressureVolume;
    case MainView::Comments:
        return TDCRedraw::Nothing;
    default:
        return TDCRedraw::Undefined;
    }
}

} // namespace qvnw
