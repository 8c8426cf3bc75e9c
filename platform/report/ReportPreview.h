#pragma once
// The preview of laid-out pages: a modal window (through the dialog seam, so tests answer it) that pages
// and zooms through the report and can print it.

#include "platform/report/PageModel.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;

namespace platform::report {

struct PreviewOptions {
    bool printEnabled = true; // false where no printer is installed
    // Sets up the printer "Print" uses (its name, an output file); none: the system's default printer.
    std::function<void(QPrinter&)> printerSetup;
};

class ReportPreview : public QDialog {
public:
    ReportPreview(const PageModel& model, PreviewOptions options, QWidget* parent = nullptr);
    ~ReportPreview() override;

    QPrintPreviewWidget* Preview = nullptr;
    QPushButton* BTN_Print = nullptr;
    QPushButton* BTN_ZoomIn = nullptr;
    QPushButton* BTN_ZoomOut = nullptr;
    QPushButton* BTN_Close = nullptr;
    QLabel* LBL_Pages = nullptr;

    // The pages the preview shows.
    int pageCount() const;
    bool printed() const { return printed_; }

private:
    void print();

    const PageModel& model_;
    PreviewOptions options_;
    std::unique_ptr<QPrinter> previewPrinter_;
    bool printed_ = false;
};

// Shows the pages modally; "Print" prints them and closes the preview. True when they were printed.
bool showPreview(const PageModel& model, const PreviewOptions& options = {});

} // namespace platform::report
