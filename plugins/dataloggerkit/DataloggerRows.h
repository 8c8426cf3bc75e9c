#pragma once
// The one writer of a datalogger plug-in's error-log rows. Every row of the plug-in (its life, its link, its
// run) goes through writeRow: into the shared error log through Corvel, or to the sink a test installs.

#include "base/errorlog/ErrorSink.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace ventrix::dataloggerkit {

// One row, with the variable names and values that the sensor/system error box offers to set off-line
// (entries 1 to 9 at positions 0 to 8).
struct Row {
    QString unit;
    QString routine;
    QString message;
    QStringList names;
    QStringList values;
    uint8_t criticality = 0;
    // The box of its criticality is left out: the user ended the run and is told so once at its end. The row
    // keeps its criticality.
    bool withoutBox = false;
};
using RowSink = std::function<void(const Row&)>;

void writeRow(const Row& row);
// Where the rows go: Corvel's WriteToErrSystemDB unless a test installs another (empty: back to Corvel).
void setRowSink(RowSink sink);
// The same writer for code that reports through the error-row interface (the protocol, the tables).
ventrix::errorlog::ErrorSink& rowWriter();

// The message of a cylinder stored although its cycle rose less than the start threshold its sensor passed
// (finding: ventrix::engine::checkPressureCurve's warning); cylinder is its display identifier.
QString weakCurveMessage(const QString& cylinder, const QString& finding);

} // namespace ventrix::dataloggerkit
