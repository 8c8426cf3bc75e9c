/*
 * Shows a NumericSummary in a read-only table widget and sizes the widget to its content. present
 * copies the summary, rebuilds every cell with its alignment and colours, and widens each column
 * to its widest text. It then stores the resulting pixel size, which sizeHint reports and which
 * also caps the maximum size, so the grid never grows beyond its cells.
 */
#include "app/views/NumericGridView.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPalette>

namespace qvnw {

void presentAsStringGrid(QTableView& grid) {
    grid.horizontalHeader()->hide();
    grid.verticalHeader()->hide();
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid.setSelectionMode(QAbstractItemView::NoSelection);
    grid.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// Starts with one row and one column and keeps the widget's default hint until present computes
// the content size.
NumericGridView::NumericGridView(QWidget* parent) : QTableWidget(1, 1, parent) {
    setObjectName(QStringLiteral("SG_Numeric_Values"));
    setFont(QFont(QStringLiteral("Arial")));
    presentAsStringGrid(*this);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    // No larger than its cells, smaller when the view is: its minimum stays the scroll area's own.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    contentSize_ = QTableWidget::sizeHint();
}

void NumericGridView::present(const NumericSummary& summary) {
    summary_ = summary;
    clear();
    // At least one row is kept, even for an empty summary.
    setRowCount(std::max(1, summary.rowCount()));
    setColumnCount(summary.columnCount());
    const QPalette pal = palette();
    // There is a selected row only when the TDC cylinder was found among the rows; only then may
    // the user select, and only whole rows.
    const bool tdc = summary.selectedRow >= 0;
    setSelectionMode(tdc ? QAbstractItemView::SingleSelection : QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int r = 0; r < summary.rowCount(); ++r) {
        for (int c = 0; c < summary.columnCount(); ++c) {
            auto* item = new QTableWidgetItem(summary.cell(r, c));
            item->setTextAlignment(Qt::AlignVCenter |
                                   (isRightAligned(r, c) ? Qt::AlignRight : Qt::AlignHCenter));
            // Heading rows, the label column and the mean row take the button colour; the selected
            // data row is highlighted and bold; other value cells use the base colour.
            const bool data = isRightAligned(r, c);
            if (summary.isMeanRow(r) || !data)
                item->setBackground(pal.color(QPalette::Button));
            else if (r == summary.selectedRow) {
                item->setBackground(pal.color(QPalette::Highlight));
                item->setForeground(pal.color(QPalette::HighlightedText));
                QFont bold = font();
                bold.setBold(true);
                item->setFont(bold);
            } else
                item->setBackground(pal.color(QPalette::Base));
            setItem(r, c, item);
        }
    }
    // Widened to its texts, and the grid asks to be exactly as large as its cells.
    const QFontMetrics metrics(font());
    const std::vector<int> widths = numericColumnWidths(
        summary, [&metrics](const QString& text) { return metrics.horizontalAdvance(text); });
    int width = 0;
    for (int c = 0; c < int(widths.size()); ++c) {
        setColumnWidth(c, widths[std::size_t(c)]);
        // The extra pixel per column leaves room for the grid line; rows get the same below.
        width += widths[std::size_t(c)] + 1;
    }
    const int rowHeight = verticalHeader()->defaultSectionSize();
    // For example, 3 columns of 80 px, rows of 30 px, 12 rows and a 1 px frame give 3×81+2 = 245
    // by 31×12+2 = 374.
    contentSize_ = QSize(width + 2 * frameWidth(), (rowHeight + 1) * rowCount() + 2 * frameWidth());
    setMaximumSize(contentSize_);
    updateGeometry();
    // Selecting after the cells exist makes the TDC row the current selection.
    if (tdc)
        selectRow(summary.selectedRow);
}

} // namespace qvnw
