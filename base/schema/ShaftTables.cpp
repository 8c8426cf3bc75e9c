// The settings tables of the two shaft-power plug-ins, one row per engine.

#include "base/schema/FieldBuilders.h"
#include "base/schema/TableNames.h"
#include "base/schema/Tables.h"

namespace ventrix::schema {

using namespace decl;

// Keyed by EngineName, so an engine's settings are the single row holding its name of up to 40
// characters.
TableDef shaftLqtTable() {
    return table(QString::fromLatin1(kShaftLqtTable),
                 {
                     alpha("EngineName", 40),
                     shortInt("LQTNo"),
                     shortInt("ComPort"),
                     shortInt("BaudRate"),
                     logical("AutoMode"),
                 },
                 QStringLiteral("EngineName"));
}

// Keyed by EngineName in the same way. The two table-name fields hold up to 50 characters, and LQT
// is a long integer here, while Shaft_LQT.db keeps its LQTNo as a short.
TableDef shaftMrxTableTable() {
    return table(QString::fromLatin1(kShaftMrxTableTable),
                 {
                     alpha("EngineName", 40),
                     alpha("MRXAlias", 20),
                     alpha("MRXInstantTableName", 50),
                     alpha("MRXOptionsTableName", 50),
                     longInt("LQT"),
                 },
                 QStringLiteral("EngineName"));
}

} // namespace ventrix::schema
