#pragma once
// The low-pass filter of one cylinder curve on a TFFTDatablock: alignment around TDC, the Butterworth
// response in the frequency domain, and the crank-angle window with its cross-fades. Pure code: no tables,
// no windows; what it cannot do it raises.

#include "plugins/QVNFilter/FFTwrapper.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qvnfilter {

struct FilterSettings {
    int Passband = 300; // Fc in Hz at 100 rpm
    int Order = 20;
    double FromDeg = -20.0; // window start, degrees from TDC
    double ToDeg = 45.0;    // window end
};

// The engine's stored settings; any of the four missing gives all defaults, an order below 1 the default.
FilterSettings settingsFrom(std::optional<int> passbandHigh, std::optional<int> order,
                            std::optional<double> fromDeg, std::optional<double> toDeg);

// What the alignment found: TDC in the aligned data and the spectrum's step at 100 rpm.
struct FilterPosition {
    double TDCAngle = 0;
    int TDCIndex = 0;
    double HzPerBinAt100rpm = 0;
};

// Loads the curve into the block (resized to its length) and finds TDC from the stored offset; of the two
// candidates of a four-stroke cycle the one with the higher sample is TDC.
FilterPosition FillDataset(TFFTDatablock& block, const std::vector<double>& curve, double rpm,
                           double tdcOffset);

// The cut-off bin: Round(passband / HzPerBinAt100rpm), halves to even.
int CutoffBin(double passband, double hzPerBinAt100rpm);
// The Butterworth gain of bin i for cut-off bin fc.
double ButterworthGain(int i, int fc, int order);

// Weights the spectrum with the Butterworth response; a cut-off bin below 1 leaves it as it is.
void DoConvolution(TFFTDatablock& block, const FilterPosition& at, double passband, int order);

// Keeps the raw samples outside the window FromDeg..ToDeg around TDC and fades over 11 samples at both
// ends, so the window's first and last samples are raw.
void ReplaceRawDataWithFiltered(TFFTDatablock& block, const FilterPosition& at, double fromDeg, double toDeg);

// The curve text as numbers ("." decimal separator); raises on a line that is no number.
std::vector<double> curveValues(const QString& text);

// The whole filter of one curve: the filtered curve's text, four decimals a line. Raises for an empty
// curve and for a stroke other than 2 and 4.
QString FilterCurve(const std::vector<double>& curve, int stroke, double rpm, double tdcOffset,
                    const FilterSettings& settings);

} // namespace qvnfilter
