#pragma once
// The entry points of the Corvel library as its callers import them. Callers link Corvel
// (build/bin/libCorvel.so); the library is loaded once per process, so the main program and every plug-in
// share one data module and one error log. Strings cross as ShortString (ShortString.h).
//
// No exception crosses the boundary: every entry point catches everything, writes an error-log row (or the
// fallback log, see WriteToErrSystemDB) and returns failure where it has a result.

#include "base/contracts/ShortString.h"
#include "base/errorlog/ErrorSink.h"

#include <QString>
#include <QStringList>
#include <cstdint>

extern "C" {

// Nine short strings indexed 1 to 9: variable names or their values for one error-log row.
struct TErrVarArray {
    ShortString items[9];
#ifdef __cplusplus
    // 1-based, as the system counts the entries.
    ShortString& item(int index) {
        return items[index - 1];
    }
    const ShortString& item(int index) const {
        return items[index - 1];
    }
#endif
};

// ---- data module (CorvelDMMode in CorvelConstants.h) ----
// Creates the library's data module (freeing an existing one first) and opens the tables of the mode.
// False when anything failed; a table that cannot be opened even after its rebuild is logged and left
// closed without making the result false.
bool CorvelCreateDM(uint8_t mode);
// Frees the data module and closes its tables; nothing happens when no module exists.
void CorvelFreeDM();
// Opens MeanData.DB and MeasData.DB again as mode 2 does; false when that failed or no module exists.
bool CorvelLoadDatafilesDM();
// Closes MeasData.DB, then MeanData.DB.
void CorvelFreeDatafilesDM();

// ---- error log ----
// Writes one row into ErrLog.DB and then beeps (criticality 0), shows the simple error box (1) or the
// sensor/system error box (2); 3 and other values only log. Never fails: while ErrLog.DB is not open the
// row goes to the fallback log CorvelErrLog.txt in the library's private folder
// ($TEMP/QVN-<uid>/Corvel/) and to stderr, and it is moved into ErrLog.DB when the table is next opened.
// A null pointer counts as an empty text or an empty array.
void WriteToErrSystemDB(const ShortString* unitName, const ShortString* functionName,
                        const ShortString* message, const TErrVarArray* varNames,
                        const TErrVarArray* varValues, uint8_t criticality);
// Sets all nine entries of both arrays to the empty string (null arrays are skipped).
void ClearErrVarArrays(TErrVarArray* varNames, TErrVarArray* varValues);
// Deletes every row of ErrLog.DB (an empty table is left alone); false when the log is not open or the
// rows could not be deleted.
bool EmptyErrorLogTable();

// ---- table repair ----
// Rebuilds the table file (folder and file name) with the status window, shown unless hidden, and pauses
// 5000 ms afterwards so the result can be read. False when the table could not be rebuilt.
bool RebuildTable(const ShortString* fileName, bool hidden);
// Verifies the table file and shows the result in the status window unless hidden. False when the
// verification could not be run.
bool VerifyTable(const ShortString* fileName, bool hidden);

} // extern "C"

namespace corvel {

// Entry index (1 to 9) of an array.
inline void setErrVar(TErrVarArray& array, int index, const QString& text) {
    array.item(index) = toShortString(text);
}
inline QString errVar(const TErrVarArray& array, int index) {
    return fromShortString(array.item(index));
}

// WriteToErrSystemDB with QString texts.
inline void writeToErrSystemDB(const QString& unitName, const QString& functionName, const QString& message,
                               const TErrVarArray& varNames, const TErrVarArray& varValues,
                               uint8_t criticality) {
    const ShortString unit = toShortString(unitName);
    const ShortString routine = toShortString(functionName);
    const ShortString text = toShortString(message);
    WriteToErrSystemDB(&unit, &routine, &text, &varNames, &varValues, criticality);
}

// One error-log row through WriteToErrSystemDB; name and value, when given, are the first entries of the
// variable arrays (the rest empty).
inline void logError(const QString& unitName, const QString& functionName, const QString& message,
                     uint8_t criticality, const QString& name = QString(), const QString& value = QString()) {
    TErrVarArray names{};
    TErrVarArray values{};
    if (!name.isEmpty()) {
        setErrVar(names, 1, name);
        setErrVar(values, 1, value);
    }
    writeToErrSystemDB(unitName, functionName, message, names, values, criticality);
}

// The error sink that writes into the error log of the Corvel library loaded in the process; a deliverable
// that links Corvel installs it where the units below Corvel report (ventrix::tableutility::setErrorSink).
class CorvelErrorSink : public ventrix::errorlog::ErrorSink {
public:
    void logError(const QString& unit, const QString& routine, const QString& message, uint8_t criticality,
                  const QString& name = QString(), const QString& value = QString()) override {
        corvel::logError(unit, routine, message, criticality, name, value);
    }
};

} // namespace corvel

