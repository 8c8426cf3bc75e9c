#pragma once
// The program's application object. Every handler of the windows runs in a guard of its own; a failure that
// some other handler lets out of an event is told and logged here, where the event loop would otherwise end
// the program.

#include <QApplication>
#include <functional>

namespace qvnw {

class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs deliver (the delivery of one event to receiver); a failure of any kind ends in the error box and an
// error-log row naming the receiver, and the event counts as not handled.
bool deliverGuarded(const std::function<bool()>& deliver, const QObject* receiver);

} // namespace qvnw
