// The program's separator setting: it holds what it is given, comes from the system locale, and never
// changes what the number routines write or read.

#include "platform/rtl/Rtl.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace platform::rtl {
namespace {

// Each test changes the program-wide separators, so the fixture saves both before every test and
// writes them back after it; the next test then finds the values this one found.
class SeparatorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        decimal_ = DecimalSeparator();
        thousand_ = ThousandSeparator();
    }
    void TearDown() override {
        setDecimalSeparator(decimal_);
        setThousandSeparator(thousand_);
    }

private:
    QChar decimal_;
    QChar thousand_;
};

// The two setters are independent: setting one separator never moves the other, even when both end
// up as the same character.
TEST_F(SeparatorsTest, EachSettingKeepsWhatItIsGiven) {
    setDecimalSeparator(u',');
    setThousandSeparator(u'.');
    EXPECT_EQ(DecimalSeparator(), QChar(u','));
    EXPECT_EQ(ThousandSeparator(), QChar(u'.'));

    setDecimalSeparator(u'.');
    EXPECT_EQ(DecimalSeparator(), QChar(u'.'));
    EXPECT_EQ(ThousandSeparator(), QChar(u'.')) << "the thousands separator is a setting of its own";
    setThousandSeparator(u',');
    EXPECT_EQ(ThousandSeparator(), QChar(u','));
    EXPECT_EQ(DecimalSeparator(), QChar(u'.'));
}

TEST_F(SeparatorsTest, ResetTakesTheSystemLocalesSeparators) {
    // These are values a reset that did nothing would leave behind, so they show up as a mismatch
    // in the checks below.
    setDecimalSeparator(u'x');
    setThousandSeparator(u'y');
    resetSeparatorsFromSystem();
    const QLocale system = QLocale::system();
    // A locale without digit grouping leaves "," in place.
    const QString decimal = system.decimalPoint();
    const QString group = system.groupSeparator();
    // The reset takes only the first character of each locale string, and falls back to '.' or ','
    // when the string is empty.
    EXPECT_EQ(DecimalSeparator(), decimal.isEmpty() ? QChar(u'.') : decimal.at(0));
    EXPECT_EQ(ThousandSeparator(), group.isEmpty() ? QChar(u',') : group.at(0));
}

TEST_F(SeparatorsTest, NumberTextIgnoresTheSetting) {
    setDecimalSeparator(u',');
    setThousandSeparator(u'.');
    // With ',' and '.' set the other way round, FloatToStr still writes '.', and 1/3 comes out
    // with 15 significant digits. StrToFloat refuses "2,25" with EConvertError, and FormatFloat
    // still groups with ','.
    EXPECT_EQ(FloatToStr(1.5), "1.5");
    EXPECT_EQ(FloatToStr(1.0 / 3), "0.333333333333333");
    EXPECT_DOUBLE_EQ(StrToFloat("2.25"), 2.25);
    EXPECT_THROW(StrToFloat("2,25"), EConvertError);
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1,234.50");
}

} // namespace
} // namespace platform::rtl
