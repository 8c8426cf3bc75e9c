/*
 * Tests checked floating-point and integer arithmetic, where each operation either returns the
 * expected value or throws one exact exception class carrying a fixed message. Each test lists
 * MathCase rows (a label, a deferred call, the fault it must raise and the value it must give
 * otherwise) and passes them to run. run compares plain results with EXPECT_DOUBLE_EQ and hands
 * faulting rows to expectFault, which checks the thrown object's class and message against one
 * shared table. Round and Trunc are checked on their own tables, and Divisor is compared bit for
 * bit with div.
 */
#include "platform/rtl/Arithmetic.h"
#include "tests/platform/rtl/LocaleFixture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <typeinfo>

namespace platform::rtl::test {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::nan("");
constexpr qint64 lowest = std::numeric_limits<qint64>::min();

// ZeroDivide and DivByZero are different faults: the map below ties the first to floating-point
// division and the second to integer division. None means the call must return normally.
enum class Fault { None, ZeroDivide, InvalidOp, Overflow, DivByZero, IntOverflow };

// call is held as a std::function so the operation runs inside run or expectFault, where a throw
// can be caught and checked.
struct MathCase {
    const char* what;
    std::function<double()> call;
    Fault fault;
    double expected = 0; // when fault is None
};

// The exception must be of the exact class with the platform's message.
void expectFault(const MathCase& c) {
    // A reference to type_info is enough because typeid yields an object that lives until the
    // program ends.
    struct Expected {
        const std::type_info& type;
        const char* message;
    };
    static const std::map<Fault, Expected> expected = {
        {Fault::ZeroDivide, {typeid(EZeroDivide), "Floating point division by zero"}},
        {Fault::InvalidOp, {typeid(EInvalidOp), "Invalid floating point operation"}},
        {Fault::Overflow, {typeid(EOverflow), "Floating point overflow"}},
        {Fault::DivByZero, {typeid(EDivByZero), "Division by zero"}},
        {Fault::IntOverflow, {typeid(EIntOverflow), "Integer overflow"}},
    };
    // If the call returns, the failure also prints the value it gave. An exception that does not
    // derive from EMathError is not caught here, so gtest reports it as an error of the whole
    // test.
    try {
        const double value = c.call();
        ADD_FAILURE() << "no exception, got " << value;
    } catch (const EMathError& e) {
        // at throws for Fault::None, which has no entry, so this must only be reached for faulting
        // rows, as run ensures.
        const Expected& want = expected.at(c.fault);
        // typeid of the caught reference gives the thrown object's own class, so a subclass of the
        // expected class would not match.
        EXPECT_EQ(typeid(e), want.type);
        EXPECT_EQ(e.message(), QString::fromLatin1(want.message));
    }
}

void run(std::initializer_list<MathCase> cases) {
    for (const MathCase& c : cases) {
        SCOPED_TRACE(c.what);
        // EXPECT_DOUBLE_EQ allows a few units in the last place. For example, ln(exp(1)) may miss
        // 1 by one rounding step and still passes.
        if (c.fault == Fault::None)
            EXPECT_DOUBLE_EQ(c.call(), c.expected);
        else
            expectFault(c);
    }
}

class ArithmeticTest : public LocaleTest {};

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. -2^63 is exactly a
// double and is exactly qint64's lowest value.
TEST_P(ArithmeticTest, RoundHalvesToEven) {
    const struct {
        double value;
        qint64 rounded;
    } cases[] = {{2.5, 2},
                 {3.5, 4},
                 {-2.5, -2},
                 {-3.5, -4},
                 {0.5, 0},
                 {1.5, 2},
                 {2.4999, 2},
                 {2.5001, 3},
                 {-0.4, 0},
                 {1e15, 1000000000000000},
                 {-9223372036854775808.0, lowest}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Round(c.value), c.rounded);
    }
}

// The fraction is dropped toward zero, so -2.9 gives -2 and -0.999 gives 0.
TEST_P(ArithmeticTest, TruncTowardZero) {
    const struct {
        double value;
        qint64 truncated;
    } cases[] = {{2.9, 2}, {-2.9, -2}, {0.999, 0}, {-0.999, 0}, {7, 7}, {-9223372036854775808.0, lowest}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Trunc(c.value), c.truncated);
    }
}

// 9223372036854775808.0 is 2^63, one more than qint64's highest value, so it is refused while
// -2^63 above is accepted. The casts to double only let the lambdas fit MathCase.
TEST_P(ArithmeticTest, RoundAndTruncRefuseWhatNoIntegerHolds) {
    for (const double value : {nan, inf, -inf, 9223372036854775808.0, 1e19, -1e19}) {
        SCOPED_TRACE(value);
        run({{"Round", [value] { return double(Round(value)); }, Fault::InvalidOp},
             {"Trunc", [value] { return double(Trunc(value)); }, Fault::InvalidOp}});
    }
}

