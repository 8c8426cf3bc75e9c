#pragma once
// The filter set-up dialog and the about box: thin widgets over FilterSetupModel.

#include "platform/time/Timer.h"
#include "plugins/QVNFilter/QVNFilter_SetupModel.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TFRM_QVNFilterSetup;
class TFRM_QVNFilterAbout;
} // namespace Ui

namespace platform::chart {
class ChartWidget;
}

namespace qvnfilter {

class TDM_QVNFilter;

class TFRM_QVNFilterSetup : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 19;

    explicit TFRM_QVNFilterSetup(FilterSetupModel& model, QWidget* parent = nullptr);
    ~TFRM_QVNFilterSetup() override;

    // What the edit timer does when it fires (tests call it instead of waiting).
    void editTimerFired();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showEntries();
    void showCharts();
    void entryEdited();
    void readEntries();
    SetupFocus focus() const;
    void pageChanged(int index);
    void fillGrid();

    FilterSetupModel& model_;
    std::unique_ptr<Ui::TFRM_QVNFilterSetup> ui;
    platform::chart::ChartWidget* timeChart_;
    platform::chart::ChartWidget* freqChart_;
    platform::time::Timer editTimer_;
    bool showing_ = false; // the dialog itself writes the edits: no timer
};

class TFRM_QVNFilterAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFRM_QVNFilterAbout(QWidget* parent = nullptr);
    ~TFRM_QVNFilterAbout() override;

private:
    std::unique_ptr<Ui::TFRM_QVNFilterAbout> ui;
};

// "Version : " + the FileVersion of the library's version block, or "Version: undefined".
QString filterVersionText(const QString& libraryFile);

// DoSetup: the dialog for the current engine of dm.TBL_Engines; on OK every engine of its type gets the
// settings.
void DoSetup(TDM_QVNFilter& dm);

} // namespace qvnfilter
