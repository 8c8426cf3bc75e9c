/*
 * A progress dialog whose position, range and status text live in its designer widgets. stepIt
 * adds step_, which starts at 1 and has no setter here, then clamps through setPosition and
 * repaints at once. The caption gets the program file's version appended, and F1 opens the
 * dialog's help.
 */
#include "app/QVNW_Progress.h"

#include "base/versioninfo/VersionInfo.h"
#include "platform/ui/Responder.h"
#include "ui_QVNW_Progress.h"

#include <QKeyEvent>

namespace qvnw {

TFRM_Progress::TFRM_Progress(const QString& programFile, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_Progress>()) {
    ui->setupUi(this);
    // A title with the system menu (close button) only: no minimise, maximise or help buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // A stretch of 1 lets the status text fill the status bar.
    ui->StatusBar->addWidget(ui->StatusText, 1);
    qvnw::TVersionInfo version;
    qvnw::GetVersionInfo(programFile, version);
    // The version is appended with no separator, so any space must come from the designer caption.
    setWindowTitle(windowTitle() + version.FileVersion);
}

TFRM_Progress::~TFRM_Progress() = default;

void TFRM_Progress::stepIt() {
    setPosition(position() + step_);
    ui->ProgressBar->repaint();
}

void TFRM_Progress::setPosition(int position) {
    // Example: with a range of 0 to 5, position 6 becomes 5.
    ui->ProgressBar->setValue(qBound(minimum(), position, maximum()));
}

int TFRM_Progress::position() const {
    return ui->ProgressBar->value();
}

int TFRM_Progress::minimum() const {
    return ui->ProgressBar->minimum();
}

int TFRM_Progress::maximum() const {
    return ui->ProgressBar->maximum();
}

int TFRM_Progress::step() const {
    return step_;
}

QString TFRM_Progress::statusText() const {
    return ui->StatusText->text();
}

// A key that helpOnF1 handled is not passed on.
void TFRM_Progress::keyPressEvent(QKeyEvent* event) {
    if (!platform::ui::helpOnF1(*event, HelpContext))
        QDialog::keyPressEvent(event);
}

} // namespace qvnw