// A nonzero value over either signed zero raises ZeroDivide, while 0/0, inf/inf or any nan operand
// raises InvalidOp. 1e308/1e-308 would be 1e616, far beyond double's range, so it raises Overflow.
// 1/inf returns 0 without a fault.
TEST_P(ArithmeticTest, Division) {
    using namespace checked;
    run({
        {"6 / 3", [] { return div(6, 3); }, Fault::None, 2},
        {"1 / 4", [] { return div(1, 4); }, Fault::None, 0.25},
        {"1 / inf", [] { return div(1, inf); }, Fault::None, 0},
        {"1 / 0", [] { return div(1, 0); }, Fault::ZeroDivide},
        {"-1 / -0", [] { return div(-1, -0.0); }, Fault::ZeroDivide},
        {"0 / 0", [] { return div(0, 0); }, Fault::InvalidOp},
        {"nan / 1", [] { return div(nan, 1); }, Fault::InvalidOp},
        {"1 / nan", [] { return div(1, nan); }, Fault::InvalidOp},
        {"huge / tiny", [] { return div(1e308, 1e-308); }, Fault::Overflow},
        {"inf / inf", [] { return div(inf, inf); }, Fault::InvalidOp},
    });
}

// A divisor used again and again divides as div does, bit for bit (a power of two by its reciprocal),
// with div's faults.
TEST_P(ArithmeticTest, DivisorDividesAsDiv) {
    using namespace checked;
    const double divisors[] = {1, 2, 0.5, -4, 1024, 0x1p-1022, 0x1p1023, 0x1p-1074, 3, 0.1, 1000, -7.25};
    const double values[] = {0,     -0.0,       1,         -1,       3.3, 1e-310, 0x1.fffffffffffffp1023,
                             1e308, 123456.789, -2.5e-300, 0x1p-1074};
    for (double d : divisors) {
        // One Divisor is built per divisor and reused for every value, which is the use being
        // checked.
        const Divisor by(d);
        for (double v : values) {
            SCOPED_TRACE(testing::Message() << v << " / " << d);
            double expected = 0;
            bool raised = false;
            // div's outcome is the reference. If it throws, divide must throw some EMathError too,
            // of any subclass.
            try {
                expected = div(v, d);
            } catch (const EMathError&) {
                raised = true;
            }
            if (raised) {
                EXPECT_THROW(by.divide(v), EMathError);
                continue;
            }
            const double got = by.divide(v);
            // memcmp compares every bit, so 0.0 and -0.0 count as different here, unlike with
            // EXPECT_EQ on doubles.
            EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << got << " != " << expected;
        }
    }
    // An infinite dividend over a finite divisor raises Overflow rather than giving inf. 1e10
    // divided by 2^-1074 exceeds double's range, so it also raises Overflow.
    run({
        {"nan / 2", [] { return Divisor(2).divide(nan); }, Fault::InvalidOp},
        {"inf / 2", [] { return Divisor(2).divide(inf); }, Fault::Overflow},
        {"1 / 0", [] { return Divisor(0).divide(1); }, Fault::ZeroDivide},
        {"0 / 0", [] { return Divisor(0).divide(0); }, Fault::InvalidOp},
        {"huge / tiny power of two", [] { return Divisor(0x1p-1074).divide(1e10); }, Fault::Overflow},
    });
}

// 1.7e308 + 1.7e308 is 3.4e308, above the largest double (about 1.8e308), so it raises Overflow.
// inf - inf and 0 * inf have no defined value, so they raise InvalidOp.
TEST_P(ArithmeticTest, SumsAndProducts) {
    using namespace checked;
    run({
        {"1 + 2", [] { return add(1, 2); }, Fault::None, 3},
        {"1 - 2", [] { return sub(1, 2); }, Fault::None, -1},
        {"1.5 * 4", [] { return mul(1.5, 4); }, Fault::None, 6},
        {"max + max", [] { return add(1.7e308, 1.7e308); }, Fault::Overflow},
        {"-max - max", [] { return sub(-1.7e308, 1.7e308); }, Fault::Overflow},
        {"1e200 * 1e200", [] { return mul(1e200, 1e200); }, Fault::Overflow},
        {"inf - inf", [] { return add(inf, -inf); }, Fault::InvalidOp},
        {"0 * inf", [] { return mul(0, inf); }, Fault::InvalidOp},
        {"nan + 1", [] { return add(nan, 1); }, Fault::InvalidOp},
        {"1 - nan", [] { return sub(1, nan); }, Fault::InvalidOp},
    });
}

