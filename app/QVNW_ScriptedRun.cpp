#include "app/QVNW_ScriptedRun.h"

#include "platform/os/TestKillPoint.h"
#include "platform/time/Clock.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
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

// What a window shows as text: its text boxes, labels and status bar.
QString shownText(const QWidget& window) {
    QStringList texts;
    for (const QPlainTextEdit* edit : window.findChildren<QPlainTextEdit*>())
        texts << edit->toPlainText();
    for (const QTextEdit* edit : window.findChildren<QTextEdit*>())
        texts << edit->toPlainText();
    for (const QLabel* label : window.findChildren<QLabel*>())
        texts << label->text();
    for (const QStatusBar* bar : window.findChildren<QStatusBar*>())
        texts << bar->currentMessage();
    return texts.join(u'\n');
}

// How often a window step looks for its window (real time: the script must not wait on the time scale).
constexpr int kWindowPollMs = 20;

QString describe(const Prompt& p) {
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(platform::ui::promptKindName(p.kind), platform::ui::oneLineText(p.text), p.caption);
}

} // namespace

void applyTimeScaleFromEnvironment() {
    const QString text = qEnvironmentVariable(kTimeScaleVariable).trimmed();
    if (text.isEmpty())
        return;
    bool ok = false;
    const double scale = text.toDouble(&ok);
    if (!ok || !(scale > 0.0 && scale <= 1000.0))
        throw std::runtime_error(QStringLiteral("%1=\"%2\" is no time scale: give a number above 0 and at "
                                                "most 1000 (for example 0.05), or unset it.")
                                     .arg(QString::fromLatin1(kTimeScaleVariable), text)
                                     .toStdString());
    platform::time::setTimeScale(scale);
}

ScriptedRun::ScriptedRun(QStringList actions, std::deque<Step> steps)
    : actions_(std::move(actions)), steps_(std::move(steps)) {}

ScriptedRun::~ScriptedRun() = default;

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
        const QString kind = o.value(QStringLiteral("kind")).toString();
        const bool window = kind == QStringLiteral("window");
        Step step;
        step.kind = window ? PromptKind::Modal : kindOf(path, kind);
        step.contains = o.value(QStringLiteral("contains")).toString();
        step.answer = resultOf(path, o.value(QStringLiteral("answer")).toString());
        step.value = o.value(QStringLiteral("value")).toString();
        step.click = textsOf(o.value(QStringLiteral("click")).toArray());
        step.select = o.value(QStringLiteral("select")).toString();
        if (window) {
            step.window = true;
            step.after = o.value(QStringLiteral("after")).toString();
            const QJsonValue delay = o.value(QStringLiteral("delayMs"));
            if (!delay.isUndefined() && (!delay.isDouble() || delay.toDouble() < 0))
                bad(path, QStringLiteral("\"delayMs\" of a window step must be a number of milliseconds"));
            step.delayMs = delay.toInt();
            step.close = o.value(QStringLiteral("close")).toBool();
            if (step.contains.isEmpty())
                bad(path, QStringLiteral("a window step needs \"contains\": its window's object name or "
                                         "caption"));
        }
        steps.push_back(std::move(step));
    }
    const QStringList actions = textsOf(script.value(QStringLiteral("actions")).toArray());
    if (actions.isEmpty())
        bad(path, QStringLiteral("it names no action"));
    return std::unique_ptr<ScriptedRun>(new ScriptedRun(actions, std::move(steps)));
}

namespace {

// Makes the row whose first column shows text the current one of the form's first list or grid that has it.
bool selectRow(QDialog& dialog, const QString& text) {
    for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
        QAbstractItemModel* model = view->model();
        if (!model || model->rowCount() == 0)
            continue;
        const QModelIndexList hits =
            model->match(model->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
        if (!hits.isEmpty()) {
            view->setCurrentIndex(hits.first());
            return true;
        }
    }
    return false;
}

} // namespace

