/*
 * Keeps one process-wide pair of separator characters in a function-local static, filled from the
 * system locale the first time any accessor runs. Each getter and setter loads or stores the
 * UTF-16 code atomically, so a thread may read while another sets. resetSeparatorsFromSystem
 * overwrites both from the locale, one after the other.
 */
#include "platform/rtl/Separators.h"

#include <QLocale>
#include <atomic>

namespace platform::rtl {

namespace {

// An empty locale string gives the fallback, for example no group separator gives ','; otherwise
// only the first UTF-16 unit is kept.
QChar firstOf(const QString& text, char16_t fallback) {
    return text.isEmpty() ? QChar(fallback) : text.at(0);
}

struct SeparatorSetting {
    std::atomic<char16_t> decimal;
    std::atomic<char16_t> thousand;

    SeparatorSetting() { fromSystem(); }
    void fromSystem() {
        const QLocale system = QLocale::system();
        decimal = firstOf(system.decimalPoint(), u'.').unicode();
        thousand = firstOf(system.groupSeparator(), u',').unicode();
    }
};

SeparatorSetting& setting() {
    static SeparatorSetting s;
    return s;
}

} // namespace

QChar DecimalSeparator() {
    return QChar(setting().decimal.load());
}

void setDecimalSeparator(QChar separator) {
    setting().decimal = separator.unicode();
}

QChar ThousandSeparator() {
    return QChar(setting().thousand.load());
}

void setThousandSeparator(QChar separator) {
    setting().thousand = separator.unicode();
}

void resetSeparatorsFromSystem() {
    setting().fromSystem();
}

} // namespace platform::rtl
