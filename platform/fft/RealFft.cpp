#include "platform/fft/RealFft.h"

#include "platform/rtl/Exception.h"

#include <kiss_fftr.h>

#include <QString>
#include <map>
#include <vector>

namespace platform::fft {

namespace {

bool isPowerOfTwo(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

} // namespace

// The twiddle tables of one size, made once per thread: a plan holds a scratch buffer the transform
// writes, so plans are not shared across threads; within one they serve every later FFT of that size.
struct KissPlans {
    kiss_fftr_cfg forward = nullptr;
    kiss_fftr_cfg inverse = nullptr;
    explicit KissPlans(int size)
        : forward(kiss_fftr_alloc(size, 0, nullptr, nullptr)),
          inverse(kiss_fftr_alloc(size, 1, nullptr, nullptr)) {}
    ~KissPlans() {
        kiss_fftr_free(forward);
        kiss_fftr_free(inverse);
    }
    KissPlans(const KissPlans&) = delete;
    KissPlans& operator=(const KissPlans&) = delete;
};

namespace {

std::shared_ptr<KissPlans> plansFor(int size) {
    thread_local std::map<int, std::shared_ptr<KissPlans>> cache;
    std::shared_ptr<KissPlans>& plans = cache[size];
    if (!plans) {
        auto made = std::make_shared<KissPlans>(size);
        if (!made->forward || !made->inverse)
            throw Exception(QStringLiteral("Not enough memory for an FFT of size %1").arg(size));
        plans = std::move(made);
    }
    return plans;
}

} // namespace

struct RealFft::Plans {
    std::shared_ptr<KissPlans> kiss;
    std::vector<kiss_fft_cpx> bins;
};

int PowerOfTwo(int n) {
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

RealFft::RealFft(int size) : size_(size), plans_(std::make_unique<Plans>()) {
    if (!isPowerOfTwo(size))
        throw Exception(QStringLiteral("FFT size %1 is not a power of two").arg(size));
    // The real transform of kissfft needs an even size; a single sample is its own spectrum.
    if (size < 2)
        return;
    plans_->kiss = plansFor(size);
    plans_->bins.resize(size / 2 + 1);
}

RealFft::~RealFft() = default;

void RealFft::forward(const float* in, float* spectrum) {
    if (size_ == 1) {
        spectrum[0] = in[0];
        return;
    }
    const int half = size_ / 2;
    kiss_fftr(plans_->kiss->forward, in, plans_->bins.data());
    for (int i = 0; i <= half; ++i)
        spectrum[i] = plans_->bins[i].r;
    for (int i = 1; i < half; ++i)
        spectrum[half + i] = plans_->bins[i].i;
}

void RealFft::inverse(const float* spectrum, float* out) {
    if (size_ == 1) {
        out[0] = spectrum[0];
        return;
    }
    const int half = size_ / 2;
    auto& bins = plans_->bins;
    for (int i = 0; i <= half; ++i)
        bins[i] = {spectrum[i], 0.0f};
    for (int i = 1; i < half; ++i)
        bins[i].i = spectrum[half + i];
    kiss_fftri(plans_->kiss->inverse, bins.data(), out);
    const float scale = 1.0f / static_cast<float>(size_);
    for (int i = 0; i < size_; ++i)
        out[i] *= scale;
}

} // namespace platform::fft
