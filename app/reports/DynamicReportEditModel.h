#pragma once
// TFRM_DynamicReportEdit without its widgets: the engines' report templates of the data folder ("*.QR2",
// any letter case) and what Edit and New do with them. The template designer comes from outside
// (setDesignerOpener); without one the list says that it is not available.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace qvnw {

// Opens the template designer on the template file templatePath of the data folder, or on a new untitled
// template when templatePath is empty (the designer asks for its name when it is saved). Runs modally; true
// when the template was saved.
using TemplateDesignerOpener = std::function<bool(QWidget* parent, const QString& templatePath)>;

class DynamicReportEditModel {
public:
    explicit DynamicReportEditModel(QString dataFolder);

    void setDesignerOpener(TemplateDesignerOpener opener) { opener_ = std::move(opener); }
    bool hasDesigner() const { return bool(opener_); }

    // The template files by name, letter case ignored; read again by refresh().
    const QStringList& files() const { return files_; }
    void refresh();
    int current() const { return current_; }
    void select(int row);

    // "Edit": the designer on the chosen template. Without a choice, or when the file has gone meanwhile, a
    // message says what to do.
    void edit(QWidget* parent);
    // "New": after the reminder that a template must be linked to an engine, the designer on a new
    // untitled template.
    void newTemplate(QWidget* parent);

private:
    void openDesigner(QWidget* parent, const QString& path);

    QString dataFolder_;
    QStringList files_;
    int current_ = -1;
    TemplateDesignerOpener opener_;
};

} // namespace qvnw
