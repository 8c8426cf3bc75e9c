// The FFT path of the filter against the same steps done with a plain DFT in double precision.

#include "plugins/QVNFilter/FFTwrapper.h"
#include "plugins/QVNFilter/QVNFilter_Filter.h"
#include "tests/plugins/filter/FilterCurves.h"
#include "tests/support/PlainDft.h"

#include <gtest/gtest.h>

namespace qvnfilter::test {
namespace {

struct DftCase {
    const char* name;
    std::vector<double> curve;
    bool fourStroke;
    double passband;
    int order;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const DftCase& c, std::ostream* os) {
    *os << c.name;
}

class FilterAgainstPlainDft : public testing::TestWithParam<DftCase> {};

// Runs the plug-in's steps (FillDataset, Transform, DoConvolution, InverseTransform) and repeats
// the weighting on a plain double-precision DFT of the same aligned samples. The two results must
// agree within 1e-4 at every sample.
TEST_P(FilterAgainstPlainDft, InverseOfTheWeightedSpectrumAgrees) {
    const DftCase& c = GetParam();
    TFFTDatablock block(static_cast<int>(c.curve.size()));
    block.SetFourStroke(c.fourStroke);
    const FilterPosition at = FillDataset(block, c.curve, 100, 0);
    // The aligned samples are copied before Transform so that the reference starts from exactly
    // the data the plug-in filtered.
    const std::vector<double> aligned(block.Data.begin(), block.Data.end());

    block.Transform();
    DoConvolution(block, at, c.passband, c.order);
    block.InverseTransform();

    std::vector<double> spectrum = ventrix::test::plainForwardDft(aligned);
    const int size = static_cast<int>(spectrum.size());
    // The cut-off bin is rounded to the nearest bin. For example, 300 Hz over 100/60 Hz per bin
    // gives bin 180 for the 2048-sample two-stroke curve.
    const int fc = static_cast<int>(std::nearbyint(c.passband / at.HzPerBinAt100rpm));
    for (int i = 0; i <= size / 2; ++i) {
        const double g = 1.0 / (1.0 + std::pow(double(i) / fc, 2.0 * c.order));
        spectrum[i] *= g;
        // Indices 1..size/2-1 have a second entry at size/2+i that gets the same gain; bins 0 and
        // size/2 have only one entry.
        if (i > 0 && i < size / 2)
            spectrum[size / 2 + i] *= g;
    }
    const std::vector<double> truth = ventrix::test::plainInverseDft(spectrum);
    for (int i = 0; i < size; ++i)
        ASSERT_NEAR(block.Filtered[i], truth[i], 1e-4) << c.name << " sample " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Curves, FilterAgainstPlainDft,
    testing::Values(DftCase{"two_stroke_2048", noisyTwoStroke(), false, 300, 20},
                    DftCase{"padded_1000", fourStrokeCurve(1000, 400, 40, 0), false, 300, 20},
                    DftCase{"four_stroke_4096_order_4", fourStrokeCurve(4096, 1024, 60, 10), true, 120, 4}),
    [](const testing::TestParamInfo<DftCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qvnfilter::test
