// The main window's side of the tool window's actions on the open data set: approval, the comment template
// and printing the page shown. What they change or print is decided in Approval.h, CommentTemplate.h and
// PagePrint.h; this file asks, tells and presents.

#include "app/QVNW_Main.h"
#include "app/views/Approval.h"
#include "app/views/CommentTemplate.h"
#include "app/views/MainFailure.h"
#include "app/views/PagePrint.h"
#include "app/views/QVNW_ToolBox.h"
#include "platform/chart/ChartWidget.h"
#include "platform/db/Table.h"
#include "platform/report/PrintJob.h"
#include "platform/richtext/RichText.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "shared/general/QVNW_General.h"

#include <QTextEdit>

namespace qvnw {

namespace {
// "\r" breaks the question onto a second line.
const QString kLoadTemplateQuestion =
    QStringLiteral("Are you sure you want to load template file?\rThis will delete your current comments.");
// An index outside the printer list: the printer this run prints on.
constexpr int kCurrentPrinter = -1;
} // namespace

// Nothing happens without an open set. On failure the message is shown and the tool window's
// approval display stays as it was; only a success shows the new state.
void TFRM_QVNMain::setOpenSetApproved(bool approved) {
    if (!dm_ || dm_->OpenMeasureKey == 0)
        return;
    try {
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
    // Stroke is 0 when no engine type row exists; together with the data folder it selects the
    // template path.
    const int stroke =
        types.Active() && !types.IsEmpty() ? types.FieldByName(QStringLiteral("Stroke")).AsInteger() : 0;
    try {
        // On failure the message is shown and the document is not marked modified.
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
    // Without an installed printer only the message is shown, and no page is looked at.
    if (!PrintersInstalled()) {
        platform::ui::ShowMessage(kNoPrintersText);
        return;
    }
    // Without a tool window the page counts as Unchanged, and its plan decides what, if anything,
    // is printed.
    const ToolPage page = toolBox_ ? toolBox_->activePage() : ToolPage::Unchanged;
    const PagePrintPlan plan = pagePrintPlan(page);
    try {
        switch (plan.kind) {
        case PagePrintKind::Nothing:
            return;
        case PagePrintKind::NumericMessage:
            platform::ui::ShowMessage(kNumericPrintText);
            return;
        case PagePrintKind::NotAvailable:
            platform::ui::MessageDlg(kTrendPrintNotAvailableText, platform::ui::DialogType::Information,
                                     platform::ui::Buttons::OK);
            return;
        case PagePrintKind::RichText: {
            // The analysis page prints the analysis editor; any other rich-text page prints the
            // comments.
            const QTextEdit* editor = page == ToolPage::Analysis ? analysisEditor_ : commentEditor_;
            printOnPrinter(
                richTextPages(plan.jobTitle, platform::richtext::writeRtfText(*editor->document())),
                kCurrentPrinter);
            return;
        }
        case PagePrintKind::Diagram: {
            if (!dm_)
                return;
            // The balance page prints the balance chart and every other diagram page prints the
            // pressure chart, each headed from the open data set.
            platform::chart::ChartWidget* chart = page == ToolPage::Balance ? balanceChart_ : pressureChart_;
            printOnPrinter(diagramPage(plan.jobTitle, diagramHeaderOf(*dm_), chart->chart()),
                           kCurrentPrinter);
            // Repaints the chart on screen once the print job is done.
            chart->update();
            return;
        }
        }
    } catch (const std::exception& e) {
        // A failure of any print kind is reported under the print button's routine name.
        tellFailure(QStringLiteral("BTN_PrintClick"), QStringLiteral("The page could not be printed: "), e,
                    QStringLiteral("Check that the printer is ready and print again."));
    }
}

} // namespace qvnw
