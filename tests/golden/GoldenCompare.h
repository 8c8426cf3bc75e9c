#pragma once
// Compares a calculation's results with a golden expected file, with the tolerance each value allows:
// exact for texts and for values read from curve texts, 1e-6 absolute for the compression pressure and
// what is derived from it, 1e-9 relative (1e-12 absolute floor) for every other number.

#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace ventrix::golden {

enum class Tolerance {
    Exact,
    Absolute, // 1e-6
    Relative, // 1e-9 of the expected value, at least 1e-12
};

// The tolerance of a number by the name of the field that holds it (the array's name for list entries).
Tolerance toleranceFor(const QString& field);
bool numbersMatch(double expected, double actual, Tolerance tolerance);

// One line per difference, each beginning with the JSON path of the value ("$.cylinders[0].fields.Pcomp").
// Empty when actual matches expected.
QStringList compareResults(const QJsonValue& expected, const QJsonValue& actual);

} // namespace ventrix::golden
