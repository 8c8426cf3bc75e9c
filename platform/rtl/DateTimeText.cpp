/*
 * Turns a date and time into text by walking a pattern once, left to right, with a Formatter that
 * holds the date, the time and the growing output. Each run of one repeated letter is a group,
 * which letter() writes before returning how many pattern characters it used. The named formats
 * (c, t, ddddd, dddddd) are expanded by calling append() again on their own patterns. The public
 * overloads first reject invalid values, then supply midnight or the 1899-12-30 date for the part
 * the caller left out.
 */
#include "platform/rtl/DateTimeText.h"

namespace platform::rtl {

namespace {

const char* const shortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const longMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
// Indexed by QDate::dayOfWeek() % 7, so Sunday first.
const char* const shortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const longDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// These are patterns in the same letter set and go through append(); the "mm" in the short date
// follows no hour, so it stays the month.
const QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
const QString longDateFormat = QStringLiteral("dd mmmm yyyy");
const QString shortTimeFormat = QStringLiteral("hh:nn");
const QString longTimeFormat = QStringLiteral("hh:nn:ss");

bool startsWith(QStringView s, qsizetype at, QLatin1String word) {
    return s.sliced(at).startsWith(word, Qt::CaseInsensitive);
}

class Formatter {
public:
    Formatter(const QDate& date, const QTime& time) : date_(date), time_(time) {}

    // out_ is never cleared, so a second format() call on the same Formatter appends to the first
    // result.
    QString format(QStringView pattern) {
        append(pattern.isEmpty() ? QStringView(u"c") : pattern);
        return out_;
    }

private:
    // Quoted text is copied without its quotes, and an unclosed quote copies the rest of the
    // pattern. Any other non-letter is copied as it stands.
    void append(QStringView p) {
        QChar lastToken;
        for (qsizetype i = 0; i < p.size();) {
            const QChar c = p[i];
            if (c == u'\'' || c == u'"') {
                const qsizetype close = p.indexOf(c, i + 1);
                const qsizetype end = close < 0 ? p.size() : close;
                out_ += p.sliced(i + 1, end - i - 1);
                i = close < 0 ? p.size() : close + 1;
                continue;
            }
            QChar token = c.toUpper();
            if (token < u'A' || token > u'Z') {
                out_ += c;
                ++i;
                continue;
            }
            // "m" right after an hour means minutes, as in "hh:mm".
            if (token == u'M' && lastToken == u'H')
                token = u'N';
            // Only letters update lastToken, so the ":" in "hh:mm" keeps the hour-then-m rule
            // alive. The run below compares the letter as written, so "mm" after an hour is still
            // one group.
            lastToken = token;
            int count = 1;
            while (i + count < p.size() && p[i + count].toUpper() == c.toUpper())
                ++count;
            // letter() may use more characters than the run (an "am/pm" marker is five) or fewer
            // (an unknown letter uses one).
            i += letter(p, i, token, count);
        }
    }

    // Writes one letter group; returns how many pattern characters it used.
    qsizetype letter(QStringView p, qsizetype i, QChar token, int count) {
        switch (token.unicode()) {
        case u'Y':
            // Up to two y's give the last two digits zero-padded (2005 -> "05"); three or more
            // give the year padded to four.
            count <= 2 ? number(date_.year() % 100, 2) : number(date_.year(), 4);
            return count;
        case u'M':
            month(count);
            return count;
        case u'D':
            day(count);
            return count;
        case u'H':
            // With a marker ahead, (h + 11) % 12 + 1 maps 0 to 12 and 13 to 1. One letter gives no
            // padding; two or more pad to two digits.
            number(twelveHourClock(p, i + count) ? (time_.hour() + 11) % 12 + 1 : time_.hour(),
                   count > 1 ? 2 : 0);
            return count;
        case u'N':
            number(time_.minute(), count > 1 ? 2 : 0);
            return count;
        case u'S':
            number(time_.second(), count > 1 ? 2 : 0);
            return count;
        case u'Z':
            number(time_.msec(), count > 2 ? 3 : 0);
            return count;
        case u'T':
            append(count == 1 ? shortTimeFormat : longTimeFormat);
            return count;
        // Midnight is also the time the QDate overload passes, so a plain date prints as the short
        // date alone.
        case u'C':
            append(shortDateFormat);
            if (time_ != QTime(0, 0)) {
                out_ += u' ';
                append(longTimeFormat);
            }
            return count;
        case u'A':
            return amPm(p, i);
        default:
            out_ += p[i];
            return 1;
        }
    }

