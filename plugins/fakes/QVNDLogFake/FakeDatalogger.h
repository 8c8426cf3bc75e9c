#pragma once
// The fake datalogger: what a datalogger plug-in does behind its entry points, with scripted results
// (FakeScript.h) instead of a device. It keeps the state the contract asks for: its data module from
// Datalogger_CreateDatamodule to Datalogger_FreeDatamodule (or the unload hook), whether that module came
// with the copy of the main data module, and the abort flag, all by the datalogger kit's rules
// (plugins/dataloggerkit); it makes no copy of the main data module, as it measures without its tables.

#include "platform/os/Termination.h"

#include <QString>
#include <QStringList>
#include <cstdint>

struct TDataloggerChain;

namespace ventrix::fakes {

inline constexpr char kDataloggerUnit[] = "QVNDLogFake";

// The plug-in's data module.
struct FakeDataloggerModule {
    platform::os::AbortFlag userAbort;
    QString statusCaption;
    QStringList statusLog;
};

// The module while one exists, else null.
FakeDataloggerModule* dataloggerModule();

void createDatamodule(bool withMainDataModule);
void freeDatamodule(bool withMainDataModule);
void showStatus(const QString& caption, const QString& message);
bool prepareMeasurement(int32_t engineNo, uint8_t mode, bool fuel, bool singleBBox, int32_t bboxSerialNo,
                        int32_t maxRetries);
bool reset();
bool measureRPM(int32_t engineNo, int32_t maxRetries);
bool checkSensorConnection(int32_t engineNo, int32_t cylNo, uint8_t mode, bool fuel);
bool measureCylinder(int32_t engineNo, int32_t measureKey, int32_t cylNo, bool fuel);
bool finishMeasurement();
bool engineFuelEnabled(const QString& chain, const QString& engineType);
void runSetup(bool userConfigOnly);
// Fills chains (ten entries) from the answer "name=fuel; name=fuel" (fuel 1 or 0); at most ten.
void getDataloggerChainsData(TDataloggerChain* chains);
void runSensorTest();
void runEngineSpecificSetup();
void printSetupReport(int32_t printerIndex, int32_t firstPageNo);
// The answer "A-Boxes; Sensors" (default "FakeDatalogger").
QStringList getConfigFiles();
// Frees the module and forgets the script, whatever the host did before.
void unloadPlugin();

} // namespace ventrix::fakes
