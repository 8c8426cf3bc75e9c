/*
 * Fits a least-squares combination of basis functions. For exponential, power and logarithm fits,
 * LeastSquares first takes logarithms of Y or X. For polynomial fits it scales X onto −1..1. It
 * then fills one basis row per point (basisRow), builds the normal equations from those rows and
 * solves them (solve). Fitted values and residuals are computed against the caller's untransformed
 * Y. Finally the coefficients are turned back into the form the fit kind describes, which for
 * polynomials means chebyshevToPowerSeries. Each stage works only on the fixed-size arrays passed
 * from the previous one.
 */
#include "app/calculation/LeastSqr.h"

#include "platform/rtl/Arithmetic.h"

#include <cmath>
#include <utility>

namespace qvnw {

namespace checked = platform::checked;

namespace {

// Any pivot or diagonal below this magnitude makes the system count as singular.
constexpr double kSingular = 1e-7;

using Matrix = std::array<std::array<double, kLeastSqrMaxTerms>, kLeastSqrMaxTerms>;
using BasisRows = std::array<std::array<double, kLeastSqrMaxTerms>, kLeastSqrMaxPoints>;

// Basis functions of one (transformed) x, NumTerms of them.
void basisRow(uint8_t kind, double x, int terms, std::array<double, kLeastSqrMaxTerms>& row) {
    switch (kind) {
    // These fits use the basis 1, x on transformed data, so c[0] is the intercept and c[1] the
    // slope.
    case LSqrExponential:
    case LSqrPower:
        row[0] = 1.0;
        row[1] = x;
        break;
    // The order is reversed here: c[0] multiplies x and c[1] is the constant. The back-transform
    // relies on this order.
    case LSqrLogarithm:
        row[0] = x;
        row[1] = 1.0;
        break;
    // Cosines go to odd positions and sines to even ones. With four terms the row is 1, cos x, sin
    // x, cos 2x, and a sine is dropped whenever the terms run out.
    case LSqrFourier: {
        row[0] = 1.0;
        const double c1 = std::cos(x);
        const double s1 = std::sin(x);
        double c = 1.0, s = 0.0; // cos and sin of (k - 1)x
        for (int k = 1; 2 * k - 1 < terms; ++k) {
            // Angle addition: cos kx and sin kx from (k - 1)x.
            const double ck = c * c1 - s * s1;
            const double sk = s * c1 + c * s1;
            row[2 * k - 1] = ck;
            if (2 * k < terms)
                row[2 * k] = sk;
            c = ck;
            s = sk;
        }
        break;
    }
    // This is the Chebyshev recurrence T_k = 2x·T_{k−1} − T_{k−2}. For example, at x 0.5 it gives
    // T2 = 2·0.5·0.5 − 1 = −0.5.
    case LSqrPolynomial:
        row[0] = 1.0;
        if (terms > 1)
            row[1] = x;
        for (int k = 2; k < terms; ++k)
            row[k] = 2.0 * x * row[k - 1] - row[k - 2];
        break;
    // Any Kind not listed here falls to the power series; LeastSquares has already rejected kinds
    // above LSqrPowerSeries.
    default: // LSqrPowerSeries
        row[0] = 1.0;
        for (int k = 1; k < terms; ++k)
            row[k] = row[k - 1] * x;
        break;
    }
}

// Gaussian elimination with partial pivoting on the n × n system; false when singular.
bool solve(Matrix& a, std::array<double, kLeastSqrMaxTerms>& b, int n, LeastSqrCoefficients& c) {
    if (n == 1) {
        if (std::fabs(a[0][0]) < kSingular)
            return false;
        c[0] = b[0] / a[0][0];
        return true;
    }
    for (int k = 0; k < n; ++k) {
        // The row with the largest magnitude in column k is swapped up, to keep the elimination
        // factors at most 1 in size.
        int pivot = k;
        for (int row = k + 1; row < n; ++row)
            if (std::fabs(a[row][k]) > std::fabs(a[pivot][k]))
                pivot = row;
        if (pivot != k) {
            std::swap(a[pivot], a[k]);
            std::swap(b[pivot], b[k]);
        } else if (std::fabs(a[k][k]) < kSingular) {
            return false;
        }
        for (int row = k + 1; row < n; ++row) {
            // A row whose entry is already near zero needs no elimination.
            if (std::fabs(a[row][k]) < kSingular)
                continue;
            const double factor = checked::div(-a[row][k], a[k][k]);
            for (int col = k; col < n; ++col)
                a[row][col] += factor * a[k][col];
            b[row] += factor * b[k];
        }
    }
    if (std::fabs(a[n - 1][n - 1]) < kSingular)
        return false;
    // Back substitution, from the last unknown upwards; each row uses the coefficients already
    // solved below it.
    for (int k = n - 1; k >= 0; --k) {
        double sum = b[k];
        for (int col = k + 1; col < n; ++col)
            sum -= a[k][col] * c[col];
        c[k] = checked::div(sum, a[k][k]);
    }
    return true;
}

// Chebyshev coefficients d (in x' = p + q·x) to power-series coefficients in x.
void chebyshevToPowerSeries(LeastSqrCoefficients& c, int n, double p, double q) {
    // Power series of each T_k in x', built by the recurrence, summed with the weights d_k.
    Matrix t{};
    // t[k][j] is the coefficient of x'^j in T_k. For example, T2 = 2x'² − 1 gives t[2][0] = −1 and
    // t[2][2] = 2.
    t[0][0] = 1.0;
    if (n > 1)
        t[1][1] = 1.0;
    for (int k = 2; k < n; ++k)
        for (int j = 0; j < n; ++j)
            t[k][j] = (j > 0 ? 2.0 * t[k - 1][j - 1] : 0.0) - t[k - 2][j];
    LeastSqrCoefficients inScaled{};
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            inScaled[j] += c[k] * t[k][j];
    // (p + q·x)^j expanded by the binomial theorem.
    LeastSqrCoefficients inX{};
    for (int j = 0; j < n; ++j) {
        double binomial = 1.0; // C(j, i)
        for (int i = 0; i <= j; ++i) {
            inX[i] += inScaled[j] * binomial * std::pow(p, j - i) * std::pow(q, i);
            // C(j, i+1) = C(j, i)·(j − i)/(i + 1), so j 3 gives 1, 3, 3, 1.
            binomial = binomial * (j - i) / (i + 1);
        }
    }
    for (int k = 0; k < n; ++k)
        c[k] = checked::finite(inX[k]);
}

} // namespace

void LeastSquares(int NumPoints, const LeastSqrVector& X, const LeastSqrVector& Y, int NumTerms,
                  LeastSqrCoefficients& Coefficients, LeastSqrVector& YFit, LeastSqrVector& Residuals,
                  double& SumOfSquares, double& StdDeviation, uint8_t& Error, uint8_t Kind) {
    // Each check overwrites the code of the one before it, so the code returned is that of the
    // last check that fails. For example, 1 point with 2 terms gives LSqrBadData and not
    // LSqrTooFewPoints.
    Error = LSqrOk;
    if (NumPoints < 2)
        Error = LSqrTooFewPoints;
    if (NumTerms <= 0)
        Error = LSqrNoTerms;
    if (NumPoints < NumTerms || NumPoints > kLeastSqrMaxPoints || NumTerms > kLeastSqrMaxTerms)
        Error = LSqrBadData;
    // The coefficients are cleared before any early return, so a rejected call leaves zeros.
    Coefficients.fill(0.0);
    if (Error != LSqrOk)
        return;
    if (Kind > LSqrPowerSeries) {
        Error = LSqrNoTerms;
        return;
    }

    const bool logY = Kind == LSqrExponential || Kind == LSqrPower;
    // These kinds always fit two terms whatever NumTerms the caller passes, but the checks above
    // use the caller's value.
    if (Kind == LSqrExponential || Kind == LSqrLogarithm || Kind == LSqrPower)
        NumTerms = 2;

    // Transform the data.
    LeastSqrVector x = X;
    LeastSqrVector y = Y;
    double sign = 1.0;
    if (logY) {
        // The sign comes from Y[0], and every Y must share it, since a zero or an opposite sign is
        // rejected. The logarithm is taken of the magnitude. For example, Y −2 and −8 give sign −1
        // and y ln 2 and ln 8.
        sign = Y[0] >= 0 ? 1.0 : -1.0;
        for (int i = 0; i < NumPoints; ++i) {
            if (sign * Y[i] <= 0) {
                Error = LSqrBadData;
                return;
            }
            y[i] = std::log(sign * Y[i]);
        }
    }
    // X is never flipped for the power fit, so every X must be positive.
    if (Kind == LSqrPower) {
        for (int i = 0; i < NumPoints; ++i) {
            if (X[i] <= 0) {
                Error = LSqrBadData;
                return;
            }
            x[i] = std::log(X[i]);
        }
    }
    if (Kind == LSqrLogarithm) {
        sign = X[0] >= 0 ? 1.0 : -1.0;
        for (int i = 0; i < NumPoints; ++i) {
            if (sign * X[i] <= 0) {
                Error = LSqrBadData;
                return;
            }
            x[i] = std::log(sign * X[i]);
        }
    }
    double p = 0.0, q = 1.0;
    // X is mapped linearly onto −1..1, where the Chebyshev basis is well conditioned. For example,
    // X from 10 to 20 gives q 0.2 and p −3, so 10 maps to −1 and 20 to 1.
    if (Kind == LSqrPolynomial) {
        double minX = X[0], maxX = X[0];
        for (int i = 1; i < NumPoints; ++i) {
            minX = std::min(minX, X[i]);
            maxX = std::max(maxX, X[i]);
        }
        q = checked::div(2.0, maxX - minX);
        p = -(minX + maxX) * q / 2.0;
        for (int i = 0; i < NumPoints; ++i)
            x[i] = p + q * X[i];
    }

    // Basis rows and the normal equations.
    BasisRows basis{};
    for (int i = 0; i < NumPoints; ++i)
        basisRow(Kind, x[i], NumTerms, basis[i]);
    Matrix a{};
    std::array<double, kLeastSqrMaxTerms> b{};
    // These are the normal equations A[r][c] = Σ basis_r·basis_c and b[r] = Σ basis_r·y.
    for (int r = 0; r < NumTerms; ++r) {
        for (int c = 0; c < NumTerms; ++c) {
            double sum = 0.0;
            for (int i = 0; i < NumPoints; ++i)
                sum += basis[i][r] * basis[i][c];
            a[r][c] = sum;
        }
        double sum = 0.0;
        for (int i = 0; i < NumPoints; ++i)
            sum += basis[i][r] * y[i];
        b[r] = sum;
    }
    LeastSqrCoefficients c{};
    if (!solve(a, b, NumTerms, c)) {
        Error = LSqrSingular;
        return;
    }
    // The coefficients are checked here, before the fitted values and residuals are computed from
    // them.
    for (int k = 0; k < NumTerms; ++k)
        checked::finite(c[k]);

    // Fitted values and residuals against the Y passed in.
    SumOfSquares = 0.0;
    for (int i = 0; i < NumPoints; ++i) {
        double fit = 0.0;
        for (int k = 0; k < NumTerms; ++k)
            fit += basis[i][k] * c[k];
        // Log-fitted values are turned back into Y's scale and sign, so the residuals compare
        // against the caller's Y.
        YFit[i] = logY ? sign * checked::exp(fit) : fit;
        Residuals[i] = YFit[i] - Y[i];
        SumOfSquares += Residuals[i] * Residuals[i];
    }
    // The degrees of freedom are NumPoints − NumTerms. An exactly determined fit has none and
    // reports 0.
    StdDeviation = NumPoints == NumTerms ? 0.0 : checked::sqrt(SumOfSquares / (NumPoints - NumTerms));

    // Back-transform the coefficients.
    switch (Kind) {
    case LSqrExponential:
    case LSqrPower:
        // The fit gives ln a in c[0], so a = sign·e^c0, while the exponent b stays in c[1].
        c[0] = sign * checked::exp(c[0]);
        break;
    case LSqrLogarithm:
        // The fit c0·ln x + c1 equals c0·ln(b·x) with ln b = c1 / c0, so b = e^(c1/c0) carries the
        // sign of X.
        c[1] = sign * checked::exp(checked::div(c[1], c[0]));
        break;
    case LSqrPolynomial:
        chebyshevToPowerSeries(c, NumTerms, p, q);
        break;
    default:
        break;
    }
    // Terms beyond NumTerms stay 0, since c starts zeroed.
    Coefficients = c;
}

} // namespace qvnw
