#pragma once
// The main window. It lives as long as the program; closing it ends the program.

#include <QMainWindow>
#include <functional>

class QAction;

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

    // "&Measure engine": the measurement dialog and the run on the program's data module.
    void ACT_MeasureEngineExecute();
    QAction* ACT_MeasureEngine = nullptr;

private:
    std::function<void(TFRM_QVNMain&)> officeShipSelection_;
};

// Shows the main window and, in the office modes, runs the ship selection before anything else.
void ShowMainWindowForMode(TFRM_QVNMain& window, bool officeMode);
