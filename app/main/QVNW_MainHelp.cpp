// The main window's Help menu and its help file: "&Contents", "&About", and the help file every form's
// help button and F1 open once the window has hooked it.

#include "app/QVNW_About.h"
#include "app/main/MainWindowCommon.h"
#include "app/main/QVNW_Main.h"
#include "platform/desktop/Help.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QCoreApplication>

namespace qvnw {

using namespace mainwindow;

namespace {

// The help file the window hooked; the help buttons of every form open it at their context.
QString& hookedHelpFile() {
    static QString file;
    return file;
}

void openHelpContext(int context) {
    try {
        platform::os::openHelp(hookedHelpFile(), QString::number(context));
    } catch (const platform::Exception& e) {
        platform::ui::ShowMessage(e.message());
    }
}

} // namespace

void TFRM_QVNMain::hookHelp() {
    const QString name = dm_->HelpFileName;
    if (name.isEmpty())
        return;
    if (!platform::os::helpFileExists(name)) {
        platform::ui::MessageDlg(platform::os::helpFileNotFoundText + platform::os::helpFilePath(name),
                                 platform::ui::DialogType::Information, platform::ui::Buttons::OK);
        return;
    }
    hookedHelpFile() = name;
    platform::ui::setHelpHandler(&openHelpContext);
}

void TFRM_QVNMain::unhookHelp() {
    if (!hookedHelpFile().isEmpty() && platform::ui::helpHandler() == &openHelpContext) {
        platform::ui::setHelpHandler(nullptr);
        hookedHelpFile().clear();
    }
}

void TFRM_QVNMain::openContents() {
    if (platform::ui::HelpHandler handler = platform::ui::helpHandler())
        handler(kContentsHelpContext);
}

void TFRM_QVNMain::showAbout() {
    AboutInputs inputs;
    inputs.programFile = QCoreApplication::applicationFilePath();
    if (dm_) {
        inputs.programMode = dm_->ProgramMode;
        inputs.databasePath = dm_->isOfficeMode() ? dm_->OfficeRootFolder : dm_->DataFolder;
        platform::db::Table& general = dm_->TBL_General;
        if (hasRow(general)) {
            inputs.shipName = general.FieldByName(QStringLiteral("ShipName")).AsString();
            inputs.dataloggerType = general.FieldByName(QStringLiteral("DataloggerType")).AsString();
        }
    }
    showAboutBox(inputs, this);
}

} // namespace qvnw
