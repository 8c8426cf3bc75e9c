#pragma once
// TFrm_InputSettings: the dialog of a generated system screen. It shows a SystemScreenModel (one notebook
// page per tab, a framed group per heading, one line per variable) and hands every user action to it.

#include "common/CorvelSystemScreen.h"

#include <QDialog>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace corvel {

class TFrm_InputSettings : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_InputSettings(uint8_t screen, QWidget* parent = nullptr);
    ~TFrm_InputSettings() override;

    // Builds the model from the data module and lays out its pages.
    void build(corvel::TDM_Corvel& dm);
    // Makes the page captioned exactly tab current; without a match the first page stays.
    void showPage(const QString& tab);

    corvel::SystemScreenModel& model() { return model_; }
    QTabWidget* Notebook() const { return notebook_; }
    QPushButton* Cmd_OK() const { return ok_; }
    QPushButton* Cmd_Cancel() const { return cancel_; }
    QPushButton* Cmd_Help() const { return help_; }

private:
    struct LineWidgets {
        QLabel* caption = nullptr;
        QRadioButton* onLine = nullptr; // status screen only
        QRadioButton* offLine = nullptr;
        QLineEdit* value = nullptr;
        QLabel* unit = nullptr;
        QLabel* lastSetting = nullptr; // manual-input screen only
    };

    void layOutPage(const corvel::SystemScreenPage& page);
    void addLine(QWidget* group, int index);
    void refresh();
    void statusClicked(int index, corvel::LineStatus status);
    void valueLeft();
    void okClicked();
    // Runs a user action; a failure is logged and shown, and never leaves the event handler.
    template <typename Action> void userAction(const char* routine, Action action);

    corvel::SystemScreenModel model_;
    QTabWidget* notebook_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QPushButton* help_;
    std::vector<LineWidgets> lines_;
    bool validating_ = false;
};

} // namespace corvel