    // One or two m's pad the month to that width ("m" -> "3", "mm" -> "03"); three give the short
    // name, four or more the long one.
    void month(int count) {
        if (count <= 2)
            number(date_.month(), count);
        else
            out_ +=
                QLatin1String(count == 3 ? shortMonths[date_.month() - 1] : longMonths[date_.month() - 1]);
    }

    // dayOfWeek() gives Monday 1 .. Sunday 7, and % 7 puts Sunday at 0 to match the name tables.
    // Six or more d's give the long date.
    void day(int count) {
        const int weekday = date_.dayOfWeek() % 7;
        if (count <= 2)
            number(date_.day(), count);
        else if (count == 3)
            out_ += QLatin1String(shortDays[weekday]);
        else if (count == 4)
            out_ += QLatin1String(longDays[weekday]);
        else
            append(count == 5 ? shortDateFormat : longDateFormat);
    }

    // "a/p" copies the chosen letter from the pattern, keeping its case: at 15:00 "A/P" gives "P".
    // "ampm" always writes upper-case. An "a" that starts no marker is copied alone.
    qsizetype amPm(QStringView p, qsizetype i) {
        const bool pm = time_.hour() >= 12;
        if (startsWith(p, i, QLatin1String("am/pm"))) {
            out_ += p.sliced(pm ? i + 3 : i, 2); // as written: "AM/PM" gives "PM", "am/pm" "pm"
            return 5;
        }
        if (startsWith(p, i, QLatin1String("a/p"))) {
            out_ += p[pm ? i + 2 : i];
            return 3;
        }
        if (startsWith(p, i, QLatin1String("ampm"))) {
            out_ += pm ? QLatin1String("PM") : QLatin1String("AM");
            return 4;
        }
        out_ += p[i];
        return 1;
    }

    // An am/pm marker before the next hour letter switches this hour to the 12-hour clock.
    static bool twelveHourClock(QStringView p, qsizetype from) {
        for (qsizetype i = from; i < p.size(); ++i) {
            const QChar c = p[i];
            // Quoted text is skipped, so a marker inside quotes does not count; an unclosed quote
            // ends the search with no marker.
            if (c == u'\'' || c == u'"') {
                const qsizetype close = p.indexOf(c, i + 1);
                if (close < 0)
                    return false;
                i = close;
            } else if (c == u'h' || c == u'H') {
                return false;
            } else if ((c == u'a' || c == u'A') &&
                       (startsWith(p, i, QLatin1String("am/pm")) || startsWith(p, i, QLatin1String("a/p")) ||
                        startsWith(p, i, QLatin1String("ampm")))) {
                return true;
            }
        }
        return false;
    }

    void number(int value, int width) {
        const QString digits = QString::number(value);
        for (qsizetype i = digits.size(); i < width; ++i)
            out_ += u'0';
        out_ += digits;
    }

    const QDate date_;
    const QTime time_;
    QString out_;
};

// The patterns write the year with at most four digits and no sign: other years have no text.
const QDate& writableDate(const QDate& date, const QString& pattern) {
    if (date.year() < 1 || date.year() > 9999)
        throw EConvertError(
            QStringLiteral("Cannot format a date of the year %1 (pattern '%2'): dates must lie in the years "
                           "1 to 9999")
                .arg(date.year())
                .arg(pattern));
    return date;
}

} // namespace

QString FormatDateTime(const QString& pattern, const QDateTime& value) {
    if (!value.isValid())
        throw EConvertError(
            QStringLiteral("Cannot format an invalid date and time (pattern '%1')").arg(pattern));
    return Formatter(writableDate(value.date(), pattern), value.time()).format(pattern);
}

QString FormatDateTime(const QString& pattern, const QDate& value) {
    if (!value.isValid())
        throw EConvertError(QStringLiteral("Cannot format an invalid date (pattern '%1')").arg(pattern));
    return Formatter(writableDate(value, pattern), QTime(0, 0)).format(pattern);
}

QString FormatDateTime(const QString& pattern, const QTime& value) {
    if (!value.isValid())
        throw EConvertError(QStringLiteral("Cannot format an invalid time (pattern '%1')").arg(pattern));
    return Formatter(QDate(1899, 12, 30), value).format(pattern);
}

QString DateTimeToStr(const QDateTime& value) {
    return FormatDateTime(QStringLiteral("c"), value);
}

} // namespace platform::rtl
