#include "app/QVNW_ScriptedRun.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <cstdio>
#include <stdexcept>

namespace qvnw {

using platform::ui::Answer;
using platform::ui::ModalResult;
using platform::ui::Prompt;
using platform::ui::PromptKind;

namespace {

[[noreturn]] void bad(const QString& path, const QString& why) {
    throw std::runtime_error(QStringLiteral("The script %1 (%2) cannot be run: %3")
                                 .arg(path, QString::fromLatin1(kScriptVariable), why)
                                 .toStdString());
}

PromptKind kindOf(const QString& path, const QString& name) {
    static const QHash<QString, PromptKind> kinds{
        {"message", PromptKind::Message}, {"input", PromptKind::Input},   {"open", PromptKind::OpenFile},
        {"save", PromptKind::SaveFile},   {"folder", PromptKind::Folder}, {"modal", PromptKind::Modal}};
    const auto it = kinds.find(name);
    if (it == kinds.end())
        bad(path, QStringLiteral("unknown prompt kind \"%1\"").arg(name));
    return *it;
}

ModalResult resultOf(const QString& path, const QString& name) {
    static const QHash<QString, ModalResult> results{
        {"ok", platform::ui::mrOk},         {"cancel", platform::ui::mrCancel},
        {"yes", platform::ui::mrYes},       {"no", platform::ui::mrNo},
        {"abort", platform::ui::mrAbort},   {"retry", platform::ui::mrRetry},
        {"ignore", platform::ui::mrIgnore}, {"all", platform::ui::mrAll},
        {"close", platform::ui::mrClose}};
    const auto it = results.find(name.isEmpty() ? QStringLiteral("ok") : name);
    if (it == results.end())
        bad(path, QStringLiteral("unknown answer \"%1\"").arg(name));
    return *it;
}

QStringList textsOf(const QJsonArray& array) {
    QStringList texts;
    for (const QJsonValue& v : array)
        texts << v.toString();
    return texts;
}

QString describe(const Prompt& p) {
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(platform::ui::promptKindName(p.kind), platform::ui::oneLineText(p.text), p.caption);
}

} // namespace

ScriptedRun::ScriptedRun(QStringList actions, std::deque<Step> steps)
    : actions_(std::move(actions)), steps_(std::move(steps)) {}

std::unique_ptr<ScriptedRun> ScriptedRun::fromEnvironment() {
    const QString path = qEnvironmentVariable(kScriptVariable);
    if (path.isEmpty())
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        bad(path, file.errorString());
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        bad(path, error.error != QJsonParseError::NoError ? error.errorString()
                                                          : QStringLiteral("the file holds no JSON object"));
    const QJsonObject script = document.object();
    std::deque<Step> steps;
    for (const QJsonValue& v : script.value(QStringLiteral("prompts")).toArray()) {
        const QJsonObject o = v.toObject();
        steps.push_back({kindOf(path, o.value(QStringLiteral("kind")).toString()),
                         o.value(QStringLiteral("contains")).toString(),
                         resultOf(path, o.value(QStringLiteral("answer")).toString()),
                         o.value(QStringLiteral("value")).toString(),
                         textsOf(o.value(QStringLiteral("click")).toArray())});
    }
    const QStringList actions = textsOf(script.value(QStringLiteral("actions")).toArray());
    if (actions.isEmpty())
        bad(path, QStringLiteral("it names no action"));
    return std::unique_ptr<ScriptedRun>(new ScriptedRun(actions, std::move(steps)));
}

Answer ScriptedRun::respond(const Prompt& prompt) {
    const bool matches =
        !steps_.empty() && steps_.front().kind == prompt.kind &&
        (steps_.front().contains.isEmpty() || prompt.text.contains(steps_.front().contains) ||
         prompt.caption.contains(steps_.front().contains) || prompt.value.contains(steps_.front().contains));
    if (!matches) {
        failures_ << QStringLiteral("Unexpected prompt: ") + describe(prompt);
        return platform::ui::defaultAnswer(prompt);
    }
    const Step step = steps_.front();
    steps_.pop_front();
    if (prompt.kind == PromptKind::Modal && prompt.dialog) {
        for (const QString& name : step.click) {
            auto* button = prompt.dialog->findChild<QAbstractButton*>(name);
            if (!button) {
                failures_ << QStringLiteral("The form %1 has no button %2").arg(prompt.text, name);
                return {platform::ui::mrCancel, {}};
            }
            button->click();
        }
    }
    return {step.answer, step.value};
}

void ScriptedRun::run(QMainWindow& window) {
    {
        const platform::ui::ScopedResponder installed(*this);
        for (const QString& name : actions_) {
            auto* action = window.findChild<QAction*>(name);
            if (!action) {
                failures_ << QStringLiteral("The main window has no action %1").arg(name);
                break;
            }
            action->trigger();
        }
    }
    for (const Step& step : steps_)
        failures_ << QStringLiteral("Scripted prompt never came: %1 \"%2\"")
                         .arg(platform::ui::promptKindName(step.kind), step.contains);
    for (const QString& line : failures_)
        std::fprintf(stderr, "%s: %s\n", kScriptVariable, qPrintable(line));
    QApplication::exit(failures_.isEmpty() ? 0 : kScriptFailedExitCode);
}

} // namespace qvnw