Answer ScriptedRun::respond(const Prompt& prompt) {
    const bool matches =
        !steps_.empty() && !steps_.front().window && steps_.front().kind == prompt.kind &&
        (steps_.front().contains.isEmpty() || prompt.text.contains(steps_.front().contains) ||
         prompt.caption.contains(steps_.front().contains) || prompt.value.contains(steps_.front().contains));
    if (!matches) {
        failures_ << QStringLiteral("Unexpected prompt: ") + describe(prompt);
        return platform::ui::defaultAnswer(prompt);
    }
    const Step step = steps_.front();
    steps_.pop_front();
    if (prompt.kind == PromptKind::Modal && prompt.dialog) {
        if (!step.select.isEmpty() && !selectRow(*prompt.dialog, step.select)) {
            failures_ << QStringLiteral("The form %1 shows no row %2").arg(prompt.text, step.select);
            return {platform::ui::mrCancel, {}};
        }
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

QWidget* ScriptedRun::findWindow(const Step& step) const {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() &&
            (w->objectName().contains(step.contains) || w->windowTitle().contains(step.contains)))
            return w;
    return nullptr;
}

void ScriptedRun::pollWindowStep() {
    if (polling_ || steps_.empty() || !steps_.front().window)
        return;
    polling_ = true;
    const Step step = steps_.front();
    QWidget* window = findWindow(step);
    const int shown = window && !step.after.isEmpty() ? int(shownText(*window).count(step.after)) : 0;
    if (!stepStarted_) {
        // Text shown before the step's turn does not count: the step waits for a new occurrence.
        stepStarted_ = true;
        shownAtStart_ = shown;
        metAtMs_.reset();
    }
    // Old lines that scrolled out of a capped log lower the count: a new occurrence still counts.
    shownAtStart_ = std::min(shownAtStart_, shown);
    if (!metAtMs_ && window && (step.after.isEmpty() || shown > shownAtStart_))
        metAtMs_ = platform::time::tickMs();
    const bool ready = metAtMs_ && platform::time::tickMs() - *metAtMs_ >= step.delayMs;
    if (ready) {
        steps_.pop_front();
        stepStarted_ = false;
        // A click or the close may run a message box whose answer is the next step, or close the window.
        const QPointer<QWidget> alive = window;
        for (const QString& name : step.click) {
            auto* button = alive ? alive->findChild<QAbstractButton*>(name) : nullptr;
            if (!button) {
                failures_ << QStringLiteral("The window %1 has no button %2").arg(step.contains, name);
                break;
            }
            button->click();
        }
        if (step.close && alive)
            alive->close();
    }
    polling_ = false;
}

void ScriptedRun::run(QMainWindow& window) {
    {
        const platform::ui::ScopedResponder installed(*this);
        windowPoll_ = std::make_unique<QTimer>();
        QObject::connect(windowPoll_.get(), &QTimer::timeout, [this] { pollWindowStep(); });
        windowPoll_->start(kWindowPollMs);
        // The crash tests count their kill points from the first action on.
        platform::os::armTestKillPoint(platform::ui::nobodyCanAnswer());
        for (const QString& name : actions_) {
            auto* action = window.findChild<QAction*>(name);
            if (!action) {
                failures_ << QStringLiteral("The main window has no action %1").arg(name);
                break;
            }
            action->trigger();
        }
        windowPoll_.reset();
    }
    for (const Step& step : steps_)
        failures_ << QStringLiteral("Scripted prompt never came: %1 \"%2\"")
                         .arg(step.window ? QStringLiteral("window")
                                          : platform::ui::promptKindName(step.kind),
                              step.contains);
    for (const QString& line : failures_)
        std::fprintf(stderr, "%s: %s\n", kScriptVariable, qPrintable(line));
    QApplication::exit(failures_.isEmpty() ? 0 : kScriptFailedExitCode);
}

} // namespace qvnw
