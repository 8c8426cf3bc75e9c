/*
 * The timer calls check every checkMs. check looks at the active modal widget, or failing that a
 * popup, and times how long the same one has stayed. Once it has been open for graceMs, the
 * running test is failed and the window is closed.
 */
#include "tests/support/ModalWatchdog.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace ventrix::test {

namespace {

QString describe(QWidget* w) {
    QString text;
    if (auto* box = qobject_cast<QMessageBox*>(w))
        text = box->text();
    else if (auto* input = qobject_cast<QInputDialog*>(w))
        text = input->labelText();
    return QStringLiteral("%1 \"%2\" %3")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle(),
             text.isEmpty() ? QString() : QStringLiteral("saying \"%1\"").arg(text));
}

} // namespace

ModalWatchdog::ModalWatchdog(int graceMs, int checkMs) : graceMs_(graceMs) {
    connect(&timer_, &QTimer::timeout, this, [this] { check(); });
    timer_.start(checkMs);
}

void ModalWatchdog::check() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w)
        w = QApplication::activePopupWidget();
    // A different window, or none, restarts the clock, so the grace time counts from the first
    // check that saw it.
    if (w != watched_) {
        watched_ = w;
        since_.start();
        return;
    }
    if (!w || since_.elapsed() < graceMs_)
        return;
    ++closed_;
    ADD_FAILURE() << "A modal window stayed open for " << since_.elapsed()
                  << " ms and was closed: " << describe(w).toStdString()
                  << ". Show dialogs through platform::ui and script the answer with a ScriptedResponder.";
    // Forgetting the window makes a later check that still finds it start a new grace period.
    watched_ = nullptr;
    // reject ends a dialog's exec loop, while any other widget is simply closed.
    if (auto* dialog = qobject_cast<QDialog*>(w))
        dialog->reject();
    else
        w->close();
}

} // namespace ventrix::test
