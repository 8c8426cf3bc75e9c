#pragma once
// The main window's "Measure" action around the measurement dialog and the measurement sequence.

namespace qvnw {

class TDM_QVNW;
class QVNW_Measure;
class TFRM_QVNMain;

// The main window's "Measure" action: the dialog; on OK the main window's open data set is closed (as
// "&Close" does), the engine's TDC offsets are checked, and the run goes with the main window disabled (its
// action enables it again). True when a data set was measured and stored. An error that leaves the run is
// logged ("Cannot measure engine" and its message) and gives false.
bool RunMeasureEngine(qvnw::TDM_QVNW& dm, qvnw::QVNW_Measure& measure, TFRM_QVNMain& main);

} // namespace qvnw
