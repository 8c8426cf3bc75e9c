/*
 * Adapts a TrendGrid to Qt's item model so the table view reads only the cells it draws. The view
 * owns the model, and present() replaces the whole grid inside a model reset before the view fixes
 * its caption column's width. data() styles each cell from its row and column alone.
 */
#include "app/trend/TrendGridView.h"

#include "app/views/NumericGridView.h"

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QPalette>

namespace qvnw {

void TrendGridModel::present(const TrendGrid& grid) {
    beginResetModel();
    grid_ = grid;
    endResetModel();
}

int TrendGridModel::rowCount(const QModelIndex& parent) const {
    // A default grid has no columns; without this test it would still report five empty rows (0
    // cylinders + 5).
    return parent.isValid() || grid_.columns() == 0 ? 0 : grid_.rows();
}

int TrendGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : grid_.columns();
}

QVariant TrendGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int r = index.row(), c = index.column();
    // Column 0 holds the captions, and rows 0 to 3 (date, time, speed, power) are headings.
    const bool heading = c == 0 || r <= TrendGrid::powerRow();
    switch (role) {
    case Qt::DisplayRole:
        return grid_.cell(c, r);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignHCenter | Qt::AlignTop);
    case Qt::FontRole:
        if (heading || (c > 0 && grid_.isReference(c))) {
            QFont bold = QApplication::font();
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::BackgroundRole:
        return QApplication::palette().color(heading || r == grid_.meanRow() ? QPalette::Button
                                                                             : QPalette::Base);
    default:
        return {};
    }
}

TrendGridView::TrendGridView(QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("SG_TA"));
    setModel(&model_);
    presentAsStringGrid(*this);
}

void TrendGridView::present(const TrendGrid& grid) {
    model_.present(grid);
    // An empty grid has no column 0 to size.
    if (grid.columns() > 0)
        setColumnWidth(0, 120);
}

int TrendGridView::rowsHeight() const {
    // For example, 8 cylinders give 13 rows; with a default section of 30 that is 13 × 34 = 442.
    // An empty grid gives 0.
    return model_.rowCount() * (verticalHeader()->defaultSectionSize() + 4);
}

} // namespace qvnw
