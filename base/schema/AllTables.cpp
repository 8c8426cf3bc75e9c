/*
 * Gathers every declared table into one list in a fixed order. Each table comes from its own
 * builder function, and a table whose builder is not called here is not in the list.
 */
#include "base/schema/Tables.h"

namespace ventrix::schema {

// Each call builds a fresh TableDef, so the list is rebuilt on every call.
QList<platform::db::TableDef> allDeclaredTables() {
    return {
        meanDataTable(),
        measDataTable(),
        measureRunsTable(),
        engineTypesTable(),
        enginesTable(),
        generalTable(),
        reportsTable(),
        varConfigTable(),
        unitsConfigTable(),
        engineChannelsTable(),
        errLogTable(),
        performanceVariablesTable(),
        analyzeRangeSetupTable(),
        shipListTable(),
        tempRefDataTable(),
        xyPlotTable(),
        trendConfigTable(),
        trendPlotTable(),
        aBoxesTable(),
        bBoxesTable(),
        cBoxesTable(),
        sensorsTable(),
        counterConfigTable(),
        analogConfigTable(),
        transducersTable(),
        screenSystemTable(),
        shaftLqtTable(),
        shaftMrxTableTable(),
    };
}

} // namespace ventrix::schema
