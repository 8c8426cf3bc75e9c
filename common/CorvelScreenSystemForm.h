#pragma once
// TFrm_ScreenSystem: the set-up editor of a system screen. It shows a ScreenSetupModel (the screen's name,
// a tab per tab name, the grid of the tab's rows) and hands every user action to it.

#include <QDialog>
#include <memory>

namespace Ui {
class TFrm_ScreenSystem;
}
class QLabel;
class QPushButton;
class QTabBar;
class QTableView;

namespace platform::db {
class TableModel;
}

namespace corvel {

class ScreenSetupModel;

class TFrm_ScreenSystem : public QDialog {
    Q_OBJECT
public:
    // The model must be open and outlive the form.
    explicit TFrm_ScreenSystem(ScreenSetupModel& model, QWidget* parent = nullptr);
    ~TFrm_ScreenSystem() override;

    QLabel* Lbl_Heading() const;
    QTabBar* TabCtr() const;
    QTableView* DBGrid() const;
    QPushButton* Cmd_New() const;
    QPushButton* Cmd_Edit() const;
    QPushButton* Cmd_Delete() const;
    QPushButton* Cmd_OK() const;
    QPushButton* Cmd_Cancel() const;
    QPushButton* Cmd_Help() const;

protected:
    // The grid's keys: Down on its last row or Insert starts a new line at the end.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTabs();
    void tabChanged(int index);
    void okClicked();
    // Runs a user action; a failure is logged and shown and never leaves the event handler.
    template <typename Action> bool userAction(const char* routine, Action action);

    std::unique_ptr<Ui::TFrm_ScreenSystem> ui_;
    ScreenSetupModel& model_;
    platform::db::TableModel* grid_ = nullptr;
    bool showingTabs_ = false;
};

} // namespace corvel
