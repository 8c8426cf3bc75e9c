#pragma once
// The error-log viewer "Error Log": ErrLog.DB in a read-only grid, newest row current, with clearing and
// the printed report.

#include "app/errlog/ErrLogModel.h"

#include <QDialog>
#include <memory>

class QKeyEvent;

namespace Ui {
class TFRM_ErrLog;
} // namespace Ui

namespace qvnw {

class ErrLogTableModel;

class TFRM_ErrLog : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 10;
    static constexpr int HelpButtonContext = 17;

    explicit TFRM_ErrLog(TDM_QVNW& dm, QWidget* parent = nullptr);
    ~TFRM_ErrLog() override;

    ErrLogModel& model() { return model_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();

    std::unique_ptr<Ui::TFRM_ErrLog> ui;
    ErrLogModel model_;
    std::unique_ptr<ErrLogTableModel> table_;
};

// The main window's "Error Log": the viewer, modal, freed afterwards.
void runErrLogViewer(TDM_QVNW& dm, QWidget* parent);

} // namespace qvnw
