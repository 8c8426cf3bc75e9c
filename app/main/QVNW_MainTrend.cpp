// The main window's trend-and-analysis view: "Trend and Analysis" opens the selection, then the grid of the
// picked data sets above their chart, steered from the tool window's trend page; the page's "Print" and
// "Create" put the trend's report on paper or into a PDF file. What the view shows is decided by
// TrendAnalysisModel; this file presents it.

#include "app/main/MainFailure.h"
#include "app/main/MainWindowCommon.h"
#include "app/main/QVNW_Main.h"
#include "app/trend/QVNW_ViewTrendAndAnalyzes.h"
#include "app/trend/TrendAnalysis.h"
#include "app/trend/TrendGridView.h"
#include "app/views/PagePrint.h"
#include "app/views/QVNW_ToolBox.h"
#include "platform/chart/ChartWidget.h"
#include "platform/report/ReportRender.h"
#include "platform/time/Timer.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QDir>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>

namespace qvnw {

using namespace mainwindow;

namespace {
// The view's title bar, as the system writes it.
const QString kTrendTitle = QStringLiteral("Trend and Analyis");
constexpr int kTrendHelpContext = 37;
constexpr qint64 kWrittenFileShownMs = 20000;
} // namespace

void TFRM_QVNMain::buildTrendPanel() {
    trendPanel_ = new QWidget(viewArea_);
    trendPanel_->setObjectName("PAN_TandA");
    auto* layout = new QVBoxLayout(trendPanel_);
    layout->setContentsMargins(0, 0, 0, 0);
    trendGrid_ = new TrendGridView(trendPanel_);
    trendChart_ = new platform::chart::ChartWidget(trendPanel_);
    trendChart_->setObjectName("Chart_TandA");
    layout->addWidget(trendGrid_);
    layout->addWidget(trendChart_, 1);
    trendPanel_->hide();
    viewArea_->layout()->addWidget(trendPanel_);
    // The window's own view of the action; a later layer may supply another.
    handlers_[static_cast<std::size_t>(MainAction::TrendAndAnalysis)] = [this] {
        ACT_TrendAndAnalysisExecute();
    };
}

void TFRM_QVNMain::ACT_TrendAndAnalysisExecute() {
    if (!dm_)
        return;
    QString engine;
    std::optional<TrendSetSelection> selection;
    {
        TFRM_ViewTrendAndAnalyzes dialog(*dm_, this);
        if (platform::ui::execModal(dialog) != platform::ui::mrOk)
            return;
        engine = dialog.model().engineName();
        selection = dialog.model().selection();
    }
    if (!selection)
        return;
    if (!shopTest_)
        shopTest_ = std::make_shared<NavbaseReference>();
    auto model = std::make_unique<TrendAnalysisModel>(*dm_, *shopTest_);
    {
        const platform::ui::WaitCursor wait;
        model->open(engine, *selection);
    }
    setView(MainView::TrendAndAnalysis, kTrendTitle, kTrendHelpContext, trendPanel_);
    trendModel_ = std::move(model);
    // The view's own count of sets: one column per data set the query gave.
    tandASelectedCount_ = trendModel_->dataSets();
    if (toolBox_) {
        toolBox_->showPage(ToolPage::TrendAndAnalysis);
        // No approval on the trend's page.
        toolBox_->showApproval(false, false);
    }
    presentTrend(true);
    UpdateStatusBar();
    applyActionStates();
    trendGrid_->setFocus();
}

void TFRM_QVNMain::presentTrend(bool wholeChart) {
    if (!trendModel_)
        return;
    TrendAnalysisModel& m = *trendModel_;
    if (wholeChart) {
        trendGrid_->present(m.grid());
        trendChart_->setChart(m.chart());
    } else {
        // Which series show and their colours only: the zoom stays.
        auto& shown = trendChart_->chart().series();
        const auto& model = m.chart().series();
        for (std::size_t i = 0; i < shown.size() && i < model.size(); ++i) {
            shown[i].visible = model[i].visible;
            shown[i].colour = model[i].colour;
        }
        trendChart_->chartChanged();
    }
    layoutTrendPanel();
    if (toolBox_)
        toolBox_->presentTrend(m.pageState());
}

void TFRM_QVNMain::layoutTrendPanel() {
    if (!trendPanel_ || !trendGrid_)
        return;
    // Every row of the grid, but at most half the panel; the chart takes the rest.
    const int half = int(std::lround(trendPanel_->height() * 0.5));
    trendGrid_->setFixedHeight(std::min(trendGrid_->rowsHeight() + 2 * trendGrid_->frameWidth() +
                                            trendGrid_->horizontalScrollBar()->sizeHint().height(),
                                        std::max(half, 1)));
}

void TFRM_QVNMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    layoutTrendPanel();
}

