#pragma once
// A report definition and the fields of its Reports.DB row, read and written in one place.

#include "app/reports/ReportPages.h"
#include "platform/db/Table.h"

#include <QString>

namespace qvnw {

// A definition as Reports.DB stores it: the column counts stay 0 while none was chosen, the styles as
// stored.
struct ReportDefinitionValues {
    ReportOptions parts;
    QString description;
};

// The definition the cursor stands on.
ReportDefinitionValues readDefinition(const platform::db::Table& reports);

// Sets every field of the definition in the row the cursor edits or inserts.
void setDefinitionFields(platform::db::Table& reports, const ReportDefinitionValues& values);

} // namespace qvnw
