// A curve holds what its text lines read back as, and gives back as text what was written into it.

#include "app/calculation/Curve.h"
#include "app/calculation/CalculateCore.h"
#include "platform/rtl/Errors.h"
#include "platform/rtl/LineText.h"
#include "platform/rtl/NumberText.h"
#include "tests/app/calculation/TextCalls.h"

#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <stdexcept>

namespace qvnw::test {
namespace {

using calc::Curve;
using platform::rtl::FormatFloat;
using platform::rtl::StrToFloat;

// The message a failed read raised, empty when it did not raise.
QString readError(const Curve& curve, int index) {
    try {
        // The value is thrown away; only whether at() raised, and with which message, matters to
        // the callers.
        curve.at(index);
    } catch (const platform::Exception& e) {
        return e.message();
    }
    return {};
}

// The StrToFloat side of readError: the message StrToFloat itself raises on the text, empty if it
// parses, so a curve's read error can be shown to be the very same one.
QString textError(const QString& text) {
    try {
        StrToFloat(text);
    } catch (const platform::Exception& e) {
        return e.message();
    }
    return {};
}

// Spaces around a number, exponent form, a negative zero and a twelve-digit whole part are each
// held to StrToFloat's own result for the same line.
TEST(Curve, ReadsEveryLineAsStrToFloatDoes) {
    const QStringList lines{"12.34", "-0.05", " 7 ", "1e3", "0", "-0", "123456789012.5"};
    const Curve curve = Curve::fromText(lines);
    ASSERT_EQ(curve.size(), lines.size());
    for (int i = 0; i < curve.size(); ++i)
        EXPECT_EQ(curve.at(i), StrToFloat(lines[i])) << lines[i].toStdString();
}

TEST(Curve, ALineThatIsNoNumberRaisesOnlyWhenItIsRead) {
    // fromText accepts "1,5" and "abc" without complaint; only at() on those lines raises, so a
    // curve can be built from a list that is partly unreadable.
    const Curve curve = Curve::fromText({"1.5", "1,5", "abc"});
    EXPECT_EQ(curve.at(0), 1.5);
    EXPECT_FALSE(readError(curve, 1).isEmpty());
    EXPECT_EQ(readError(curve, 1), textError("1,5"));
    EXPECT_EQ(readError(curve, 2), textError("abc"));
    // Beyond matching the message, the raised type must be EConvertError.
    EXPECT_THROW(curve.at(2), platform::EConvertError);
}

TEST(Curve, ALineTheListDoesNotHaveRaises) {
    // Index 2 is one past the last of two lines and -1 is before the first; reads, writes and
    // swaps each raise platform::Exception for them.
    Curve curve = Curve::fromText({"1", "2"});
    EXPECT_THROW(curve.at(2), platform::Exception);
    EXPECT_THROW(curve.at(-1), platform::Exception);
    EXPECT_THROW(curve.set(2, 1.0, 2), platform::Exception);
    EXPECT_THROW(curve.swap(0, 5), platform::Exception);
}

TEST(Curve, AWrittenValueIsWhatItsTextReadsBack) {
    Curve curve;
    const double values[] = {1.005, -0.004, 2.675, 99.995, 1234.5678, -7.25, 0.125, 1e20, -3.14159};
    // Each value goes in twice, with 2 then 1 decimals, so even indexes hold "0.00" text and odd
    // ones "0.0"; i / 2 maps back, e.g. i = 5 is the one-decimal copy of values[2] = 2.675.
    for (double v : values) {
        curve.append(v, 2);
        curve.append(v, 1);
    }
    const QStringList text = curve.toText();
    ASSERT_EQ(text.size(), curve.size());
    for (int i = 0; i < curve.size(); ++i) {
        const double v = values[i / 2];
        const QString expected = FormatFloat(i % 2 == 0 ? "0.00" : "0.0", v);
        EXPECT_EQ(text[i], expected) << v;
        // The stored value is what the formatted text reads back as, not v itself.
        EXPECT_EQ(curve.at(i), StrToFloat(expected)) << v;
    }
}

TEST(Curve, LinesNeverWrittenKeepTheirText) {
    QStringList lines{"10", "abc", "3.000", "-0"};
    Curve curve = Curve::fromText(lines);
    curve.set(1, 2.5, 2);
    curve.set(3, -0.001, 2); // rounds to zero, which is written without a sign
    // Only lines set since reading are rewritten: "10" and "3.000" keep their original spelling,
    // though the curve would write 3 as "3.00".
    curve.writeTo(lines);
    EXPECT_EQ(lines, (QStringList{"10", "2.50", "3.000", "0.00"}));
    EXPECT_EQ(curve.at(1), 2.5);
}

TEST(Curve, ANumberThatCannotBeWrittenRaisesAndLeavesTheCurveAsItWas) {
    // FormatFloat refuses NaN and infinities ("NAN" would break the next read of the curve): so does a curve.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double bad : {inf, -inf, nan}) {
        SCOPED_TRACE(bad);
        QStringList lines{"1.5", "x"};
        Curve curve = Curve::fromText(lines);
        // A good write comes first so the test can see that no failed write undoes or overwrites
        // it.
        curve.set(0, 2.25, 2);
        EXPECT_THROW(curve.set(0, bad, 2), platform::EInvalidOp);
        EXPECT_THROW(curve.set(1, bad, 1), platform::EInvalidOp);
        EXPECT_THROW(curve.setGeneral(0, bad), platform::EInvalidOp);
        EXPECT_THROW(curve.append(bad, 2), platform::EInvalidOp);
        EXPECT_THROW(curve.fill(bad, 2), platform::EInvalidOp);
        // None of the five failing calls changed the count, the written 2.25 or the unreadable
        // "x".
        EXPECT_EQ(curve.size(), 2);
        EXPECT_EQ(curve.at(0), 2.25);
        EXPECT_EQ(readError(curve, 1), textError("x"));
        curve.writeTo(lines);
        EXPECT_EQ(lines, (QStringList{"2.25", "x"}));
        // Written over with a number, the line reads again.
        curve.set(1, 4.0, 2);
        EXPECT_EQ(curve.at(1), 4.0);
        EXPECT_EQ(curve.toText()[1], "4.00");
    }
}

TEST(Curve, FillWritesEveryLine) {
    QStringList lines{"1", "x", "3"};
    Curve curve = Curve::fromText(lines);
    // fill overwrites the unreadable "x" too; after 1.006 at two decimals every line reads 1.01,
    // the value of its text.
    curve.fill(0.0, 1);
    curve.writeTo(lines);
    EXPECT_EQ(lines, (QStringList{"0.0", "0.0", "0.0"}));
    EXPECT_EQ(curve.at(1), 0.0);
    curve.fill(1.006, 2);
    EXPECT_EQ(curve.toText(), (QStringList{"1.01", "1.01", "1.01"}));
    EXPECT_EQ(curve.at(2), 1.01);
}

TEST(Curve, SwapMovesValuesTextsAndUnreadableLines) {
    QStringList lines{"1", "x", "3"};
    Curve curve = Curve::fromText(lines);
    curve.set(2, 3.333, 2);
    curve.swap(0, 1);
    curve.swap(1, 2);
    // Line 0 now holds "x", line 1 the written 3.33, line 2 the "1" read from line 0.
    EXPECT_EQ(readError(curve, 0), textError("x"));
    EXPECT_EQ(curve.at(1), 3.33);
    EXPECT_EQ(curve.at(2), 1.0);
    QStringList text{"?", "?", "?"};
    Curve written;
    for (int i = 0; i < 3; ++i)
        written.append(i + 0.5, 1);
    // Swapping the two outer written lines: 0.5 and 2.5 trade places in the text as well, while
    // 1.5 stays in the middle.
    written.swap(0, 2);
    written.writeTo(text);
    EXPECT_EQ(text, (QStringList{"2.5", "1.5", "0.5"}));
}

TEST(Curve, WrittenToAListItTakesTheCurvesLength) {
    QStringList text{"stale", "stale", "stale"};
    Curve curve;
    curve.append(1, 2);
    // writeTo resizes its target: three stale lines become one, and after clear() the list ends
    // empty.
    curve.writeTo(text);
    EXPECT_EQ(text, QStringList{"1.00"});
    curve.clear();
    curve.writeTo(text);
    EXPECT_TRUE(text.isEmpty());
}

TEST(Curve, FromMemoTextReadsTheLinesTheLineCodecGives) {
    // CRLF, bare LF, bare CR and blank lines: fromMemo must split as lines::read does, so counts,
    // errors and values match a curve made from those lines.
    const QString text = QStringLiteral("1.25\r\n-3\nabc\r\r\n\n7.5\r\n");
    const QStringList lines = platform::rtl::lines::read(text);
    const Curve memo = Curve::fromMemo(text);
    const Curve listed = Curve::fromText(lines);
    ASSERT_EQ(memo.size(), lines.size());
    for (int i = 0; i < memo.size(); ++i) {
        // Comparing error strings covers blank and unreadable lines alike; values are compared
        // only where the line reads.
        EXPECT_EQ(readError(memo, i), readError(listed, i)) << i;
        if (readError(listed, i).isEmpty()) {
            EXPECT_EQ(memo.at(i), listed.at(i)) << i;
        }
    }
    EXPECT_TRUE(Curve::fromMemo(QString()).isEmpty());
}

TEST(Curve, GeneralFormatLinesReadAsFloatToStrWritesThem) {
    Curve curve = Curve::fromText({"0", "0"});
    // 0.1 + 0.2 is written in FloatToStr's general form as "0.3" and reads back as exactly 0.3, so
    // the stored value follows the text, not the sum.
    curve.setGeneral(0, 0.1 + 0.2);
    curve.setGeneral(1, 1.0 / 3);
    EXPECT_EQ(curve.toText(), (QStringList{"0.3", "0.333333333333333"}));
    EXPECT_EQ(curve.at(0), 0.3);
    EXPECT_EQ(curve.at(1), StrToFloat("0.333333333333333"));
    EXPECT_THROW(curve.setGeneral(2, 1), platform::Exception);
}

TEST(Curve, AppendedLinesReadAsTheyDidInTheirCurve) {
    const Curve source = Curve::fromText({"1.5", "x"});
    Curve copy;
    copy.appendLine(source, 1);
    copy.appendLine(source, 0);
    EXPECT_EQ(readError(copy, 0), textError("x"));
    EXPECT_EQ(copy.at(1), 1.5);
    EXPECT_THROW(copy.appendLine(source, 2), platform::Exception);
}

TEST(EngineMeansOnCurves, SumAndMeanAsTheTextListsGiveThem) {
    // A fixed seed keeps every run the same; the curve versions of AddCurveFromIndex and MeanCurve
    // are held to the text-list versions, first generation with whole numbers.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> sample(0, 99999);
    for (bool firstGen : {false, true}) {
        QStringList textSum;
        Curve curveSum;
        for (int row = 0; row < 6; ++row) {
            // Rows of different lengths, four-decimal samples (whole numbers for the first generation).
            QStringList raw;
            const int n = 40 + row * 3;
            for (int i = 0; i < n; ++i)
                raw << (firstGen ? QString::number(sample(random))
                                 : FormatFloat("0.0000", sample(random) / 10000.0));
            // Each row starts at its own index, e.g. row 5: n = 40 + 15 = 55, z = 35 mod 55 = 35.
            const int z = (row * 7) % n;
            text::AddCurveFromIndex(textSum, raw, z);
            calc::AddCurveFromIndex(curveSum, Curve::fromText(raw), z);
        }
        EXPECT_EQ(calc::MeanCurve(curveSum, 6, firstGen), text::MeanCurve(textSum, 6, firstGen));
    }
}

TEST(CurveOnText, WritesBackWhatWasWrittenBeforeAnError) {
    QStringList lines{"1", "2", "3"};
    try {
        // The curve on the list writes its set lines back when the scope is left, even by an
        // exception: 9.999 at two decimals becomes "10.00", unset lines stay.
        CurveOnText curve(lines);
        curve.curve().set(0, 9.999, 2);
        throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(lines, (QStringList{"10.00", "2", "3"}));
}

} // namespace
} // namespace qvnw::test