void TFRM_QVNMain::onTrend(const char* routine, const std::function<void(TrendAnalysisModel&)>& change,
                           bool wholeChart) {
    runGuarded(QString::fromLatin1(routine), QStringLiteral("The trend and analysis could not be shown"),
               [&] {
                   if (!trendModel_)
                       return;
                   {
                       const platform::ui::WaitCursor wait;
                       change(*trendModel_);
                   }
                   presentTrend(wholeChart);
               });
}

void TFRM_QVNMain::connectTrendPage() {
    using T = TFRM_ToolBox;
    connect(toolBox_, &T::trendVariableChecked, this, [this](int item, bool checked) {
        onTrend("CheckListBox_TandA_VarsNumericClickCheck",
                [item, checked](TrendAnalysisModel& m) { m.checkVariable(item, checked); });
        UpdateStatusBar();
        trendGrid_->setFocus();
    });
    connect(toolBox_, &T::trendCurvesChosen, this, [this](TrendCurves curves) {
        const bool trend = curves == TrendCurves::True || curves == TrendCurves::Relative;
        onTrend(trend ? "GroupBox_TandA_TrueRelClick" : "GroupBox_TandA_CylFuelClick",
                [curves](TrendAnalysisModel& m) { m.chooseCurves(curves); });
    });
    connect(toolBox_, &T::trendChartItemChecked, this, [this](int item, bool checked) {
        onTrend(
            "CheckListBox_TandA_VarsChartClick",
            [item, checked](TrendAnalysisModel& m) { m.setChartItemChecked(item, checked); }, false);
    });
    connect(toolBox_, &T::trendAllChartsClicked, this, [this] {
        onTrend(
            "BTN_TandA_AllChartsClick", [](TrendAnalysisModel& m) { m.checkAllChartItems(); }, false);
    });
    connect(toolBox_, &T::trendCylinderStepped, this, [this](int step) {
        onTrend(
            step > 0 ? "SpeedButton_Toobox_TandA_UpClick" : "SpeedButton_Toobox_TandA_DownClick",
            [step](TrendAnalysisModel& m) { step > 0 ? m.cylinderUp() : m.cylinderDown(); }, false);
    });
    connect(toolBox_, &T::trendRecordChosen, this, [this](int combo, int item) {
        onTrend("ComboBox_RecSelectChange",
                [combo, item](TrendAnalysisModel& m) { m.chooseRecord(combo, item); });
    });
    connect(toolBox_, &T::pdfClicked, this, [this] {
        runGuarded(QStringLiteral("BTN_PDFClick"),
                   QStringLiteral("The trend and analysis report could not be made"),
                   [this] { createTrendPdf(); });
    });
}

std::optional<platform::report::PageModel> TFRM_QVNMain::trendReportPages() {
    if (!trendModel_ || trendModel_->dataSets() == 0) {
        platform::ui::MessageDlg(kNoTrendToPrintText, platform::ui::DialogType::Information,
                                 platform::ui::Buttons::OK);
        return std::nullopt;
    }
    if (!trendReport_) {
        showNotAvailable(MainAction::TrendAndAnalysis);
        return std::nullopt;
    }
    const platform::ui::WaitCursor wait;
    return trendReport_(*trendModel_);
}

void TFRM_QVNMain::createTrendPdf() {
    using namespace platform::ui;
    // Said before the file is asked for, not after.
    const std::optional<platform::report::PageModel> pages = trendReportPages();
    if (!pages)
        return;
    QString file;
    if (!PromptForFileName(file, QStringLiteral("Adobe PDF (.pdf)|*.pdf"), QStringLiteral("pdf"),
                           QStringLiteral("Save PDF document"), QString(), true))
        return;
    try {
        platform::report::writePdf(*pages, file);
    } catch (const platform::report::ReportError& e) {
        MessageDlg(e.message(), DialogType::Error, Buttons::OK);
        return;
    }
    showWrittenFile(file);
}

// The status line names the file written, for a while, so the user knows where the report went.
void TFRM_QVNMain::showWrittenFile(const QString& file) {
    const QString text = QStringLiteral("PDF file written: %1").arg(QDir::toNativeSeparators(file));
    statusBar()->showMessage(text);
    platform::time::Timer::singleShot(kWrittenFileShownMs, statusBar(), [bar = statusBar(), text] {
        if (bar->currentMessage() == text)
            bar->clearMessage();
    });
}

} // namespace qvnw
