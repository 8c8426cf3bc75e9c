#pragma once
// Scripted answers and the call trace of the fake plug-ins (test plug-ins that implement the contracts
// without a device). Pure: no widgets, no tables.
//
// Script: the file named by VENTRIX_FAKE_SCRIPT, one answer per line, "<entry point> = <answer>"; lines
// for the same entry point answer its successive calls and the last one repeats; blank lines and lines
// starting with "#" are skipped. The answer "throw" makes the call raise (and its entry guard catch it).
// Unscripted calls take the entry point's default answer.
//
// Trace: the file named by VENTRIX_FAKE_TRACE gets one line per call, "<entry point>(<arguments>) ->
// <result>", appended and flushed at once, so a test reads the order of calls across both fakes.

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace ventrix::fakes {

inline constexpr char kScriptVariable[] = "VENTRIX_FAKE_SCRIPT";
inline constexpr char kTraceVariable[] = "VENTRIX_FAKE_TRACE";

// A fault the script asked for.
class ScriptedFault : public std::runtime_error {
public:
    explicit ScriptedFault(const QString& entry);
};

class FakeScript {
public:
    // Parses script text; a line without "=" raises std::invalid_argument naming the line.
    static FakeScript parse(const QString& text);
    // The script file named by VENTRIX_FAKE_SCRIPT; none when the variable is unset or empty. Raises
    // std::runtime_error when the file cannot be read.
    static FakeScript fromEnvironment();

    // The next answer for entry, or nothing when the script has none for it.
    std::optional<QString> next(const QString& entry);
    // The next answer, or fallback; raises ScriptedFault for "throw".
    QString answer(const QString& entry, const QString& fallback);
    // The next answer as a boolean ("true"/"false"), or fallback; raises ScriptedFault for "throw" and
    // std::invalid_argument for other text.
    bool answerBool(const QString& entry, bool fallback);

private:
    QHash<QString, QStringList> answers_;
    QHash<QString, int> used_;
};

// The script of this plug-in library, read on first use after a reset.
FakeScript& script();
// Forgets the script (the unload hook does), so the next use reads the file again.
void resetScript();

// Appends one line to the trace file; nothing when VENTRIX_FAKE_TRACE is unset. Raises when the file
// cannot be written, so a test never reads a trace that silently lacks calls.
void trace(const QString& line);
// "name(a, b) -> result".
QString callLine(const QString& entry, const QStringList& arguments, const QString& result);
inline QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace ventrix::fakes

namespace ventrix::fakes {

inline QString resultText(bool value) {
    return boolText(value);
}
inline QString resultText(const QString& text) {
    return text;
}

// Runs work (the body of one call) and traces the call with its result, or with "fault" when it raises.
template <typename Work> auto traced(const QString& entry, const QStringList& arguments, Work work) {
    try {
        auto result = work();
        trace(callLine(entry, arguments, resultText(result)));
        return result;
    } catch (...) {
        trace(callLine(entry, arguments, QStringLiteral("fault")));
        throw;
    }
}

} // namespace ventrix::fakes
