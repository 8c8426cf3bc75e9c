/*
 * Reads a JSON script named by an environment variable into a queue of steps and a list of
 * main-window actions, then replays the actions while answering each prompt from the front of that
 * queue. fromEnvironment checks the file and throws std::runtime_error through bad on any
 * malformed entry. run installs the object as the responder and starts a real-time timer for
 * window steps. It then triggers each action in order, reports the collected failures and ends the
 * application. respond consumes prompt steps and pollWindowStep consumes window steps from the
 * same deque, so the front step decides which of the two may act. Most failures are only recorded,
 * but an action the main window lacks ends the action loop.
 */
#include "app/QVNW_ScriptedRun.h"

#include "platform/os/TestKillPoint.h"
#include "platform/time/Clock.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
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

// Every parse error ends here, naming both the file and the variable; being noreturn lets kindOf
// and resultOf dereference their lookup right after the check.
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
    // Reached only on a hit, since bad never returns.
    return *it;
}

ModalResult resultOf(const QString& path, const QString& name) {
    static const QHash<QString, ModalResult> results{
        {"ok", platform::ui::mrOk},         {"cancel", platform::ui::mrCancel},
        {"yes", platform::ui::mrYes},       {"no", platform::ui::mrNo},
        {"abort", platform::ui::mrAbort},   {"retry", platform::ui::mrRetry},
        {"ignore", platform::ui::mrIgnore}, {"all", platform::ui::mrAll},
        {"close", platform::ui::mrClose}};
    // A missing or empty "answer" reads as "ok", so {"kind": "message"} answers mrOk.
    const auto it = results.find(name.isEmpty() ? QStringLiteral("ok") : name);
    if (it == results.end())
        bad(path, QStringLiteral("unknown answer \"%1\"").arg(name));
    return *it;
}

QStringList textsOf(const QJsonArray& array) {
    QStringList texts;
    // Entries that are not strings become empty texts.
    for (const QJsonValue& v : array)
        texts << v.toString();
    return texts;
}

// What a window shows as text: its text boxes, labels, grid cells and status bar.
QString shownText(const QWidget& window) {
    QStringList texts;
    // Cells without an item are skipped; the caller only counts occurrences of a string in the
    // joined result, so the order of the widget kinds does not matter to it.
    for (const QTableWidget* grid : window.findChildren<QTableWidget*>())
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c)
                if (const QTableWidgetItem* item = grid->item(r, c))
                    texts << item->text();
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

// Used for the failure line of an unexpected prompt, with its text flattened to one line.
QString describe(const Prompt& p) {
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(platform::ui::promptKindName(p.kind), platform::ui::oneLineText(p.text), p.caption);
}

} // namespace

void applyTimeScaleFromEnvironment() {
    const QString text = qEnvironmentVariable(kTimeScaleVariable).trimmed();
    // Unset or only whitespace leaves the time scale as it is.
    if (text.isEmpty())
        return;
    bool ok = false;
    const double scale = text.toDouble(&ok);
    // Written as a negated range test so that NaN, which fails every comparison, is rejected as
    // well; "0" fails and "1000" passes.
    if (!ok || !(scale > 0.0 && scale <= 1000.0))
        throw std::runtime_error(QStringLiteral("%1=\"%2\" is no time scale: give a number above 0 and at "
                                                "most 1000 (for example 0.05), or unset it.")
                                     .arg(QString::fromLatin1(kTimeScaleVariable), text)
                                     .toStdString());
    platform::time::setTimeScale(scale);
}

// An action's name, or {"keys": "Shift+Alt+F9"}: one key with its modifiers.
ScriptedRun::Action ScriptedRun::actionOf(const QString& path, const QJsonValue& v) {
    // A plain string is taken as an object name and looked up only when run reaches it.
    if (v.isString())
        return {v.toString(), std::nullopt};
    const QString text = v.toObject().value(QStringLiteral("keys")).toString();
    const QKeySequence keys = QKeySequence::fromString(text, QKeySequence::PortableText);
    // count() != 1 rejects a sequence of several chords such as "Ctrl+A, Ctrl+B"; a value that is
    // neither a string nor an object gives empty text and fails here as well.
    if (text.isEmpty() || keys.count() != 1 || keys[0].key() == Qt::Key_unknown)
        bad(path,
            QStringLiteral("an action is an action's name or {\"keys\": \"Shift+Alt+F9\"} with one key, "
                           "not %1")
                .arg(text.isEmpty() ? QStringLiteral("an entry without \"keys\"") : text));
    // The empty name marks a key action; run tests keys before it looks at the name.
    return {QString(), keys[0]};
}

