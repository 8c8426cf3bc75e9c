#pragma once
// What the filter plug-in's entry points do, inside a data module made for the call.

#include <QString>

namespace qvnfilter {

struct FilterResult {
    bool ok = false;
    QString message; // why not, when !ok
};

// Filters the raw curve of the MeasData.DB row (MeasureKey, CylinderNo) into its CylinderRAWFilter. Every
// fault comes back as the result; the faults the user must see are shown as message boxes too.
FilterResult Filter_FilterCylinder(int MeasureKey, int CylinderNo);

// Opens the set-up dialog for the first engine of the engine type.
void Filter_RunSetup(const QString& EngineTypeName);

void Filter_FilterMeasurement();
void RunFilter();

} // namespace qvnfilter
