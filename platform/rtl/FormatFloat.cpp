/*
 * Writes a double by a pattern of "0" and "#" placeholders, ".", ",", "E+"/"E-" and quoted
 * literals, in up to three ";"-separated sections for positive, negative and zero values.
 * FormatFloat first tries two shortcuts for plain fixed patterns such as "0.00". For any other
 * pattern, it rounds the 15-digit decimal of the value to what the chosen section can show. fill()
 * then pads and trims the digits, and Writer walks the section's tokens to print them. The Layout
 * read from the section must be the one the Filled digits were made for, since Writer indexes
 * both.
 */
#include "platform/rtl/NumberText.h"

#include "platform/rtl/Decimal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace platform::rtl {

namespace {

using detail::Decimal;

enum class Kind { Literal, IntDigit, FracDigit, Point, Exponent };

struct Token {
    Kind kind;
    QStringView text;      // Literal: the characters to copy; Exponent: the "E" as written
    bool plusSign = false; // Exponent: "E+" prints "+" for positive exponents
    int digits = 0;        // Exponent: minimum number of digits
};

// What one section asks for, read once before the value is rounded.
struct Layout {
    std::vector<Token> tokens;
    int intCount = 0; // "0" and "#" before the point
    int minInt = 0;   // integer digits always shown: from the first "0" on
    int fracCount = 0;
    int minFrac = 0; // fraction digits always shown: up to the last "0"
    bool thousands = false;
    bool scientific = false;
};

struct Section {
    QStringView text;
    int index = 0; // 0 positive, 1 negative, 2 zero, after falling back
};

bool isQuote(QChar c) {
    return c == u'\'' || c == u'"';
}

// Index just past the quoted text that starts at `open`; an unclosed quote runs to the end.
qsizetype skipQuoted(QStringView s, qsizetype open) {
    const qsizetype close = s.indexOf(s[open], open + 1);
    return close < 0 ? s.size() : close + 1;
}

// Up to three sections; anything after a third ";" is never used.
std::array<QStringView, 3> splitSections(QStringView pattern) {
    std::array<QStringView, 3> sections;
    size_t count = 0;
    qsizetype start = 0;
    // Quoted text is skipped whole, so "0;'a;b'" is two sections, not three.
    for (qsizetype i = 0; i < pattern.size();) {
        if (isQuote(pattern[i])) {
            i = skipQuoted(pattern, i);
        } else if (pattern[i] == u';') {
            sections[count++] = pattern.sliced(start, i - start);
            start = ++i;
            if (count == sections.size())
                return sections;
        } else {
            ++i;
        }
    }
    sections[count] = pattern.sliced(start);
    return sections;
}

// When no section is given for the wanted case, the first section is used and index 0 is reported,
// which later decides whether a minus is added.
Section choose(const std::array<QStringView, 3>& sections, int index) {
    if (!sections[index].isEmpty())
        return {sections[index], index};
    return {sections[0], 0};
}

bool isExponentAt(QStringView s, qsizetype i) {
    return (s[i] == u'E' || s[i] == u'e') && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-');
}

Layout scanSection(QStringView s) {
    Layout layout;
    layout.tokens.reserve(static_cast<size_t>(s.size()));
    bool point = false;
    int firstIntZero = -1;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        if (isQuote(c)) {
            const qsizetype end = skipQuoted(s, i);
            // A closed quote is dropped at both ends ("'kg'" gives kg); an unclosed one makes the
            // rest of the section literal.
            const qsizetype textEnd = (end > i + 1 && s[end - 1] == c) ? end - 1 : end;
            layout.tokens.push_back({Kind::Literal, s.sliced(i + 1, textEnd - i - 1)});
            i = end;
            continue;
        }
        if (c == u'0' || c == u'#') {
            if (point) {
                ++layout.fracCount;
                if (c == u'0')
                    layout.minFrac = layout.fracCount;
                layout.tokens.push_back({Kind::FracDigit, {}});
            } else {
                if (c == u'0' && firstIntZero < 0)
                    firstIntZero = layout.intCount;
                ++layout.intCount;
                layout.tokens.push_back({Kind::IntDigit, {}});
            }
        } else if (c == u'.' && !point) {
            point = true;
            layout.tokens.push_back({Kind::Point, {}});
        } else if (c == u',') {
            // A comma anywhere before the point turns on grouping and prints nothing; a comma
            // after the point is dropped.
            layout.thousands = layout.thousands || !point;
        } else if (!layout.scientific && isExponentAt(s, i)) {
            layout.scientific = true;
            Token exponent{Kind::Exponent, s.sliced(i, 1), s[i + 1] == u'+'};
            i += 2;
            while (i < s.size() && s[i] == u'0') {
                ++exponent.digits;
                ++i;
            }
            layout.tokens.push_back(exponent);
            continue;
        } else {
            layout.tokens.push_back({Kind::Literal, s.sliced(i, 1)});
        }
        ++i;
    }
    // Example "#,#00": intCount 4, first zero at index 2, so minInt = 4 - 2 = 2.
    layout.minInt = firstIntZero < 0 ? 0 : layout.intCount - firstIntZero;
    return layout;
}

