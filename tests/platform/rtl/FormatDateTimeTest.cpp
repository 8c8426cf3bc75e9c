/*
 * Tests FormatDateTime and DateTimeToStr, which turn a pattern of letters into text for a
 * date-time, a date or a time. The fixture holds one fixed value, and check runs a table of
 * pattern and text pairs against a value. The tests cover letter counts, when "mm" means minutes,
 * 12-hour markers, quoted literals, the default formats, English names, the date-only and
 * time-only overloads, and the EConvertError raised for invalid values and for years outside 1 to
 * 9999.
 */
#include "platform/rtl/DateTimeText.h"
#include "tests/platform/rtl/LocaleFixture.h"

namespace platform::rtl::test {
namespace {

struct DateCase {
    const char* pattern;
    const char* text;
};

class FormatDateTimeTest : public LocaleTest {
protected:
    // A Saturday afternoon, with milliseconds below 100 to show the padding.
    const QDateTime when{QDate(2009, 3, 7), QTime(14, 5, 9, 42)};

    // Each pattern is set as the trace, so a failure names the pattern that gave the wrong text.
    void check(const QDateTime& value, std::initializer_list<DateCase> cases) {
        for (const DateCase& c : cases) {
            SCOPED_TRACE(c.pattern);
            EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.pattern), value), QString::fromUtf8(c.text));
        }
    }
};

// Letter case makes no difference: "DD MMM YYYY" and "dd mmm yyyy" both give "07 Mar 2009".
// "HH:MM" gives minutes because MM follows an hour.
TEST_P(FormatDateTimeTest, PatternsOfTheSystem) {
    check(when, {
                    {"dd-mmm-yyyy hh:nn:ss", "07-Mar-2009 14:05:09"},
                    {"DD mmm YYYY", "07 Mar 2009"},
                    {"dd mmm yyyy", "07 Mar 2009"},
                    {"DD MMM YYYY", "07 Mar 2009"},
                    {"HH:MM", "14:05"},
                    {"hh:nn", "14:05"},
                    {"hh:mm:ss", "14:05:09"},
                    {"dd/mmm/yyyy hh:nn", "07/Mar/2009 14:05"},
                    {"dd mmm yyyy  hh:nn:ss:zzz", "07 Mar 2009  14:05:09:042"},
                    {"hh:nn:ss:zzz", "14:05:09:042"},
                    {"dd-mmm-yyyy   hh:mm:ss", "07-Mar-2009   14:05:09"},
                    {"dd mmmm yyyy", "07 March 2009"},
                    {"dd.mm.yyyy", "07.03.2009"},
                    {"dd.mm.yy", "07.03.09"},
                    {"dd MMM yyyy  hh:nn", "07 Mar 2009  14:05"},
                });
}

// A single letter is unpadded (h:n:s.z gives 14:5:9.42), while a doubled one pads to two digits.
// "y" gives two year digits and "yyy" gives four. "ddddd" and "dddddd" give the whole short and
// long date.
TEST_P(FormatDateTimeTest, LetterCounts) {
    check(when, {
                    {"d/m/yy", "7/3/09"},
                    {"y", "09"},
                    {"yyy", "2009"},
                    {"ddd dddd", "Sat Saturday"},
                    {"ddddd", "07/03/2009"},
                    {"dddddd", "07 March 2009"},
                    {"mmm mmmm", "Mar March"},
                    {"h:n:s.z", "14:5:9.42"},
                    {"yyyy-mm-dd", "2009-03-07"},
                    {"mm/dd", "03/07"},
                });
}

// "mm" means minutes only when the letter just before it is an hour, and month otherwise. An
// unquoted x counts as that letter, but quoted text does not.
TEST_P(FormatDateTimeTest, MinutesOnlyDirectlyAfterHours) {
    check(when, {
                    {"hh mm", "14 05"},
                    {"h:m", "14:5"},
                    {"hh:nn mm", "14:05 03"}, // the letter before is "n": month
                    {"mm hh", "03 14"},
                    {"hh'x'mm", "14x05"}, // quoted text is no letter
                    {"hhxmm", "14x03"},   // a literal letter is
                });
}