// ---- unit conversion and variable values ----

namespace platform::db {
class Table;
}

extern "C" {

// The factors of one UnitsConfig.DB row, for converting many values of one unit without a lookup each.
// Value in the unit = SI value × factor + Offset; FactorNeg serves negative SI values, 0 meaning FactorPos.
struct TUnitConvertInfo {
    double FactorPos;
    double FactorNeg;
    double Offset;
};

// Unit names count only up to 10 characters; an empty name converts without change. The by-name routines
// need the data module with UnitsConfig.DB open (mode 1 or 2). An unknown unit gives 0 and an error-log row
// of criticality 1 (the simple error box), as does a zero FactorPos where a value is converted to SI.
// ok, when given, tells whether the result is a converted value: false for those two cases and for a
// failure of the data module or its table (logged with criticality 3).
double ConvertToSI(const ShortString* unitName, double value, bool* ok = nullptr);
double ConvertFromSI(const ShortString* unitName, double value, bool* ok = nullptr);
// Convert with a record from SetFastUnitConvertInfo; they touch no table. A zero FactorPos in the
// conversion to SI gives 0 and a row.
double FastConvertToSI(TUnitConvertInfo info, double value, bool* ok = nullptr);
double FastConvertFromSI(TUnitConvertInfo info, double value, bool* ok = nullptr);
// Fills the record from the unit's row; an empty or unknown name (the latter with its row) gives the record
// that converts without change. False when the unit is unknown or could not be looked up.
bool SetFastUnitConvertInfo(const ShortString* unitName, TUnitConvertInfo* info);
// True when UnitsConfig.DB has the unit; the library's units cursor then stands on its row. An empty name
// gives false without a row, an unknown one false with a row of criticality 1.
bool GetUnitInfo(const ShortString* unitName);

// The variable's value (a VarConfig.DB name and a column of MeanData.DB or MeasData.DB) on the row on
// which the caller's open MeanData.DB or MeasData.DB cursor stands; the caller's pending edit is posted
// first. The library reads its own cursor on the caller's table file (whatever the letter case of the
// caller's table name). mode 0 gives the SI value, 1 the value in the variable's InstUnit, formatted with
// InstDecimals decimals and "."; the text is "0" when the value cannot be read. False when the text is
// not the value: another mode, an unknown variable or column or a row that the library cannot find
// (these with an error-log row of criticality 1), a failed unit conversion, or a failure of the data
// module or its tables (logged with criticality 3), on which the caller raises its own error.
bool GetValue(platform::db::Table* table, const ShortString* varName, uint8_t mode, ShortString* result);
// Stores an SI value into the variable's column of the caller's row. status 0 asks for the range check
// against InstMin..InstMax (both 0: no range); it comes back 2 when the value lies outside. The status is
// written to the variable's DataStatus; the value is written only when the status is 0. The caller's
// cursor shows the stored value after its next Refresh. False, with nothing stored, for an unknown
// variable or column, a row the library cannot find, or a failure of the data module or its tables.
bool SetValue(platform::db::Table* table, const ShortString* varName, uint8_t* status, double value);
// Kept for callers that bind it; does nothing.
void VarCalc(const ShortString* varName, const ShortString* expression);

} // extern "C"

// ---- raw channel conversion and small helpers ----

