#pragma once
// Report template files ("*.QR2" in the data folder): text, UTF-8. The first line is the format's name and
// number, "Ventrix report template 1"; a JSON object follows:
//
//   {"title": "Cylinder values",
//    "page": {"size": "A4", "orientation": "portrait",
//             "margins": {"left": 20, "top": 10, "right": 10, "bottom": 10}},
//    "detail": {"table": "MeasureReportData.DB", "unitsRow": true},        (or null: printed once)
//    "bands": [{"band": "columnHeader", "height": 12, "elements": [
//        {"type": "label", "x": 0, "y": 0, "width": 20, "height": 5, "text": "Cyl",
//         "font": {"family": "Arial", "size": 9, "bold": true, "italic": false, "underline": false},
//         "align": "left", "valign": "center", "colour": "#000000",
//         "frame": {"left": false, "top": false, "right": false, "bottom": true, "width": 0.2,
//                   "colour": "#000000"}},
//        {"type": "field", ..., "table": "MeasureReportData.DB", "field": "Pmax", "mask": "0.0",
//         "cylinder": 0},
//        {"type": "hline" | "vline" | "rectangle" | "ellipse", ..., "pen": 0.2, "colour": "#000000",
//         "fill": "#ffffff"},
//        {"type": "picture", ..., "png": "<base64>", "keepAspect": true},
//        {"type": "pageNumber", ..., "text": "Page "}]}]}
//
// Millimetres throughout: an element's place is relative to its band's top left corner. Band words:
// pageHeader, title, columnHeader, detail, summary, pageFooter, each at most once. Page sizes: A3, A4, A5,
// Letter, Legal. Keys left out take the values shown (font Arial 9, left, centre, black, no frame).
//
// A template is data: reading one checks everything before anything is used, and refuses a file that is
// larger than kMaxTemplateBytes, nests deeper than kMaxTemplateDepth, holds more than kMaxTemplateElements
// elements, has a key or value the format does not know, a font size outside 4..72 points, an element
// outside its page's width or height, bands together taller than the page, names a table other than
// MeasureReportData.DB and MeanReportData.DB, or holds pictures that together decode to more than
// kMaxTemplatePicturePixels. Picture sizes are read from their headers, all of them before any picture is
// decoded, so a refused template costs no more memory than its text.

#include "platform/report/ReportRender.h"
#include "platform/report/ReportTemplate.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace platform::report {

inline constexpr char kTemplateMagic[] = "Ventrix report template";
inline constexpr int kTemplateFormat = 1;
inline constexpr qint64 kMaxTemplateBytes = 2 * 1024 * 1024;
inline constexpr int kMaxTemplateDepth = 8;
inline constexpr int kMaxTemplateElements = 1000;
inline constexpr qint64 kMaxTemplatePictureBytes = 512 * 1024;
inline constexpr int kMaxTemplatePictureSide = 4096;
// All pictures of one template together: a few full pages of pictures. A picture decodes to up to four
// bytes a pixel, once more while it is printed.
inline constexpr qint64 kMaxTemplatePicturePixels = 64LL * 1024 * 1024;
inline constexpr double kMinTemplateFontSize = 4;
inline constexpr double kMaxTemplateFontSize = 72;

// A template that cannot be used: the message names the template and what is wrong with it.
class ReportTemplateError : public ReportError {
public:
    using ReportError::ReportError;
};

// How a read takes the pictures: decoded, to print or design the template, or their headers only, where the
// template is only checked (its pictures are then null images; their sizes and bounds are checked all the
// same).
enum class TemplatePictures { Decoded, HeadersOnly };

// The template in a file; name is how messages name it (the file's name when empty). Raises
// ReportTemplateError.
ReportTemplate readReportTemplate(const QString& path, const QString& name = QString(),
                                  TemplatePictures pictures = TemplatePictures::Decoded);
// The template in bytes a file held.
ReportTemplate parseReportTemplate(const QByteArray& bytes, const QString& name,
                                   TemplatePictures pictures = TemplatePictures::Decoded);

// Refuses a template whose fields name a column that their report-data table lacks.
void checkTemplateColumns(const ReportTemplate& tmpl, const ReportData& data, const QString& name);
// The first such column as "MeasureReportData.DB: Pmax"; empty when every field's column is there.
QString missingTemplateColumn(const ReportTemplate& tmpl, const ReportData& data);

// A template's PNG picture, its size checked before it is decoded; a null image and why when it cannot be.
QImage decodeTemplatePicture(const QByteArray& png, QString* why);
// The size its PNG header gives, checked against kMaxTemplatePictureSide; invalid, with why, when it is
// no PNG or too large. Nothing is decoded.
QSize templatePictureSize(const QByteArray& png, QString* why);
// The pixels of the template's decoded pictures together.
qint64 templatePicturePixels(const ReportTemplate& tmpl);
// Why a picture of that size cannot join the template's pictures (they would exceed
// kMaxTemplatePicturePixels together); empty when it can.
QString pictureRoomProblem(const ReportTemplate& tmpl, QSize size);

// Whether path holds a template this version reads; why says what is wrong when not (may be null). Reads
// the pictures' headers only: the check an import makes.
bool isReportTemplateFile(const QString& path, QString* why);

// The name of a template file relative to folder, "/" between its parts: templates live in the data folder,
// and an engine keeps only that name. Empty when the file does not lie inside the folder, links followed.
QString templateNameInFolder(const QString& folder, const QString& file);

// The file's text of a template; reading it gives the template again.
QByteArray reportTemplateText(const ReportTemplate& tmpl);
// Writes the template atomically (a file that fails to be written keeps what it held). Raises
// ReportTemplateError naming the file.
void writeReportTemplate(const ReportTemplate& tmpl, const QString& path);

} // namespace platform::report