// A marker turns only the hour just before it into a 12-hour value, so 14 becomes 2. It is copied
// in the case it is written, except that "ampm" gives "PM". "ax" is no marker, so the hour stays
// 14.
TEST_P(FormatDateTimeTest, TwelveHourClock) {
    const QDateTime midnight(QDate(2009, 3, 7), QTime(0, 30));
    const QDateTime noon(QDate(2009, 3, 7), QTime(12, 0));
    check(when, {
                    {"hh:nn am/pm", "02:05 pm"},
                    {"h:nn AM/PM", "2:05 PM"},
                    {"h:nn Am/pM", "2:05 pM"}, // the marker is copied as written
                    {"h a/p", "2 p"},
                    {"h A/P", "2 P"},
                    {"h ampm", "2 PM"},
                    {"hh:nn 'am/pm'", "14:05 am/pm"}, // quoted: no switch
                    {"hh h am/pm", "14 2 pm"},        // only the hour right before the marker
                    {"h ax", "14 ax"},
                });
    // Hours 0 and 12 both show as 12: 00:30 gives "12:30 am" and noon gives "12 pm".
    check(midnight, {{"h:nn am/pm", "12:30 am"}, {"hh a/p", "12 a"}});
    check(noon, {{"h am/pm", "12 pm"}});
}

// Text in single or double quotes is copied without its quotes, and an unclosed quote runs to the
// end of the pattern. Other characters that are no letters are copied unchanged.
TEST_P(FormatDateTimeTest, LiteralsAndSeparators) {
    check(when, {
                    {"'Date:' dd", "Date: 07"},
                    {"\"h\"hh", "h14"},
                    {"hh'h'nn", "14h05"},
                    {"dd 'unclosed", "07 unclosed"},
                    {"x", "x"},
                    {"dd/mm", "07/03"},
                    {"hh:nn", "14:05"},
                    {"[dd]", "[07]"},
                });
}

// "c" and the empty pattern give the date and the long time, but at exactly midnight they give the
// date alone. "t" gives hours and minutes, and "tt" adds seconds. DateTimeToStr gives the same
// text as "c".
TEST_P(FormatDateTimeTest, DefaultFormats) {
    const QDateTime midnight(QDate(2009, 3, 7), QTime(0, 0));
    check(when,
          {{"c", "07/03/2009 14:05:09"}, {"", "07/03/2009 14:05:09"}, {"t", "14:05"}, {"tt", "14:05:09"}});
    check(midnight, {{"c", "07/03/2009"}, {"C", "07/03/2009"}});
    EXPECT_EQ(DateTimeToStr(when), QStringLiteral("07/03/2009 14:05:09"));
}

// The names stay English for each locale this suite is run under.
TEST_P(FormatDateTimeTest, EnglishNamesWhateverTheLocale) {
    const char* const months[][2] = {{"Jan", "January"}, {"Feb", "February"}, {"Mar", "March"},
                                     {"Apr", "April"},   {"May", "May"},      {"Jun", "June"},
                                     {"Jul", "July"},    {"Aug", "August"},   {"Sep", "September"},
                                     {"Oct", "October"}, {"Nov", "November"}, {"Dec", "December"}};
    for (int m = 1; m <= 12; ++m) {
        const QDate date(2010, m, 1);
        EXPECT_EQ(FormatDateTime(QStringLiteral("mmm"), date), QLatin1String(months[m - 1][0]));
        EXPECT_EQ(FormatDateTime(QStringLiteral("mmmm"), date), QLatin1String(months[m - 1][1]));
    }
    // 2 Jan 2011 was a Sunday.
    const char* const days[][2] = {{"Sun", "Sunday"},    {"Mon", "Monday"},   {"Tue", "Tuesday"},
                                   {"Wed", "Wednesday"}, {"Thu", "Thursday"}, {"Fri", "Friday"},
                                   {"Sat", "Saturday"}};
    for (int d = 0; d < 7; ++d) {
        const QDate date(2011, 1, 2 + d);
        EXPECT_EQ(FormatDateTime(QStringLiteral("ddd"), date), QLatin1String(days[d][0]));
        EXPECT_EQ(FormatDateTime(QStringLiteral("dddd"), date), QLatin1String(days[d][1]));
    }
}

