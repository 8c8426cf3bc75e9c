#pragma once
// TFRM_DataloggerSetup: the window of the chain set-up. It shows the current Transducers.db row and passes
// every change to TRt40Setup (QVNDLog_RT40_Setup.h), which holds the rules.

#include "plugins/QVNDLog_RT40/QVNDLog_RT40_Setup.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TFRM_DataloggerSetup;
}

namespace rt40 {

class TFRM_DataloggerSetup : public QDialog {
public:
    TFRM_DataloggerSetup(platform::db::Table& chains, bool userConfigOnly, QWidget* parent = nullptr);
    ~TFRM_DataloggerSetup() override;

    TRt40Setup& setup() { return setup_; }
    // Shows the current row and the enabled states again.
    void refresh();
    std::unique_ptr<Ui::TFRM_DataloggerSetup> ui;

private:
    void edit(const char* field, const QString& text);
    void typeChanged(void (TRt40Setup::*handler)(const QString&), const QString& type);

    platform::db::Table& t_;
    TRt40Setup setup_;
    bool loading_ = false;
};

// Datalogger_RunSetup: the dialog on the plug-in's Transducers.db, modal.
void RunSetup(bool UserConfigOnly);

} // namespace rt40
