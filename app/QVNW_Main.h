#pragma once
// The main window. It lives as long as the program; closing it ends the program.

#include <QMainWindow>

class TFRM_QVNMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFRM_QVNMain(QWidget* parent = nullptr);
};
