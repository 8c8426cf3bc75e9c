#include "app/QVNW_ToolBox.h"

#include "app/QVNW_TDCCalibrate.h"
#include "platform/db/Table.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"

TFRM_ToolBox::TFRM_ToolBox(QWidget* mainWindow) : QWidget(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName("FRM_ToolBox");
    setWindowTitle("Tools");
    // A narrow strip: the controls it will carry are laid out for this width.
    setMinimumWidth(118);
    setMaximumWidth(139);
}

void TFRM_ToolBox::saveOffset() {
    if (!dm_)
        throw platform::Exception(QStringLiteral("The tool window has no data module to store them in."));
    SaveTDCOffsets(*dm_);
    saveOffsetEnabled_ = false;
    // The recalculation comes with its window; until then the user is told what the save did not do.
    platform::ui::MessageDlg(
        QStringLiteral("The TDC offsets of engine \"%1\" were saved.\r\rIts data sets were not recalculated "
                       "with them: recalculation is not available in this version yet.")
            .arg(dm_->TBL_Engines.FieldByName(QStringLiteral("Name")).AsString()),
        platform::ui::DialogType::Information, platform::ui::Buttons::OK);
}
