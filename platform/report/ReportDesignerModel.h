#pragma once
// The report designer without its widgets: the template being designed, what is selected, the commands
// that change it (each one step to undo), the mouse's moves and resizes, and the file it is saved to. The
// canvas (ReportDesignerCanvas.h) only draws designPage() and forwards the mouse and the keys.
//
// The design view stacks the bands in the order they print from the page's top margin, so a band and its
// elements stand where they print within the band. Every command keeps the template one the file format
// accepts: elements stay inside their band, bands together within the page, at most kMaxTemplateElements
// elements.

#include "platform/report/PageModel.h"
#include "platform/report/ReportTemplate.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

namespace platform::report {

enum class NewElement { Label, Field, HorizontalLine, VerticalLine, Rectangle, Picture, PageNumber };

struct DesignerSelection {
    int band = -1;    // -1: nothing selected
    int element = -1; // -1: the band itself
    bool operator==(const DesignerSelection&) const = default;
};

// A new template: A4 portrait, margins left 20 and 10 elsewhere, a page header, column header, detail over
// MeasureReportData.DB, summary and page footer, all empty.
ReportTemplate newDesignerTemplate();

// A picture for a template from an image file (PNG, JPEG, BMP): its size checked before it is decoded,
// stored as PNG. Empty, with why, when it cannot be used.
QByteArray designerPictureFromFile(const QString& path, QString* why);

class ReportDesignerModel {
public:
    static constexpr double kStep = 0.5; // millimetres: the mouse's grid and an arrow key's step
    static constexpr int kUndoDepth = 100;
    static constexpr double kMinSize = 1.0; // millimetres: the smallest element the designer makes
    // A length on the grid.
    static double snap(double mm);

    explicit ReportDesignerModel(ReportTemplate document = newDesignerTemplate());

    const ReportTemplate& document() const { return doc_; }
    // Called after every change of the template or the selection.
    std::function<void()> changed;

    // ---- the design view, millimetres from the page's top left corner ----
    QSizeF pageSize() const;
    double bandTop(int band) const;
    QRectF bandRect(int band) const;
    QRectF elementRect(int band, int element) const;
    // The template's items as the report layout places them, each field showing its column: what prints.
    const Page& designPage() const;

    // ---- selection ----
    DesignerSelection selection() const { return selection_; }
    void select(DesignerSelection selection);
    const TemplateElement* selectedElement() const;
    // The selected band, or the band of the selected element; -1 when nothing is selected.
    int selectedBand() const { return selection_.band; }

    enum class HitKind { None, Band, Element, Handle };
    struct Hit {
        HitKind kind = HitKind::None;
        DesignerSelection at;
    };
    // What lies under a point: the selected element's resize handle (its bottom right corner), an element
    // (the one drawn last first), a band.
    Hit hitTest(QPointF pageMm) const;

    // ---- the mouse: a press selects what it hits and starts a move (on the handle a resize), which the
    // drags carry on and the release ends; the whole of it is one step to undo. An element dragged onto
    // another band moves into that band when it fits there. ----
    void press(QPointF pageMm);
    void drag(QPointF pageMm);
    void release();

    // ---- commands: each one step to undo; false when nothing changed ----
    // Where a new element of this width goes in the band: right of the elements there, when there is room.
    QPointF freePlace(int band, double width) const;
    // A new element of the kind in the band (at a point of the band, on the grid), selected.
    bool addElement(NewElement kind, int band, QPointF at = QPointF());
    bool addField(const TemplateField& field, int band, QPointF at = QPointF());
    // A picture that would take the template's pictures beyond their bound together is refused with why.
    bool addPicture(const QByteArray& png, int band, QPointF at = QPointF(), QString* why = nullptr);
    // Moves or resizes the selected element within its band; an arrow key is one kStep.
    bool moveSelected(double dx, double dy);
    bool resizeSelected(double dWidth, double dHeight);
    // The selected element's place and size in its band, kept inside the band.
    bool setSelectedRect(const QRectF& rect);
    bool setText(const QString& text);
    bool setField(const TemplateField& field);
    bool setMask(const QString& mask);
    bool setFont(const QFont& font);
    bool setAlignment(Qt::Alignment alignment);
    bool setFrame(const Frame& frame);
    // A band's height, kept between its lowest element and the room the other bands leave.
    bool setBandHeight(int band, double height);
    bool addBand(BandKind kind);
    // The selected element, or the selected band with its elements.
    bool deleteSelected();
    bool setDetail(const QString& table, bool unitsRow);
    bool setTitle(const QString& title);

    // ---- undo ----
    bool canUndo() const { return !undo_.empty(); }
    bool undo();

    // ---- the file ----
    // The template's file; empty while untitled.
    const QString& filePath() const { return filePath_; }
    bool modified() const { return version_ != savedVersion_; }
    // Reads a template (raises ReportTemplateError); nothing to undo afterwards.
    void load(const QString& path);
    // Writes the template to path and takes it as its file (raises ReportTemplateError).
    void saveTo(const QString& path);
    // A path that names a file to start under (the template list's name that does not exist yet).
    void setFilePath(const QString& path);

private:
    struct Snapshot {
        ReportTemplate doc;
        DesignerSelection selection;
        int version = 0;
    };
    enum class DragMode { None, Move, Resize };

    TemplateElement* selectedMutable();
    // One step that changes the selected element, when there is one and differs says it would change.
    bool changeSelected(const std::function<bool(const TemplateElement&)>& differs,
                        const std::function<void(TemplateElement&)>& change);
    // Saves the state before a change (one step) and notes the change.
    void step();
    void pushStep(Snapshot before);
    void notify();
    void touched();
    double roomFor(int band) const; // the height the band may take
    QRectF keptInside(const QRectF& rect, int band) const;
    bool replaceSelectedRect(const QRectF& rect);
    int bandAtY(double pageY) const;
    bool addTemplateElement(TemplateElement element, int band, QPointF at);

    ReportTemplate doc_;
    DesignerSelection selection_;
    std::deque<Snapshot> undo_;
    int version_ = 0;
    int savedVersion_ = 0;
    int nextVersion_ = 1;
    QString filePath_;

    DragMode dragMode_ = DragMode::None;
    QPointF grab_;       // move: the point's offset from the element's top left corner
    Snapshot dragStart_; // the state the press found: the step to undo when the drag changed it

    mutable std::optional<Page> designPage_;
};

} // namespace platform::report
