/*
 * Holds one engine cycle's curve for filtering in the frequency domain and writes the result back
 * as text. Every TFFTDatablock shares one RealFft through a weak pointer, so the first block alive
 * fixes the transform size and later blocks may only be as long or shorter.
 * FillDataArrayfromStringlist rotates the curve to start at its lowest point near bottom dead
 * centre and removes that level. Transform and InverseTransform run the FFT on those arrays, and
 * FillStringlistFromDataArray undoes the rotation and offset and prints each sample with four
 * decimals on its own CR LF line, as FixedText4 does for a single value.
 */
#include "plugins/QVNFilter/FFTwrapper.h"

#include "platform/fft/RealFft.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberText.h"

#include <algorithm>
#include <cmath>

namespace qvnfilter {

namespace {

// The library's one FFT, alive while any block holds it.
std::weak_ptr<platform::fft::RealFft>& sharedFft() {
    // Weak, so the FFT is freed with the last block and the next block made builds a new one sized
    // for itself.
    static std::weak_ptr<platform::fft::RealFft> fft;
    return fft;
}

} // namespace

namespace {

// Values below this write their digits here; larger ones (no pressure is) take FormatFloat's own text.
constexpr double kFastLimit = 1e9;
// The most characters a line of the fast path takes: sign, 13 digits, point, CR LF.
constexpr qsizetype kMaxLine = 24;

// "00" to "99": two digits a step.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// FormatFloat("0.0000", value) for |value| < kFastLimit, written from out on; gives the end. The digits are
// those of the value RoundFixed gives, taken in ten-thousandths without making that value first.
inline QChar* writeFixed4(QChar* out, double value) {
    double scaled = 0;
    // q is the absolute value in ten-thousandths: 12.34567 gives 123457, written as 12.3457.
    const quint64 q = platform::rtl::detail::scaledNearest(value, 4, scaled)
                          ? quint64(scaled) // a whole number already
                          : quint64(std::llround(std::fabs(platform::rtl::RoundFixed(value, 4)) * 1e4));
    char16_t* p = reinterpret_cast<char16_t*>(out);
    // The sign is written only when the rounded value is not zero, so -0.00001 prints 0.0000.
    if (q != 0 && value < 0)
        *p++ = u'-';
    quint64 whole = q / 10000;
    // Twenty digits cover any quint64.
    char16_t digits[20];
    int n = 0;
    // A do-while, so a whole part of 0 still writes one digit.
    do {
        digits[n++] = char16_t(u'0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    while (n > 0)
        *p++ = digits[--n];
    *p++ = u'.';
    const unsigned fraction = unsigned(q % 10000);
    // A fraction of 3457 takes the pairs "34" and "57".
    const char* const high = kDigitPairs + 2 * (fraction / 100);
    const char* const low = kDigitPairs + 2 * (fraction % 100);
    p[0] = char16_t(high[0]);
    p[1] = char16_t(high[1]);
    p[2] = char16_t(low[0]);
    p[3] = char16_t(low[1]);
    return reinterpret_cast<QChar*>(p + 4);
}

void appendFixed4(QString& text, qsizetype& used, double value) {
    // Keeping kMaxLine characters free before a fast write leaves room for a CR LF after it;
    // doubling keeps growth cheap over many lines.
    if (text.size() - used < kMaxLine)
        text.resize(text.size() * 2 + kMaxLine);
    if (std::fabs(value) < kFastLimit) {
        used = writeFixed4(text.data() + used, value) - text.data();
        return;
    }
    const QString slow = platform::rtl::FormatFloat(QStringLiteral("0.0000"), value);
    // The slow text can be longer, so room is made for it plus a line.
    if (text.size() - used < slow.size() + kMaxLine)
        text.resize(text.size() * 2 + slow.size() + kMaxLine);
    std::copy(slow.cbegin(), slow.cend(), text.data() + used);
    used += slow.size();
}

} // namespace

QString FixedText4(double value) {
    QString text;
    qsizetype used = 0;
    appendFixed4(text, used, value);
    // The buffer is larger than the text; only the written part is kept.
    text.truncate(used);
    return text;
}

TFFTDatablock::TFFTDatablock(int n) {
    if (n <= 0)
        throw platform::Exception(QStringLiteral("Datalength of 0 passed to FFT create"));
    // An FFT still held by another block is reused.
    fft_ = sharedFft().lock();
    if (!fft_) {
        fft_ = std::make_shared<platform::fft::RealFft>(platform::fft::PowerOfTwo(n));
        sharedFft() = fft_;
    }
    // A block longer than the shared FFT throws; a shorter one uses it, with the tail of its
    // arrays left at zero.
    if (n > fft_->size())
        throw platform::Exception(
            QStringLiteral("Unrecoverable Error in FFTWrapper\rAttempt to create a "
                           "FFTDatablock with a larger size than the existing FFTReal"));
    DataLength = n;
    // Arrays are FFT-sized, and samples past DataLength stay zero.
    Data.assign(fft_->size(), 0.0f);
    Filtered.assign(fft_->size(), 0.0f);
    Spectrum.assign(fft_->size(), 0.0f);
}

TFFTDatablock::~TFFTDatablock() = default;

int TFFTDatablock::FFTSize() const {
    return fft_->size();
}

void TFFTDatablock::ResizeArrays(int n) {
    if (n > fft_->size())
        throw platform::Exception(
            QStringLiteral("Unrecoverable Error in FFTWrapper\rAttempt to resize "
                           "FFTDatablock arrays to larger size than the existing FFTReal"));
    // The size check comes first, so a too-large n is reported before a non-positive one would be.
    if (n <= 0)
        throw platform::Exception(QStringLiteral("Datalength of 0 passed to FFT create"));
    DataLength = n;
    Data.assign(fft_->size(), 0.0f);
    Filtered.assign(fft_->size(), 0.0f);
    Spectrum.assign(fft_->size(), 0.0f);
}

void TFFTDatablock::SetFourStroke(bool flag) {
    FourStroke = flag;
    DegreesPerCycle = flag ? 720 : 360;
}

void TFFTDatablock::SetEngineSpeed(double rpm) {
    EngineSpeed = rpm;
    // Samples per second are revolutions per second times the curve's samples, halved for
    // four-stroke: 600 rpm, 720 samples, four-stroke gives 10 × 720 / 2 = 3600 Hz, and about 3.516
    // Hz per bin with an FFT of 1024.
    SampleFrequency = rpm / 60.0 * DataLength;
    if (FourStroke)
        SampleFrequency /= 2;
    HzPerBin = SampleFrequency / FFTSize();
}

double HzPerBinAt100rpm(const TFFTDatablock& block) {
    // The bin spacing SetEngineSpeed would give at 100 rpm, without changing the block.
    const double perBin = 100.0 / 60.0 * block.DataLength / block.FFTSize();
    return block.FourStroke ? perBin / 2 : perBin;
}

void TFFTDatablock::FillDataArrayfromStringlist(const std::vector<double>& L) {
    using platform::rtl::Round;
    const int n = DataLength;
    if (static_cast<int>(L.size()) != n)
        throw platform::Exception(
            QStringLiteral("The curve has %1 samples where %2 were expected").arg(L.size()).arg(n));
    // The peak search starts from 0, so a curve with no positive sample keeps index 0.
    PeakValue = 0;
    PeakIndex = 0;
    for (int i = 0; i < n; ++i)
        if (L[i] > PeakValue) {
            PeakValue = L[i];
            PeakIndex = i;
        }
    // Half a revolution before the peak lies bottom dead centre; the lowest sample within 5° of it wins.
    StartIndex = wrapIndex(PeakIndex - Round(180 * SamplesPerDegree), n);
    MinValue = L[StartIndex];
    const int s = wrapIndex(StartIndex - Round(5 * SamplesPerDegree), n);
    const qint64 count = Round(10 * SamplesPerDegree) + 1;
    for (qint64 k = 0; k < count; ++k) {
        const int i = wrapIndex(s + k, n);
        if (L[i] < MinValue) {
            MinValue = L[i];
            StartIndex = i;
        }
    }
    // The lowest level is subtracted so the stored curve starts at zero; the output adds it back.
    Offset = MinValue;
    std::fill(Data.begin(), Data.end(), 0.0f);
    for (int i = 0; i < n; ++i)
        Data[i] = static_cast<float>(L[(StartIndex + i) % n] - Offset);
    // Filtered starts as a copy, so output without a transform gives the input back.
    Filtered = Data;
}

void TFFTDatablock::Transform() {
    // The loop reads the result with real parts at 0 to half and the imaginary part of bin i at
    // half + i; bins 0 and half have none.
    fft_->forward(Data.data(), Spectrum.data());
    const int half = FFTSize() / 2;
    MaxMagnitude = 0;
    for (int i = 0; i <= half; ++i) {
        const double re = Spectrum[i];
        const double im = i > 0 && i < half ? Spectrum[half + i] : 0.0;
        MaxMagnitude = std::max(MaxMagnitude, std::sqrt(re * re + im * im));
    }
}

void TFFTDatablock::InverseTransform() {
    fft_->inverse(Spectrum.data(), Filtered.data());
}

QString TFFTDatablock::FillStringlistFromDataArray() const {
    // Written in place: one allocation for the whole curve, not one a sample.
    QString text(qsizetype(DataLength) * kMaxLine, Qt::Uninitialized);
    QChar* const begin = text.data();
    QChar* out = begin;
    for (int k = 0; k < DataLength; ++k) {
        // Subtracting StartIndex reverses the rotation, so lines come out in the input's order
        // with the offset restored.
        const double value = Filtered[wrapIndex(k - StartIndex, DataLength)] + Offset;
        // Written as not-less-than so NaN also takes the general path, which hands such values to
        // FormatFloat.
        if (!(std::fabs(value) < kFastLimit))
            return generalText(); // no pressure is that large (or not a number)
        out = writeFixed4(out, value);
        *out++ = u'\r';
        *out++ = u'\n';
    }
    text.truncate(out - begin);
    return text;
}

QString TFFTDatablock::generalText() const {
    QString text;
    qsizetype used = 0;
    for (int k = 0; k < DataLength; ++k) {
        // appendFixed4 leaves room for a line's end.
        appendFixed4(text, used, Filtered[wrapIndex(k - StartIndex, DataLength)] + Offset);
        // appendFixed4 leaves room for these two characters.
        text[used++] = u'\r';
        text[used++] = u'\n';
    }
    text.truncate(used);
    return text;
}

} // namespace qvnfilter
