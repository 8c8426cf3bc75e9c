#pragma once
// The demo vessel: a vessel folder whose tables hold a configured engine with its datalogger installation,
// written from a data file (tools/demo_vessel/demo-vessel.json) through the table engine. The format:
//
//   {"description": "...",
//    "tables": [{"table": "General.DB", "rows": [{"ShipName": "...", ...}]}, ...],
//    "files": [{"name": "DemoEngine.QR2", "from": "DemoEngine.QR2"}]}
//
// Each table is created from its declaration and its rows are appended in order (field name -> value; a
// list of texts for a memo). Every variable of VarConfig.DB also gets its number column in MeanData.DB and
// MeasData.DB, as the measurement stores the variables there. Each file is written into the folder under its
// name, from the file "from" names beside the data file (loadData reads it into "text"); a report template
// ("*.QR2") must be one the program reads.

#include <QJsonObject>
#include <QString>

namespace ventrix::demo {

// Fills folder, which must not exist or be empty, from data. The tables are written into a new folder
// beside it that is renamed into place only when complete, so a failure leaves no half-filled vessel.
// Raises tablefill::FillError naming the JSON path for bad data, std::runtime_error for anything else.
void writeVessel(const QJsonObject& data, const QString& folder);

// Reads and parses a data file with the files it names; raises tablefill::FillError naming the file (and
// the JSON path of a key given twice in one object).
QJsonObject loadData(const QString& path);

// The COM port of the first communication box (A-Boxes.DB) of a vessel folder, else of its first datalogger
// chain (Transducers.db); raises std::runtime_error when the folder has neither.
int communicationPort(const QString& folder);
// "RT6000" when the folder has a communication box, else "RT40" when it has a datalogger chain, else empty.
QString datalogger(const QString& folder);

} // namespace ventrix::demo
