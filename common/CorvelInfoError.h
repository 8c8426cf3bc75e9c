#pragma once
// TFrm_SimpleError: the simple error box of criticality 1, a resizable window on top of the others.

#include <QDialog>
#include <memory>

namespace Ui {
class TFrm_SimpleError;
}
class QLabel;

namespace corvel {

class TFrm_SimpleError : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_SimpleError(QWidget* parent = nullptr);
    ~TFrm_SimpleError() override;

    QLabel* Lbl_ErrMsg() const;

private:
    std::unique_ptr<Ui::TFrm_SimpleError> ui_;
};

// Shows the message in the simple error box, modally.
void showSimpleError(const QString& message);
} // namespace corvel
