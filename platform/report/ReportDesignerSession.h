#pragma once
// What the designer does with files and data, through the dialog seam: open, save (an untitled template
// asks for its name and confirms before it replaces another file), preview on the open data set, and the
// question before closing with changes unsaved.

#include "platform/report/ReportData.h"
#include "platform/report/ReportDesignerModel.h"

#include <QString>

#include <functional>
#include <optional>

namespace platform::report {

struct ReportDesignerContext {
    QString folder;     // where the templates are kept (the data folder)
    ReportData columns; // the report-data tables whose columns a field may name (their rows are not used)
    // The report data of the open data set for the preview; none, with why, when there is none.
    std::function<std::optional<ReportData>(QString& why)> previewData;
};

// The path of a template named name in folder: ".QR2" added unless it ends so (any letter case), an
// existing file of that name in another letter case taken as it is. Empty, with why, for a name that is
// empty, longer than 60 characters, holds a folder, a ":" or a control character, or starts with ".".
QString templatePathFor(const QString& folder, const QString& name, QString* why);

class ReportDesignerSession {
public:
    ReportDesignerSession(ReportDesignerModel& model, ReportDesignerContext context);

    ReportDesignerModel& model() { return model_; }
    const ReportDesignerContext& context() const { return context_; }
    // The template's name as the caption shows it ("Untitled" while it has none).
    QString name() const;
    // True once the template was saved to a file in this session.
    bool saved() const { return saved_; }

    // Starts on a file: an existing one is read (a refused one says why and gives false), a missing one is
    // the name a new template takes; an empty path is a new, untitled template.
    bool start(const QString& path);
    // Saves to the template's file, or asks for a name when it has none. False when not saved.
    bool save();
    // Asks for a name (confirming before another file is replaced) and saves there.
    bool saveAs();
    // Asks for a template of the folder and reads it, after the question about unsaved changes.
    bool open();
    // The template on the open data set, in the report preview.
    void preview();
    // Asks about unsaved changes: true when the designer may close.
    bool mayClose();
    // Fields whose column the tables lack, said once after a template is read.
    void warnMissingColumns();

private:
    bool read(const QString& path);
    bool write(const QString& path);

    ReportDesignerModel& model_;
    ReportDesignerContext context_;
    QString ownFile_; // the file read or written here: saving to it again asks nothing
    bool saved_ = false;
};

} // namespace platform::report
