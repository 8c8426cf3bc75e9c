/*
 * Shows, clears and prints the error log. readRows copies every ErrLog table row into ErrLogRow
 * values, and errLogCell maps a column index to one of a row's fields. errLogReport builds a
 * landscape report whose detail band reads those rows through a callback source. ErrLogModel holds
 * the rows: reload refreshes them, clear confirms and then empties the table with the datalogger
 * plug-in unloaded, and reportPages lays out the report from the held rows. printPreview shows the
 * laid-out pages and reports any failure by dialog.
 */
#include "app/errlog/ErrLogModel.h"

#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/RowReader.h"
#include "platform/db/Table.h"
#include "platform/desktop/Printers.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportRender.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/time/Clock.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <memory>
#include <new>

namespace qvnw {

using namespace platform::report;
using platform::db::row::blankIfAbsent::text;

namespace {

// 277 = 297 mm (the long side of A4) minus two margins of 10 mm.
constexpr double kWidth = 277.0; // landscape A4 within margins of 10 mm
// Height in mm of one detail row, and also of the detail band.
constexpr double kRow = 4.5;

// The printed columns: x and width in millimetres, the header's caption, the row's field.
struct PrintColumn {
    double x;
    double width;
    const char* caption;
    // Index into kErrLogColumns, and the same index errLogCell switches on.
    int column; // in kErrLogColumns
};
// The columns run end to end: each x is the previous x plus its width (0+32=32, 32+28=60, …,
// 263+14=277), so the last one ends at kWidth.
constexpr PrintColumn kPrintColumns[] = {
    {0, 32, "Date", 0},           {32, 28, "Unit name", 1},      {60, 38, "Function name", 2},
    {98, 97, "Error message", 3}, {195, 36, "Variable name", 4}, {231, 32, "Variable value", 5},
    {263, 14, "Type", 6},
};
// The message column is printed as a growing memo instead of a fixed-height field.
constexpr int kMessageColumn = 3;

std::vector<ErrLogRow> readRows(platform::db::Table& log) {
    std::vector<ErrLogRow> rows;
    if (!log.Active())
        log.Open();
    // Refresh runs even on a table that was already open, so rows written since it was opened are
    // read.
    log.Refresh();
    for (log.First(); !log.Eof(); log.Next()) {
        ErrLogRow row{text(log, "Date"),       text(log, "UnitName"), text(log, "FunctionName"),
                      text(log, "MessageStr"), text(log, "VarName"),  text(log, "VarValue")};
        // The field is looked up by the name "Critial". A missing field or a null value gives
        // critical 0 instead of an exception.
        const platform::db::Field* critical = log.FindField(QStringLiteral("Critial"));
        row.critical = critical && !critical->IsNull() ? critical->AsInteger() : 0;
        rows.push_back(std::move(row));
    }
    log.Last(); // the newest row is the current one
    return rows;
}

} // namespace

// Indexes 0 to 6 match the column values in kPrintColumns. Any other index gives an empty string,
// and the critical value is shown as a decimal number.
QString errLogCell(const ErrLogRow& row, int column) {
    switch (column) {
    case 0:
        return row.date;
    case 1:
        return row.unitName;
    case 2:
        return row.functionName;
    case 3:
        return row.message;
    case 4:
        return row.varName;
    case 5:
        return row.varValue;
    case 6:
        return QString::number(row.critical);
    default:
        return {};
    }
}

QString errLogCountText(int count) {
    return QStringLiteral("Error log contains %1 records.").arg(count);
}

// The report has five bands: a page header with the title and vessel name, column captions, one
// detail band per row, a page footer with the print time and page number, and a summary with the
// record count.
ReportDefinition errLogReport(const ErrLogReportData& data) {
    ReportDefinition report;
    report.title = QStringLiteral("QVN - Error Log");
    report.page.orientation = QPageLayout::Landscape;
    report.page.margins = {10, 10, 10, 10};
    const QFont font = arialFont(8);
    const QFont bold = arialFont(8, true);

    Band& header = report.addBand(BandKind::PageHeader, 16);
    header.add(label(0, 0, kWidth, 7, QStringLiteral("Ventrix Error Log"), arialFont(14, true)));
    header.add(label(0, 8, kWidth, 5, QStringLiteral("Vessel : ") + data.shipName, arialFont(9)));
    header.add(shape(0, 15, kWidth, 0, ShapeKind::HorizontalLine));

    Band& columns = report.addBand(BandKind::ColumnHeader, 7);
    for (const PrintColumn& c : kPrintColumns) {
        Element caption = label(c.x, 0, c.width, 5, QLatin1String(c.caption), bold);
        // Only the Type column (6) is centred, both in the header and in the detail.
        if (c.column == 6)
            caption.alignment = Qt::AlignCenter;
        columns.add(std::move(caption));
    }
    columns.add(shape(0, 6, kWidth, 0, ShapeKind::HorizontalLine));

    const std::vector<ErrLogRow>* rows = data.rows;
    // The first callback says whether index is a row; a null pointer or an index past the end
    // stops the detail. The second looks up the field by name in kErrLogColumns and returns that
    // row's cell, or an empty variant for an unknown name. rows is captured as a pointer, so
    // data.rows must stay valid until the report is laid out.
    auto source =
        std::make_shared<CallbackSource>([rows](int index) { return rows && index < int(rows->size()); },
                                         [rows](int index, const QString& field) -> QVariant {
                                             for (int c = 0; c < int(std::size(kErrLogColumns)); ++c)
                                                 if (field == QLatin1String(kErrLogColumns[c].field))
                                                     return errLogCell((*rows)[std::size_t(index)], c);
                                             return {};
                                         });
    report.data = source;
    Band& detail = report.addBand(BandKind::Detail, kRow);
    for (const PrintColumn& c : kPrintColumns) {
        const QString field = QLatin1String(kErrLogColumns[c.column].field);
        if (c.column == kMessageColumn) {
            // The message may run over several lines; the band grows with it.
            Element text = memo(c.x, 0.5, c.width - 1, QString(), font);
            // The raw pointer stays valid because report.data shares ownership of the source.
            // onPrint reads the current record's message through it.
            CallbackSource* records = source.get();
            text.onPrint = [records, field] { return records->value(field).toString(); };
            detail.add(std::move(text));
            continue;
        }
        // Each column's width is reduced by 1 to leave a 1 mm gap before the next column.
        Element value = dataField(c.x, 0, c.width - 1, kRow, field, QString(), font);
        if (c.column == 6)
            value.alignment = Qt::AlignCenter;
        detail.add(std::move(value));
    }

    Band& footer = report.addBand(BandKind::PageFooter, 8);
    footer.add(shape(0, 1, kWidth, 0, ShapeKind::HorizontalLine));
    footer.add(label(0, 2, 150, 5, QStringLiteral("Report printed on ") + data.printed, font));
    Element page = pageNumber(kWidth - 40, 2, 40, 5, QStringLiteral("Page "), font);
    page.alignment = Qt::AlignRight | Qt::AlignVCenter;
    footer.add(std::move(page));

    // A null rows pointer counts as 0 records.
    const int count = rows ? int(rows->size()) : 0;
    Band& summary = report.addBand(BandKind::Summary, 8);
    summary.add(shape(0, 1, kWidth, 0, ShapeKind::HorizontalLine));
    summary.add(label(0, 2, 150, 5, QStringLiteral("Number of records in error log : %1").arg(count), bold));
    return report;
}

ErrLogModel::ErrLogModel(TDM_QVNW& dm) : dm_(dm) {
    reload();
}

void ErrLogModel::reload() {
    try {
        // The constructor calls reload. A read failure is caught here, so rows_ is left empty and
        // the model is still built.
        rows_ = readRows(dm_.TBL_ErrLog);
    } catch (const std::exception& e) {
        rows_.clear();
        platform::ui::MessageDlg(
            QStringLiteral("The error log ErrLog.DB could not be read:\r%1\r\rVerify the "
                           "vessel's tables (Verify tables), then open the error log again.")
                .arg(QString::fromUtf8(e.what())),
            platform::ui::DialogType::Error, platform::ui::Buttons::OK);
    }
}

bool ErrLogModel::clear() {
    using namespace platform::ui;
    // Any answer but Yes returns false and leaves the log untouched.
    if (MessageDlg(QStringLiteral("Are you sure you want to delete the Error-log?"), DialogType::Confirmation,
                   Buttons::YesNo) != mrYes)
        return false;
    bool emptied = false;
    QString failure;
    {
        WaitCursor wait;
        DataloggerBinding& binding = dm_.dataloggerBinding();
        // The datalogger type is read before the plug-in is freed, so the same type can be loaded
        // again afterwards. An inactive or empty General table gives an empty name.
        const QString datalogger = dm_.TBL_General.Active() && !dm_.TBL_General.IsEmpty()
                                       ? text(dm_.TBL_General, "DataloggerType")
                                       : QString();
        // The plug-in holds the log open; it comes back whatever happens to the log. An office loads none.
        const bool plugin = !dm_.isOfficeMode();
        // Freeing and emptying sit in a try block of their own, so the reload attempt below runs
        // even when they throw.
        try {
            if (plugin)
                binding.FreeDataloggerDLL(true);
            emptied = EmptyErrorLogTable();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        try {
            if (plugin)
                binding.LoadDataloggerDLL(datalogger, true);
        } catch (const std::exception& e) {
            // A load failure is appended after a leading '\r'. The messages below use that '\r' to
            // tell a load failure from an emptying failure.
            failure += QStringLiteral("\rThe datalogger plug-in \"%1\" could not be loaded again: %2")
                           .arg(datalogger, QString::fromUtf8(e.what()));
        }
    }
    reload();
    // If emptying failed and failure is empty or holds only load text, the message points to the
    // newest log row and then adds any load text. Otherwise failure begins with the emptying
    // exception's text. If emptying succeeded, failure can only hold load text, and mid(1) drops
    // its leading '\r'.
    if (!emptied)
        MessageDlg(QStringLiteral("The error log could not be emptied; %1\r\rClose the error log, check that "
                                  "the vessel's data folder can be written, and try again.")
                       .arg(failure.isEmpty() || failure.startsWith(u'\r')
                                ? QStringLiteral("its newest row says why.") + failure
                                : failure),
                   DialogType::Error, Buttons::OK);
    else if (!failure.isEmpty())
        MessageDlg(failure.mid(1) + QStringLiteral("\r\rRestart Ventrix before you measure."),
                   DialogType::Error, Buttons::OK);
    return emptied;
}

PageModel ErrLogModel::reportPages(const QString& printed) const {
    // An empty PageModel is what printPreview takes as nothing to print.
    if (rows_.empty())
        return {};
    ErrLogReportData data;
    if (dm_.TBL_General.Active() && !dm_.TBL_General.IsEmpty())
        data.shipName = text(dm_.TBL_General, "ShipName");
    data.printed = printed;
    // rows_ outlives the report, because layoutReport runs before this method returns.
    data.rows = &rows_;
    ReportDefinition report = errLogReport(data);
    return layoutReport(report);
}

void ErrLogModel::printPreview() {
    using namespace platform::ui;
    try {
        const PageModel pages = reportPages(platform::rtl::DateTimeToStr(platform::time::now()));
        if (pages.pages.empty()) {
            MessageDlg(QStringLiteral("The error log holds no records, so there is nothing to print."),
                       DialogType::Information, Buttons::OK);
            return;
        }
        PreviewOptions options;
        // Printing is enabled only when at least one printer name is found.
        options.printEnabled = !platform::os::Printers::printerNames().isEmpty();
        showPreview(pages, options);
    } catch (const std::bad_alloc& e) {
        // The bad_alloc handler comes before the std::exception handler, which it would otherwise
        // fall into. A memory failure is logged and then reported with its own advice.
        corvel::logError(QStringLiteral("ErrLog"), QStringLiteral("Cmd_PrintClick"),
                         QString::fromUtf8(e.what()), corvel::errLogOnly);
        MessageDlg(QStringLiteral("The error log is too large to print with the memory free now. Close other "
                                  "programs, or clear the error log, and try again."),
                   DialogType::Error, Buttons::OK);
    } catch (const ReportError& e) {
        MessageDlg(e.message(), DialogType::Error, Buttons::OK);
    } catch (const std::exception& e) {
        MessageDlg(QStringLiteral("The error log could not be printed:\r%1").arg(QString::fromUtf8(e.what())),
                   DialogType::Error, Buttons::OK);
    }
}

} // namespace qvnw
