#pragma once
// Long filter texts for the filter tests.

#include <QString>

namespace platform::db::test {

// term, then "op term" count - 1 times, then "op last".
inline QString termList(const QString& term, const QString& op, int count, const QString& last) {
    const QString glue = u' ' + op + u' ';
    return term + (glue + term).repeated(count - 1) + glue + last;
}

} // namespace platform::db::test
