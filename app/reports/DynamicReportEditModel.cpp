#include "app/reports/DynamicReportEditModel.h"

#include "app/office/OfficeFiles.h"
#include "app/office/ShipNames.h"
#include "platform/os/Folders.h"
#include "platform/ui/Dialogs.h"

#include <QFileInfo>

namespace qvnw {

namespace {

const QString kTemplatePattern = QStringLiteral("*.QR2");
// An engine names its template in DynamicReportFileName, which holds this many characters.
constexpr int kTemplateNameMax = 100;

// Why a template cannot be saved under this name, or empty.
QString templateNameProblem(const QString& name) {
    if (!office::isPlainName(name) || name.contains(u':') || name.startsWith(u'.'))
        return QStringLiteral("A template is saved in the data folder: give a name without a folder, \":\" "
                              "or a leading \".\".");
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("The name holds a control character.");
    if (name.size() > kTemplateNameMax)
        return QStringLiteral("The name is longer than %1 characters, which an engine cannot name.")
            .arg(kTemplateNameMax);
    if (const QString problem = office::vesselFileProblem(name); !problem.isEmpty())
        return QStringLiteral("The name is refused: %1.").arg(problem);
    return {};
}

} // namespace

DynamicReportEditModel::DynamicReportEditModel(QString dataFolder) : dataFolder_(std::move(dataFolder)) {
    refresh();
}

void DynamicReportEditModel::refresh() {
    const QString chosen = current_ >= 0 && current_ < files_.size() ? files_[current_] : QString();
    // No folder is no list (an empty folder name would read the working folder).
    files_ = dataFolder_.isEmpty() ? QStringList() : office::matchingFiles(dataFolder_, kTemplatePattern);
    current_ = chosen.isEmpty() ? -1 : int(files_.indexOf(chosen));
}

void DynamicReportEditModel::select(int row) {
    current_ = row >= 0 && row < files_.size() ? row : -1;
}

void DynamicReportEditModel::openDesigner(QWidget* parent, const QString& path) {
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

std::optional<QString> askTemplateSaveFile(const QString& dataFolder, const QString& suggested) {
    using namespace platform::ui;
    QString name = suggested;
    while (InputQuery(QStringLiteral("Save template"), QStringLiteral("Template name:"), name)) {
        name = name.trimmed();
        if (name.isEmpty()) {
            MessageDlg(QStringLiteral("Give the template a name, or press Cancel."), DialogType::Warning,
                       Buttons::OK);
            continue;
        }
        if (!name.endsWith(QStringLiteral(".QR2"), Qt::CaseInsensitive))
            name += QStringLiteral(".QR2");
        if (const QString problem = templateNameProblem(name); !problem.isEmpty()) {
            MessageDlg(QStringLiteral("The template cannot be saved as \"%1\". %2").arg(name, problem),
                       DialogType::Warning, Buttons::OK);
            continue;
        }
        const QString existing = platform::os::findFileCaseInsensitive(dataFolder, name);
        if (existing.isEmpty())
            return platform::os::joinPath(dataFolder, name);
        const QString shown = QFileInfo(existing).fileName();
        if (MessageDlg(QStringLiteral("A template \"%1\" exists already in the data folder. Do you want to "
                                      "replace it?")
                           .arg(shown),
                       DialogType::Confirmation, Buttons::YesNo) == mrYes)
            return existing;
        name = shown;
    }
    return std::nullopt;
}

} // namespace qvnw
