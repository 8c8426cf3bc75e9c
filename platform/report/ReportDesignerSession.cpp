/*
 * Carries out the designer's file and preview commands on the model and reports every problem
 * through the ui dialog functions. start, open and read load a template, while save, saveAs and
 * write store it. templatePathFor turns a typed name into a path in the context folder, and
 * mayReplace asks before another existing file is overwritten. ownFile_ remembers the file last
 * read or written here, so saving to it again asks nothing. mayClose runs save when the user
 * answers Yes, so closing is refused if that save is cancelled or fails.
 */
#include "platform/report/ReportDesignerSession.h"

#include "platform/report/ReportLayout.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportTemplateFile.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace platform::report {

namespace {

// Passed to the open dialog in open() to restrict the choice to template files.
const QString kFilter = QStringLiteral("Reports|*.QR2");

// True when path may be written: it is the session's own file, there is none, or the user agrees to
// replace it.
bool mayReplace(const QString& path, const QString& ownFile) {
    // The order matters: the question is only shown for a path other than the session's own file
    // that already exists, and any answer but Yes gives false.
    return path == ownFile || !QFileInfo::exists(path) ||
           ui::MessageDlg(QStringLiteral("The template \"%1\" exists already.\rDo you want to replace it?")
                              .arg(QFileInfo(path).fileName()),
                          ui::DialogType::Confirmation, ui::Buttons::YesNo) == ui::mrYes;
}

} // namespace

// Example: "  Sales " is trimmed to "Sales" and becomes "Sales.QR2"; if the folder already holds
// "sales.qr2", that existing name is returned, so saving overwrites it instead of adding a second
// file that differs only in case.
QString templatePathFor(const QString& folder, const QString& name, QString* why) {
    QString file = name.trimmed();
    QString problem;
    if (file.isEmpty())
        problem = QStringLiteral("Give the template a name.");
    // ":" would name a drive or stream, which no archive carries: the template could never come back.
    else if (file.contains(u'/') || file.contains(u'\\') || file.contains(u':') || file.startsWith(u'.') ||
             file.size() > 60 || std::any_of(file.begin(), file.end(), [](QChar c) { return !c.isPrint(); }))
        problem =
            QStringLiteral("\"%1\" cannot be a template's name: a name of at most 60 characters without "
                           "folders or \":\", that does not start with \".\", is kept in the data folder.")
                .arg(file);
    // The reason goes to why only when a pointer was given; the empty result alone is the caller's
    // sign of failure.
    if (!problem.isEmpty()) {
        if (why)
            *why = problem;
        return QString();
    }
    // The check ignores case, so "a.qr2" keeps its own suffix and gets no second one.
    if (!file.endsWith(QStringLiteral(".QR2"), Qt::CaseInsensitive))
        file += QStringLiteral(".QR2");
    const QDir dir(folder);
    // Hidden and system files are listed too, so a name matching one of them in another case still
    // resolves to that file.
    for (const QString& existing : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (existing.compare(file, Qt::CaseInsensitive) == 0)
            return dir.filePath(existing);
    return dir.filePath(file);
}

ReportDesignerSession::ReportDesignerSession(ReportDesignerModel& model, ReportDesignerContext context)
    : model_(model), context_(std::move(context)) {}

QString ReportDesignerSession::name() const {
    return model_.filePath().isEmpty() ? QStringLiteral("Untitled") : QFileInfo(model_.filePath()).fileName();
}

// A missing file only records the path and leaves ownFile_ empty, so the first save still goes
// through mayReplace and asks if a file has appeared there in the meantime.
bool ReportDesignerSession::start(const QString& path) {
    if (path.isEmpty())
        return true;
    if (!QFileInfo::exists(path)) {
        model_.setFilePath(path);
        return true;
    }
    return read(path);
}

bool ReportDesignerSession::read(const QString& path) {
    try {
        model_.load(path);
    } catch (const ReportTemplateError& e) {
        ui::ShowMessage(e.message());
        return false;
    }
    // Set only after a successful load; a refused file leaves the previous ownFile_ and the
    // model's own state as the failed load left them.
    ownFile_ = path;
    warnMissingColumns();
    return true;
}

void ReportDesignerSession::warnMissingColumns() {
    // Only a warning: the template stays loaded whatever columns it names.
    const QString missing = missingTemplateColumn(model_.document(), context_.columns);
    if (!missing.isEmpty())
        ui::MessageDlg(QStringLiteral("The template names a column the report data does not have (%1): the "
                                      "report leaves the template out until the field reads another column.")
                           .arg(missing),
                       ui::DialogType::Warning, ui::Buttons::OK);
}

bool ReportDesignerSession::write(const QString& path) {
    try {
        model_.saveTo(path);
    } catch (const ReportTemplateError& e) {
        ui::ShowMessage(e.message());
        return false;
    }
    ownFile_ = path;
    saved_ = true;
    return true;
}

bool ReportDesignerSession::save() {
    const QString path = model_.filePath();
    if (path.isEmpty())
        return saveAs();
    // A file that appeared under the name since this template started is not replaced unasked.
    return mayReplace(path, ownFile_) && write(path);
}

bool ReportDesignerSession::saveAs() {
    // The suggestion is the current file's name without its extension; the loop asks again after
    // an invalid name or a No to replacing, and ends only on a cancelled input or a write attempt.
    QString name = model_.filePath().isEmpty() ? QString() : QFileInfo(model_.filePath()).completeBaseName();
    for (;;) {
        if (!ui::InputQuery(QStringLiteral("Save template"), QStringLiteral("Name of the template:"), name))
            return false;
        QString why;
        const QString path = templatePathFor(context_.folder, name, &why);
        if (path.isEmpty()) {
            ui::ShowMessage(why);
            continue;
        }
        if (mayReplace(path, ownFile_))
            return write(path);
    }
}

bool ReportDesignerSession::open() {
    if (!mayClose())
        return false;
    // A cancelled file dialog gives an empty path and so false, without touching the model.
    const QString path = ui::GetOpenFileName(QStringLiteral("Open template"), context_.folder, kFilter);
    return !path.isEmpty() && read(path);
}

void ReportDesignerSession::preview() {
    // Preset so the message still says something when there is no previewData callback or the
    // callback returns nothing without setting why.
    QString why = QStringLiteral("There is no report data to preview the template on.");
    std::optional<ReportData> data = context_.previewData ? context_.previewData(why) : std::nullopt;
    if (!data) {
        ui::ShowMessage(why);
        return;
    }
    // Any ReportError thrown while the columns are checked, the report is built or it is laid out
    // is shown as a message instead of a preview.
    try {
        const QString name = this->name();
        checkTemplateColumns(model_.document(), *data, name);
        ReportDefinition report =
            templateReport(model_.document(), std::make_shared<const ReportData>(std::move(*data)));
        showPreview(layoutReport(report));
    } catch (const ReportError& e) {
        ui::ShowMessage(e.message());
    }
}

bool ReportDesignerSession::mayClose() {
    // An unmodified template closes without a question; a cancelled or closed dialog takes the
    // default branch and keeps the designer open.
    if (!model_.modified())
        return true;
    switch (ui::MessageDlg(QStringLiteral("Save the changes to the template \"%1\"?").arg(name()),
                           ui::DialogType::Confirmation, ui::Buttons::YesNoCancel)) {
    case ui::mrYes:
        return save();
    case ui::mrNo:
        return true;
    default:
        return false;
    }
}

} // namespace platform::report
