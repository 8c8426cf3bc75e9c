// The designer's commands, undo and file; the view (design page, hit tests, mouse) is in
// ReportDesignerView.cpp.
#include "platform/report/ReportDesignerModel.h"

#include "platform/report/ReportTemplateFile.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace platform::report {

namespace {

// Each kind starts at the band's top left corner (0, 0) with a default size in millimetres.
// addTemplateElement then moves it to the requested point and trims it to the band. The field
// starts with no column, and addField fills it in. The picture starts with an empty QImage, and
// addPicture fills it in.
TemplateElement newElement(NewElement kind) {
    TemplateElement te;
    Element& e = te.element;
    switch (kind) {
    case NewElement::Label:
        e = label(0, 0, 30, 5, QStringLiteral("Label"), arialFont(9));
        break;
    case NewElement::Field:
        e = dataField(0, 0, 25, 5, QString(), QString(), arialFont(9));
        break;
    case NewElement::HorizontalLine:
        e = shape(0, 0, 50, 1, ShapeKind::HorizontalLine);
        break;
    case NewElement::VerticalLine:
        e = shape(0, 0, 1, 20, ShapeKind::VerticalLine);
        break;
    case NewElement::Rectangle:
        e = shape(0, 0, 40, 15, ShapeKind::Rectangle);
        break;
    case NewElement::Picture:
        e = picture(0, 0, 30, 20, QImage());
        break;
    case NewElement::PageNumber:
        e = pageNumber(0, 0, 30, 5, QStringLiteral("Page "), arialFont(9));
        break;
    }
    return te;
}

// These are the kinds that carry a font and an alignment: setFont and setAlignment change only
// these. setText leaves out DataField.
bool isText(const Element& e) {
    return e.kind == ElementKind::Label || e.kind == ElementKind::DataField ||
           e.kind == ElementKind::PageNumber;
}

// Counts over every band, because kMaxTemplateElements bounds the whole template, not one band.
int elementCount(const ReportTemplate& t) {
    int n = 0;
    for (const TemplateBand& b : t.bands)
        n += int(b.elements.size());
    return n;
}

} // namespace

// QMarginsF takes left, top, right, bottom, so the margins are 20 mm left and 10 mm on the other
// sides. The five bands start 15 + 10 + 6 + 10 + 10 = 51 mm tall together.
ReportTemplate newDesignerTemplate() {
    ReportTemplate t;
    t.page.margins = QMarginsF(20, 10, 10, 10);
    t.ensureBand(BandKind::PageHeader, 15);
    t.ensureBand(BandKind::ColumnHeader, 10);
    t.ensureBand(BandKind::Detail, 6);
    t.ensureBand(BandKind::Summary, 10);
    t.ensureBand(BandKind::PageFooter, 10);
    return t;
}

// reader.size() reads only the image header, so an oversized picture is refused before it is
// decoded. Every refusal writes *why, so callers must pass a non-null pointer.
QByteArray designerPictureFromFile(const QString& path, QString* why) {
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid()) {
        *why = QStringLiteral("\"%1\" is no picture that can be read: %2").arg(path, reader.errorString());
        return {};
    }
    if (size.width() > kMaxTemplatePictureSide || size.height() > kMaxTemplatePictureSide) {
        *why = QStringLiteral("\"%1\" is larger than %2 x %2 pixels; use a smaller picture")
                   .arg(path)
                   .arg(kMaxTemplatePictureSide);
        return {};
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        *why = QStringLiteral("\"%1\" cannot be read: %2").arg(path, reader.errorString());
        return {};
    }
    // Whatever format was read, the result is re-encoded as PNG in memory.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The byte bound is checked on the PNG, not on the file. A small JPEG can still be refused
    // once it is re-encoded.
    if (png.size() > kMaxTemplatePictureBytes) {
        *why = QStringLiteral("\"%1\" takes more than %2 bytes as PNG; use a smaller picture")
                   .arg(path)
                   .arg(kMaxTemplatePictureBytes);
        return {};
    }
    return png;
}

namespace {

// Each band as tall as its elements reach: it prints so anyway, and the designer keeps elements inside.
ReportTemplate bandsAroundElements(ReportTemplate t) {
    for (TemplateBand& band : t.bands)
        band.height = band.extent();
    return t;
}

} // namespace

