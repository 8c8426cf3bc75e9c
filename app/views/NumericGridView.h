#pragma once
// The numeric summary's string grid: presents a NumericSummary (cells, alignment, the raised mean row, the
// row selected during TDC adjustment). It asks to be as large as its cells and scrolls when the view is
// smaller, so a wide summary never widens the main window.

#include "app/views/NumericSummary.h"

#include <QTableWidget>

namespace qvnw {

// A string grid as the views show one: no headers, read-only, nothing selected, scrolling when larger than
// its place.
void presentAsStringGrid(QTableView& grid);

class NumericGridView : public QTableWidget {
    Q_OBJECT
public:
    explicit NumericGridView(QWidget* parent = nullptr);
    void present(const NumericSummary& summary);
    const NumericSummary& summary() const { return summary_; }
    QSize sizeHint() const override { return contentSize_; }

private:
    NumericSummary summary_;
    QSize contentSize_;
};

} // namespace qvnw
