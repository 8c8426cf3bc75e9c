/*
 * Keeps a curve as one double per line, together with how that line was last written: as read, in
 * a fixed number of decimals, or in the general format. A line that is not a number holds NaN and
 * has its text kept in a map under its index. Reading (fromText, fromMemo) stores values as read
 * and postpones the conversion error until at() touches that line. Every write first rounds the
 * value to what its text would read back as. writeTo rebuilds text only for written lines and
 * leaves lines kept as read with the text the target list already has.
 */
#include "app/calculation/Curve.h"

#include "platform/rtl/Errors.h"
#include "platform/rtl/LineText.h"
#include "platform/rtl/NumberText.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

namespace qvnw::calc {

using platform::rtl::FloatToStr;
using platform::rtl::FormatFloat;

namespace {

// NaN marks a line that is not a number; at() and textOf test for it.
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// Patterns up to two decimals come from the table. Longer ones are built, so 3 gives "0.000".
QString fixedPattern(int decimals) {
    static const QString patterns[] = {QStringLiteral("0"), QStringLiteral("0.0"), QStringLiteral("0.00")};
    if (decimals < int(std::size(patterns)))
        return patterns[decimals];
    return QStringLiteral("0.") + QString(decimals, u'0');
}

} // namespace

void Curve::appendRead(QStringView line) {
    double value = 0;
    if (platform::rtl::TryStrToFloat(line, value)) {
        appendAsRead(value);
        return;
    }
    // size() is taken before the append, so the key is the index the new line is about to get.
    unreadable_.emplace(size(), line.toString());
    appendAsRead(kNotANumber);
}

Curve Curve::fromText(const QStringList& lines) {
    Curve curve;
    curve.reserve(int(lines.size()));
    for (const QString& line : lines)
        curve.appendRead(line);
    return curve;
}

Curve Curve::fromMemo(const QString& text) {
    Curve curve;
    // Number lines are short: a guess that spares most of the growing.
    curve.reserve(int(text.size() / 6));
    platform::rtl::lines::forEachValue(
        text, [&](double value) { curve.appendAsRead(value); },
        [&](QStringView line) { curve.appendRead(line); });
    return curve;
}

void Curve::indexError(int index) {
    throw platform::Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void Curve::unreadable(int index) const {
    // StrToFloat raises its own error for the line's text; the throw below only states it.
    platform::rtl::StrToFloat(unreadable_.at(index));
    throw platform::EConvertError(
        QStringLiteral("'%1' is not a valid floating point value").arg(unreadable_.at(index)));
}

void Curve::fill(double value, int decimals) {
    if (values_.empty())
        return;
    // The early return means an empty curve never raises, not even for a NaN value, because
    // written() is not called.
    std::fill(values_.begin(), values_.end(), written(value, decimals));
    std::fill(decimals_.begin(), decimals_.end(), static_cast<signed char>(decimals));
    // After a fill every line is written, so no unreadable text remains.
    unreadable_.clear();
}

void Curve::setGeneral(int index, double value) {
    if (index < 0 || index >= size())
        indexError(index);
    store(size_t(index), value, kGeneral);
}

void Curve::appendLine(const Curve& other, int index) {
    if (index < 0 || index >= other.size())
        indexError(index);
    values_.push_back(other.values_[size_t(index)]);
    decimals_.push_back(other.decimals_[size_t(index)]);
    // The copy keeps the text of a line that is not a number, so at() on the copy raises the same
    // error.
    if (const auto text = other.unreadable_.find(index); text != other.unreadable_.end())
        unreadable_.emplace(size() - 1, text->second);
}

void Curve::swap(int a, int b) {
    if (a < 0 || a >= size())
        indexError(a);
    if (b < 0 || b >= size())
        indexError(b);
    std::swap(values_[size_t(a)], values_[size_t(b)]);
    std::swap(decimals_[size_t(a)], decimals_[size_t(b)]);
    if (unreadable_.empty())
        return;
    // Both entries are extracted before either is reinserted. Swapping two unreadable lines would
    // otherwise insert a key that is still held.
    auto ta = unreadable_.extract(a);
    auto tb = unreadable_.extract(b);
    if (ta) {
        ta.key() = b;
        unreadable_.insert(std::move(ta));
    }
    if (tb) {
        tb.key() = a;
        unreadable_.insert(std::move(tb));
    }
}

void Curve::clear() {
    values_.clear();
    decimals_.clear();
    unreadable_.clear();
}

void Curve::reserve(int count) {
    values_.reserve(size_t(count));
    decimals_.reserve(size_t(count));
}

QString Curve::textOf(size_t index) const {
    // A NaN line gives back its original text unchanged.
    if (std::isnan(values_[index]))
        return unreadable_.at(int(index));
    // The stored value is what the text reads back as, and written again it gives that same text.
    if (decimals_[index] == kGeneral)
        return FloatToStr(values_[index]);
    return FormatFloat(fixedPattern(decimals_[index]), values_[index]);
}

void Curve::writeTo(QStringList& lines) const {
    // The list takes the curve's length. Lines kept as read are not touched, so they keep the
    // target list's text, or stay empty where the list has just grown.
    lines.resize(size());
    for (size_t i = 0; i < values_.size(); ++i)
        if (decimals_[i] != kAsRead)
            lines[qsizetype(i)] = textOf(i);
}

QStringList Curve::toText() const {
    QStringList lines;
    writeTo(lines);
    return lines;
}

} // namespace qvnw::calc
