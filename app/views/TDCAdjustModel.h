#pragma once
// The TDC page of the tool window without widgets: the offset field's spinners, Enter in the field and the
// cylinder buttons. Offsets are degrees as text with "." whatever the locale.

#include "app/QVNW_MainRules.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qvnw {

// Whether the text reads as a number with "." (StrToFloat); only a conversion error gives false.
bool IsFloatText(const QString& text);

enum class SpinDirection { Left, Right };
inline constexpr double kTDCFineStep = 0.1;
inline constexpr double kTDCCoarseStep = 2.0;

// The field's text after a spinner click: the step subtracted (left) or added (right), brought into
// 0 .. 360 (360 itself stays), as general number text. Raises EConvertError for a text that is no number.
QString spunTDCOffset(const QString& fieldText, double step, SpinDirection direction);

// Enter in the field: the line the list gets for the cylinder, with two decimals ("12.3" gives "12.30"),
// or none when the field's text is the line already. Raises EConvertError for a text that is no number.
std::optional<QString> enteredTDCOffset(const QString& fieldText, const QString& line);

// Enter applied to the list (line cylinder - 1, added when the list is shorter): true when it changed.
// The list stays as it was when the text is no number (EConvertError passes).
bool enterTDCOffset(QStringList& offsets, int cylinder, const QString& fieldText);

enum class TDCCylinderMove { First, Previous, Next, Last };
// The cylinder a button of the page moves to; previous and next step in display order.
using TDCCylinderStep = std::function<int(int cylinder)>;
int movedTDCCylinder(TDCCylinderMove move, int current, int noOfCylinders, const TDCCylinderStep& previous,
                     const TDCCylinderStep& next);

// What the TDC-adjust state draws again for the view shown: an undefined view is told and gets the
// crank-angle diagram.
enum class TDCRedraw { PressureAngle, Numeric, Balance, PressureVolume, Nothing, Undefined };
TDCRedraw tdcRedrawOf(MainView view);

} // namespace qvnw
