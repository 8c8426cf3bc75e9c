#pragma once
// The dialog "Options": ship name, display units, curve smoothing of the four-stroke types and the
// datalogger's serial ports. A thin widget over OptionsModel.

#include "app/options/OptionsModel.h"

#include <QDialog>
#include <memory>

class QKeyEvent;

namespace Ui {
class TFRM_Options;
} // namespace Ui

namespace qvnw {

class TFRM_Options : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 23;

    explicit TFRM_Options(TDM_QVNW& dm, QWidget* parent = nullptr, OptionsModel::Services services = {});
    ~TFRM_Options() override;

    OptionsModel& model() { return model_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillSmoothingGrid();
    void okClicked();

    std::unique_ptr<Ui::TFRM_Options> ui;
    OptionsModel model_;
};

// The main window's "Optio&ns": the dialog, modal, freed afterwards.
void runOptions(TDM_QVNW& dm, QWidget* parent);

} // namespace qvnw
