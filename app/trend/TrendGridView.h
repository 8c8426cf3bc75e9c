#pragma once
// The trend-and-analysis grid SG_TA: presents a TrendGrid through an item model, so a grid of thousands of
// data sets costs only the cells in sight. The heading column and the four heading rows are bold on the
// button face, the mean row on the button face, a reference data set's column bold; every text centred.

#include "app/trend/TrendGrid.h"

#include <QAbstractTableModel>
#include <QTableView>

namespace qvnw {

class TrendGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void present(const TrendGrid& grid);
    const TrendGrid& grid() const { return grid_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    TrendGrid grid_;
};

class TrendGridView : public QTableView {
    Q_OBJECT
public:
    explicit TrendGridView(QWidget* parent = nullptr);
    void present(const TrendGrid& grid);
    const TrendGrid& grid() const { return model_.grid(); }
    // The height that shows every row: (rows) x (row height + 4), as the view's layout asks.
    int rowsHeight() const;

private:
    TrendGridModel model_;
};

} // namespace qvnw
