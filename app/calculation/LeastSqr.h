#pragma once
// LeastSqr: a linear combination of basis functions fitted to points by least squares, in six kinds that
// differ only in the transform of the data, the basis and the back-transform of the coefficients. All work
// is on fixed arrays (50 points, 6 terms); nothing is allocated.

#include <array>
#include <cstdint>

namespace qvnw {

inline constexpr int kLeastSqrMaxPoints = 50;
inline constexpr int kLeastSqrMaxTerms = 6;

using LeastSqrVector = std::array<double, kLeastSqrMaxPoints>;
using LeastSqrCoefficients = std::array<double, kLeastSqrMaxTerms>;

// Fit kinds.
enum LeastSqrKind : uint8_t {
    LSqrExponential = 0, // y = a·e^(b·x)
    LSqrFourier = 1,     // 1, cos x, sin x, cos 2x, sin 2x, cos 3x
    LSqrLogarithm = 2,   // y = a·ln(b·x)
    LSqrPolynomial = 3,  // Chebyshev fit on x scaled to -1..1, returned as an ordinary power series
    LSqrPower = 4,       // y = a·x^b
    LSqrPowerSeries = 5, // 1, x, x², … without scaling
};

// Error codes.
enum LeastSqrError : uint8_t {
    LSqrOk = 0,
    LSqrTooFewPoints = 1, // fewer than 2 points
    LSqrNoTerms = 2,      // NumTerms <= 0, or a kind that has no basis
    LSqrBadData = 3,  // more terms than points (or more than the arrays hold), or a logarithm of a value <= 0
    LSqrSingular = 4, // the normal equations are singular
};

// The outputs other than Error are meaningful only when Error is 0; Coefficients is cleared (all 0) on
// every call that passes the first checks, so a failed fit leaves zeros. More than 50 points or 6 terms give
// LSqrBadData: the arrays cannot hold them. A scale or back-transform that divides by zero (a polynomial
// through points of one x) raises EMathError; no NaN or infinity is returned.
void LeastSquares(int NumPoints, const LeastSqrVector& X, const LeastSqrVector& Y, int NumTerms,
                  LeastSqrCoefficients& Coefficients, LeastSqrVector& YFit, LeastSqrVector& Residuals,
                  double& SumOfSquares, double& StdDeviation, uint8_t& Error, uint8_t Kind);

} // namespace qvnw
