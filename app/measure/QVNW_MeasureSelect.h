#pragma once
// TFRM_MeasureSelect: the measurement dialog. The user picks the engine (Engines.DB and EngineTypes.DB
// follow the choice), all cylinders or one, and whether fuel-injection pressure is measured. Cancel puts
// both tables back on the rows they stood on. The main window's "Measure" action
// (app/main/QVNW_MainMeasure.h) runs it.

#include <QDialog>
#include <memory>

namespace Ui {
class TFRM_MeasureSelect;
}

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
    ~TFRM_MeasureSelect() override;

    // The cylinders and the fuel choice as selected now (Engines.DB and EngineTypes.DB stand on the
    // engine).
    MeasureChoice choice() const;

    void EnginesListBoxClick();
    void reject() override;

private:
    void showMeasureMode();

    std::unique_ptr<Ui::TFRM_MeasureSelect> ui;
    qvnw::TDM_QVNW& dm_;
    int rememberedEngine_ = 0;
    QString rememberedType_;
};

} // namespace qvnw
