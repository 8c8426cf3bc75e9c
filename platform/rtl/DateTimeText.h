#pragma once
// Dates and times as text with the original platform's pattern letters (case-insensitive):
//   d dd ddd dddd (day, day name), ddddd (short date), dddddd (long date),
//   m mm mmm mmmm (month, month name; minutes when directly after an hour), yy yyyy,
//   h hh n nn s ss z zzz, am/pm a/p ampm (switch the hours to 12-hour clock),
//   c (short date and, unless midnight, long time), t tt (short and long time),
//   "/" and ":" (printed as themselves), '...' and "..." literals; other characters are literal.
// Month and day names are English whatever the locale. The short date is "dd/mm/yyyy", the long
// date "dd mmmm yyyy", the short time "hh:nn", the long time "hh:nn:ss". An empty pattern is "c".

#include "platform/rtl/Errors.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace platform::rtl {

// Raises EConvertError for an invalid date or time and for a year outside 1 .. 9999.
QString FormatDateTime(const QString& pattern, const QDateTime& value);
QString FormatDateTime(const QString& pattern, const QDate& value); // time 00:00:00
QString FormatDateTime(const QString& pattern, const QTime& value); // date 30-Dec-1899, the zero day
QString DateTimeToStr(const QDateTime& value);                      // FormatDateTime("c", value)

} // namespace platform::rtl
