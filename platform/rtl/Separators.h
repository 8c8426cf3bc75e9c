#pragma once
// The program's decimal and thousands separator, one setting for the whole process. They start as the
// system locale has them (the user's regional settings); the program forces "." and "," at start. The
// number routines of this layer write and read "." whatever the setting says: it exists so the program
// can force it and notice when something has changed it.

#include <QChar>

namespace platform::rtl {

QChar DecimalSeparator();
void setDecimalSeparator(QChar separator);
QChar ThousandSeparator();
void setThousandSeparator(QChar separator);

// Takes both separators from the system locale again, as a change of the regional settings does.
void resetSeparatorsFromSystem();

} // namespace platform::rtl