ReportDesignerModel::ReportDesignerModel(ReportTemplate document)
    : doc_(bandsAroundElements(std::move(document))) {}

// A band index out of range clears the whole selection. An element index past the band's count
// falls back to the band itself. For example, with 5 bands, {7, 2} becomes nothing selected, and
// {1, 9} becomes {1, -1} when band 1 has fewer than 10 elements.
void ReportDesignerModel::select(DesignerSelection selection) {
    if (selection.band < 0 || selection.band >= int(doc_.bands.size()))
        selection = DesignerSelection();
    else if (selection.element >= int(doc_.bands[std::size_t(selection.band)].elements.size()))
        selection.element = -1;
    // An unchanged selection does not notify, so re-selecting the same item causes no redraw.
    if (selection == selection_)
        return;
    selection_ = selection;
    notify();
}

// Reuses the mutable lookup through const_cast; nothing is modified on this path.
const TemplateElement* ReportDesignerModel::selectedElement() const {
    return const_cast<ReportDesignerModel*>(this)->selectedMutable();
}

// Indexes without bounds checks, so it relies on select() and the commands keeping selection_
// within doc_.
TemplateElement* ReportDesignerModel::selectedMutable() {
    if (selection_.band < 0 || selection_.element < 0)
        return nullptr;
    return &doc_.bands[std::size_t(selection_.band)].elements[std::size_t(selection_.element)];
}

// Rounds to the nearest multiple of kStep (0.5 mm), with halves rounded away from zero. For
// example, 3.2 → 6.4 → 6 → 3.0, and 3.25 → 6.5 → 7 → 3.5.
double ReportDesignerModel::snap(double mm) {
    return std::round(mm / kStep) * kStep;
}

// Copies the whole template and selection as they are before the change. Every command calls this
// only once it knows something will change.
void ReportDesignerModel::step() {
    pushStep(Snapshot{doc_, selection_, version_});
}

// The deque holds at most kUndoDepth (100) steps; the 101st push drops the oldest. version_ takes
// a number never used before, so undo can restore an older number and modified() compares it with
// savedVersion_.
void ReportDesignerModel::pushStep(Snapshot before) {
    undo_.push_back(std::move(before));
    if (int(undo_.size()) > kUndoDepth)
        undo_.pop_front();
    version_ = nextVersion_++;
}

// Drops the cached design page. Commands that move, add or delete call this; setDetail and
// setTitle do not.
void ReportDesignerModel::touched() {
    designPage_.reset();
}

// changed may be empty when no view is attached.
void ReportDesignerModel::notify() {
    if (changed)
        changed();
}

// This is the body height minus the extents of every other band, never below 0. Passing -1
// excludes no band, which is what addBand needs. For example, a body of 277 mm with others taking
// 51 mm leaves 226 mm.
double ReportDesignerModel::roomFor(int band) const {
    double others = 0;
    for (std::size_t i = 0; i < doc_.bands.size(); ++i)
        if (int(i) != band)
            others += doc_.bands[i].extent();
    return std::max(0.0, doc_.bodyHeight() - others);
}

// The size is clamped to the band first, then the position, so the whole rectangle fits. For
// example, in a band 190 wide and 10 tall, the rect (185, 8, 20, 5) keeps size 20 × 5 and moves to
// (170, 5). band must be a valid index.
QRectF ReportDesignerModel::keptInside(const QRectF& rect, int band) const {
    const double width = doc_.bandWidth();
    const double height = doc_.bands[std::size_t(band)].height;
    const double w = std::clamp(rect.width(), 0.0, width);
    const double h = std::clamp(rect.height(), 0.0, height);
    return QRectF(std::clamp(rect.x(), 0.0, width - w), std::clamp(rect.y(), 0.0, height - h), w, h);
}

// When keeping the rectangle inside the band leaves it unchanged, no undo step is pushed. So a
// drag against an edge, or a spin box repeating the same value, does not fill the undo list.
bool ReportDesignerModel::replaceSelectedRect(const QRectF& rect) {
    TemplateElement* e = selectedMutable();
    if (!e)
        return false;
    const QRectF kept = keptInside(rect, selection_.band);
    if (kept == e->element.rect)
        return false;
    step();
    selectedMutable()->element.rect = kept;
    touched();
    notify();
    return true;
}

