// The main window's side of the tool window: its requests, each in the guard of the window's actions, and
// the actions on the open data set they lead to: approval, the comment template, printing the page shown,
// choosing the reference data and exporting the numeric grid. What they change or print is decided in
// Approval.h, CommentTemplate.h, PagePrint.h, RefDataList.h and NumericExport.h; this file asks, tells and
// presents.

#include "app/main/MainFailure.h"
#include "app/main/MainWindowCommon.h"
#include "app/main/QVNW_Main.h"
#include "app/views/Approval.h"
#include "app/views/CommentTemplate.h"
#include "app/views/NumericExport.h"
#include "app/views/NumericGridView.h"
#include "app/views/PagePrint.h"
#include "app/views/QVNW_RefDataSelection.h"
#include "app/views/QVNW_ToolBox.h"
#include "app/views/RefDataList.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/chart/ChartWidget.h"
#include "platform/db/Table.h"
#include "platform/report/PrintJob.h"
#include "platform/richtext/RichText.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "shared/general/QVNW_General.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>

namespace qvnw {

using namespace mainwindow;

namespace {
// Asked before a template replaces the comment editor's contents; only Yes goes on.
const QString kLoadTemplateQuestion =
    QStringLiteral("Are you sure you want to load template file?\rThis will delete your current comments.");
// An index outside the printer list: the printer this run prints on.
constexpr int kCurrentPrinter = -1;
} // namespace

// Logs one text: the action's message, the exception text, a CR and the advice, with errSimpleBox.
// For example: "The page could not be printed: " + e.what() + "\r" + "Check that the printer is
// ready and print again."
void tellFailure(const QString& routine, const QString& what, const std::exception& e,
                 const QString& advice) {
    corvel::logError(kUnit, routine, what + QString::fromUtf8(e.what()) + QStringLiteral("\r") + advice,
                     corvel::errSimpleBox);
}

// With a null tool window nothing is passed on or connected. Otherwise the data module and the
// comment editor are handed over before any signal is connected.
void TFRM_QVNMain::setToolBox(TFRM_ToolBox* toolBox) {
    toolBox_ = toolBox;
    if (!toolBox_)
        return;
    toolBox_->setDataModule(dm_);
    toolBox_->setCommentEditor(commentEditor_);
    // Each request of the tool window runs in the guard of the main window's actions.
    const auto serve = [this](const char* routine, const char* what, std::function<void()> handler) {
        // The closure keeps the two char pointers. Each call site passes string literals, so they
        // stay valid for the closure's lifetime. The handler is moved in, and each signal runs it
        // through runGuarded with the routine name and failure text.
        return [this, routine, what, handler = std::move(handler)] {
            runGuarded(QString::fromLatin1(routine), QString::fromLatin1(what), handler);
        };
    };
    using T = TFRM_ToolBox;
    connect(toolBox_, &T::balanceChoiceClicked, this,
            serve("RG_BalanceClick", "The balance diagram could not be drawn",
                  [this] { ACT_ViewBalanceExecute(true); }));
    connect(toolBox_, &T::chooserChanged, this,
            serve("CheckListBox_DiagramsClick", "The chosen curves could not be shown",
                  [this] { applyChartChoice(); }));
    // Signals that carry a value (approval here, the RPM toggle below) build the guarded closure
    // with that value on each emission and call it at once.
    connect(toolBox_, &T::approvalRequested, this, [this, serve](bool approved) {
        serve("Image_ApprovedDblClick", "The approval could not be changed",
              [this, approved] { setOpenSetApproved(approved); })();
    });
    connect(toolBox_, &T::loadTemplateClicked, this,
            serve("BTN_LoadTemplateClick", "The comment template could not be loaded",
                  [this] { loadCommentTemplate(); }));
    connect(toolBox_, &T::printClicked, this,
            serve("BTN_PrintClick", "The page could not be printed", [this] { printToolPage(); }));
    connect(toolBox_, &T::zoomFullClicked, this,
            serve("BTN_ZoomOutClick", "The diagram could not be shown whole",
                  [this] { pressureChart_->undoZoom(); }));
    // Choosing a cylinder enters TDC adjustment for dm.CurrentCylinder. Entering an offset (next)
    // takes the recalculating branch of ShowTDCAdjust instead.
    connect(toolBox_, &T::tdcCylinderChosen, this,
            serve("SBTN_TDCAdjustClick", "The cylinder could not be shown for TDC adjustment",
                  [this] { ShowTDCAdjust(true); }));
    connect(toolBox_, &T::tdcOffsetEntered, this,
            serve("Edit_TDCOffsetKeyPress", "The adjusted TDC offset could not be applied",
                  [this] { ShowTDCAdjust(false); }));
    connect(toolBox_, &T::rpmShowValuesToggled, this, [this, serve](bool shown) {
        serve("ChkBox_ShowValuesClick", "The values of the RPM angles could not be shown", [this, shown] {
            // Only bar series take the marks flag; chartChanged is called once after all series
            // are set.
            for (platform::chart::Series& s : rpmChart_->chart().series())
                if (s.kind == platform::chart::SeriesKind::Bar)
                    s.showMarks = shown;
            rpmChart_->chartChanged();
        })();
    });
    connectTrendPage();
    // Both buttons are found by object name; when control returns null, that button is simply left
    // unconnected.
    if (auto* select = toolBox_->control<QPushButton>(QStringLiteral("BTN_RefSelect")))
        connect(select, &QPushButton::clicked, this,
                serve("BTN_RefSelectClick", "The reference data could not be selected",
                      [this] { selectReferenceData(); }));
    if (auto* exportButton = toolBox_->control<QPushButton>(QStringLiteral("BitBtn_Export_Numeric")))
        connect(exportButton, &QPushButton::clicked, this,
                serve("BitBtn_Export_NumericClick", "The numeric results could not be exported",
                      [this] { this->exportNumeric(); }));
}

TFRM_ToolBox* TFRM_QVNMain::toolBox() const {
    return toolBox_;
}

void TFRM_QVNMain::setOpenSetApproved(bool approved) {
    // Needs an open set.
    if (!dm_ || dm_->OpenMeasureKey == 0)
        return;
    try {
        // When this fails, the tool window's approval display is left as it was and the message
        // says nothing was changed.
        SetDataSetApproved(*dm_, dm_->OpenMeasureKey, approved);
    } catch (const std::exception& e) {
        tellFailure(QStringLiteral("Image_ApprovedDblClick"),
                    approved ? QStringLiteral("The data set could not be approved: ")
                             : QStringLiteral("The approval of the data set could not be taken back: "),
                    e,
                    QStringLiteral("Nothing was changed. Close the programs that use the data tables and try "
                                   "again."));
        return;
    }
    if (toolBox_)
        toolBox_->showApproval(true, approved);
}

void TFRM_QVNMain::loadCommentTemplate() {
    using namespace platform::ui;
    if (!dm_ || dm_->OpenMeasureKey == 0)
        return;
    if (MessageDlg(kLoadTemplateQuestion, DialogType::Warning, Buttons::YesNo) != mrYes)
        return;
    platform::db::Table& types = dm_->TBL_EngineTypes;
    // The stroke comes from the current EngineTypes row, or 0 when the table is inactive or empty.
    // Together with DataFolder it picks the template path.
    const int stroke =
        types.Active() && !types.IsEmpty() ? types.FieldByName(QStringLiteral("Stroke")).AsInteger() : 0;
    try {
        // On failure the document is not marked modified and the exception text is shown.
        LoadCommentTemplate(CommentTemplatePath(dm_->DataFolder, stroke), *commentEditor_->document());
    } catch (const std::exception& e) {
        MessageDlg(QString::fromUtf8(e.what()), DialogType::Error, Buttons::OK);
        return;
    }
    // Stored with the comments when the data set closes or another view shows.
    commentEditor_->document()->setModified(true);
}

void TFRM_QVNMain::printToolPage() {
    using platform::report::printOnPrinter;
    if (!PrintersInstalled()) {
        platform::ui::ShowMessage(kNoPrintersText);
        return;
    }
    // Without a tool window the page is Unchanged, and pagePrintPlan decides what that prints.
    const ToolPage page = toolBox_ ? toolBox_->activePage() : ToolPage::Unchanged;
    const PagePrintPlan plan = pagePrintPlan(page);
    try {
        switch (plan.kind) {
        case PagePrintKind::Nothing:
            return;
        case PagePrintKind::NumericMessage:
            platform::ui::ShowMessage(kNumericPrintText);
            return;
        case PagePrintKind::TrendReport:
            // When trendReportPages gives no pages, nothing is printed.
            if (const std::optional<platform::report::PageModel> pages = trendReportPages())
                printOnPrinter(*pages, kCurrentPrinter);
            return;
        case PagePrintKind::RichText: {
            // The Analysis page prints the analysis editor; any other rich-text page prints the
            // comment editor.
            const QTextEdit* editor = page == ToolPage::Analysis ? analysisEditor_ : commentEditor_;
            printOnPrinter(
                richTextPages(plan.jobTitle, platform::richtext::writeRtfText(*editor->document())),
                kCurrentPrinter);
            return;
        }
        case PagePrintKind::Diagram: {
            if (!dm_)
                return;
            // The Balance page prints the balance chart; any other diagram page prints the
            // pressure chart.
            platform::chart::ChartWidget* chart = page == ToolPage::Balance ? balanceChart_ : pressureChart_;
            printOnPrinter(diagramPage(plan.jobTitle, diagramHeaderOf(*dm_), chart->chart()),
                           kCurrentPrinter);
            // The widget is asked to repaint after its chart has been printed.
            chart->update();
            return;
        }
        }
    } catch (const std::exception& e) {
        tellFailure(QStringLiteral("BTN_PrintClick"), QStringLiteral("The page could not be printed: "), e,
                    QStringLiteral("Check that the printer is ready and print again."));
    }
}

void TFRM_QVNMain::selectReferenceData() {
    if (!dm_ || dm_->OpenMeasureKey == 0)
        return;
    bool chosen = false;
    try {
        // A throwing selection is reported and leaves chosen false. The reference hint below is
        // still refreshed from the data module.
        chosen = qvnw::runRefDataSelection(*dm_, this);
    } catch (const std::exception& e) {
        tellFailure(QStringLiteral("BTN_RefSelectClick"),
                    QStringLiteral("The reference data could not be selected: "), e,
                    QStringLiteral("Check the data folder and select again."));
    }
    if (toolBox_)
        toolBox_->UpdateRefCurveHint(qvnw::selectedReference(*dm_));
    if (!chosen)
        return;
    // After the signal, only the three curve views are redrawn with the new reference; other views
    // stay as they are.
    emit referenceSelected();
    // The curve view in sight draws the new reference.
    if (currentView_ == MainView::PressureAngle)
        ACT_ViewPressureAngleExecute();
    else if (currentView_ == MainView::PressureVolume)
        ACT_ViewPressureVolumeExecute();
    else if (currentView_ == MainView::LightSpring)
        ACT_ViewPressureLightSpringExecute();
}

void TFRM_QVNMain::exportNumeric() {
    using namespace platform::ui;
    const QString path =
        GetSaveFileName(QString(), QString(), qvnw::kSpreadsheetFilter, QStringLiteral("xlsx"));
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty())
        return;
    QList<QStringList> rows;
    // Copied cell by cell; a missing item becomes an empty string, so each row has columnCount
    // entries. For example, a 2x2 grid with no item at (1,1) gives row 1 as {text, ""}.
    for (int r = 0; r < numericGrid_->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < numericGrid_->columnCount(); ++c) {
            const QTableWidgetItem* item = numericGrid_->item(r, c);
            row << (item ? item->text() : QString());
        }
        rows << row;
    }
    // A non-empty return is the failure text and is shown as an error.
    const QString failure = qvnw::exportGridToXlsx(rows, path);
    if (!failure.isEmpty())
        MessageDlg(failure, DialogType::Error, Buttons::OK);
}

} // namespace qvnw