ScriptedRun::ScriptedRun(QList<Action> actions, std::deque<Step> steps)
    : actions_(std::move(actions)), steps_(std::move(steps)) {}

ScriptedRun::~ScriptedRun() = default;

std::unique_ptr<ScriptedRun> ScriptedRun::fromEnvironment() {
    const QString path = qEnvironmentVariable(kScriptVariable);
    // No script: the caller gets null and the program stays interactive.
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
    // A missing "prompts" array gives no steps; the steps keep the file's order.
    for (const QJsonValue& v : script.value(QStringLiteral("prompts")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString kind = o.value(QStringLiteral("kind")).toString();
        const bool window = kind == QStringLiteral("window");
        Step step;
        // A window step is stored as Modal, but the window flag sets it apart, and respond checks
        // that flag first.
        step.kind = window ? PromptKind::Modal : kindOf(path, kind);
        step.contains = o.value(QStringLiteral("contains")).toString();
        step.answer = resultOf(path, o.value(QStringLiteral("answer")).toString());
        step.value = o.value(QStringLiteral("value")).toString();
        const QJsonValue fill = o.value(QStringLiteral("fill"));
        // "fill" may be absent, but if present it must be an object; values that are not strings
        // type empty text.
        if (!fill.isUndefined() && !fill.isObject())
            bad(path, QStringLiteral("\"fill\" must be an object of text box names and their texts"));
        const QJsonObject boxes = fill.toObject();
        // QJsonObject keeps its keys sorted, so boxes are filled in the alphabetical order of
        // their names, not in the file's order.
        for (auto it = boxes.begin(); it != boxes.end(); ++it)
            step.fill.append({it.key(), it.value().toString()});
        step.click = textsOf(o.value(QStringLiteral("click")).toArray());
        step.select = o.value(QStringLiteral("select")).toString();
        if (window) {
            step.window = true;
            step.after = o.value(QStringLiteral("after")).toString();
            const QJsonValue delay = o.value(QStringLiteral("delayMs"));
            // Missing delayMs is allowed and reads as 0; a negative value or a value that is not a
            // number is rejected.
            if (!delay.isUndefined() && (!delay.isDouble() || delay.toDouble() < 0))
                bad(path, QStringLiteral("\"delayMs\" of a window step must be a number of milliseconds"));
            step.delayMs = delay.toInt();
            step.close = o.value(QStringLiteral("close")).toBool();
            // An empty "contains" would match every visible top-level window in findWindow, since
            // every string contains the empty string.
            if (step.contains.isEmpty())
                bad(path, QStringLiteral("a window step needs \"contains\": its window's object name or "
                                         "caption"));
        }
        steps.push_back(std::move(step));
    }
    QList<Action> actions;
    for (const QJsonValue& v : script.value(QStringLiteral("actions")).toArray())
        actions.append(actionOf(path, v));
    // Without actions, run would report and exit at once.
    if (actions.isEmpty())
        bad(path, QStringLiteral("it names no action"));
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<ScriptedRun>(new ScriptedRun(actions, std::move(steps)));
}

namespace {

// The list of a combo box's pop-up is no list of the form.
bool insideComboBox(const QWidget* w) {
    // Checks every ancestor up to the top, not only the direct parent.
    for (const QObject* o = w->parent(); o; o = o->parent())
        if (qobject_cast<const QComboBox*>(o))
            return true;
    return false;
}

// Makes the page whose tab shows text the current one, else the row whose first column shows it the current
// one of the form's first list or grid that has it, or else chooses the item of that text in the form's first
// combo box that has one, as a user would.
bool selectRow(QWidget& dialog, const QString& text) {
    // Tabs are tried first; '&' is removed from the tab text so that "&General" matches "General".
    for (QTabWidget* tabs : dialog.findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i).remove(u'&') == text) {
                tabs->setCurrentIndex(i);
                return true;
            }
    for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
        QAbstractItemModel* model = view->model();
        // Empty models are skipped because index(0, 0) would be invalid there.
        if (insideComboBox(view) || !model || model->rowCount() == 0)
            continue;
        // Exact match on column 0's display text, stopping at the first hit; the first view with a
        // hit wins.
        const QModelIndexList hits =
            model->match(model->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
        if (!hits.isEmpty()) {
            view->setCurrentIndex(hits.first());
            return true;
        }
    }
    for (QComboBox* combo : dialog.findChildren<QComboBox*>()) {
        const int item = combo->findText(text);
        if (item < 0)
            continue;
        combo->setCurrentIndex(item);
        // setCurrentIndex does not emit activated, which Qt sends only on a user's choice, so it
        // is emitted here to run the slots tied to a user's selection.
        emit combo->activated(item);
        return true;
    }
    return false;
}

// Gives the text box of the form with this object name the text, as typing it would.
bool fillText(QDialog& dialog, const QString& name, const QString& text) {
    // A line edit is tried first, then a plain text edit, then a rich text edit, each searched by
    // object name among all descendants.
    if (auto* line = dialog.findChild<QLineEdit*>(name)) {
        line->setText(text);
        return true;
    }
    if (auto* plain = dialog.findChild<QPlainTextEdit*>(name)) {
        plain->setPlainText(text);
        return true;
    }
    if (auto* rich = dialog.findChild<QTextEdit*>(name)) {
        rich->setPlainText(text);
        return true;
    }
    return false;
}

} // namespace