// The band index and the template-wide element bound are checked before anything is copied into
// the undo list.
bool ReportDesignerModel::addTemplateElement(TemplateElement element, int band, QPointF at) {
    if (band < 0 || band >= int(doc_.bands.size()) || elementCount(doc_) >= kMaxTemplateElements)
        return false;
    TemplateBand& target = doc_.bands[std::size_t(band)];
    QRectF rect = element.element.rect;
    rect.setWidth(std::min(rect.width(), doc_.bandWidth()));
    // The band grows to hold a taller element, but never past the room the other bands leave. For
    // example, a 6 mm band, a 20 mm element and 15 mm of room give a 15 mm band. The element's
    // height is then trimmed to 15.
    const double grown = std::min(std::max(target.height, rect.height()), roomFor(band));
    // When even kMinSize (1 mm) does not fit, the element is refused and nothing is pushed to
    // undo.
    if (grown < kMinSize)
        return false;
    step();
    target.height = grown;
    rect.setHeight(std::min(rect.height(), target.height));
    // The requested point is snapped to the grid. keptInside may then pull it back so the element
    // stays within the band.
    rect.moveTopLeft(QPointF(snap(at.x()), snap(at.y())));
    element.element.rect = keptInside(rect, band);
    target.elements.push_back(std::move(element));
    // The new element is last in its band, so its index is size − 1.
    selection_ = DesignerSelection{band, int(target.elements.size()) - 1};
    touched();
    notify();
    return true;
}

// The result is the right edge of the band's rightmost element plus a 2 mm gap, snapped to the
// grid. If the new width does not fit there, x falls back to 0. y is always 0. For example, a
// right edge of 45.3 gives 47.3, which snaps to 47.5; that is kept when 47.5 + width ≤ bandWidth.
QPointF ReportDesignerModel::freePlace(int band, double width) const {
    if (band < 0 || band >= int(doc_.bands.size()))
        return QPointF();
    double right = 0;
    for (const TemplateElement& e : doc_.bands[std::size_t(band)].elements)
        right = std::max(right, e.element.rect.right());
    const double x = snap(right + (right > 0 ? 2 : 0));
    return QPointF(x + width <= doc_.bandWidth() ? x : 0.0, 0.0);
}

bool ReportDesignerModel::addElement(NewElement kind, int band, QPointF at) {
    if (kind == NewElement::Picture)
        return false; // a picture needs its image: addPicture
    return addTemplateElement(newElement(kind), band, at);
}

// The table name is normalised through reportDataTableName; an unknown table or an empty column is
// refused. The element's field shows the column name.
bool ReportDesignerModel::addField(const TemplateField& field, int band, QPointF at) {
    if (reportDataTableName(field.table).isEmpty() || field.column.isEmpty())
        return false;
    TemplateElement te = newElement(NewElement::Field);
    te.source = field;
    te.source.table = reportDataTableName(field.table);
    te.element.field = field.column;
    return addTemplateElement(std::move(te), band, at);
}

// The checks run in order (header size, room among the template's pictures, decode), and each sets
// problem. The decode runs only while problem is still empty. Any problem refuses the picture
// before the undo list is touched.
bool ReportDesignerModel::addPicture(const QByteArray& png, int band, QPointF at, QString* why) {
    QString problem;
    const QSize size = templatePictureSize(png, &problem);
    if (size.isValid())
        problem = pictureRoomProblem(doc_, size);
    TemplateElement te = newElement(NewElement::Picture);
    if (problem.isEmpty())
        te.element.picture = decodeTemplatePicture(png, &problem);
    if (!problem.isEmpty()) {
        if (why)
            *why = problem;
        return false;
    }
    // Keeps the PNG bytes alongside the decoded image.
    te.png = png;
    return addTemplateElement(std::move(te), band, at);
}

// keptInside stops the element at the band's edge. When it is already there, the result is false
// and no step is pushed.
bool ReportDesignerModel::moveSelected(double dx, double dy) {
    const TemplateElement* e = selectedElement();
    return e && replaceSelectedRect(e->element.rect.translated(dx, dy));
}

