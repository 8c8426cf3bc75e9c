/*
 * Shows the ticked-list table that the trend selection model opens, in a grid whose "Include"
 * column a delegate draws as a tick box. The delegate writes "True" or "False" straight into the
 * model on a left-button release inside the cell, or on Space or Select, so no editor opens and
 * each tick is stored at once. Once the grid is set up, the dialog widens itself until every
 * column fits. OK and Cancel only close the dialog; the caller acts on the result.
 */
#include "app/trend/QVNW_SelectAnalyzeMeasurements.h"

#include "app/trend/TrendForms.h"
#include "app/trend/TrendSelection.h"
#include "platform/dbwidgets/TableModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "ui_QVNW_SelectAnalyzeMeasurements.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace qvnw {

namespace {

// "Include" as a tick box: a click anywhere in the cell or Space on it stores the other value at once; no
// text editor opens.
class TickBoxDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static bool ticked(const QModelIndex& index) {
        // The comparison ignores case, so "TRUE", "true" and "True" all show ticked; any other
        // text, an empty one included, shows unticked.
        return index.data(Qt::EditRole).toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    }

    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override {
        // With no editor returned, a double-click or an edit key can never open a text field over
        // the tick box.
        return nullptr;
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Taken, so that neither opens an editor; the release ticks.
            return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A release outside the cell's rectangle, after the mouse was dragged away from the
            // press, ticks nothing.
            if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
                return false;
            return toggle(model, index);
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Any other key returns false and passes on to the view, so keys such as the arrows
            // still move the current cell.
            return (key == Qt::Key_Space || key == Qt::Key_Select) && toggle(model, index);
        }
        default:
            return false;
        }
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The check indicator is added and the text cleared, so the cell shows only the box and
        // not the stored "True" or "False".
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        option->checkState = ticked(index) ? Qt::Checked : Qt::Unchecked;
        option->text.clear();
    }

private:
    static bool toggle(QAbstractItemModel* model, const QModelIndex& index) {
        // Cells the model marks as not editable ignore the toggle, and the event is left
        // unhandled.
        if (!(index.flags() & Qt::ItemIsEditable))
            return false;
        // The opposite text is written: a cell reading "true" becomes "False", and any other text
        // becomes "True".
        return model->setData(index, ticked(index) ? QStringLiteral("False") : QStringLiteral("True"),
                              Qt::EditRole);
    }
};

} // namespace

TFRM_SelectAnalyzeDataset::TFRM_SelectAnalyzeDataset(TrendSelectionModel& model, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_SelectAnalyzeDataset>()) {
    ui->setupUi(this);
    // The first five columns carry a third value, true, and "Include" does not; these are the
    // columns the header describes as only showing.
    auto* grid =
        new platform::db::TableModel(model.openTickedList(),
                                     {{QStringLiteral("Cylinders"), QStringLiteral("Cylinders"), true},
                                      {QStringLiteral("MeasureDate"), QStringLiteral("Date"), true},
                                      {QStringLiteral("MeasureTime"), QStringLiteral("Time"), true},
                                      {QStringLiteral("MeanPindACC"), QStringLiteral("Power"), true},
                                      {QStringLiteral("MeanRPM"), QStringLiteral("RPM"), true},
                                      {QStringLiteral("IncludeAnalyze"), QStringLiteral("Include")}},
                                     this);
    QTableView* view = ui->DBGrid_Datasets;
    view->setModel(grid);
    view->verticalHeader()->hide();
    // IncludeColumn is 5, the sixth entry of the column list above, so the delegate lands on
    // "Include". Reordering the list means changing that constant too.
    view->setItemDelegateForColumn(IncludeColumn, new TickBoxDelegate(view));
    grid->followSelection(view->selectionModel());
    showGridErrors(grid, this);
    fitColumns();
    connect(ui->BTN_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BTN_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BTN_Help, &QPushButton::clicked, this, [] {
        if (platform::ui::HelpHandler help = platform::ui::helpHandler())
            help(HelpContext);
    });
}

TFRM_SelectAnalyzeDataset::~TFRM_SelectAnalyzeDataset() = default;

// Every column, "Include" last, fits beside each other: the dialog is made wide enough for them, so the
// tick boxes are in sight without scrolling sideways.
void TFRM_SelectAnalyzeDataset::fitColumns() {
    QTableView* view = ui->DBGrid_Datasets;
    view->resizeColumnsToContents();
    QHeaderView* header = view->horizontalHeader();
    header->setStretchLastSection(true);
    // The width is all columns plus both frame edges plus a vertical scroll bar, so a scroll bar
    // that appears does not cover the tick boxes. Example: columns totalling 600, frame 1 and a
    // scroll bar of 17 give 620.
    const int tableWidth =
        header->length() + 2 * view->frameWidth() + view->verticalScrollBar()->sizeHint().width();
    view->setMinimumWidth(tableWidth);
    const QMargins margins = layout()->contentsMargins();
    const int dialogWidth = tableWidth + margins.left() + margins.right();
    // The dialog only grows; one that is already wide enough keeps its width.
    if (width() < dialogWidth)
        resize(dialogWidth, height());
}

} // namespace qvnw