extern "C" {

// Converts an analog reading of the datalogger `source` (its serial number as text) on `channel` by the
// channel's AnalogConfig.DB row and stores Number, ADVoltage, SensorSignal and MeasuredValue there (the
// latter two as 0 for a channel whose variable is not "On-Line"). count -1 hands in `voltage` directly;
// otherwise the voltage comes from count over the AD converter's span (lowCount..highCount maps to
// lowVoltage..highVoltage). shunt (ohms) serves the current signals, k0..k3 the Pt100 bridge. True when the
// reading was converted and is plausible or needs no conversion ("N/A"). False with the reason in
// errorText (cut to errorTextCapacity characters) for a missing row and, on a live channel, an unknown
// signal type, a signal beyond its tolerance or a failed unit conversion. A calculation that fails (a zero
// count span, unusable Pt100 constants) writes an error-log row of criticality 0, stores nothing and leaves
// errorText as it was, as does a success. Needs the data module with all its tables (mode 2); leaves a
// filter for the channel on the library's EngineChannels.DB.
bool ConvertAnalogData(const ShortString* source, uint8_t channel, int32_t count, double voltage,
                       int32_t lowCount, int32_t highCount, int32_t lowVoltage, int32_t highVoltage,
                       double shunt, double k0, double k1, double k2, double k3, ShortString* errorText,
                       uint8_t errorTextCapacity);
// Converts the increments of pulse counter `counter` by its CounterConfig.DB row into IncNumber and
// InstantValue (SI). errorText is emptied first. True, with nothing stored, when the counter has no
// "On-Line" variable or no Pulses/Unit. False with the reason in errorText for a missing row (also an
// error-log row of criticality 0), a value below 0 or above MaxInst (stored as 0), or a failed unit
// conversion; a calculation that fails is logged as ConvertAnalogData's.
bool ConvertCounterData(const ShortString* source, uint8_t counter, int32_t increments,
                        ShortString* errorText, uint8_t errorTextCapacity);

// Replace the caller's list with the signal types the set-up offers ("N/A", "4-20mA"), or with the
// Display choices of EngineChannels.DB ("True", "False"); the channel-type filler leaves it alone.
void FillAnalogSignalType(QStringList* list);
void FillEngineChDisplayType(QStringList* list);
void FillEngineChChannelType(QStringList* list);

// The first field of an NMEA sentence: the text before its first ",", else its first "*", else the first
// carriage return, else the first line feed, else all of it; that text and its separator are removed.
ShortString ExtractNMEAString(ShortString* sentence);
// The value of hexadecimal digits (either case); 0 for empty text. For text with another character: 0,
// and errorPosition is the position (from 1) of the rightmost such character; else errorPosition is 0.
long double HexToDec(const ShortString* text, int32_t* errorPosition);
// Upper-case hexadecimal digits, padded with "0" at the left to at least minDigits digits. A negative value
// gives its 32-bit two's complement ("FFFFFFFF" for -1).
ShortString DecToHex(int32_t value, uint8_t minDigits);

} // extern "C"

// ---- system screens ----

extern "C" {

// Shows the generated system screen modally (0 "Set Manual Input", 1 "Set Input OnLine/OffLine") from the
// rows of Screen_System.DB and stores what the user confirms with OK into VarConfig.DB and EngineChannels.DB.
// startTab (NUL-terminated UTF-8, not kept; null or empty for the first page) names the page shown first;
// a name that matches no page shows the first. Needs the data module with all its tables (mode 2); a
// failure is logged with criticality 3 and nothing is shown. Leaves a filter on the library's
// Screen_System.DB.
void ShowSystemScreen(uint8_t screen, const char* startTab);
// The distinct non-empty tab names of all Screen_System.DB rows (whatever filter a screen or its set-up
// left on the table, which stays), in order of first appearance, joined with "," and cut to capacity
// characters. Empty when the data module with Screen_System.DB is not open (logged with criticality 3).
void GetSystemScreenTabs(ShortString* tabs, uint8_t capacity);
// Opens the set-up editor of a system screen modally (0 "System Constants", 1 "Variable Status",
// 2 "Instant Values", 3 "Accumulated Values"; another number opens the screen of the last call), in which
// the screen's rows of Screen_System.DB are arranged into tabs. Every change is posted as it is made.
// Needs the data module with all its tables (mode 2); when the editor cannot open, the simple error box
// says why and the row is logged (criticality 1). Leaves a filter on the library's Screen_System.DB.
void ShowSystemScreenSetup(uint8_t screen);

} // extern "C"
