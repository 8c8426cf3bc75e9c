#pragma once
// A golden calculation case as read from tests/golden/cases/<name>.json: the configuration rows, the data
// set before the calculation and how the calculation is called. See tests/golden/README.md.

#include "tools/tablefill/RowWriter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <stdexcept>

namespace ventrix::golden {

// Bad input: the message names the file or the JSON path of the offending value. The rows of a case are
// written by the shared row writer, whose errors are the case's.
using CaseError = ventrix::tablefill::FillError;

struct CaseCall {
    uint8_t OffsetSource = 0;
    bool WithFuel = false;
    QStringList TDCOffsetList;
    int32_t OpenMeasureKey = 0;
    bool means = false;
};

struct GoldenCase {
    QString description;
    bool firstGenDatalogger = true;
    // Field name -> value, checked against the tables when the rows are written.
    QJsonObject general;
    QJsonObject engineType;
    QJsonObject engine;
    QJsonObject mean;
    QList<QJsonObject> variables;
    QList<QJsonObject> engineChannels;
    QList<QJsonObject> cylinders;
    CaseCall call;
};

// Parses and checks the shape of a case; raises CaseError.
GoldenCase parseCase(const QByteArray& json);
// Reads the file and parses it; raises CaseError naming the file.
GoldenCase loadCase(const QString& path);

} // namespace ventrix::golden
