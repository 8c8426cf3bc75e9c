#pragma once
// TFFTDatablock: one pressure curve on its way through the filter: aligned to start near bottom dead
// centre, less its minimum, zero-padded to the FFT size; its spectrum; the inverse result.
//
// Every block of the library shares one FFT: the first block makes it with the size its curve needs, later
// blocks use it as it is, the last block to go frees it. A curve longer than that size is refused (raises),
// never written past the arrays' end.

#include <QStringList>
#include <memory>
#include <vector>

namespace platform::fft {
class RealFft;
}

namespace qvnfilter {

class TFFTDatablock {
public:
    // Raises for n <= 0 and for n above the size of an FFT another block already made.
    explicit TFFTDatablock(int n);
    ~TFFTDatablock();
    TFFTDatablock(const TFFTDatablock&) = delete;
    TFFTDatablock& operator=(const TFFTDatablock&) = delete;

    // N, the size of the shared FFT and of the three arrays.
    int FFTSize() const;

    // Raises for n above N and changes nothing then.
    void ResizeArrays(int n);
    void SetFourStroke(bool flag);
    void SetEngineSpeed(double rpm);
    // Aligns the curve L (DataLength samples) into Data and Filtered (needs SamplesPerDegree).
    void FillDataArrayfromStringlist(const std::vector<double>& L);
    void Transform();
    void InverseTransform();
    // The filtered curve in the order and at the level of the raw one, as curve text: four decimals a
    // line, every line ending with CR LF (one text, not a list: a list costs an allocation a sample).
    QString FillStringlistFromDataArray() const;

    double PeakValue = 0;
    double MinValue = 0;
    double MaxMagnitude = 0;
    double EngineSpeed = 0;
    bool FourStroke = false;
    double SampleFrequency = 0;
    double HzPerBin = 0;
    std::vector<float> Data;
    std::vector<float> Filtered;
    std::vector<float> Spectrum;
    int StartIndex = 0;
    double Offset = 0;
    int DataLength = 0;
    double SamplesPerDegree = 0;
    int DegreesPerCycle = 360;
    int PeakIndex = 0;

private:
    // The curve text value by value, for a curve with a value too large for the fast writing.
    QString generalText() const;

    std::shared_ptr<platform::fft::RealFft> fft_;
};

// The index modulo n as a non-negative remainder: the curve is one closed working cycle.
inline int wrapIndex(long long index, int n) {
    const long long r = index % n;
    return static_cast<int>(r < 0 ? r + n : r);
}

// FormatFloat("0.0000", value): fixed notation with four decimals, "." as separator, never "-0".
QString FixedText4(double value);

// The spectrum's step expressed at 100 rpm: 100/60 · n/N, halved for a four-stroke cycle. It does not
// depend on the measured speed, so a speed of 0 does no harm.
double HzPerBinAt100rpm(const TFFTDatablock& block);

} // namespace qvnfilter