// The step is not popped here: exec runs a nested event loop in which the poll timer still fires,
// and pollWindowStep finds this dialog as the front window step's window and consumes the step.
Answer ScriptedRun::respond(const Prompt& prompt) {
    // A form that a window step names is shown for real: the window steps act on it until it closes.
    if (!steps_.empty() && steps_.front().window && prompt.kind == PromptKind::Modal && prompt.dialog &&
        (prompt.text.contains(steps_.front().contains) || prompt.caption.contains(steps_.front().contains) ||
         prompt.value.contains(steps_.front().contains)))
        return {prompt.dialog->exec() == QDialog::Accepted ? platform::ui::mrOk : platform::ui::mrCancel, {}};
    // An empty "contains" matches any prompt of the step's kind.
    const bool matches =
        !steps_.empty() && !steps_.front().window && steps_.front().kind == prompt.kind &&
        (steps_.front().contains.isEmpty() || prompt.text.contains(steps_.front().contains) ||
         prompt.caption.contains(steps_.front().contains) || prompt.value.contains(steps_.front().contains));
    if (!matches) {
        failures_ << QStringLiteral("Unexpected prompt: ") + describe(prompt);
        // The step stays at the front, so a later prompt can still match it.
        return platform::ui::defaultAnswer(prompt);
    }
    // Copied and popped before acting on the form, so a box that a click raises is matched against
    // the following step.
    const Step step = steps_.front();
    steps_.pop_front();
    // A form that lacks a named control is cancelled, whatever answer the step gives.
    if (prompt.kind == PromptKind::Modal && prompt.dialog && !actOnForm(step, prompt))
        return {platform::ui::mrCancel, {}};
    return {step.answer, step.value};
}

// Fill, then select, then click, so that a button sees the typed texts and the chosen row; the
// first missing item stops the rest.
bool ScriptedRun::actOnForm(const Step& step, const Prompt& prompt) {
    QDialog& form = *prompt.dialog;
    for (const auto& [name, text] : step.fill)
        if (!fillText(form, name, text)) {
            failures_ << QStringLiteral("The form %1 has no text box %2").arg(prompt.text, name);
            return false;
        }
    if (!step.select.isEmpty() && !selectRow(form, step.select)) {
        failures_ << QStringLiteral("The form %1 shows no row %2").arg(prompt.text, step.select);
        return false;
    }
    for (const QString& name : step.click) {
        auto* button = form.findChild<QAbstractButton*>(name);
        if (!button) {
            failures_ << QStringLiteral("The form %1 has no button %2").arg(prompt.text, name);
            return false;
        }
        if (!button->isEnabled()) {
            failures_ << QStringLiteral("The form %1's button %2 is disabled: no user could click it")
                             .arg(prompt.text, name);
            return false;
        }
        button->click();
    }
    return true;
}

void ScriptedRun::pressKeys(QMainWindow& window, QKeyCombination keys) {
    // The key goes to the focused widget only when it belongs to the main window; otherwise, for
    // example with focus in the tool window, it goes to the main window itself.
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != &window)
        target = &window;
    // Press and release are delivered synchronously, so the action's effect has run before the
    // next action starts.
    QKeyEvent press(QEvent::KeyPress, keys.key(), keys.keyboardModifiers());
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, keys.key(), keys.keyboardModifiers());
    QCoreApplication::sendEvent(target, &release);
}

