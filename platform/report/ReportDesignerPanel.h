#pragma once
// The designer's property panel: shows the selected element's or band's properties from the model and
// passes what the user enters to the model's commands. Text entries pass on when they are finished, so a
// word typed is one step to undo.

#include "platform/report/ReportData.h"
#include "platform/report/ReportDesignerModel.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;

namespace platform::report {

class ReportDesignerPanel : public QWidget {
public:
    ReportDesignerPanel(ReportDesignerModel& model, const ReportData& columns, QWidget* parent = nullptr);

    // Shows what the model holds now.
    void refresh();

    QLabel* LBL_Selection = nullptr;
    QLineEdit* ED_Title = nullptr;
    QComboBox* CB_DetailTable = nullptr;
    QCheckBox* CHK_UnitsRow = nullptr;
    QDoubleSpinBox* SB_BandHeight = nullptr;
    QDoubleSpinBox* SB_X = nullptr;
    QDoubleSpinBox* SB_Y = nullptr;
    QDoubleSpinBox* SB_Width = nullptr;
    QDoubleSpinBox* SB_Height = nullptr;
    QLineEdit* ED_Text = nullptr;
    QComboBox* CB_Table = nullptr;
    QComboBox* CB_Field = nullptr;
    QComboBox* CB_Row = nullptr;
    QLineEdit* ED_Mask = nullptr;
    QComboBox* CB_FontFamily = nullptr;
    QDoubleSpinBox* SB_FontSize = nullptr;
    QCheckBox* CHK_Bold = nullptr;
    QCheckBox* CHK_Italic = nullptr;
    QCheckBox* CHK_Underline = nullptr;
    QComboBox* CB_Align = nullptr;
    QCheckBox* CHK_FrameLeft = nullptr;
    QCheckBox* CHK_FrameTop = nullptr;
    QCheckBox* CHK_FrameRight = nullptr;
    QCheckBox* CHK_FrameBottom = nullptr;

private:
    void buildTemplateRows(QFormLayout& form);
    void buildPlaceRows(QFormLayout& form);
    void buildTextRows(QFormLayout& form);
    void buildFontRows(QFormLayout& form);
    void connectEdits();
    void fillFields(const QString& table);
    void enableFor(const TemplateElement* element);
    void showElement(const TemplateElement& element);
    void fieldChosen();
    void fontChosen();
    void frameChosen();
    void placeChosen();

    ReportDesignerModel& model_;
    const ReportData& columns_;
};

} // namespace platform::report
