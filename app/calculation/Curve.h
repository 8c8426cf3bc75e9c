#pragma once
// A curve of the calculation as the numbers its text list holds. The stored curves and every list the
// calculation writes are text (FormatFloat "0.00" or "0.0"), and the results depend on that quantisation;
// reading the same lines again and again was most of the work. A Curve reads each line once and keeps,
// for every line, exactly the double StrToFloat gives for its text: a written value is stored as the
// value its FormatFloat or FloatToStr text reads back as (RoundFixed, RoundGeneral). Its text list is
// produced only where a caller needs one.

#include "platform/rtl/NumberText.h"

#include <QString>
#include <QStringList>
#include <cmath>
#include <map>
#include <vector>

namespace qvnw::calc {

class Curve {
public:
    Curve() = default;
    // Every line read once; a line that is not a number raises only when it is read (at), as its text did.
    static Curve fromText(const QStringList& lines);
    // The lines of a stored text (platform::rtl::lines), without making a string of each.
    static Curve fromMemo(const QString& text);

    int size() const { return int(values_.size()); }
    bool isEmpty() const { return values_.empty(); }

    // Every value in order when every line is a number, else none (at raises for the lines that are not):
    // for the loops over a whole curve.
    const double* numbers() const { return unreadable_.empty() ? values_.data() : nullptr; }

    // The value of line index; raises the list-index error or StrToFloat's error as the text list did.
    double at(int index) const {
        if (index < 0 || index >= size())
            indexError(index);
        const double value = values_[size_t(index)];
        if (std::isnan(value))
            unreadable(index);
        return value;
    }

    // Line index (or a new last line) becomes FormatFloat with `decimals` decimals of value. A NaN or an
    // infinity raises EInvalidOp, as FormatFloat does, and leaves the curve as it was. Inline: the
    // calculation writes every sample of several curves this way.
    void set(int index, double value, int decimals) {
        if (index < 0 || index >= size())
            indexError(index);
        store(size_t(index), value, decimals);
    }
    [[gnu::always_inline]] void append(double value, int decimals) {
        values_.push_back(written(value, decimals));
        decimals_.push_back(static_cast<signed char>(decimals));
    }
    // Every line becomes FormatFloat with `decimals` decimals of value.
    void fill(double value, int decimals);
    // Line index becomes FloatToStr (value), the general format.
    void setGeneral(int index, double value);
    // Appends line index of other as it reads (its value, or the error of a line that is no number). A
    // line other holds as read keeps its text there: a curve built this way is read, not written as text.
    void appendLine(const Curve& other, int index);
    void swap(int a, int b);
    void clear();
    void reserve(int count);

    // The curve as text into the list it was read from (or any list, when every line was written): written
    // lines get the text they were written with, lines never written keep the list's text; the list gets
    // the curve's length.
    void writeTo(QStringList& lines) const;
    QStringList toText() const;

    // The error of reading or writing a line the list does not have.
    [[noreturn]] static void indexError(int index);

private:
    static constexpr signed char kAsRead = -1;
    static constexpr signed char kGeneral = -2; // written with FloatToStr

    [[noreturn]] void unreadable(int index) const;
    void appendRead(QStringView line);
    // A line read as value (NaN for one that is no number).
    void appendAsRead(double value) {
        values_.push_back(value);
        decimals_.push_back(kAsRead);
    }
    // What line text written with `decimals` (or kGeneral) reads back as. A NaN or an infinity has no
    // text: both raise EInvalidOp, before anything is stored.
    static double written(double value, int decimals) {
        return decimals == kGeneral ? platform::rtl::RoundGeneral(value)
                                    : platform::rtl::RoundFixed(value, decimals);
    }
    void store(size_t index, double value, int decimals) {
        values_[index] = written(value, decimals);
        decimals_[index] = static_cast<signed char>(decimals);
        if (!unreadable_.empty())
            unreadable_.erase(int(index));
    }
    QString textOf(size_t index) const;

    // A line that is no number holds NaN here and its text in unreadable_ (there are none in real data).
    std::vector<double> values_;
    std::vector<signed char> decimals_; // of the last write, kGeneral or kAsRead
    std::map<int, QString> unreadable_;
};

} // namespace qvnw::calc