// Scientific keeps one significant digit per placeholder (at least one), and fixed keeps digits up
// to fracCount places after the point. Example 1234.5678 with "0.00": digits 12345678, exponent 4,
// so 6 digits stay and the following 7 rounds them up to 123457.
void roundFor(const Layout& layout, Decimal& d) {
    if (layout.scientific)
        detail::roundDigits(d, std::max(1, layout.intCount + layout.fracCount));
    else
        detail::roundDigits(d, d.exponent + layout.fracCount);
}

// The digits that fill the placeholders, already padded and trimmed as the section asks.
struct Filled {
    std::string intDigits;
    std::string fracDigits;
    int exponent = 0;
};

std::string slice(const std::string& s, int from, int count) {
    if (from >= static_cast<int>(s.size()) || count <= 0)
        return {};
    return s.substr(static_cast<size_t>(from), static_cast<size_t>(count));
}

Filled fill(const Layout& layout, const Decimal& d) {
    Filled f;
    if (!d.isZero()) {
        // Scientific notation puts as many digits before the point as the section has places for;
        // fixed notation as many as the value has (none, and leading zeros after it, below 0.1).
        const int before = layout.scientific ? layout.intCount : d.exponent;
        if (layout.scientific)
            f.exponent = d.exponent - layout.intCount;
        if (before >= 0) {
            f.intDigits = slice(d.digits, 0, before);
            f.intDigits.resize(static_cast<size_t>(before), '0');
            f.fracDigits = slice(d.digits, before, layout.fracCount);
        } else {
            // Example 0.012 with "0.000": digits 12, exponent -1, so one zero and then "12" fill
            // the three places as "012".
            f.fracDigits.assign(static_cast<size_t>(std::min(-before, layout.fracCount)), '0');
            f.fracDigits += slice(d.digits, 0, layout.fracCount - static_cast<int>(f.fracDigits.size()));
        }
    }
    // Zeros past the last "0" placeholder are trimmed again, so "0.0#" writes 2.5 as "2.5" and 2
    // as "2.0".
    f.fracDigits.resize(static_cast<size_t>(layout.fracCount), '0');
    while (static_cast<int>(f.fracDigits.size()) > layout.minFrac && f.fracDigits.back() == '0')
        f.fracDigits.pop_back();
    // Leading zeros are added only up to minInt: for 0.5, "#.00" writes ".50" and "0.00" writes
    // "0.50".
    if (static_cast<int>(f.intDigits.size()) < layout.minInt)
        f.intDigits.insert(0, static_cast<size_t>(layout.minInt) - f.intDigits.size(), '0');
    return f;
}