// The top left corner stays put, and the size is capped so the right and bottom edges stay within
// the band. For example, width 3 with dWidth −5 gives max(−2, 1) = 1. A 0.5 mm width with dWidth
// −0.5 gives max(0, 0.5) = 0.5.
bool ReportDesignerModel::resizeSelected(double dWidth, double dHeight) {
    const TemplateElement* e = selectedElement();
    if (!e)
        return false;
    const QRectF r = e->element.rect;
    // Never smaller than kMinSize, unless it was (a flat line stays flat).
    const double w = std::max(r.width() + dWidth, std::min(r.width(), kMinSize));
    const double h = std::max(r.height() + dHeight, std::min(r.height(), kMinSize));
    const TemplateBand& band = doc_.bands[std::size_t(selection_.band)];
    return replaceSelectedRect(
        QRectF(r.x(), r.y(), std::min(w, doc_.bandWidth() - r.x()), std::min(h, band.height - r.y())));
}

bool ReportDesignerModel::setSelectedRect(const QRectF& rect) {
    return replaceSelectedRect(rect);
}

// differs is asked before step(), so a no-op or a property the selected kind lacks leaves the undo
// list untouched.
bool ReportDesignerModel::changeSelected(const std::function<bool(const TemplateElement&)>& differs,
                                         const std::function<void(TemplateElement&)>& change) {
    const TemplateElement* e = selectedElement();
    if (!e || !differs(*e))
        return false;
    step();
    change(*selectedMutable());
    touched();
    notify();
    return true;
}

// Only labels and page numbers take text, up to 1000 characters. The length is checked first, and
// the && stops before changeSelected.
bool ReportDesignerModel::setText(const QString& text) {
    return text.size() <= 1000 && changeSelected(
                                      [&](const TemplateElement& e) {
                                          return (e.element.kind == ElementKind::Label ||
                                                  e.element.kind == ElementKind::PageNumber) &&
                                                 e.element.text != text;
                                      },
                                      [&](TemplateElement& e) { e.element.text = text; });
}

// A column may have at most 64 characters and a cylinder may be at most 99. A cylinder of 0 or
// more is only allowed with the measure table. A negative cylinder is stored as −1; for example,
// −5 becomes −1.
bool ReportDesignerModel::setField(const TemplateField& field) {
    const QString table = reportDataTableName(field.table);
    if (table.isEmpty() || field.column.isEmpty() || field.column.size() > 64 || field.cylinder > 99 ||
        (field.cylinder >= 0 && table != QLatin1String(kMeasureReportDataTable)))
        return false;
    const TemplateField wanted{table, field.column, std::max(field.cylinder, -1)};
    return changeSelected(
        [&](const TemplateElement& e) {
            return e.element.kind == ElementKind::DataField &&
                   (e.source.table != wanted.table || e.source.column != wanted.column ||
                    e.source.cylinder != wanted.cylinder);
        },
        [&](TemplateElement& e) {
            e.source = wanted;
            e.element.field = wanted.column;
        });
}

// Only data fields have a mask, up to 40 characters.
bool ReportDesignerModel::setMask(const QString& mask) {
    return mask.size() <= 40 && changeSelected(
                                    [&](const TemplateElement& e) {
                                        return e.element.kind == ElementKind::DataField &&
                                               e.element.mask != mask;
                                    },
                                    [&](TemplateElement& e) { e.element.mask = mask; });
}

// The point size must lie within the template's font bounds and the family name within 64
// characters. Only the kinds isText accepts change.
bool ReportDesignerModel::setFont(const QFont& font) {
    if (font.pointSizeF() < kMinTemplateFontSize || font.pointSizeF() > kMaxTemplateFontSize ||
        font.family().size() > 64)
        return false;
    return changeSelected(
        [&](const TemplateElement& e) { return isText(e.element) && e.element.font != font; },
        [&](TemplateElement& e) { e.element.font = font; });
}

bool ReportDesignerModel::setAlignment(Qt::Alignment alignment) {
    return changeSelected(
        [&](const TemplateElement& e) { return isText(e.element) && e.element.alignment != alignment; },
        [&](TemplateElement& e) { e.element.alignment = alignment; });
}

// The frame width must be from 0 to 5. Every kind except shapes takes a frame.
bool ReportDesignerModel::setFrame(const Frame& frame) {
    return frame.width >= 0 && frame.width <= 5 &&
           changeSelected(
               [&](const TemplateElement& e) {
                   return e.element.kind != ElementKind::Shape && e.element.frame != frame;
               },
               [&](TemplateElement& e) { e.element.frame = frame; });
}

