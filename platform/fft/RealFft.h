#pragma once
// A real-valued FFT of one power-of-two size in single precision.
//
// Spectrum layout (the filter works on it directly): positions 0..N/2 hold the real parts of bins 0..N/2,
// positions N/2+1..N-1 the imaginary parts of bins 1..N/2-1 (bins 0 and N/2 have none). The inverse is
// rescaled by 1/N, so inverse(forward(x)) gives x back.

#include <cstddef>
#include <memory>

namespace platform::fft {

class RealFft {
public:
    // size must be a power of two (1 allowed); anything else raises platform::Exception.
    explicit RealFft(int size);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    int size() const { return size_; }

    // in and spectrum hold size() values each; they may not overlap.
    void forward(const float* in, float* spectrum);
    // spectrum and out hold size() values each; out is rescaled by 1/size().
    void inverse(const float* spectrum, float* out);

private:
    struct Plans;
    int size_;
    std::unique_ptr<Plans> plans_;
};

// The smallest power of two not below n (1 for n <= 1).
int PowerOfTwo(int n);

} // namespace platform::fft
