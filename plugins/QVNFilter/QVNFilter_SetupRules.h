#pragma once
// The rules of the filter set-up's entries, on their texts: what each validation makes of what was typed.

#include <QString>
#include <utility>

namespace qvnfilter {

// The number in an entry ("." decimal separator), or fallback when it holds none.
double numberOr(const QString& text, double fallback);

// An even order of at least 2 ("7" gives "6", "-5" gives "4"); 20 when the text is no number.
QString ValidateFilterOrder(const QString& text);
// Fc between 100 and Floor(limit), limit being the highest frequency of the test block at 100 rpm; 300
// when the text is no number.
QString ValidatePassbandHigh(const QString& text, double limit);

struct FilterRange {
    QString from, to;     // the texts to show (rewritten when changed)
    bool changed = false; // the entries must be rewritten
    bool invalid = false; // no valid range could be made: the texts are as typed
};
// The window brought into one working cycle of degreesPerCycle around TDC.
FilterRange ValidateFilterRange(const QString& from, const QString& to, int degreesPerCycle);
// Without test data: each angle into -180..180, both always rewritten.
FilterRange SimpleValidateFilterRange(const QString& from, const QString& to);

// The first and last cylinder of a data set's Cylinders text ("1..6", "3"); 1 for what is no number.
std::pair<int, int> GetCylinderRange(const QString& cylinders);

} // namespace qvnfilter