class Writer {
public:
    Writer(const Layout& layout, const Filled& filled) : layout_(layout), f_(filled) {}

    QString write(bool minus) {
        out_.reserve(static_cast<qsizetype>(layout_.tokens.size() + f_.intDigits.size()) + 8);
        if (minus)
            out_ += u'-';
        int intIndex = 0;
        size_t fracIndex = 0;
        for (const Token& t : layout_.tokens) {
            switch (t.kind) {
            case Kind::Literal:
                out_ += t.text;
                break;
            case Kind::IntDigit:
                intDigit(intIndex++);
                break;
            case Kind::FracDigit:
                if (fracIndex < f_.fracDigits.size())
                    out_ += QLatin1Char(f_.fracDigits[fracIndex]);
                ++fracIndex;
                break;
            case Kind::Point:
                // With no integer placeholders, the integer digits are printed at the point, with
                // grouping. When no fraction digit is left the point is omitted, so "0.##" writes
                // 3 as "3".
                if (layout_.intCount == 0)
                    intPositions(static_cast<int>(f_.intDigits.size()) - 1, 0);
                if (!f_.fracDigits.empty())
                    out_ += u'.';
                break;
            case Kind::Exponent:
                exponent(t);
                break;
            }
        }
        return out_;
    }

private:
    // Placeholder k stands for one digit position counted from the units; the first one also
    // takes every higher digit the value has.
    void intDigit(int k) {
        // Example "#,##0" with integer digits 1234567: placeholder 0 stands for position 3 and
        // writes positions 6 down to 3 as "1,234,". The other three write 5, 6 and 7, giving
        // "1,234,567".
        const int position = layout_.intCount - 1 - k;
        const int highest = static_cast<int>(f_.intDigits.size()) - 1;
        if (k == 0)
            intPositions(highest, position);
        else if (position <= highest)
            intPositions(position, position);
    }

    void intPositions(int from, int to) {
        const int size = static_cast<int>(f_.intDigits.size());
        for (int q = from; q >= to; --q) {
            out_ += QLatin1Char(f_.intDigits[static_cast<size_t>(size - 1 - q)]);
            if (layout_.thousands && q > 0 && q % 3 == 0)
                out_ += u',';
        }
    }

    void exponent(const Token& t) {
        out_ += t.text;
        if (f_.exponent < 0)
            out_ += u'-';
        else if (t.plusSign)
            out_ += u'+';
        const QString digits = QString::number(std::abs(f_.exponent));
        for (qsizetype i = digits.size(); i < t.digits; ++i)
            out_ += u'0';
        out_ += digits;
    }

    const Layout& layout_;
    const Filled& f_;
    QString out_;
};

// "0", "0.0", "0.00", ..: the patterns every stored number text is written with. Returns the number of
// decimals, or -1 for any other pattern.
int plainFixedDecimals(const QString& pattern) {
    // "0" gives 0 and "0.00" gives 2. "0." (size 2), "00" and patterns over 17 characters, which
    // would have more than 15 decimals, give -1.
    const qsizetype n = pattern.size();
    if (n == 0 || pattern[0] != u'0' || n == 2 || n > 17)
        return -1;
    if (n == 1)
        return 0;
    if (pattern[1] != u'.')
        return -1;
    for (qsizetype i = 2; i < n; ++i)
        if (pattern[i] != u'0')
            return -1;
    return static_cast<int>(n - 2);
}

