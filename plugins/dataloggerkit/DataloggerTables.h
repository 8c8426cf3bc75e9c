#pragma once
// What every datalogger plug-in reads from the shared tables through its copy of the main data module.

#include <QString>

namespace qvnw {
class TDM_QVNW;
}

namespace ventrix::dataloggerkit {

struct TdcOffset {
    double value = 0;
    // Set when the line is no number (value 0): "Cannot convert TDC offset for cylinder #..." with the
    // position of the first bad character.
    QString problem;
};

// The TDC offset stored with a measured cylinder: line CylNo of the TDCOffsets memo of the Engines.DB row the
// copy stands on; 0 when the memo has fewer lines.
TdcOffset engineTdcOffset(qvnw::TDM_QVNW& dm, int CylNo);

// FileVersion of the plug-in file that DataloggerType of General.DB names, in the program folder; empty when
// the name is no bare file name or the file has no version block.
QString dataloggerFileVersion(qvnw::TDM_QVNW& dm);

// ShipName of General.DB through the copy; empty without the copy or the table.
QString shipName(const qvnw::TDM_QVNW* dm);

} // namespace ventrix::dataloggerkit
