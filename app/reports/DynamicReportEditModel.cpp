/*
 * Keeps the list of report template files in the data folder and the chosen row, and opens the
 * designer supplied from outside for Edit and New. Every designer run is followed by refresh,
 * which reads the folder again and keeps the choice by file name.
 */
#include "app/reports/DynamicReportEditModel.h"

#include "app/office/OfficeFiles.h"
#include "platform/os/Folders.h"
#include "platform/ui/Dialogs.h"

#include <QFileInfo>

namespace qvnw {

namespace {

const QString kTemplatePattern = QStringLiteral("*.QR2");

} // namespace

DynamicReportEditModel::DynamicReportEditModel(QString dataFolder) : dataFolder_(std::move(dataFolder)) {
    refresh();
}

void DynamicReportEditModel::refresh() {
    // The chosen name is taken before the list is read again, so the choice follows the file even
    // when its row moves.
    const QString chosen = current_ >= 0 && current_ < files_.size() ? files_[current_] : QString();
    // No folder is no list (an empty folder name would read the working folder).
    files_ = dataFolder_.isEmpty() ? QStringList() : office::matchingFiles(dataFolder_, kTemplatePattern);
    // A chosen file that has gone gives -1, so Edit asks for a new choice.
    current_ = chosen.isEmpty() ? -1 : int(files_.indexOf(chosen));
}

void DynamicReportEditModel::select(int row) {
    // Any row outside the list clears the choice.
    current_ = row >= 0 && row < files_.size() ? row : -1;
}

void DynamicReportEditModel::openDesigner(QWidget* parent, const QString& path) {
    // Checked before the designer, so both New and Edit stop here without a data folder.
    if (dataFolder_.isEmpty()) {
        platform::ui::MessageDlg(
            QStringLiteral("No vessel's data folder is open to keep templates in. Select "
                           "a ship first."),
            platform::ui::DialogType::Information, platform::ui::Buttons::OK);
        return;
    }
    if (!opener_) {
        platform::ui::MessageDlg(
            QStringLiteral("The report template designer is not available in this version of Ventrix, so "
                           "templates cannot be made or changed here yet.\rAn engine's template in the data "
                           "folder is still printed with its reports."),
            platform::ui::DialogType::Information, platform::ui::Buttons::OK);
        return;
    }
    opener_(parent, path);
    // Refreshing after the designer makes a template saved under a new name appear in the list.
    refresh();
}

void DynamicReportEditModel::edit(QWidget* parent) {
    if (current_ < 0) {
        platform::ui::MessageDlg(
            QStringLiteral("Choose a template in the list first, or press New to start a new one."),
            platform::ui::DialogType::Information, platform::ui::Buttons::OK);
        return;
    }
    const QString name = files_[current_];
    const QString path = platform::os::joinPath(dataFolder_, name);
    // The file may have been removed since the list was read; refresh drops it and clears the
    // choice before the message.
    if (!QFileInfo(path).isFile()) {
        refresh();
        platform::ui::MessageDlg(
            QStringLiteral(
                "The template \"%1\" is no longer in the data folder. Choose another one, or press "
                "New to start a new one.")
                .arg(name),
            platform::ui::DialogType::Warning, platform::ui::Buttons::OK);
        return;
    }
    openDesigner(parent, path);
}

void DynamicReportEditModel::newTemplate(QWidget* parent) {
    platform::ui::MessageDlg(QStringLiteral("Remember that new reports must be linked to an engine\rin the "
                                            "Engine setup page for the datalogger"),
                             platform::ui::DialogType::Information, platform::ui::Buttons::OK);
    // Always untitled: its name is asked for when it is saved, never taken from an earlier Edit.
    openDesigner(parent, QString());
}

} // namespace qvnw