TEST_P(FormatDateTimeTest, DateAndTimeOverloads) {
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd mmm yyyy hh:nn"), QDate(2009, 3, 7)),
              QStringLiteral("07 Mar 2009 00:00"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("hh:nn:ss"), QTime(8, 1, 2)), QStringLiteral("08:01:02"));
    // The time-only overload formats its date letters as 30 December 1899.
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd-mm-yyyy"), QTime(8, 1, 2)), QStringLiteral("30-12-1899"));
    // Years are zero-padded to four digits, and "yy" of 2000 gives "00".
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy"), QDate(5, 1, 1)), QStringLiteral("0005"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("yy"), QDate(2000, 1, 1)), QStringLiteral("00"));
}

// Null values and impossible dates raise EConvertError.
TEST_P(FormatDateTimeTest, InvalidValuesRaise) {
    EXPECT_THROW(FormatDateTime(QStringLiteral("dd"), QDateTime()), EConvertError);
    EXPECT_THROW(FormatDateTime(QStringLiteral("dd"), QDate()), EConvertError);
    EXPECT_THROW(FormatDateTime(QStringLiteral("hh"), QTime()), EConvertError);
    try {
        // 30 February gives an invalid QDate. The message must name the pattern that was used.
        FormatDateTime(QStringLiteral("dd-mmm-yyyy"), QDate(2009, 2, 30));
        ADD_FAILURE() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("dd-mmm-yyyy"))) << e.what();
    }
}

TEST_P(FormatDateTimeTest, YearsOutsideOneToNineThousandNineHundredNinetyNineRaise) {
    // The patterns have no sign and at most four digits for a year: "yyyy" of the year -44 was "0-44".
    const struct {
        QDateTime value;
        const char* pattern;
    } refused[] = {
        {QDateTime(QDate(-44, 3, 15), QTime(12, 0)), "yyyy"},
        {QDateTime(QDate(-1, 12, 31), QTime(23, 59)), "dd mmm yy"},
        {QDateTime(QDate(10000, 1, 1), QTime(0, 0)), "dd/mm/yyyy"},
        {QDateTime(QDate(10000, 1, 1), QTime(0, 0)), "hh:nn"}, // even without a date letter
        {QDateTime(QDate(-4713, 11, 25), QTime(0, 0)), ""},
    };
    // Each refusal must name the year, the pattern in single quotes and the allowed range. The
    // date-only overload must refuse the same value.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.value.toString(Qt::ISODate).toStdString() + " " + c.pattern);
        const QString pattern = QString::fromLatin1(c.pattern);
        try {
            FormatDateTime(pattern, c.value);
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.message().contains(QString::number(c.value.date().year()))) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("'%1'").arg(pattern))) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("1 to 9999"))) << e.what();
        }
        EXPECT_THROW(FormatDateTime(pattern, c.value.date()), EConvertError);
    }
    // DateTimeToStr uses the same year check.
    EXPECT_THROW(DateTimeToStr(QDateTime(QDate(-44, 3, 15), QTime(12, 0))), EConvertError);
    // The first and the last year still have their text.
    check(QDateTime(QDate(1, 1, 1), QTime(0, 0)), {{"dd/mm/yyyy", "01/01/0001"}, {"yy", "01"}});
    // Years 1 and 9999, the ends of the range, still format normally.
    check(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)),
          {{"dd/mm/yyyy hh:nn:ss", "31/12/9999 23:59:59"}});
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy"), QDate(1, 1, 1)), QStringLiteral("0001"));
}

RTL_UNDER_BOTH_LOCALES(FormatDateTimeTest);

} // namespace
} // namespace platform::rtl::test