// Returns the first hit in topLevelWidgets' order; hidden windows never match.
QWidget* ScriptedRun::findWindow(const Step& step) const {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() &&
            (w->objectName().contains(step.contains) || w->windowTitle().contains(step.contains)))
            return w;
    return nullptr;
}

void ScriptedRun::pollWindowStep() {
    // polling_ guards against re-entry: a click can open a modal box whose event loop fires the
    // timer again while this call is still running.
    if (polling_ || steps_.empty() || !steps_.front().window)
        return;
    polling_ = true;
    const Step step = steps_.front();
    QWidget* window = findWindow(step);
    // Counted only when "after" is given; otherwise a found window alone meets the step.
    const int shown = window && !step.after.isEmpty() ? int(shownText(*window).count(step.after)) : 0;
    if (!stepStarted_) {
        // Text shown before the step's turn does not count: the step waits for a new occurrence.
        stepStarted_ = true;
        shownAtStart_ = shown;
        metAtMs_.reset();
    }
    // Old lines that scrolled out of a capped log lower the count: a new occurrence still counts.
    shownAtStart_ = std::min(shownAtStart_, shown);
    // The time of meeting is taken once, so later polls measure the delay from it.
    if (!metAtMs_ && window && (step.after.isEmpty() || shown > shownAtStart_))
        metAtMs_ = platform::time::tickMs();
    // For example, met at tick 1000 with delayMs 500: ready from tick 1500 on, on the time scale
    // that tickMs follows.
    const bool ready = metAtMs_ && platform::time::tickMs() - *metAtMs_ >= step.delayMs;
    if (ready) {
        // Popped and reset before clicking, so prompts raised by a click match the next step and a
        // nested poll starts that step afresh.
        steps_.pop_front();
        stepStarted_ = false;
        // A click or the close may run a message box whose answer is the next step, or close the window.
        const QPointer<QWidget> alive = window;
        if (!step.select.isEmpty() && alive && !selectRow(*alive, step.select))
            failures_
                << QStringLiteral("The window %1 shows no page or row %2").arg(step.contains, step.select);
        for (const QString& name : step.click) {
            auto* button = alive ? alive->findChild<QAbstractButton*>(name) : nullptr;
            if (!button) {
                failures_ << QStringLiteral("The window %1 has no button %2").arg(step.contains, name);
                // The remaining clicks are skipped after a missing button.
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
        // The responder stays installed only inside this block, so the report below runs without
        // it.
        const platform::ui::ScopedResponder installed(*this);
        windowPoll_ = std::make_unique<QTimer>();
        QObject::connect(windowPoll_.get(), &QTimer::timeout, [this] { pollWindowStep(); });
        // kWindowPollMs is real time; the timer lives only while the actions run.
        windowPoll_->start(kWindowPollMs);
        // The crash tests count their kill points from the first action on.
        platform::os::armTestKillPoint(platform::ui::nobodyCanAnswer());
        for (const Action& a : actions_) {
            // Key chords are pressed without any name lookup.
            if (a.keys) {
                pressKeys(window, *a.keys);
                continue;
            }
            // An action, or a button of the window or its tool window ("BTN_PDF").
            if (auto* action = window.findChild<QAction*>(a.name)) {
                action->trigger();
            } else if (auto* button = window.findChild<QAbstractButton*>(a.name)) {
                button->click();
            } else {
                failures_ << QStringLiteral("The main window has no action or button %1").arg(a.name);
                // Later actions would run against an unexpected state, so the loop stops.
                break;
            }
        }
        // Stopped inside the scope so no poll runs after the responder is removed.
        windowPoll_.reset();
    }
    // Every step still queued becomes a failure, window steps labelled as such.
    for (const Step& step : steps_)
        failures_ << QStringLiteral("Scripted prompt never came: %1 \"%2\"")
                         .arg(step.window ? QStringLiteral("window")
                                          : platform::ui::promptKindName(step.kind),
                              step.contains);
    for (const QString& line : failures_)
        std::fprintf(stderr, "%s: %s\n", kScriptVariable, qPrintable(line));
    // Ends the event loop with 0 only when nothing failed, otherwise with kScriptFailedExitCode.
    QApplication::exit(failures_.isEmpty() ? 0 : kScriptFailedExitCode);
}

} // namespace qvnw
