// The first-generation datalogger's chains: one row per installation of serial port, datalogger, portable
// amplifier and sensors, named by the engines that use it.

#include "base/schema/FieldBuilders.h"
#include "base/schema/TableNames.h"
#include "base/schema/Tables.h"

namespace ventrix::schema {

using namespace decl;

// Builds the declaration of the transducers table with the field builders: a 40-character Name,
// then one group of fields each for the datalogger, the amplifier and the cylinder, fuel and
// scavenge-air sensors. Each multiplier is a number field paired with a 10-character unit text.
// The datalogger group also holds the serial settings (COM port, baud, parity text, data and stop
// bits) and an auto-power-on flag.
TableDef transducersTable() {
    // Name is given to table() after the field list as the field the table is keyed on. The trend
    // and plot declarations pass no such argument.
    return table(QString::fromLatin1(kTransducersTable),
                 {
                     alpha("Name", 40),
                     alpha("DataloggerType", 20),
                     number("DataloggerCylMult"),
                     alpha("DataloggerCylMultUnit", 10),
                     number("DataloggerFuelMult"),
                     alpha("DataloggerFuelMultUnit", 10),
                     number("DataloggerScav1Mult"),
                     number("DataloggerScav2Mult"),
                     alpha("DataloggerScavMultUnit", 10),
                     shortInt("DataloggerCOMPort"),
                     shortInt("DataloggerBaud"),
                     alpha("DataloggerParity", 5),
                     shortInt("DataloggerDataBits"),
                     shortInt("DataloggerStopBits"),
                     logical("DataloggerAutoPowerOn"),
                     alpha("AmplifierType", 20),
                     number("AmplifierCylMult"),
                     alpha("AmplifierCylMultUnit", 10),
                     number("AmplifierFuelMult"),
                     alpha("AmplifierFuelMultUnit", 10),
                     alpha("CylSensorType", 20),
                     number("CylSensorMult"),
                     alpha("CylSensorMultUnit", 10),
                     alpha("FuelSensorType", 20),
                     number("FuelSensorMult"),
                     alpha("FuelSensorMultUnit", 10),
                     number("FuelSensorOffset"),
                     alpha("FuelSensorOffsetUnit", 10),
                     alpha("ScavAirSensorType", 20),
                     number("ScavAirSensorMult"),
                     alpha("ScavAirSensorMultUnit", 10),
                     number("ScavAirSensorOffset"),
                     alpha("ScavAirSensorOffsetUnit", 10),
                 },
                 QStringLiteral("Name"));
}

} // namespace ventrix::schema
