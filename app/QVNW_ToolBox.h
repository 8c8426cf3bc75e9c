#pragma once
// The tool window beside the main window. It lives as long as the program; its pages come with the views.

#include <QWidget>

class TFRM_ToolBox : public QWidget {
    Q_OBJECT
public:
    explicit TFRM_ToolBox(QWidget* mainWindow);
};
