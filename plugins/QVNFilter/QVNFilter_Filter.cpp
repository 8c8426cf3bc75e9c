/*
 * Runs one cylinder curve through the low-pass filter. FilterCurve makes a block sized to the
 * curve, and FillDataset aligns the curve and locates TDC. The forward transform feeds
 * DoConvolution, the inverse transform feeds ReplaceRawDataWithFiltered, and the block then
 * renders the text. FilterPosition carries the TDC index and the bin step from the alignment to
 * the later steps, so they must run in this order on the same block.
 */
#include "plugins/QVNFilter/QVNFilter_Filter.h"

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/LineText.h"

#include <cmath>

namespace qvnfilter {

using platform::rtl::Round;

namespace {

// Into 0..n by one turn, as the alignment corrects its indices.
int intoCycle(qint64 index, int n) {
    // Corrects by one turn only, so inputs from -n to 2n land in 0..n; n itself is kept, and
    // readers go through wrapIndex.
    if (index < 0)
        index += n;
    else if (index > n)
        index -= n;
    return static_cast<int>(index);
}

} // namespace

FilterSettings settingsFrom(std::optional<int> passbandHigh, std::optional<int> order,
                            std::optional<double> fromDeg, std::optional<double> toDeg) {
    // Any one missing value drops all four to the defaults, not only the missing one.
    if (!passbandHigh || !order || !fromDeg || !toDeg)
        return {};
    FilterSettings s{*passbandHigh, *order, *fromDeg, *toDeg};
    if (s.Order < 1)
        s.Order = FilterSettings{}.Order;
    return s;
}

FilterPosition FillDataset(TFFTDatablock& block, const std::vector<double>& curve, double rpm,
                           double tdcOffset) {
    const int n = static_cast<int>(curve.size());
    block.ResizeArrays(n);
    block.SetEngineSpeed(rpm);
    // 3600 samples over 360 degrees give 10 samples a degree.
    block.SamplesPerDegree = static_cast<double>(n) / block.DegreesPerCycle;
    block.FillDataArrayfromStringlist(curve);

    FilterPosition at;
    // With an offset of 20 the angle is 340, so the index is Round(340·10) = 3400.
    at.TDCAngle = 360.0 - tdcOffset;
    at.TDCIndex = intoCycle(Round(at.TDCAngle * block.SamplesPerDegree), n);
    if (block.FourStroke) {
        // The candidate one turn later. For a 720-degree cycle of 7200 samples at 10 a degree,
        // 700·10 = 7000.
        const int w = intoCycle(Round((at.TDCAngle + 360.0) * block.SamplesPerDegree), n);
        // Compares raw curve samples, before alignment; the higher pressure marks compression TDC.
        if (curve[wrapIndex(w, n)] > curve[wrapIndex(at.TDCIndex, n)]) {
            at.TDCIndex = w;
            at.TDCAngle -= 360.0;
        }
    }
    // Moves TDC from raw to aligned indices by the block's StartIndex.
    at.TDCIndex = intoCycle(at.TDCIndex - block.StartIndex, n);
    at.HzPerBinAt100rpm = HzPerBinAt100rpm(block);
    return at;
}

int CutoffBin(double passband, double hzPerBinAt100rpm) {
    // Example: a passband of 300 at 2.5 Hz a bin gives bin 120.
    return static_cast<int>(Round(passband / hzPerBinAt100rpm));
}

double ButterworthGain(int i, int fc, int order) {
    // (i / fc)^(2 order) by squaring: an integer power, two thousand times a curve.
    const double r = static_cast<double>(i) / fc;
    // An order below 1 falls back to pow; order 0 gives a flat gain of 0.5.
    if (order < 1)
        return 1.0 / (1.0 + std::pow(r, 2.0 * order));
    double base = r * r, power = 1.0;
    // Exponentiation by squaring: order 20 gives r^40 in five loop steps. At i = fc the gain is
    // exactly 0.5.
    for (unsigned e = static_cast<unsigned>(order); e > 0; e >>= 1) {
        if (e & 1)
            power *= base;
        base *= base;
    }
    return 1.0 / (1.0 + power);
}

void DoConvolution(TFFTDatablock& block, const FilterPosition& at, double passband, int order) {
    const int fc = CutoffBin(passband, at.HzPerBinAt100rpm);
    if (fc < 1)
        return;
    // Bins 0..half get the gain; each bin strictly between 0 and half also scales the entry half
    // places above it.
    const int half = block.FFTSize() / 2;
    for (int i = 0; i <= half; ++i) {
        const double g = ButterworthGain(i, fc, order);
        block.Spectrum[i] = static_cast<float>(block.Spectrum[i] * g);
        if (i > 0 && i < half)
            block.Spectrum[half + i] = static_cast<float>(block.Spectrum[half + i] * g);
    }
}

void ReplaceRawDataWithFiltered(TFFTDatablock& block, const FilterPosition& at, double fromDeg,
                                double toDeg) {
    const int n = block.DataLength;
    // Samples before and after TDC: from -20 and to 45 degrees at 10 a degree give 200 and 450.
    const qint64 before = Round(-fromDeg * block.SamplesPerDegree);
    const qint64 after = Round(toDeg * block.SamplesPerDegree);
    auto& data = block.Data;
    auto& filtered = block.Filtered;

    // The span outside the window. With TDC 3400 and n 3600, first is 3851 and last is 3199, so
    // last becomes 6799 and the loop wraps to 251..3199.
    const qint64 first = at.TDCIndex + after + 1;
    qint64 last = at.TDCIndex - before - 1;
    if (last < first)
        last += n;
    for (qint64 t = first; t <= last; ++t)
        filtered[wrapIndex(t, n)] = data[wrapIndex(t, n)];

    // The weights step by 0.1 from 1.0, as the cross-fades have always been made.
    qint64 s = at.TDCIndex - before;
    if (s < 0)
        s += n;
    double w = 1.0;
    for (int j = 0; j <= 10; ++j, w -= 0.1) {
        const int t = wrapIndex(s + j, n);
        filtered[t] = static_cast<float>(w * data[t] + (1.0 - w) * filtered[t]);
    }
    // The end fade covers e-10..e, with the raw weight rising so that sample e is raw.
    const qint64 e = at.TDCIndex + after;
    double k = 1.0;
    for (int j = 0; j <= 10; ++j, k -= 0.1) {
        const int t = wrapIndex(e - 10 + j, n);
        filtered[t] = static_cast<float>((1.0 - k) * data[t] + k * filtered[t]);
    }
}

std::vector<double> curveValues(const QString& text) {
    const QList<double> values = platform::rtl::lines::readValues(text);
    return {values.begin(), values.end()};
}

QString FilterCurve(const std::vector<double>& curve, int stroke, double rpm, double tdcOffset,
                    const FilterSettings& settings) {
    // Checked before the block is made, so a bad stroke allocates nothing.
    if (stroke != 2 && stroke != 4)
        throw platform::Exception(
            QStringLiteral("The engine type's stroke %1 cannot be filtered").arg(stroke));
    // The block raises for an empty curve.
    TFFTDatablock block(static_cast<int>(curve.size()));
    block.SetFourStroke(stroke == 4);
    const FilterPosition at = FillDataset(block, curve, rpm, tdcOffset);
    block.Transform();
    DoConvolution(block, at, settings.Passband, settings.Order);
    block.InverseTransform();
    ReplaceRawDataWithFiltered(block, at, settings.FromDeg, settings.ToDeg);
    return block.FillStringlistFromDataArray();
}

} // namespace qvnfilter
