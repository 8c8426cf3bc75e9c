#pragma once
// The tool window beside the main window. It lives as long as the program; its pages come with the views.

#include <QWidget>

class TFRM_ToolBox : public QWidget {
    Q_OBJECT
public:
    explicit TFRM_ToolBox(QWidget* mainWindow);

    // The TDC-adjust page and its "Save offset" button, as the main window's TDC check sees them. The page
    // itself comes with the TDC adjustment; until then these hold only its state.
    bool isTDCAdjustPageActive() const { return tdcAdjustPageActive_; }
    void setTDCAdjustPageActive(bool active) { tdcAdjustPageActive_ = active; }
    bool isSaveOffsetEnabled() const { return saveOffsetEnabled_; }
    void setSaveOffsetEnabled(bool enabled) { saveOffsetEnabled_ = enabled; }
    // "Save offset": for now only what the save leaves behind, the button disabled; storing the offsets in
    // Engines.DB and the recalculation come with the page.
    void saveOffset() { saveOffsetEnabled_ = false; }
    // No page is active afterwards.
    void clearActivePage() { tdcAdjustPageActive_ = false; }

private:
    bool tdcAdjustPageActive_ = false;
    bool saveOffsetEnabled_ = false;
};
