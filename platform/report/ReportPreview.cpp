/*
 * Shows laid-out pages in a modal dialog: a QPrintPreviewWidget asks for the pages and renderPages
 * draws them onto the dialog's own full-page printer, while "Print" sends them through printPages
 * to a printer set up separately. The dialog keeps only a reference to the page model, so the
 * model must outlive it. showPreview builds the dialog on its stack, runs it modally and returns
 * printed_, which only a successful print sets before accepting; Close rejects and leaves it
 * false.
 */
#include "platform/report/ReportPreview.h"

#include "platform/desktop/Printers.h"
#include "platform/report/ReportRender.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform::report {

ReportPreview::ReportPreview(const PageModel& model, PreviewOptions options, QWidget* parent)
    : QDialog(parent), model_(model), options_(std::move(options)),
      previewPrinter_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setObjectName(QStringLiteral("FRM_ReportPreview"));
    setWindowTitle(model.title.isEmpty() ? QStringLiteral("Print preview") : model.title);
    resize(800, 900);
    // Full page, so the printer adds no margins of its own: the page items already carry the
    // report's margins.
    previewPrinter_->setFullPage(true);
    Preview = new QPrintPreviewWidget(previewPrinter_.get(), this);
    Preview->setObjectName(QStringLiteral("Preview"));
    // The widget calls this whenever it needs the pages. A ReportError becomes a message here
    // instead of leaving the Qt slot.
    connect(Preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        try {
            renderPages(model_, *printer);
        } catch (const ReportError& e) {
            platform::ui::ShowMessage(e.message());
        }
    });
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Not auto-default, so pressing Enter in the dialog does not fire Print or any other
        // button.
        b->setAutoDefault(false);
        return b;
    };
    BTN_Print = button("BTN_Print", QStringLiteral("&Print"));
    BTN_ZoomIn = button("BTN_ZoomIn", QStringLiteral("Zoom &in"));
    BTN_ZoomOut = button("BTN_ZoomOut", QStringLiteral("Zoom &out"));
    BTN_Close = button("BTN_Close", QStringLiteral("&Close"));
    LBL_Pages = new QLabel(this);
    LBL_Pages->setObjectName(QStringLiteral("LBL_Pages"));
    BTN_Print->setEnabled(options_.printEnabled);
    connect(BTN_Print, &QPushButton::clicked, this, [this] { print(); });
    connect(BTN_ZoomIn, &QPushButton::clicked, Preview, [this] { Preview->zoomIn(); });
    connect(BTN_ZoomOut, &QPushButton::clicked, Preview, [this] { Preview->zoomOut(); });
    connect(BTN_Close, &QPushButton::clicked, this, &QDialog::reject);
    // Runs after each rendering, so the label follows the page count the widget actually produced.
    connect(Preview, &QPrintPreviewWidget::previewChanged, this,
            [this] { LBL_Pages->setText(QStringLiteral("%1 pages").arg(Preview->pageCount())); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BTN_Print);
    buttons->addWidget(BTN_ZoomIn);
    buttons->addWidget(BTN_ZoomOut);
    buttons->addStretch();
    buttons->addWidget(LBL_Pages);
    buttons->addWidget(BTN_Close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Preview, 1);
    // Asks the widget to render now, which fires paintRequested and then previewChanged, so the
    // label is filled before the dialog shows.
    Preview->updatePreview();
}

ReportPreview::~ReportPreview() = default;

int ReportPreview::pageCount() const {
    return Preview->pageCount();
}

void ReportPreview::print() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(model_.title);
    // A caller's setup replaces the printer choice entirely; without one, the desktop layer's
    // current printer is used.
    if (options_.printerSetup)
        options_.printerSetup(printer);
    else
        printer.setPrinterName(platform::os::Printers::currentPrinter());
    try {
        printPages(model_, printer);
    } catch (const ReportError& e) {
        platform::ui::ShowMessage(e.message());
        // On failure the dialog stays open and printed_ stays false.
        return;
    }
    printed_ = true;
    accept();
}

bool showPreview(const PageModel& model, const PreviewOptions& options) {
    ReportPreview preview(model, options);
    platform::ui::execModal(preview);
    return preview.printed();
}

} // namespace platform::report
