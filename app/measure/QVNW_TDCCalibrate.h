#pragma once
// TDC calibration: the dialog in which the user picks the engine and the way its TDC offsets are found, and
// the check that keeps changed offsets from being lost when the main window leaves the TDC-adjust page.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

class QButtonGroup;

namespace Ui {
class TFRM_TDCCalibrate;
}
namespace platform::db {
class EventLink;
class TableModel;
} // namespace platform::db
namespace qvnw {

class TDM_QVNW;

// What the main window runs after the dialog's OK.
struct TDCCalibrationChoice {
    bool adjustExisting = false;     // fine-tune the existing calibration set, no measurement
    int cylindersModeItemIndex = -1; // "Measure mode:": 0 all cylinders, 1 cylinder 1 only, -1 none chosen
    bool fuelPumpBlocked = false;    // compression only: each pressure maximum lies at TDC

    bool measureCylinder1Only() const { return cylindersModeItemIndex == 1; }
};

// "(EngineNo=3) and (MeasureKey < 0)": the engine's TDC-calibration set in MeanData.DB.
QString tdcCalibrationSetFilter(int engineNo);

// The MeasureKey of the TDC-calibration set of the engine Engines.DB stands on; 0 when it has none or no
// engine is current. MeanData.DB gets its filter and row back, also when a database error passes.
int32_t findTDCCalibrationSet(qvnw::TDM_QVNW& dm);

// Whether the engine type of the engine Engines.DB stands on has the layout "Vee"; false when the type is
// missing. EngineTypes.DB stays on its row.
bool currentEngineIsVee(qvnw::TDM_QVNW& dm);

// The angles a calibration run puts each cylinder's pressure maximum at: with normal combustion it lies 12°
// after TDC ("12.0"), with the fuel pump blocked the compression maximum lies at TDC ("0.0").
QStringList initialTDCOffsets(int noOfCylinders, bool fuelPumpBlocked);

// The TDCOffset of every cylinder row of the open data set, as text in cylinder order; MeasData.DB ends on
// its first row.
QStringList tdcOffsetsOfOpenSet(qvnw::TDM_QVNW& dm);

// What "Save offset" stores: when the open calibration set measured cylinder 1 only ("1"), TDCOffsetList
// first gets every cylinder's offset from cylinder 1 and the firing order; then the list becomes the
// TDCOffsets of the engine Engines.DB stands on. A database error passes.
void SaveTDCOffsets(qvnw::TDM_QVNW& dm);

class TFRM_TDCCalibrate : public QDialog {
    Q_OBJECT
public:
    // Sets itself up for the engine Engines.DB stands on and follows every move of that table until it is
    // closed with OK or goes; the table's after-scroll handler is then the one it had before. Without
    // measuringAllowed (no datalogger bound, or a mode that does not measure) only "Adjust existing TDC
    // offset" can be chosen, for an engine that has a calibration set.
    explicit TFRM_TDCCalibrate(qvnw::TDM_QVNW& dm, QWidget* parent = nullptr, bool measuringAllowed = true);
    ~TFRM_TDCCalibrate() override;

    TDCCalibrationChoice choice() const;
    // The current engine's TDC-calibration set; 0 when it has none.
    int32_t calibrationSetKey() const { return calibrationSetKey_; }
    // Whether the dialog still follows the moves of Engines.DB.
    bool isFollowingEngines() const { return enginesScrolled_ != nullptr; }
    // What OK does before the dialog closes: positions EngineTypes.DB on the engine's type, stops
    // following Engines.DB, opens the calibration set to adjust (or only sets OpenMeasureKey to its key for a
    // new run) and fills TDCOffsetList. False when the choice cannot run: measuring is not allowed, or the
    // engine's type is missing (told in a message; nothing changed), or the set to adjust cannot be opened
    // (told; no set is open then).
    bool applyChoice();
    bool isApplied() const { return applied_; }

private:
    void followEngines();
    void TBL_EnginesAfterScroll();
    void applyVeeRule();
    void RadioGroupClick();
    void CHK_AdjustExistingClick();
    void BTN_OKClick();
    void BTN_HelpClick();
    void setModeGroupsEnabled(bool enabled);

    std::unique_ptr<Ui::TFRM_TDCCalibrate> ui;
    qvnw::TDM_QVNW& dm_;
    platform::db::TableModel* engines_ = nullptr; // owned by the dialog
    std::unique_ptr<platform::db::EventLink> enginesScrolled_;
    int32_t calibrationSetKey_ = 0;
    bool measuringAllowed_ = true;
    bool applied_ = false;
};

// Creates the dialog, shows it modally and frees it; the choice when it was closed with OK.
std::optional<TDCCalibrationChoice> runTDCCalibrate(qvnw::TDM_QVNW& dm, QWidget* parent = nullptr,
                                                    bool measuringAllowed = true);

} // namespace qvnw
