// Least-squares fits of every kind on exact data, and every error code.

#include "app/calculation/LeastSqr.h"
#include "platform/rtl/Errors.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace qvnw {
namespace {

// Outputs of one LeastSquares call, preset to values the call must replace (sums -1, error 255),
// so a field left untouched shows up as a failure.
struct Fit {
    LeastSqrCoefficients c{};
    LeastSqrVector yFit{};
    LeastSqrVector residuals{};
    double sumOfSquares = -1;
    double stdDeviation = -1;
    uint8_t error = 255;
};

// Copies the points into LeastSqrVector arrays, zero beyond the count, and passes xs.size() as the
// count; ys needs at least as many entries as xs.
Fit fit(const std::vector<double>& xs, const std::vector<double>& ys, int terms, uint8_t kind) {
    LeastSqrVector x{}, y{};
    for (size_t i = 0; i < xs.size(); ++i) {
        x[i] = xs[i];
        y[i] = ys[i];
    }
    Fit f;
    f.c.fill(99.0); // must be cleared by the call
    LeastSquares(int(xs.size()), x, y, terms, f.c, f.yFit, f.residuals, f.sumOfSquares, f.stdDeviation,
                 f.error, kind);
    return f;
}

// The y of model g at each x, in the order of xs.
std::vector<double> sampled(const std::vector<double>& xs, const std::function<double(double)>& g) {
    std::vector<double> ys;
    for (double x : xs)
        ys.push_back(g(x));
    return ys;
}

struct ExactCase {
    const char* name;
    uint8_t kind;
    int terms;
    std::vector<double> xs;
    std::function<double(double)> model;
    // Only the leading coefficients are listed; every later slot up to kLeastSqrMaxTerms must come
    // back exactly zero.
    std::vector<double> expected; // coefficients as the kind returns them
};

class ExactFit : public ::testing::TestWithParam<ExactCase> {};

TEST_P(ExactFit, RecoversTheModelsCoefficients) {
    const ExactCase& c = GetParam();
    const std::vector<double> ys = sampled(c.xs, c.model);
    const Fit f = fit(c.xs, ys, c.terms, c.kind);
    ASSERT_EQ(f.error, LSqrOk);
    for (size_t k = 0; k < c.expected.size(); ++k)
        EXPECT_NEAR(f.c[k], c.expected[k], 1e-7 * std::max(1.0, std::fabs(c.expected[k])))
            << "coefficient " << k;
    for (size_t k = c.expected.size(); k < kLeastSqrMaxTerms; ++k)
        EXPECT_EQ(f.c[k], 0.0) << "unused coefficient " << k;
    for (size_t i = 0; i < c.xs.size(); ++i) {
        EXPECT_NEAR(f.yFit[i], ys[i], 1e-7 * std::max(1.0, std::fabs(ys[i])));
        // Residuals follow the sign fitted minus observed.
        EXPECT_NEAR(f.residuals[i], f.yFit[i] - ys[i], 1e-12);
    }
    EXPECT_NEAR(f.sumOfSquares, 0.0, 1e-10);
    EXPECT_NEAR(f.stdDeviation, 0.0, 1e-5);
}

const std::vector<double> kXs{-3, -2, -1, 0.5, 1, 2, 3.5, 4};
// Power rejects x ≤ 0 and Logarithm rejects x of mixed sign, so those kinds sample only positive
// x.
const std::vector<double> kPositiveXs{0.5, 1, 1.5, 2, 3, 4, 6};

INSTANTIATE_TEST_SUITE_P(
    LeastSquares, ExactFit,
    ::testing::Values(
        ExactCase{"Exponential",
                  LSqrExponential,
                  2,
                  kXs,
                  [](double x) { return 2.5 * std::exp(0.3 * x); },
                  {2.5, 0.3}},
        ExactCase{"ExponentialNegative",
                  LSqrExponential,
                  2,
                  kXs,
                  [](double x) { return -4.0 * std::exp(-0.2 * x); },
                  {-4.0, -0.2}},
        // The exponential kinds take two terms whatever is asked.
        ExactCase{"ExponentialForcedToTwoTerms",
                  LSqrExponential,
                  1,
                  kXs,
                  [](double x) { return 1.5 * std::exp(0.1 * x); },
                  {1.5, 0.1}},
        ExactCase{"Fourier",
                  LSqrFourier,
                  6,
                  kXs,
                  [](double x) {
                      // Six Fourier terms map in order to the constant, cos x, sin x, cos 2x, sin
                      // 2x and cos 3x, the order of the expected list.
                      return 1.0 + 2.0 * std::cos(x) - 0.5 * std::sin(x) + 0.25 * std::cos(2 * x) +
                             0.75 * std::sin(2 * x) - 1.5 * std::cos(3 * x);
                  },
                  {1.0, 2.0, -0.5, 0.25, 0.75, -1.5}},
        ExactCase{"Logarithm",
                  LSqrLogarithm,
                  2,
                  kPositiveXs,
                  [](double x) { return 3.0 * std::log(2.0 * x); },
                  {3.0, 2.0}},
        ExactCase{
            "Polynomial",
            LSqrPolynomial,
            5,
            kXs,
            [](double x) { return 7.0 - 2.0 * x + 0.5 * x * x + 0.25 * x * x * x - 0.125 * x * x * x * x; },
            {7.0, -2.0, 0.5, 0.25, -0.125}},
        ExactCase{"PolynomialQuadratic",
                  LSqrPolynomial,
                  3,
                  kXs,
                  [](double x) { return 100.0 + 3.0 * x * x; },
                  {100.0, 0.0, 3.0}},
        ExactCase{
            "Power", LSqrPower, 2, kPositiveXs, [](double x) { return 1.5 * std::pow(x, 1.7); }, {1.5, 1.7}},
        ExactCase{"PowerSeries",
                  LSqrPowerSeries,
                  4,
                  kXs,
                  [](double x) { return -1.0 + 0.5 * x + 2.0 * x * x - 0.3 * x * x * x; },
                  {-1.0, 0.5, 2.0, -0.3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LeastSquares, ExactlyAsManyPointsAsTermsInterpolatesWithZeroDeviation) {
    const std::vector<double> xs{-2, 1, 3};
    const std::vector<double> ys{5, -1, 4};
    for (uint8_t kind : {LSqrPolynomial, LSqrPowerSeries}) {
        const Fit f = fit(xs, ys, 3, kind);
        ASSERT_EQ(f.error, LSqrOk);
        // The deviation divides by points minus terms, zero here, so exactly 0.0 is required
        // rather than a division by zero.
        EXPECT_EQ(f.stdDeviation, 0.0);
        for (size_t i = 0; i < xs.size(); ++i)
            EXPECT_NEAR(f.c[0] + f.c[1] * xs[i] + f.c[2] * xs[i] * xs[i], ys[i], 1e-9);
    }
}

TEST(LeastSquares, StdDeviationOfAnInexactFit) {
    // A line through four points that do not lie on one: residuals ±0.5.
    const Fit f = fit({0, 1, 2, 3}, {0.5, 0.5, 2.5, 2.5}, 2, LSqrPowerSeries);
    ASSERT_EQ(f.error, LSqrOk);
    double ss = 0;
    for (int i = 0; i < 4; ++i)
        ss += f.residuals[i] * f.residuals[i];
    EXPECT_NEAR(f.sumOfSquares, ss, 1e-12);
    // The best line is y = 0.3 + 0.8x, with residuals −0.2, 0.6, −0.6, 0.2: ss = 0.8 and the
    // deviation is sqrt(0.8 / (4 − 2)) ≈ 0.632.
    EXPECT_NEAR(f.stdDeviation, std::sqrt(ss / 2), 1e-12);
    EXPECT_GT(f.stdDeviation, 0.0);
}

struct ErrorCase {
    const char* name;
    std::vector<double> xs;
    std::vector<double> ys;
    int terms;
    uint8_t kind;
    uint8_t error;
};

class FitError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(FitError, GivesItsCodeAndClearedCoefficients) {
    const ErrorCase& c = GetParam();
    const Fit f = fit(c.xs, c.ys, c.terms, c.kind);
    EXPECT_EQ(f.error, c.error);
    // f.c was prefilled with 99, so a coefficient not cleared on the error path fails here.
    for (double v : f.c)
        EXPECT_EQ(v, 0.0);
}

// Each case names the code the call must return: one point with two terms gives bad data, not too
// few points; zero or negative terms give no terms even with no points; unknown kind 6 gives no
// terms as well.
INSTANTIATE_TEST_SUITE_P(
    LeastSquares, FitError,
    ::testing::Values(
        ErrorCase{"OnePoint", {1}, {1}, 1, LSqrPolynomial, LSqrTooFewPoints},
        // Each check overrides the one before it.
        ErrorCase{"OnePointTwoTerms", {1}, {1}, 2, LSqrPowerSeries, LSqrBadData},
        ErrorCase{"NoPointsNoTerms", {}, {}, 0, LSqrPowerSeries, LSqrNoTerms},
        ErrorCase{"OnePointNoTerms", {1}, {1}, 0, LSqrPowerSeries, LSqrNoTerms},
        ErrorCase{"NegativeTerms", {1, 2, 3}, {1, 2, 3}, -1, LSqrPowerSeries, LSqrNoTerms},
        ErrorCase{"MoreTermsThanPoints", {1, 2, 3}, {1, 2, 3}, 4, LSqrPowerSeries, LSqrBadData},
        ErrorCase{"MoreTermsThanTheArraysHold",
                  {1, 2, 3, 4, 5, 6, 7, 8},
                  {1, 2, 3, 4, 5, 6, 7, 8},
                  7,
                  LSqrPowerSeries,
                  LSqrBadData},
        ErrorCase{"ExponentialSignChange", {0, 1, 2}, {1, -2, 3}, 2, LSqrExponential, LSqrBadData},
        ErrorCase{"ExponentialZero", {0, 1, 2}, {-1, 0, -3}, 2, LSqrExponential, LSqrBadData},
        ErrorCase{"PowerSignChange", {1, 2, 3}, {-1, -2, 3}, 2, LSqrPower, LSqrBadData},
        ErrorCase{"PowerNonPositiveX", {0, 1, 2}, {1, 2, 3}, 2, LSqrPower, LSqrBadData},
        ErrorCase{"LogarithmSignChangeInX", {1, -1, 2}, {1, 2, 3}, 2, LSqrLogarithm, LSqrBadData},
        // Two coincident basis columns.
        ErrorCase{"SingularPowerSeries", {1, 1, 1}, {1, 2, 3}, 2, LSqrPowerSeries, LSqrSingular},
        ErrorCase{"UnknownKind", {1, 2, 3}, {1, 2, 3}, 2, 6, LSqrNoTerms}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LeastSquares, AZeroBasisColumnIsSingular) {
    // Every x is 0: the x column of the power series vanishes.
    const Fit f = fit({0, 0, 0}, {1, 2, 3}, 2, LSqrPowerSeries);
    EXPECT_EQ(f.error, LSqrSingular);
}

TEST(LeastSquares, PolynomialThroughPointsOfOneXRaisesInsteadOfReturningNaN) {
    // Unlike equal x with the power series, which returns LSqrSingular, the polynomial kind raises
    // EMathError from inside the call.
    EXPECT_THROW(fit({2, 2, 2}, {1, 2, 3}, 2, LSqrPolynomial), platform::EMathError);
}

TEST(LeastSquares, NegativeLogarithmKindKeepsTheSignOfX) {
    // y = a·ln(b·x) on negative x: the fit works on ln(−x) and returns b with the sign of x.
    const std::vector<double> xs{-0.5, -1, -2, -4};
    const Fit f = fit(xs, sampled(xs, [](double x) { return 2.0 * std::log(3.0 * -x); }), 2, LSqrLogarithm);
    ASSERT_EQ(f.error, LSqrOk);
    EXPECT_NEAR(f.c[0], 2.0, 1e-9);
    // b = −3 turns a·ln(b·x) into 2·ln(−3x), whose argument is positive for every negative x, so
    // the pair reproduces the sampled data.
    EXPECT_NEAR(f.c[1], -3.0, 1e-9);
}

} // namespace
} // namespace qvnw