// sqrt and log10 are qualified so the <cmath> functions of the same names are not chosen or made
// ambiguous. A zero argument of ln or log10 raises ZeroDivide, and a negative one raises
// InvalidOp. exp(-1000) underflows to 0 without a fault. -8 to the power 1/3 raises InvalidOp
// because the exponent is not a whole number. nan^0 raises InvalidOp, although std::pow would give
// 1.
TEST_P(ArithmeticTest, RootsLogarithmsAndPowers) {
    using namespace checked;
    run({
        {"sqrt 4", [] { return checked::sqrt(4); }, Fault::None, 2},
        {"sqrt 0", [] { return checked::sqrt(0); }, Fault::None, 0},
        {"sqrt -1", [] { return checked::sqrt(-1); }, Fault::InvalidOp},
        {"sqrt nan", [] { return checked::sqrt(nan); }, Fault::InvalidOp},
        {"ln e", [] { return ln(std::exp(1.0)); }, Fault::None, 1},
        {"ln 0", [] { return ln(0); }, Fault::ZeroDivide},
        {"ln -1", [] { return ln(-1); }, Fault::InvalidOp},
        {"log10 1000", [] { return checked::log10(1000); }, Fault::None, 3},
        {"log10 0", [] { return checked::log10(0); }, Fault::ZeroDivide},
        {"log10 -5", [] { return checked::log10(-5); }, Fault::InvalidOp},
        {"exp 0", [] { return checked::exp(0); }, Fault::None, 1},
        {"exp -1000", [] { return checked::exp(-1000); }, Fault::None, 0},
        {"exp 1000", [] { return checked::exp(1000); }, Fault::Overflow},
        {"2 ^ 10", [] { return power(2, 10); }, Fault::None, 1024},
        {"-2 ^ 3", [] { return power(-2, 3); }, Fault::None, -8},
        {"4 ^ 0.5", [] { return power(4, 0.5); }, Fault::None, 2},
        {"0 ^ 0", [] { return power(0, 0); }, Fault::None, 1},
        {"0 ^ 2", [] { return power(0, 2); }, Fault::None, 0},
        {"0 ^ -1", [] { return power(0, -1); }, Fault::ZeroDivide},
        {"-8 ^ 1/3", [] { return power(-8, 1.0 / 3); }, Fault::InvalidOp},
        {"10 ^ 400", [] { return power(10, 400); }, Fault::Overflow},
        {"nan ^ 0", [] { return power(nan, 0); }, Fault::InvalidOp},
    });
}

// finite returns finite values unchanged, raises InvalidOp for nan and raises Overflow for either
// infinity.
TEST_P(ArithmeticTest, FiniteGuard) {
    run({
        {"1.5", [] { return checked::finite(1.5); }, Fault::None, 1.5},
        {"nan", [] { return checked::finite(nan); }, Fault::InvalidOp},
        {"inf", [] { return checked::finite(inf); }, Fault::Overflow},
        {"-inf", [] { return checked::finite(-inf); }, Fault::Overflow},
    });
}

// intDiv truncates toward zero (-7 div 2 is -3), and intMod takes the dividend's sign (-7 mod 3 is
// -1). lowest div -1 would be 2^63, which no qint64 holds, so it raises IntOverflow, whereas
// lowest mod -1 is simply 0.
TEST_P(ArithmeticTest, IntegerDivision) {
    using namespace checked;
    run({
        {"7 div 2", [] { return double(intDiv(7, 2)); }, Fault::None, 3},
        {"-7 div 2", [] { return double(intDiv(-7, 2)); }, Fault::None, -3},
        {"1 div 0", [] { return double(intDiv(1, 0)); }, Fault::DivByZero},
        {"lowest div -1", [] { return double(intDiv(lowest, -1)); }, Fault::IntOverflow},
        {"7 mod 3", [] { return double(intMod(7, 3)); }, Fault::None, 1},
        {"-7 mod 3", [] { return double(intMod(-7, 3)); }, Fault::None, -1},
        {"5 mod 0", [] { return double(intMod(5, 0)); }, Fault::DivByZero},
        {"lowest mod -1", [] { return double(intMod(lowest, -1)); }, Fault::None, 0},
    });
}

TEST_P(ArithmeticTest, EveryFaultIsAMathError) {
    // Callers catch EMathError once for all of them.
    EXPECT_THROW(checked::div(1, 0), EMathError);
    EXPECT_THROW(checked::intDiv(1, 0), EMathError);
    // A math fault can also be caught as platform::Exception.
    EXPECT_THROW(checked::sqrt(-1), platform::Exception);
}

// The TEST_P cases above are parameterized and run for each parameter this line instantiates.
RTL_UNDER_BOTH_LOCALES(ArithmeticTest);

} // namespace
} // namespace platform::rtl::test
