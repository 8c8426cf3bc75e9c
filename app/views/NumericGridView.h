#pragma once
// The numeric summary's string grid: presents a NumericSummary (cells, alignment, the raised mean row, the
// row selected during TDC adjustment) and sizes itself to its columns.

#include "app/views/NumericSummary.h"

#include <QTableWidget>

namespace qvnw {

class NumericGridView : public QTableWidget {
    Q_OBJECT
public:
    explicit NumericGridView(QWidget* parent = nullptr);
    void present(const NumericSummary& summary);
    const NumericSummary& summary() const { return summary_; }

private:
    NumericSummary summary_;
};

} // namespace qvnw
