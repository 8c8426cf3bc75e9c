#pragma once
// Number text that the system stores or parses (curves, TDC offsets, report cells): always "." as decimal
// separator. Each routine notices a program separator other than "." (an error-log row "DecimalSeparator
// corrupted", criticality 0, on every call while it lasts), converts with "." and leaves the setting as it
// found it; the text produced is the same either way.

#include <QString>

namespace FixedStrToX {

// Blanks, sign, digits, ".", exponent; raises EConvertError on anything else (a "," included).
double StrToFloat(const QString& text);
// General format, at most 15 significant digits, no thousands separators: "0.333333333333333", "1.5".
QString FloatToStr(double value);
// The platform's format patterns ("0", "#", ".", ",", quoted literals, ";" sections).
QString FormatFloat(const QString& format, double value);

} // namespace FixedStrToX
