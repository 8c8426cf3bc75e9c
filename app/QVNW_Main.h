#pragma once
// The main window. It lives as long as the program; closing it ends the program.

#include <QMainWindow>
#include <functional>

class TFRM_QVNMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFRM_QVNMain(QWidget* parent = nullptr);

    // "Select ship" of the office modes. The vessel list installs what it does; until then the office
    // program opens on its empty main window.
    void ACT_OfficeSelectShipExecute();
    void setOfficeShipSelection(std::function<void(TFRM_QVNMain&)> selection) {
        officeShipSelection_ = std::move(selection);
    }

private:
    std::function<void(TFRM_QVNMain&)> officeShipSelection_;
};

// Shows the main window and, in the office modes, runs the ship selection before anything else.
void ShowMainWindowForMode(TFRM_QVNMain& window, bool officeMode);
