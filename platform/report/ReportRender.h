#pragma once
// Draws laid-out pages onto a printer, a PDF file or any paged device. Each page keeps its size and
// orientation; the device adds no margins of its own (the items carry the report's margins).

#include "platform/report/PageModel.h"
#include "platform/rtl/Exception.h"

class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace platform::report {

// A report that could not be drawn: the message says where it failed and what to do.
class ReportError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// One page, scaled by pixelsPerMm, onto a painter whose origin is the page's top left corner.
void drawPage(QPainter& painter, const Page& page, double pixelsPerMm);

// Every page onto the device. Raises ReportError when the device cannot start.
void renderPages(const PageModel& model, QPagedPaintDevice& device);

// What a PDF file says about itself (its document information).
struct PdfInfo {
    QString title; // none: the report's title
    QString keywords;
    QString author;
    QString creator; // none: "Ventrix"
};

// The pages as a PDF file; needs no printer. Raises ReportError when the file cannot be written.
void writePdf(const PageModel& model, const QString& fileName, const PdfInfo& info = {});

// The pages on the printer as it is set up (name, copies, output file). Raises ReportError when the
// printer cannot start.
void printPages(const PageModel& model, QPrinter& printer);

} // namespace platform::report
