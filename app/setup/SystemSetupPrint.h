#pragma once
// "&Print" of system set-up: the system set-up report on the current printer, followed by the datalogger
// plug-in's own set-up report from the next page number on.

class QWidget;

namespace qvnw {

class TDM_QVNW;

void printSystemSetup(qvnw::TDM_QVNW& dm, QWidget* parent);

} // namespace qvnw
