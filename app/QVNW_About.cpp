/*
 * Shows a read-only summary of the running program. The dialog fills its labels from the caller's
 * AboutInputs and from the version block of the program file. The free functions give the alias
 * whose path is shown and the version line.
 */
#include "app/QVNW_About.h"
#include "base/schema/TableNames.h"

#include "base/versioninfo/VersionInfo.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "ui_QVNW_About.h"

#include <QApplication>
#include <QKeyEvent>

namespace qvnw {

QString aboutDatabaseAlias(qvnw::ProgramMode programMode) {
    return qvnw::isOfficeMode(programMode) ? ventrix::schema::kMasterAlias : ventrix::schema::kDataAlias;
}

QString aboutVersionText(const QString& fileVersion, qvnw::ProgramMode programMode) {
    return "Version " + fileVersion + " - " + qvnw::programModeName(programMode);
}

TFRM_About::TFRM_About(const AboutInputs& inputs, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_About>()) {
    ui->setupUi(this);
    qvnw::TVersionInfo version;
    qvnw::GetVersionInfo(inputs.programFile, version);
    ui->ProductName->setText(version.ProductName);
    ui->Version->setText(aboutVersionText(version.FileVersion, inputs.programMode));
    ui->VesselName->setText(inputs.shipName);
    ui->DatabasePath->setPlainText(inputs.databasePath);
    ui->Datalogger->setText(inputs.dataloggerType);
    const QIcon icon = QApplication::windowIcon();
    // Without an application icon, the picture stays as the form left it.
    if (!icon.isNull())
        ui->ProgramPicture->setPixmap(icon.pixmap(ui->ProgramPicture->size()));
}

TFRM_About::~TFRM_About() = default;

void TFRM_About::keyPressEvent(QKeyEvent* event) {
    // helpOnF1 handles F1 with this dialog's help context; any key it does not take goes to
    // QDialog's own handling.
    if (!platform::ui::helpOnF1(*event, HelpContext))
        QDialog::keyPressEvent(event);
}

platform::ui::ModalResult showAboutBox(const AboutInputs& inputs, QWidget* parent) {
    TFRM_About about(inputs, parent);
    return platform::ui::execModal(about);
}

} // namespace qvnw