// The same text the general path writes for a plain fixed pattern, without reading the pattern each time:
// curves of thousands of samples are written this way.
QString formatPlainFixed(Decimal d, int decimals) {
    // Example 0.05 with one decimal: digits 5, exponent -1, kept to 0 digits; the 5 rounds up to
    // digits 1, exponent 0, written "0.1". A value rounded to zero gets no minus. The caller keeps
    // exponent <= 18 and decimals <= 15, so at most 35 characters reach text.
    detail::roundDigits(d, d.exponent + decimals);
    char text[48];
    int t = 0;
    if (!d.isZero() && d.negative)
        text[t++] = '-';
    const int len = static_cast<int>(d.digits.size());
    const auto digitAt = [&](int k) { return k >= 0 && k < len ? d.digits[static_cast<size_t>(k)] : '0'; };
    if (d.isZero() || d.exponent <= 0) {
        text[t++] = '0';
    } else {
        for (int k = 0; k < d.exponent; ++k)
            text[t++] = digitAt(k);
    }
    if (decimals > 0) {
        text[t++] = '.';
        for (int k = 0; k < decimals; ++k)
            text[t++] = d.isZero() ? '0' : digitAt(d.exponent + k);
    }
    return QString::fromLatin1(text, t);
}

// nearest is written as an unsigned integer with the point placed decimals digits from its right,
// and the sign is taken from value. Example: nearest 5 with two decimals is padded to 005 and
// printed "0.05". A zero nearest gets no minus.
bool tryFormatPlainFixedScaled(double value, int decimals, QString& out) {
    double nearest = 0;
    if (!detail::scaledNearest(value, decimals, nearest))
        return false;
    auto q = static_cast<quint64>(nearest);
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + q % 10);
        q /= 10;
    } while (q > 0);
    const bool zero = n == 1 && digits[0] == '0';
    while (n <= decimals)
        digits[n++] = '0';
    char text[32];
    int t = 0;
    if (!zero && value < 0)
        text[t++] = '-';
    for (int k = n - 1; k >= 0; --k) {
        text[t++] = digits[k];
        if (k == decimals && decimals > 0)
            text[t++] = '.';
    }
    out = QString::fromLatin1(text, t);
    return true;
}

} // namespace

QString FormatFloat(const QString& pattern, double value) {
    detail::finiteForText(value);
    if (pattern.isEmpty())
        return FloatToStr(value);
    const int decimals = plainFixedDecimals(pattern);
    QString fast;
    if (decimals >= 0 && tryFormatPlainFixedScaled(value, decimals, fast))
        return fast;
    Decimal d = detail::toDecimal15(value);
    if (decimals >= 0 && d.exponent <= 18)
        return formatPlainFixed(std::move(d), decimals);
    const auto sections = splitSections(pattern);
    // The case is picked from the value before section rounding: 2 for zero, 1 for negative, 0 for
    // positive.
    const int wanted = d.isZero() ? 2 : d.negative ? 1 : 0;
    Section section = choose(sections, wanted);
    if (section.text.isEmpty())
        return FloatToStr(value);
    Layout layout = scanSection(section.text);
    // Fixed notation gives up on values it cannot show digit by digit.
    if (!layout.scientific && d.exponent > 18)
        return FloatToStr(value);
    roundFor(layout, d);
    // A value that rounds to zero under its section switches to the zero section and that
    // section's layout: 0.001 with "0.0;-0.0;'nil'" prints "nil".
    if (d.isZero() && wanted != 2) {
        section = choose(sections, 2);
        if (section.text.isEmpty())
            return FloatToStr(0.0);
        layout = scanSection(section.text);
    }
    // Only a negative value printed by the first section gets an automatic minus; a negative
    // section writes its own sign text.
    const bool minus = !d.isZero() && d.negative && section.index == 0;
    return Writer(layout, fill(layout, d)).write(minus);
}

double detail::roundFixedByText(double value, int decimals) {
    detail::finiteForText(value);
    // The result is the number that the fixed text shows, read back, so it matches what
    // FormatFloat would print for the same decimals.
    return StrToFloat(FormatFloat(FixedPattern(decimals), value));
}

// 0 or fewer decimals give "0", and 3 gives "0.000": the forms plainFixedDecimals recognizes.
QString FixedPattern(int decimals) {
    if (decimals <= 0)
        return QStringLiteral("0");
    return QStringLiteral("0.") + QString(decimals, u'0');
}

} // namespace platform::rtl
