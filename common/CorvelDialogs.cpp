#include "common/CorvelDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QStyle>

namespace corvel {

void prepareErrorForm(QDialog& form, QLabel& picture) {
    const QIcon icon = form.style()->standardIcon(QStyle::SP_MessageBoxCritical);
    picture.setPixmap(icon.pixmap(32, 32));
    if (const QScreen* screen = QApplication::primaryScreen()) {
        QRect frame = form.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        form.move(frame.topLeft());
    }
}

} // namespace corvel
