#pragma once
// What the steps of a measurement run share inside the plug-in: the run's error-log rows, the modules a step
// needs, the status lights, and the engine boxes' channels with their conversion.

#include "common/CorvelConstants.h"
#include "platform/db/RowReader.h"
#include "platform/db/SavedCursorState.h"
#include "platform/db/Table.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_DataModule.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_StatusControl.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace rt6000 {

inline constexpr char kRunUnit[] = "QVNW_RT6000";

inline const QString kOnLine = QString::fromLatin1(corvel::kVarTypeOnLine);
inline const QString kOffLine = QString::fromLatin1(corvel::kVarTypeOffLine);

// ---- rows and fields ----
// A row without variables through the plug-in's row writer (ventrix::dataloggerkit::writeRow); unit empty:
// the run's unit.
void row(const QString& routine, const QString& message, uint8_t criticality, const QString& unit = {});
QString text(const char* latin1);
// text(table, "Field"): the field's text.
using platform::db::row::text;

// The module and the copy of the main data module a measurement step works on (both exist inside a step of
// the plug-in's life).
struct Modules {
    TDM_Datalogger* dl;
    qvnw::TDM_QVNW* dm;
};
// Positions the engine and its type; without them a row for the routine says so and, when given, what
// cannot be done.
bool positionEngine(qvnw::TDM_QVNW& dm, int32_t EngineNo, const QString& routine,
                    const QString& consequence = {});

// ---- routines ----
// With On LEDs 3 and 2 of the portable datalogger blink; without they go off and LED 1 on. Only while the
// link is open.
void ShowErrorLEDs(bool On);
// The engine boxes of the engine: the Source numbers of its EngineChannels.DB rows that B-Boxes.DB holds,
// each once, in table order. The engine's filter stays on EngineChannels.DB. Faults are ignored.
QStringList GetEngineBBoxSerials(const QString& EngineName);
// A portable datalogger input (Index 0 cylinder pressure, 1 fuel pressure, 2 cylinder-sensor temperature)
// converted with the sensor settings of that box's C-Boxes.DB row; 0 when it cannot be.
// Its rows go to rows when given (the sensor test says a repeated fault once), else to the plug-in's writer.
using CBoxRowWriter =
    std::function<void(const QString& routine, const QString& message, uint8_t criticality)>;
double ConvertCBoxValue(const TCBoxAnalogValues& Values, int Index, const QString& Serial,
                        const CBoxRowWriter& rows = {});

// ---- the status window ----
void setLED(Light light, bool green);
void windowToFront(bool front);

// Sends the window behind the main window while a box is up, and brings it back however the box ends.
class WindowBehind {
public:
    WindowBehind() { windowToFront(false); }
    ~WindowBehind() { windowToFront(true); }
    WindowBehind(const WindowBehind&) = delete;
    WindowBehind& operator=(const WindowBehind&) = delete;
};

// The portable datalogger's lights blink while the user reads about a fault.
class ErrorLEDs {
public:
    ErrorLEDs() { ShowErrorLEDs(true); }
    ~ErrorLEDs() { ShowErrorLEDs(false); }
    ErrorLEDs(const ErrorLEDs&) = delete;
    ErrorLEDs& operator=(const ErrorLEDs&) = delete;
};

// ---- engine boxes ----

// The engine box's channels in the order they are read, with their place among the box's values.
struct BoxChannel {
    const char* name;
    int value;
};
inline constexpr BoxChannel kBoxChannels[] = {{"Ana0", 0}, {"Ana1", 1}, {"Ana2", 2},
                                              {"Ana3", 3}, {"Ana4", 4}, {"Pulse0", 5}};

// The channels of one engine box that the engine uses, in reading order, with their variables.
struct UsedChannel {
    BoxChannel channel;
    QString variable;
};

// Puts the filter of EngineChannels.DB back as it was when it goes out of scope; the row is not restored.
class KeepFilter : public platform::db::SavedCursorState {
public:
    explicit KeepFilter(platform::db::Table& table) : SavedCursorState(table, Row::Keep) {}
};

QList<UsedChannel> usedChannels(qvnw::TDM_QVNW& dm, const QString& serial, const QString& engine);
// The engine's boxes (GetEngineBBoxSerials) without leaving the engine's filter on EngineChannels.DB.
QStringList engineBoxSerials(qvnw::TDM_QVNW& dm, const QString& engine);

// One engine box about to be read: its B-Boxes.DB row positioned, the channels the engine uses and whether
// any channel of the box is on-line.
struct EngineBox {
    int number;
    int maxRetries;
    int loadResistor; // ohms, whole: both the speed and the cylinder step convert with the same shunt
    QList<UsedChannel> channels;
    bool online;
};
// Raises when the box is not in B-Boxes.DB any more.
EngineBox engineBox(TDM_Datalogger& dl, qvnw::TDM_QVNW& dm, const QString& serial, const QString& engine);
bool varConfigHolds(qvnw::TDM_QVNW& dm, const QString& variable);
// The variable "Off-Line" in VarConfig.DB and in the channel's EngineChannels.DB row, when VarConfig.DB has
// it "On-Line".
void setOffLine(qvnw::TDM_QVNW& dm, const QString& variable, const QString& serial, const QString& engine,
                const BoxChannel& channel);
// The channel's value converted through Corvel into the channel tables; when it fails, error (if given)
// says why.
bool convertChannel(const QString& serial, const UsedChannel& used, double value, double loadResistor,
                    QString* error = nullptr);

// Where and how loudly a failed conversion is reported.
struct ConversionReport {
    QString routine;
    uint8_t heldCriticality;  // the variable is known: it goes off-line
    uint8_t otherCriticality; // it is not: the box fails
};
// Reports a conversion that failed in the last attempt. True when the box still counts as read.
bool reportFailedConversion(qvnw::TDM_QVNW& dm, const QString& engine, const QString& serial,
                            const UsedChannel& used, double value, const ConversionReport& how);

} // namespace rt6000
