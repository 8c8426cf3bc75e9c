/*
 * Reads the fake plug-ins' script once per load, hands out its answers in call order, and appends
 * the call trace. parse turns the text into one answer list per entry point. next walks each list
 * with its own counter in used_ and stays on the last answer. answer and answerBool add the
 * fallback, the "throw" fault and the boolean check on top of next. script() keeps one lazily
 * built FakeScript until resetScript drops it, so the file is read again on the next use.
 */
#include "plugins/fakes/FakeScript.h"

#include <QFile>

#include <memory>

namespace ventrix::fakes {

ScriptedFault::ScriptedFault(const QString& entry)
    : std::runtime_error(QStringLiteral("Scripted fault in %1.").arg(entry).toStdString()) {}

FakeScript FakeScript::parse(const QString& text) {
    FakeScript script;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        // equals is -1 without "=" and 0 when the line starts with it, so both raise; only the
        // first "=" splits, so "X = a = b" answers X with "a = b".
        if (equals < 1)
            throw std::invalid_argument(
                QStringLiteral("Fake plug-in script line %1 \"%2\" is not \"<entry point> = <answer>\".")
                    .arg(i + 1)
                    .arg(line)
                    .toStdString());
        // Repeated entry points append to the same list, so the file's order of lines becomes the
        // order of calls.
        script.answers_[line.left(equals).trimmed()].append(line.mid(equals + 1).trimmed());
    }
    return script;
}

FakeScript FakeScript::fromEnvironment() {
    const QString path = qEnvironmentVariable(kScriptVariable);
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("The fake plug-in script \"%1\" cannot be read: %2")
                                     .arg(path, file.errorString())
                                     .toStdString());
    return parse(QString::fromUtf8(file.readAll()));
}

std::optional<QString> FakeScript::next(const QString& entry) {
    const auto it = answers_.constFind(entry);
    if (it == answers_.constEnd() || it->isEmpty())
        return std::nullopt;
    int& used = used_[entry];
    // The index stops at the last answer: with answers a and b, successive calls get a, b, b, b.
    const QString& answer = it->at(std::min<qsizetype>(used, it->size() - 1));
    ++used;
    return answer;
}

QString FakeScript::answer(const QString& entry, const QString& fallback) {
    const QString text = next(entry).value_or(fallback);
    if (text == QLatin1String("throw"))
        throw ScriptedFault(entry);
    return text;
}

bool FakeScript::answerBool(const QString& entry, bool fallback) {
    // The fallback goes through boolText, so a default passes the same check as scripted text;
    // "throw" has already raised inside answer.
    const QString text = answer(entry, boolText(fallback));
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    throw std::invalid_argument(QStringLiteral("The fake plug-in script answers %1 with \"%2\"; write true, "
                                               "false or throw.")
                                    .arg(entry, text)
                                    .toStdString());
}

namespace {
std::unique_ptr<FakeScript>& current() {
    static std::unique_ptr<FakeScript> script;
    return script;
}
} // namespace

FakeScript& script() {
    // If fromEnvironment raises, nothing is stored, and the next call tries the file again.
    if (!current())
        current() = std::make_unique<FakeScript>(FakeScript::fromEnvironment());
    return *current();
}

void resetScript() {
    current().reset();
}

void trace(const QString& line) {
    const QString path = qEnvironmentVariable(kTraceVariable);
    if (path.isEmpty())
        return;
    QFile file(path);
    // The file is opened in append mode for each line and flushed, so every line is in the file
    // before the call returns.
    if (!file.open(QIODevice::Append) || file.write((line + u'\n').toUtf8()) < 0 || !file.flush())
        throw std::runtime_error(QStringLiteral("The fake plug-in trace \"%1\" cannot be written: %2")
                                     .arg(path, file.errorString())
                                     .toStdString());
}

QString callLine(const QString& entry, const QStringList& arguments, const QString& result) {
    return QStringLiteral("%1(%2) -> %3").arg(entry, arguments.join(QStringLiteral(", ")), result);
}

} // namespace ventrix::fakes
