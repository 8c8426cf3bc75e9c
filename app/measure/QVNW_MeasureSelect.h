#pragma once
// TFRM_MeasureSelect: the measurement dialog. The user picks the engine (Engines.DB and EngineTypes.DB
// follow the choice), all cylinders or one, and whether fuel-injection pressure is measured. Cancel puts
// both tables back on the rows they stood on. The main window's "Measure" action
// (app/QVNW_MainMeasure.h) runs it.

#include <QDialog>
#include <optional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QWidget;

namespace qvnw {

class TDM_QVNW;
class QVNW_Measure;

// What the caller of the dialog measures.
struct MeasureChoice {
    int First = 0;
    int Last = 0;
    bool WithFuel = false;
};

class TFRM_MeasureSelect : public QDialog {
    Q_OBJECT
public:
    explicit TFRM_MeasureSelect(qvnw::TDM_QVNW& dm, QWidget* parent = nullptr);

    // The cylinders and the fuel choice as selected now (Engines.DB and EngineTypes.DB stand on the
    // engine).
    MeasureChoice choice() const;

    void EnginesListBoxClick();
    void reject() override;

private:
    void showMeasureMode();

    qvnw::TDM_QVNW& dm_;
    int rememberedEngine_ = 0;
    QString rememberedType_;
    QListWidget* engines_;
    QGroupBox* measureGroup_;
    QRadioButton* allCylinders_;
    QRadioButton* oneCylinder_;
    QLineEdit* range_;
    QComboBox* cylinders_;
    QGroupBox* fuelGroup_;
    QRadioButton* withoutFuel_;
    QRadioButton* withFuel_;
    QPushButton* ok_;
};

} // namespace qvnw
