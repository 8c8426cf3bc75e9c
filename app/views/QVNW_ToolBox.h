#pragma once
// The tool window beside the main window. It lives as long as the program; the main window switches its
// pages with the views and closes it with the data set. It docks into the main window's left or right dock
// area or floats, and the next start docks it the same way (ToolBoxDocked). What it decides is in
// ToolBoxModel.h; this widget presents it.

#include "app/views/PressureSeriesLists.h"
#include "app/views/TDCAdjustModel.h"
#include "app/views/ToolBoxModel.h"
#include "app/views/TrendPage.h"
#include "app/views/ViewRules.h"

#include <QDockWidget>
#include <memory>

class QMainWindow;
class QTextEdit;

namespace Ui {
class TFRM_ToolBoxForm;
class TFRM_ToolBoxTrendPage;
} // namespace Ui

namespace qvnw {

class TDM_QVNW;
struct RecalculateOptions;

class TFRM_ToolBox : public QDockWidget {
    Q_OBJECT
public:
    explicit TFRM_ToolBox(QWidget* mainWindow);
    ~TFRM_ToolBox() override;

    // The main data module whose engine "Save offset" stores the offsets into (the main window sets it).
    void setDataModule(qvnw::TDM_QVNW* dm) { dm_ = dm; }

    // ---- pages ----
    void showPage(qvnw::ToolPage page);
    // The page shown, or Unchanged when none is active.
    qvnw::ToolPage activePage() const { return activePage_; }
    // The help context of the Help button: the page's, or the last one set.
    int helpContext() const { return helpContext_; }
    void setHelpContext(int context) { helpContext_ = context; }

    // ---- the TDC-adjust page, as the main window's TDC check sees it ----
    bool isTDCAdjustPageActive() const { return activePage_ == qvnw::ToolPage::TDCAdjust; }
    void setTDCAdjustPageActive(bool active);
    bool isSaveOffsetEnabled() const;
    void setSaveOffsetEnabled(bool enabled);
    void setTDCCylinderButtons(const qvnw::TDCCylinderButtons& buttons);
    qvnw::TDCCylinderButtons tdcCylinderButtons() const;
    // "Existing offset:" (with the degree sign) and the offset field.
    void showTDCOffsets(const QString& existing, const QString& offset);
    // "Save offset": stores the TDC-offset list as the engine's TDCOffsets (all cylinders from cylinder 1
    // when only that one was calibrated), shows the cylinder's stored offset, disables the button and
    // recalculates the engine's data sets (the user is asked whether the ordinary ones too), with the
    // recalculation's progress window, and tells how many data sets it recalculated. A failure to store
    // passes with the button still enabled; a failed recalculation is told and logged here.
    void saveOffset();
    // The filter and progress window of the recalculation "Save offset" starts (tests hand in their own).
    void setRecalculateOptions(const qvnw::RecalculateOptions& options);
    // Enter in the offset field: a changed text becomes the list's line for CurrentCylinder (two decimals),
    // tdcOffsetEntered follows and "Save offset" is enabled. A text that is no number is told; nothing
    // changes.
    void enterTDCOffset();
    // A spinner click: the field's offset moved by step, within 0 .. 360, then applied as Enter.
    void spinTDCOffset(double step, qvnw::SpinDirection direction);
    // No page is active afterwards.
    void clearActivePage() { activePage_ = qvnw::ToolPage::Unchanged; }

    // ---- balance and RPM pages ----
    qvnw::BalanceChoice balanceChoice() const;
    void showRpmPulses(int expected, int actual, const QString& meanRpm);
    bool rpmShowValues() const;

