/*
 * Keeps one failing event from ending the program. notify sends each event through deliverGuarded,
 * which runs the real delivery and catches whatever it throws. tell then reports the failure in an
 * error box and a log row, and the loop goes on with the event counted as not handled.
 */
#include "app/GuardedApplication.h"

#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/rtl/Exception.h"

namespace qvnw {

namespace {

void tell(const QObject* receiver, const QString& reason) {
    // The receiver is named by its class and object name, so a QPushButton named BTN_OK gives
    // QPushButton "BTN_OK"; a null receiver gives "the program".
    const QString where =
        receiver ? QStringLiteral("%1 \"%2\"")
                       .arg(QString::fromLatin1(receiver->metaObject()->className()), receiver->objectName())
                 : QStringLiteral("the program");
    corvel::logError(QStringLiteral("QVN"), QStringLiteral("HandleException"),
                     QStringLiteral("An action of %1 failed:\r%2\r\rVentrix goes on; what the action had not "
                                    "done yet stays undone. Try again; when this comes back, tell your "
                                    "support and quote this message.")
                         .arg(where, reason),
                     corvel::errSimpleBox);
}

} // namespace

bool deliverGuarded(const std::function<bool()>& deliver, const QObject* receiver) {
    try {
        return deliver();
    } catch (...) {
        tell(receiver, platform::exceptionReason(std::current_exception()));
    }
    return false;
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    return deliverGuarded([&] { return QApplication::notify(receiver, event); }, receiver);
}

} // namespace qvnw
