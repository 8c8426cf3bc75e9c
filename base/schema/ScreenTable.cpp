// The rows of the generated system screens. No key: the order rows were added is the order of the lines.

#include "base/schema/FieldBuilders.h"
#include "base/schema/TableNames.h"
#include "base/schema/Tables.h"

namespace ventrix::schema {

using namespace decl;

TableDef screenSystemTable() {
    return table(
        QString::fromLatin1(ventrix::schema::kScreenSystemTable),
        {
            alpha("Screen", 20),
            alpha("Tab", 30),
            alpha("Label", 40),
            alpha("Variable", 20),
            // Choosing a name here sets Variable.
            lookup("VarLookup", 20, "Variable", ventrix::schema::kVarConfigTable, "VarName", "VarName"),
        });
}

} // namespace ventrix::schema
