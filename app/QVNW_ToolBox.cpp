#include "app/QVNW_ToolBox.h"

TFRM_ToolBox::TFRM_ToolBox(QWidget* mainWindow) : QWidget(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName("FRM_ToolBox");
    setWindowTitle("Tools");
    // A narrow strip: the controls it will carry are laid out for this width.
    setMinimumWidth(118);
    setMaximumWidth(139);
}
