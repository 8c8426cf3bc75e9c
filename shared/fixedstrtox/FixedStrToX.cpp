/*
 * Wraps three platform number conversions so each runs with "." as decimal separator, and "," as
 * thousands separator when formatting. A FixedSeparators guard on the stack saves the program's
 * separators, logs when the decimal one is not ".", and sets the fixed ones. It puts the saved
 * ones back when the wrapper returns or raises.
 */
#include "shared/fixedstrtox/FixedStrToX.h"

#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Separators.h"

namespace FixedStrToX {

namespace {

// "." (and for formatting ",") while one conversion runs; what was in force comes back afterwards, also
// when the conversion raises.
class FixedSeparators {
public:
    FixedSeparators(const char* routine, bool thousands)
        : decimal_(platform::rtl::DecimalSeparator()), thousand_(platform::rtl::ThousandSeparator()),
          thousands_(thousands) {
        // The check runs on every construction, so a wrong separator gives one log row per
        // conversion for as long as it stays.
        if (decimal_ != u'.') {
            corvel::logError(QStringLiteral("FixedStrToX"), QString::fromLatin1(routine),
                             QStringLiteral("DecimalSeparator corrupted"), corvel::errBeep);
        }
        platform::rtl::setDecimalSeparator(u'.');
        if (thousands_)
            platform::rtl::setThousandSeparator(u',');
    }
    // Restores only what the constructor changed: the thousands separator is put back only when
    // thousands_ was set.
    ~FixedSeparators() {
        platform::rtl::setDecimalSeparator(decimal_);
        if (thousands_)
            platform::rtl::setThousandSeparator(thousand_);
    }
    // Copying is deleted so that a single destructor restores the saved separators.
    FixedSeparators(const FixedSeparators&) = delete;
    FixedSeparators& operator=(const FixedSeparators&) = delete;

private:
    QChar decimal_;
    QChar thousand_;
    bool thousands_;
};

} // namespace

double StrToFloat(const QString& text) {
    const FixedSeparators fixed("StrToFloat", false);
    return platform::rtl::StrToFloat(text);
}

QString FloatToStr(double value) {
    const FixedSeparators fixed("FloatToStr", false);
    return platform::rtl::FloatToStr(value);
}

QString FormatFloat(const QString& format, double value) {
    const FixedSeparators fixed("FormatFloat", true);
    return platform::rtl::FormatFloat(format, value);
}

} // namespace FixedStrToX
