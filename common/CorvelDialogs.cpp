/*
 * Gives the library's error forms the standard critical icon at 32 by 32 and centres them on the
 * primary screen, and turns an exception in a form's handler into an error-log row plus a message
 * box.
 */
#include "common/CorvelDialogs.h"

#include "common/CorvelConstants.h"
#include "common/CorvelMisc.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QStyle>

namespace corvel {

void prepareErrorForm(QDialog& form, QLabel& picture) {
    const QIcon icon = form.style()->standardIcon(QStyle::SP_MessageBoxCritical);
    picture.setPixmap(icon.pixmap(32, 32));
    // Without a primary screen the form keeps its position; frameGeometry includes the window
    // frame, so the whole window is centred.
    if (const QScreen* screen = QApplication::primaryScreen()) {
        QRect frame = form.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        form.move(frame.topLeft());
    }
}

void reportFormFailure(const QString& unit, const char* routine, const std::exception& e, const QString& lead,
                       const QString& advice) {
    const QString message = QString::fromUtf8(e.what());
    logLibraryError(unit, QString::fromLatin1(routine), message, errLogOnly);
    platform::ui::ShowMessage(lead + message + QStringLiteral("\n") + advice);
}

} // namespace corvel
