#pragma once
// The tool window beside the main window. It lives as long as the program; its pages come with the views.

#include <QWidget>

namespace qvnw {

class TDM_QVNW;

class TFRM_ToolBox : public QWidget {
    Q_OBJECT
public:
    explicit TFRM_ToolBox(QWidget* mainWindow);

    // The main data module whose engine "Save offset" stores the offsets into (the main window sets it).
    void setDataModule(qvnw::TDM_QVNW* dm) { dm_ = dm; }

    // The TDC-adjust page and its "Save offset" button, as the main window's TDC check sees them. The page
    // itself comes with the TDC adjustment; until then these hold only its state.
    bool isTDCAdjustPageActive() const { return tdcAdjustPageActive_; }
    void setTDCAdjustPageActive(bool active) { tdcAdjustPageActive_ = active; }
    bool isSaveOffsetEnabled() const { return saveOffsetEnabled_; }
    void setSaveOffsetEnabled(bool enabled) { saveOffsetEnabled_ = enabled; }
    // "Save offset": stores the TDC-offset list as the engine's TDCOffsets (all cylinders from cylinder 1
    // when only that one was calibrated), disables the button and says that the engine's data sets were not
    // recalculated. A failure (no data module, a database error) passes with the button still enabled.
    void saveOffset();
    // No page is active afterwards.
    void clearActivePage() { tdcAdjustPageActive_ = false; }

private:
    qvnw::TDM_QVNW* dm_ = nullptr;
    bool tdcAdjustPageActive_ = false;
    bool saveOffsetEnabled_ = false;
};

// Before the main window leaves the TDC-adjust page: asks whether changed offsets are to be saved and saves
// them on Yes. False means the caller must not go on (Cancel, or an answer the question does not offer).
// Otherwise the tool window has no active page afterwards.
bool CheckTDCOffsetSaved(TFRM_ToolBox& toolBox);

} // namespace qvnw
