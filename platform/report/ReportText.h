#pragma once
// Internal to the report layer: text is measured on one reference device, so a layout is the same for the
// preview, a printer and a PDF; the renderers scale from it.

#include <QFont>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QPaintDevice;
class QPainter;
class QTextDocument;

namespace platform::report::text {

inline constexpr double referenceDpi = 600.0;
inline double toReference(double mm) {
    return mm * referenceDpi / 25.4;
}
inline double fromReference(double px) {
    return px * 25.4 / referenceDpi;
}
QPaintDevice& referenceDevice();

// The line spacing of a font, in millimetres.
double lineHeight(const QFont& font);
// The advance of a line of text in a font, in millimetres.
double width(const QFont& font, const QString& line);

// Plain text wrapped at word boundaries to widthMm (a word longer than the width is broken); every "\n"
// (or "\r\n", "\r") ends a line, an empty paragraph is an empty line.
QStringList wrap(const QString& text, const QFont& font, double widthMm);

struct DocumentLine {
    double top = 0.0;    // millimetres from the top of the document
    double height = 0.0; // to the next line's top; the last line's own height
    QString text;
};

// RTF (or plain text) laid out at widthMm on the reference device, with its lines in order. The lines
// cover the document without gaps or overlaps, so slices cut at line tops hold every line once.
std::shared_ptr<QTextDocument> layoutRichText(const QString& rtf, const QFont& defaultFont, double widthMm,
                                              std::vector<DocumentLine>& lines);

// Draws the lines of a laid-out document whose tops lie in [top, bottom) (reference pixels) onto a
// painter in the document's reference coordinates, and nothing of the lines around them.
void drawDocumentSlice(QPainter& painter, QTextDocument& document, double top, double bottom);

} // namespace platform::report::text