bool ReportDesignerModel::setBandHeight(int band, double height) {
    if (band < 0 || band >= int(doc_.bands.size()))
        return false;
    TemplateBand& b = doc_.bands[std::size_t(band)];
    double lowest = 0;
    for (const TemplateElement& e : b.elements)
        lowest = std::max(lowest, e.element.rect.bottom());
    // The lower bound is the lowest element's bottom, and it wins over the room when the room is
    // smaller. For example, with elements reaching 8 and room 30, a request of 4 gives 8 and 50
    // gives 30; with room 5, any request gives 8.
    const double kept = std::clamp(height, lowest, std::max(lowest, roomFor(band)));
    if (kept == b.height)
        return false;
    step();
    doc_.bands[std::size_t(band)].height = kept;
    touched();
    notify();
    return true;
}

// At most one band per kind, and only for kinds with a name. The new band is 10 mm tall, or the
// leftover room when that is less.
bool ReportDesignerModel::addBand(BandKind kind) {
    if (doc_.bandIndex(kind) >= 0 || bandKindName(kind).isEmpty())
        return false;
    const double room = roomFor(-1);
    if (room < kMinSize)
        return false;
    step();
    doc_.ensureBand(kind, std::min(10.0, room));
    // The index is looked up after the band is added rather than assumed.
    selection_ = DesignerSelection{doc_.bandIndex(kind), -1};
    touched();
    notify();
    return true;
}

// Deleting an element leaves its band selected. Deleting a band clears the selection. In either
// case the old indices no longer refer to the same thing.
bool ReportDesignerModel::deleteSelected() {
    if (selection_.band < 0)
        return false;
    step();
    auto& bands = doc_.bands;
    if (selection_.element >= 0) {
        auto& elements = bands[std::size_t(selection_.band)].elements;
        elements.erase(elements.begin() + selection_.element);
        selection_.element = -1;
    } else {
        bands.erase(bands.begin() + selection_.band);
        selection_ = DesignerSelection();
    }
    touched();
    notify();
    return true;
}

bool ReportDesignerModel::setDetail(const QString& table, bool unitsRow) {
    const QString known = reportDataTableName(table);
    // An empty table means no detail table. A non-empty name that reportDataTableName does not
    // know is refused.
    if (!table.isEmpty() && known.isEmpty())
        return false;
    if (doc_.detailTable == known && doc_.detailUnitsRow == unitsRow)
        return false;
    step();
    doc_.detailTable = known;
    doc_.detailUnitsRow = unitsRow;
    notify();
    return true;
}

bool ReportDesignerModel::setTitle(const QString& title) {
    if (doc_.title == title || title.size() > 100)
        return false;
    step();
    doc_.title = title;
    notify();
    return true;
}

bool ReportDesignerModel::undo() {
    // Refused while a drag is in progress, because dragStart_ holds the state the press found.
    if (undo_.empty() || dragMode_ != DragMode::None)
        return false;
    Snapshot last = std::move(undo_.back());
    undo_.pop_back();
    doc_ = std::move(last.doc);
    selection_ = last.selection;
    // Restoring the snapshot's version lets modified() turn false again once the undo list reaches
    // the saved state.
    version_ = last.version;
    touched();
    notify();
    return true;
}

void ReportDesignerModel::load(const QString& path) {
    // If readReportTemplate throws, it throws before the assignment, so the template, undo list
    // and file path stay as they were.
    doc_ = bandsAroundElements(readReportTemplate(path));
    undo_.clear();
    selection_ = DesignerSelection();
    filePath_ = path;
    // The loaded state gets a fresh version that also becomes the saved one, so modified() is
    // false.
    version_ = savedVersion_ = nextVersion_++;
    touched();
    notify();
}

// Only the name changes; savedVersion_ is not touched, so the modified state stays as it was.
void ReportDesignerModel::setFilePath(const QString& path) {
    filePath_ = path;
    notify();
}

void ReportDesignerModel::saveTo(const QString& path) {
    // If writing throws, filePath_ and savedVersion_ are not updated.
    writeReportTemplate(doc_, path);
    filePath_ = path;
    savedVersion_ = version_;
    notify();
}

} // namespace platform::report
