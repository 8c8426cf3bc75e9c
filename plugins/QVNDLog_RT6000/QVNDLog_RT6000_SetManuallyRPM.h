#pragma once
// TFrm_SetManuallyRPM: asks for the engine speed when the datalogger cannot measure it, so the sensor test
// can still sample the cylinder signals or the speed pick-up. Its layout is in the .ui file.

#include <QDialog>
#include <memory>
#include <optional>

class QLineEdit;

namespace Ui {
class TFrm_SetManuallyRPM;
}

namespace rt6000 {

class TFrm_SetManuallyRPM : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_SetManuallyRPM(QWidget* parent = nullptr);
    ~TFrm_SetManuallyRPM() override;
    QLineEdit* Txt_RPM() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TFrm_SetManuallyRPM> ui;
};

// The dialog, created for the question and freed after it: the typed speed on OK, nullopt for Cancel or
// for OK without a speed.
std::optional<int> askForManualRpm();

} // namespace rt6000
