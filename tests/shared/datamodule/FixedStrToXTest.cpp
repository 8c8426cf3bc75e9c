// FixedStrToX: "." number text whatever the program's separator says, a row for a corrupted separator, and
// the separators that were in force come back.

#include "shared/fixedstrtox/FixedStrToX.h"

#include "platform/rtl/Errors.h"
#include "platform/rtl/Separators.h"
#include "tests/common/CorvelTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <functional>

namespace {

using platform::rtl::DecimalSeparator;
using platform::rtl::ThousandSeparator;

// The separators in force are saved before each test and put back after it, so a test that
// switches to "," cannot leak into the next.
class FixedStrToXTest : public corvel::test::CorvelEnv {
protected:
    void SetUp() override {
        CorvelEnv::SetUp();
        decimal_ = DecimalSeparator();
        thousand_ = ThousandSeparator();
        ASSERT_TRUE(CorvelCreateDM(corvel::dmErrorLogAndUnits));
    }
    void TearDown() override {
        platform::rtl::setDecimalSeparator(decimal_);
        platform::rtl::setThousandSeparator(thousand_);
        CorvelEnv::TearDown();
    }
    // Regional settings with "," as decimal and "." as thousands separator.
    static void setCommaSettings() {
        platform::rtl::setDecimalSeparator(u',');
        platform::rtl::setThousandSeparator(u'.');
    }
    // One text per log row in insertion order, e.g. "FixedStrToX|FloatToStr|DecimalSeparator
    // corrupted|0".
    QStringList errRows() const {
        return sql("ErrLog.DB",
                   "SELECT UnitName || '|' || FunctionName || '|' || MessageStr || '|' || Critial "
                   "FROM ErrLog ORDER BY rowid");
    }

    ventrix::test::ScriptedResponder responder_;

private:
    QChar decimal_;
    QChar thousand_;
};

// routine is the function name that each call's log row must carry. StrToFloat results are printed
// with 15 significant digits, so every entry compares as text.
struct Conversion {
    const char* routine;
    std::function<QString()> call;
    const char* expected;
};

// Every expected text uses "." for decimals and "," for grouping, e.g. "#,##0.00" on 1234.5 gives
// "1,234.50".
const Conversion kConversions[] = {
    {"FloatToStr", [] { return FixedStrToX::FloatToStr(1.0 / 3); }, "0.333333333333333"},
    {"FloatToStr", [] { return FixedStrToX::FloatToStr(1.5); }, "1.5"},
    {"FloatToStr", [] { return FixedStrToX::FloatToStr(-1234567.25); }, "-1234567.25"},
    {"StrToFloat", [] { return QString::number(FixedStrToX::StrToFloat(" -2.5E3 "), 'g', 15); }, "-2500"},
    {"StrToFloat", [] { return QString::number(FixedStrToX::StrToFloat("0.125"), 'g', 15); }, "0.125"},
    {"FormatFloat", [] { return FixedStrToX::FormatFloat("#,##0.00", 1234.5); }, "1,234.50"},
    {"FormatFloat", [] { return FixedStrToX::FormatFloat("0.0", 12.34); }, "12.3"},
};

// Each entry starts with an empty log and "," set. It must write exactly one row with criticality
// 0 and leave ',' and '.' in force. The beeps total 7, one per entry.
TEST_F(FixedStrToXTest, UnderACommaSeparatorTheTextUsesThePointAndEachCallWritesItsRow) {
    for (const Conversion& c : kConversions) {
        SCOPED_TRACE(c.routine);
        sql("ErrLog.DB", "DELETE FROM ErrLog");
        setCommaSettings();
        EXPECT_EQ(c.call(), QLatin1String(c.expected));
        EXPECT_EQ(
            errRows(),
            QStringList{
                QStringLiteral("FixedStrToX|%1|DecimalSeparator corrupted|0").arg(QLatin1String(c.routine))});
        EXPECT_EQ(DecimalSeparator(), QChar(u',')) << "the separator in force comes back";
        EXPECT_EQ(ThousandSeparator(), QChar(u'.'));
    }
    EXPECT_EQ(responder_.beeps(), int(std::size(kConversions))) << "criticality 0 beeps once a row";
}

// With the default '.' and ',' (checked at the end), no row is written and nothing beeps.
TEST_F(FixedStrToXTest, UnderThePointNothingIsLogged) {
    for (const Conversion& c : kConversions) {
        SCOPED_TRACE(c.routine);
        EXPECT_EQ(c.call(), QLatin1String(c.expected));
    }
    EXPECT_TRUE(errRows().isEmpty());
    EXPECT_EQ(responder_.beeps(), 0);
    EXPECT_EQ(DecimalSeparator(), QChar(u'.'));
    EXPECT_EQ(ThousandSeparator(), QChar(u','));
}

// Even "1,5" is refused, though "," is the decimal separator in force. The log is not cleared
// between calls, so 5 rows means one row per refused call.
TEST_F(FixedStrToXTest, TextThatIsNoNumberRaisesAndTheSeparatorStillComesBack) {
    for (const char* text : {"1,5", "abc", "", "1.5x", "--1"}) {
        SCOPED_TRACE(text);
        setCommaSettings();
        EXPECT_THROW(FixedStrToX::StrToFloat(QLatin1String(text)), platform::EConvertError);
        EXPECT_EQ(DecimalSeparator(), QChar(u','));
    }
    EXPECT_EQ(errRows().size(), 5);
}

// An apostrophe as thousands separator changes neither the output, which still groups with ",",
// nor the setting, and it writes no row.
TEST_F(FixedStrToXTest, ACorruptedThousandsSeparatorAloneIsNotLogged) {
    platform::rtl::setThousandSeparator(u'\'');
    EXPECT_EQ(FixedStrToX::FormatFloat("#,##0", 1234567), "1,234,567");
    EXPECT_EQ(ThousandSeparator(), QChar(u'\''));
    EXPECT_TRUE(errRows().isEmpty());
}

} // namespace
