#pragma once
// The entry points of the Corvel library as its callers import them, and the short strings of its C
// boundary. Callers link Corvel (build/bin/libCorvel.so); the library is loaded once per process, so the
// main program and every plug-in share one data module and one error log.
//
// Text encoding of a ShortString: Latin-1, one byte per character, so the 255-character limit counts
// characters exactly as the system's short strings did. A character outside Latin-1 crosses as "?";
// longer text is cut at 255 characters.
//
// No exception crosses the boundary: every entry point catches everything, writes an error-log row (or the
// fallback log, see WriteToErrSystemDB) and returns failure where it has a result.

#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>

extern "C" {

// A length byte followed by at most 255 characters; the text is not NUL-terminated.
struct ShortString {
    uint8_t length;
    char text[255];
};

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
// ($TEMP/QVN/Corvel/) and to stderr, and it is moved into ErrLog.DB when the table is next opened.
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

inline constexpr int kShortStringMax = 255;

// Latin-1 text cut to 255 characters; characters outside Latin-1 become "?".
inline ShortString toShortString(const QString& text) {
    ShortString s{};
    const QByteArray bytes = text.left(kShortStringMax).toLatin1();
    s.length = static_cast<uint8_t>(std::min<qsizetype>(bytes.size(), kShortStringMax));
    std::memcpy(s.text, bytes.constData(), s.length);
    return s;
}

inline QString fromShortString(const ShortString& s) {
    return QString::fromLatin1(s.text, s.length);
}

// Null reads as empty.
inline QString fromShortString(const ShortString* s) {
    return s ? fromShortString(*s) : QString();
}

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

} // namespace corvel
