/*
 * Holds the state behind the report dialog. The cursor of TBL_Reports is the selected report, and
 * refreshButtons derives the edit, view and delete states from that record. preview, print and
 * createPdf all go through output, which checks that a report can be made, builds the pages with
 * run, reports any left-out pages, and catches errors. New and Edit use the wizard runner that the
 * window installs.
 */
#include "app/reports/ReportDialogModel.h"

#include "common/CorvelInterface.h"
#include "platform/db/SavedCursorState.h"
#include "platform/db/Table.h"
#include "platform/desktop/Printers.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportRender.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "shared/general/QVNW_General.h"

#include <QDir>
#include <QPrinter>

namespace qvnw {

namespace {

// The printer line shown when no printer is installed.
const QString kNoPrinter = QStringLiteral("[No printers installed in Windows]");
const QString kSystemReportNote =
    QStringLiteral("Please note that the selected report is marked as a \"System report\".\rYou will "
                   "therefore only be able to look at the setup, but cannot change any of the settings\r\r"
                   "In order to set up a custom report, please create a new report.");

} // namespace

ReportDialogModel::ReportDialogModel(TDM_QVNW& dm, bool dataSetOpen, CompositeSources sources)
    : dm_(dm), sources_(std::move(sources)), dataSetOpen_(dataSetOpen) {
    // Preview and printer setup are switched on here only when a printer exists, and preview also
    // needs an open data set.
    if (PrintersInstalled()) {
        printerName_ = platform::os::Printers::printerToUse();
        printerText_ = printerName_;
        previewEnabled_ = dataSetOpen_;
        setupEnabled_ = true;
    } else {
        printerText_ = kNoPrinter;
    }
    // Puts the selection on the first report.
    dm_.TBL_Reports.First();
    refreshButtons();
}

QStringList ReportDialogModel::names() {
    QStringList out;
    // Keeps the selection where it was while the loop walks every record.
    platform::db::SavedCursorState saved(dm_.TBL_Reports);
    for (dm_.TBL_Reports.First(); !dm_.TBL_Reports.Eof(); dm_.TBL_Reports.Next())
        out << dm_.TBL_Reports.FieldByName(QStringLiteral("Name")).AsString();
    return out;
}

int ReportDialogModel::current() {
    // RecNo counts from 1, so the third record is row 2; an empty table gives -1.
    return dm_.TBL_Reports.IsEmpty() ? -1 : dm_.TBL_Reports.RecNo() - 1;
}

void ReportDialogModel::select(int row) {
    // Counts from the first record, so row 2 lands on the third report whatever the record was
    // before.
    dm_.TBL_Reports.First();
    dm_.TBL_Reports.MoveBy(row);
    refreshButtons();
}

QString ReportDialogModel::description() {
    return dm_.TBL_Reports.IsEmpty() ? QString()
                                     : dm_.TBL_Reports.FieldByName(QStringLiteral("Description")).AsString();
}

void ReportDialogModel::printerChosen(const QString& name) {
    if (name.isEmpty())
        return;
    // As the main window's printer set-up: the run's other printing goes there too.
    platform::os::Printers::setCurrentPrinter(name);
    printerName_ = name;
    printerText_ = name;
    // Choosing a printer turns preview on, whether or not a data set is open.
    previewEnabled_ = true;
}

void ReportDialogModel::refreshButtons() {
    if (dm_.TBL_Reports.IsEmpty()) {
        deleteEnabled_ = editEnabled_ = viewOnly_ = false;
        editCaption_ = QStringLiteral("Edit");
        return;
    }
    editEnabled_ = true;
    // A system report can only be viewed, unless the extended menus are on.
    viewOnly_ = dm_.TBL_Reports.FieldByName(QStringLiteral("SystemReport")).AsBoolean() && !dm_.ExtendedMenus;
    deleteEnabled_ = !viewOnly_;
    editCaption_ = viewOnly_ ? QStringLiteral("View") : QStringLiteral("Edit");
}

void ReportDialogModel::runWizard(ReportWizardModel::Mode mode) {
    // The window shows the wizard; a model on its own has nothing to show it with.
    if (!wizardRunner_)
        return;
    // The wizard edits the current record of TBL_Reports.
    ReportWizardModel wizard(dm_.TBL_Reports, mode, !dm_.FirstGenDatalogger, dm_.ExtendedMenus);
    wizardRunner_(wizard);
    // The wizard may have added or changed the current record, so the flags are worked out again.
    refreshButtons();
}

void ReportDialogModel::newReport() {
    runWizard(ReportWizardModel::Mode::New);
}

void ReportDialogModel::editReport() {
    // The flags are refreshed first, so they match the record the cursor stands on now.
    refreshButtons();
    if (!editEnabled_)
        return;
    if (viewOnly_)
        platform::ui::ShowMessage(kSystemReportNote);
    runWizard(viewOnly_ ? ReportWizardModel::Mode::View : ReportWizardModel::Mode::Edit);
}

void ReportDialogModel::deleteReport() {
    refreshButtons();
    if (!deleteEnabled_)
        return;
    const QString name = dm_.TBL_Reports.FieldByName(QStringLiteral("Name")).AsString();
    if (platform::ui::MessageDlg(QStringLiteral("Are you sure you want to delete the report \"") + name +
                                     QStringLiteral("\" ?"),
                                 platform::ui::DialogType::Confirmation,
                                 platform::ui::Buttons::YesNo.withHelp(), 29) != platform::ui::mrYes)
        return;
    // The flags are refreshed only when Delete succeeds.
    if (dm_.TBL_Reports.Delete())
        refreshButtons();
}

platform::report::PageModel ReportDialogModel::run(QStringList& leftOut) {
    // The report data is prepared only when the data logger is not first generation.
    if (!dm_.FirstGenDatalogger)
        PrepareReportData(dm_);
    return compositeReportPages(dm_, readReportOptions(dm_.TBL_Reports), sources_, &leftOut);
}

bool ReportDialogModel::canMakeReport() {
    QString why;
    if (!dataSetOpen_)
        why = QStringLiteral("There is no data set to print: open a data set first, then print its report.");
    else if (dm_.TBL_Reports.IsEmpty())
        why = QStringLiteral("There is no report to print: no report has been defined for this vessel.");
    if (why.isEmpty())
        return true;
    platform::ui::ShowMessage(why);
    return false;
}

void ReportDialogModel::output(const std::function<void(const platform::report::PageModel&)>& write) {
    if (!canMakeReport())
        return;
    // Preview is switched off while the pages are built, and the earlier state comes back on
    // success and in each catch.
    const bool wasEnabled = previewEnabled_;
    previewEnabled_ = false;
    statusText_.clear();
    try {
        QStringList leftOut;
        const platform::report::PageModel pages = [&] {
            // The wait cursor lasts only while run executes, so it is gone before any message
            // appears.
            platform::ui::WaitCursor wait;
            return run(leftOut);
        }();
        previewEnabled_ = wasEnabled;
        // The person printing learns which page is missing and why before the rest comes out.
        if (!leftOut.isEmpty())
            platform::ui::ShowMessage(leftOut.join(QStringLiteral("\r\r")) +
                                      QStringLiteral("\r\rThe report is made without that page."));
        // Runs only after the pages were made; an exception from run skips it.
        write(pages);
    } catch (const platform::report::ReportError& e) {
        previewEnabled_ = wasEnabled;
        platform::ui::ShowMessage(e.message());
    } catch (const std::exception& e) {
        // A table the report reads could not be read: say so rather than end the program.
        previewEnabled_ = wasEnabled;
        corvel::logError(QString::fromLatin1(kReportUnit), QStringLiteral("QRCR_TotalReport"),
                         QString::fromUtf8(e.what()), 3);
        platform::ui::ShowMessage(
            QStringLiteral("The report could not be made: %1\rCheck the data set and the "
                           "report tables (Verify tables), then try again.")
                .arg(QString::fromUtf8(e.what())));
    }
}

void ReportDialogModel::preview() {
    output([this](const platform::report::PageModel& pages) {
        platform::report::PreviewOptions options;
        // The preview's print button is enabled only when a printer name is known.
        options.printEnabled = !printerName_.isEmpty();
        // The printerSetup_ hook, when set, replaces the default of using the chosen printer's
        // name.
        options.printerSetup = [this](QPrinter& printer) {
            if (printerSetup_)
                printerSetup_(printer);
            else
                printer.setPrinterName(printerName_);
        };
        platform::report::showPreview(pages, options);
    });
}

void ReportDialogModel::print() {
    output([this](const platform::report::PageModel& pages) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(pages.title);
        if (printerSetup_)
            printerSetup_(printer);
        else
            printer.setPrinterName(printerName_);
        platform::report::printPages(pages, printer);
    });
}

bool ReportDialogModel::createPdf() {
    // Said before the file is asked for, not after.
    if (!canMakeReport())
        return false;
    QString file;
    if (!platform::ui::PromptForFileName(file, QStringLiteral("Adobe PDF (.pdf)|*.pdf"),
                                         QStringLiteral("pdf"), QStringLiteral("Create PDF"), QString(),
                                         true))
        return false;
    // Stays false when output stops early or the build throws, so the caller learns that no file
    // was written.
    bool written = false;
    output([&](const platform::report::PageModel& pages) {
        const QString kind = QStringLiteral("Ventrix Report");
        platform::report::writePdf(pages, file, {kind, kind, sources_.organisation, sources_.organisation});
        written = true;
        statusText_ = QStringLiteral("PDF file written: %1").arg(QDir::toNativeSeparators(file));
    });
    return written;
}

} // namespace qvnw