    // ---- chart page ----
    qvnw::CylinderChooser& chooser() { return chooser_; }
    // The chooser's state in the page's controls; tells chooserChanged.
    void presentChooser();
    void UpdateRefCurveHint(const std::optional<qvnw::ReferenceRow>& row);
    // After a pressure drawing: the lists get one item per cylinder and fuel curve, checked by the diagram
    // cylinder index; "Fuel" and its list show only when fuelShown, and "Fuel" is checked unless volumeView.
    // Then the "Cyl" check runs.
    void fillChartLists(const qvnw::PressureSeriesLists& lists, bool fuelShown, bool volumeView);
    const qvnw::PressureSeriesLists& chartLists() const { return lists_; }

    // ---- comments page ----
    // The editor the comments page's rich-text tool bar formats (the main window's comments).
    void setCommentEditor(QTextEdit* editor);

    // ---- trend-and-analysis page ----
    // The page's controls show state; the clicks come back as the trend signals below.
    void presentTrend(const qvnw::TrendPageState& state);

    // ---- approval group and ISO labels, when the window shows ----
    void showApproval(bool approvalActive, bool approved);
    void showIsoLabels(bool isoCorrection);

    // ---- docking and closing ----
    // Shows the window as ToolBoxDocked says: floating, docked right, or docked left; a window shown already
    // stays where it is.
    void ShowToolBox(QMainWindow& main);
    // The main window allows a close when it closes the data set.
    void setClosePermission(bool allowed) { closeAllowed_ = allowed; }

    template <class T> T* control(const QString& name) const { return findChild<T*>(name); }

signals:
    void balanceChoiceClicked();
    void zoomFullClicked();
    // The chooser changed which curves show.
    void chooserChanged();
    void rpmShowValuesToggled(bool shown);
    // A cylinder button moved CurrentCylinder: the main window shows the TDC-adjust view for it.
    void tdcCylinderChosen();
    // The TDC-offset list's line of CurrentCylinder changed: the main window recalculates and redraws.
    void tdcOffsetEntered();
    // "Print": the page shown is printed while the handlers run; the button is disabled meanwhile.
    void printClicked();
    void loadTemplateClicked();
    // A double click on the red image asks for approval (true), on the green one for taking it back.
    void approvalRequested(bool approved);

    // The trend-and-analysis page: a variable's check clicked, a curve choice, a chart-list item's check
    // clicked, "All", a cylinder step (+1 up, -1 down), a record chosen in a combo, and "Create".
    void trendVariableChecked(int item, bool checked);
    void trendCurvesChosen(qvnw::TrendCurves curves);
    void trendChartItemChecked(int item, bool checked);
    void trendAllChartsClicked();
    void trendCylinderStepped(int step);
    void trendRecordChosen(int combo, int item);
    void pdfClicked();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The strip is as wide as its font needs: the lists hold their widest items, every page its texts.
    void fitWidth();
    void recordDocking();
    void connectTDCPage();
    void connectTrendPage();
    void moveTDCCylinder(qvnw::TDCCylinderMove move);
    void BTN_TDCOffsetSaveClick();

    std::unique_ptr<Ui::TFRM_ToolBoxForm> ui;
    std::unique_ptr<Ui::TFRM_ToolBoxTrendPage> trendUi;
    qvnw::TDM_QVNW* dm_ = nullptr;
    std::unique_ptr<qvnw::RecalculateOptions> recalculateOptions_;
    qvnw::ToolPage activePage_ = qvnw::ToolPage::Unchanged;
    int helpContext_ = 21;
    bool closeAllowed_ = false;
    bool placing_ = false;
    bool placed_ = false; // shown since it was last closed
    qvnw::CylinderChooser chooser_;
    qvnw::PressureSeriesLists lists_;
    bool referenceRows_ = false;
    bool presenting_ = false; // the lists' checks are being set, not clicked
    bool presentingTrend_ = false;
};

// Before the main window leaves the TDC-adjust page: asks whether changed offsets are to be saved and saves
// them on Yes. False means the caller must not go on (Cancel, or an answer the question does not offer).
// Otherwise the tool window has no active page afterwards.
bool CheckTDCOffsetSaved(TFRM_ToolBox& toolBox);

} // namespace qvnw
