#pragma once
// The report designer: a modal window over one template with its canvas, the report-data columns to add
// fields from, the property panel and the commands. A headless model (ReportDesignerModel.h) and session
// (ReportDesignerSession.h) decide; this window only lays them out and forwards the buttons.

#include "platform/report/ReportDesignerModel.h"
#include "platform/report/ReportDesignerSession.h"

#include <QDialog>

class QComboBox;
class QListWidget;
class QPushButton;
class QScrollArea;

namespace platform::report {

class ReportDesignerCanvas;
class ReportDesignerPanel;

class ReportDesigner : public QDialog {
public:
    ReportDesigner(ReportDesignerContext context, QWidget* parent = nullptr);

    ReportDesignerModel& model() { return model_; }
    ReportDesignerSession& session() { return session_; }
    ReportDesignerCanvas* canvas() const { return canvas_; }
    ReportDesignerPanel* panel() const { return panel_; }

    QPushButton* BTN_Open = nullptr;
    QPushButton* BTN_Save = nullptr;
    QPushButton* BTN_SaveAs = nullptr;
    QPushButton* BTN_Undo = nullptr;
    QPushButton* BTN_Delete = nullptr;
    QPushButton* BTN_Preview = nullptr;
    QPushButton* BTN_Close = nullptr;
    QPushButton* BTN_AddLabel = nullptr;
    QPushButton* BTN_AddField = nullptr;
    QPushButton* BTN_AddLine = nullptr;
    QPushButton* BTN_AddVerticalLine = nullptr;
    QPushButton* BTN_AddRectangle = nullptr;
    QPushButton* BTN_AddPicture = nullptr;
    QPushButton* BTN_AddPageNumber = nullptr;
    QComboBox* CB_AddBand = nullptr;
    QComboBox* CB_ColumnTable = nullptr;
    QListWidget* LB_Columns = nullptr;

    void reject() override; // the close box and Esc ask about unsaved changes first

private:
    QWidget* buildCommands();
    QWidget* buildColumns();
    void connectCommands();
    void fillColumns();
    void modelChanged();
    // The band new elements go into: the selected one, else the detail band, else the first.
    int targetBand() const;
    void add(NewElement kind);
    void addField();
    void addPicture();

    ReportDesignerModel model_;
    ReportDesignerSession session_;
    ReportDesignerCanvas* canvas_ = nullptr;
    ReportDesignerPanel* panel_ = nullptr;
    QScrollArea* scroll_ = nullptr;
};

// The designer on a template file (an empty path: a new, untitled template; a path that does not exist: a
// new template under that name), modal through the dialog seam. True when the template was saved.
bool editReportTemplate(QWidget* parent, const QString& path, ReportDesignerContext context);

} // namespace platform::report
