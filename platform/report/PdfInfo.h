#pragma once
// Internal to the report layer: the document information of a PDF file that QPdfWriter has written, which
// can only set the title and the creator itself.

#include <QString>

namespace platform::report {

struct PdfInfo;

// Appends an update to the PDF file that gives it a new document-information dictionary: the title,
// keywords, author and creator of info (those not empty), and the producer and creation date the file had.
// The file's pages stay as they are (a PDF reader takes the last update). False when the file is not a PDF
// this can update (then it is left as it was).
bool appendPdfInfo(const QString& fileName, const PdfInfo& info);

} // namespace platform::report
